#pragma once
// The shared in-memory cache of avatar and reaction pictures: the encoded
// bytes by address (16 MiB, least recently used out first) and the decoded
// images by address and pixel size, so a row that scrolls back into view
// paints its picture in the first frame.

#include "base/registry/registry.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace tolm {

class AvatarCache {
public:
    static constexpr qsizetype kBytesCap = 16 * 1024 * 1024;
    static constexpr qsizetype kImagesCap = 32 * 1024 * 1024;

    AvatarCache();

    // The bytes of an address, or none; a hit counts as a use.
    const QByteArray* bytes(const QString& address);
    void put(const QString& address, const QByteArray& bytes);

    // The picture of an address decoded at side pixels (square, cropped to
    // cover), from the decoded cache or from the cached bytes; none when the
    // bytes are missing or do not decode.
    std::optional<QImage> image(const QString& address, int side);

    qsizetype bytesCost() const { return bytes_.totalCost(); }

private:
    QCache<QString, QByteArray> bytes_;
    QCache<QString, QImage> images_;
};

// Decodes encoded picture bytes into a square of side pixels (or of the
// picture's shorter side when that is smaller: never enlarged), scaled to
// cover and centred; a null image when they do not decode. Never throws.
QImage decodeCoverSquare(const QByteArray& bytes, int side);

// The run's avatar cache.
extern const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider;

} // namespace tolm
