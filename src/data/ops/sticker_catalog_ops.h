#pragma once
// The sticker catalogue and its packs, the animated emoji and the GIF
// search's settings.

#include "content/stickers.h"
#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

#include <map>

namespace tolm {

#define TOLM_STICKER_CATALOG_OPS(OP) \
    OP(fails, stickerCatalog, (), QCoro::Task<StickerCatalog>) \
    OP(fails, stickerPack, (QString name), QCoro::Task<StickerPackState>) \
    OP(fails, addStickerPack, (QString linkOrName), QCoro::Task<StickerPackState>) \
    OP(fails, animatedEmojiStickers, (), QCoro::Task<std::map<QString, Sticker>>) \
    OP(fails, gifConfig, (bool refresh TOLM_DEFAULT(false)), QCoro::Task<GifConfig>)

TOLM_CHAT_GROUP_INTERFACE(StickerCatalog, TOLM_STICKER_CATALOG_OPS)

} // namespace tolm
