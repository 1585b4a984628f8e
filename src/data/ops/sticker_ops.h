/*
 * Declares loading and saving the sticker shelf, and sending a sticker or GIF to a chat.
 */
#pragma once
// Stickers, GIFs and translation.

#include "content/message_content.h"
#include "content/stickers.h"
#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolm {

// saveStickerShelf takes a StickerShelf, not a single change. replyToId has no default here, so
// pass nullopt for no reply.
#define TOLM_STICKER_OPS(OP) \
    OP(fails, stickerShelf, (), QCoro::Task<StickerShelf>) \
    OP(fails, saveStickerShelf, (StickerShelf shelf), QCoro::Task<void>) \
    OP(fails, sendSticker, (QString chatId, Sticker sticker, std::optional<QString> replyToId), QCoro::Task<void>) \
    OP(fails, sendGif, (QString chatId, WebGif gif, std::optional<QString> replyToId), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Sticker, TOLM_STICKER_OPS)

} // namespace tolm
