#pragma once
// Stickers, packs and the user's sticker shelf, and the GIF service's
// configuration as the home server hands it out.

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tolm {

// A sticker's pack name and its id in that pack.
struct StickerRef {
    QString pack;
    QString id;

    bool operator==(const StickerRef&) const = default;
};

enum class StickerKind { static_, animated, video };

// One file of a sticker or pack.
struct MediaFile {
    QString mxc;
    std::optional<QString> mimeType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> size;

    bool operator==(const MediaFile&) const = default;
};

struct Sticker {
    QString id;
    QString mxc;
    QString emoji;
    std::optional<QString> mimeType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> size;
    QString pack;  // empty for a sticker of no pack
    StickerKind kind = StickerKind::static_;
    std::optional<MediaFile> thumbnail;
    std::optional<MediaFile> animatedWebp;
    std::optional<QString> telegramEmojiId;
    bool repaint = false;

    // Equal when id, mxc and pack are equal.
    bool operator==(const Sticker& o) const { return id == o.id && mxc == o.mxc && pack == o.pack; }
};

struct StickerPack {
    QString name;
    QString title;
    std::vector<Sticker> stickers;  // empty for catalog packs
    std::optional<MediaFile> thumbnail;
    std::int64_t count = 0;

    bool operator==(const StickerPack&) const = default;
};

struct StickerPackReady {
    StickerPack pack;
    bool operator==(const StickerPackReady&) const = default;
};

// The server is still importing the pack.
struct StickerPackImporting {
    QString name;
    std::int64_t done = 0;
    std::int64_t total = 0;
    bool operator==(const StickerPackImporting&) const = default;
};

using StickerPackState = std::variant<StickerPackReady, StickerPackImporting>;

struct StickerCatalog {
    std::vector<StickerPack> packs;  // without stickers, in answer order
    bool operator==(const StickerCatalog&) const = default;
};

// The user's sticker shelf (account data "com.vantor.stickers").
struct StickerShelf {
    std::vector<QString> installed;
    std::vector<StickerRef> recent;     // newest first
    std::vector<StickerRef> favorites;
    std::vector<QString> emoji;         // the user's custom-emoji packs
    std::vector<Sticker> faved;         // newest first

    bool operator==(const StickerShelf&) const = default;
};

// The outside GIF service's configuration.
struct GifConfig {
    bool enabled = false;
    QString appKey;
    QString customerId;
    std::optional<QString> api;
    std::vector<QString> mediaHosts;
    QString locale = QStringLiteral("ru");

    bool operator==(const GifConfig&) const = default;
};

} // namespace tolm
