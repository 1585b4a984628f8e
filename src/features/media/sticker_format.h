#pragma once
// Sticker and custom-emoji files: telling their format, and unpacking an
// animated (gzip-packed Lottie) sticker under a size cap.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tolm {

enum class StickerFormat { image, lottie, video };

// The first bytes decide when there are at least four of them, else the MIME type.
StickerFormat stickerFormatOf(const std::optional<QByteArray>& head, const std::optional<QString>& mimeType);

// The most an animated sticker may unpack to.
inline constexpr std::int64_t kTgsUnpackedCap = 2 * 1024 * 1024;

// The Lottie JSON of a whole, valid gzip stream that unpacks to no more than
// the cap, else none. Output is checked against the cap before it is kept,
// so a small file that claims gigabytes costs no more than the cap.
std::optional<QByteArray> unpackTgs(const QByteArray& bytes, std::int64_t cap = kTgsUnpackedCap);

} // namespace tolm
