#pragma once
// Finding stickers by emoji or word and packs by title or name, over what
// the sticker page has loaded; it asks nothing of the server.

#include "content/stickers.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tolm {

struct FoundStickerPack {
    StickerPack pack;
    bool installed = false;  // else offered for adding
    bool operator==(const FoundStickerPack&) const = default;
};

struct StickerSearch {
    std::vector<FoundStickerPack> packs;  // installed ones first
    std::vector<Sticker> stickers;        // in finding order
    bool isEmpty() const { return packs.empty() && stickers.empty(); }
};

// Emoji as they are compared: no variation selector, skin tone or gender sign.
QString stickerSearchEmoji(const QString& text);

// emoji: what the emoji catalogue's keyword search found for the query.
StickerSearch searchStickers(const QString& query, const QStringList& emoji, const std::vector<Sticker>& favorites,
                             const std::vector<StickerPack>& packs, const std::vector<StickerPack>& trending);

} // namespace tolm
