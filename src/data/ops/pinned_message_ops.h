/*
 * Declares a feed of one chat's pinned messages and two writes, for one message or the whole chat.
 * Neither write returns the new pins, only completion or failure.
 */
#pragma once
// Pinned messages of a chat.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_PINNED_MESSAGE_OPS(OP) \
    OP(empty, watchPinnedMessages, (QString chatId), FeedPtr<PinnedMessages>) \
    OP(fails, setMessagePinned, (QString chatId, QString eventId, bool pinned), QCoro::Task<void>) \
    OP(fails, unpinAllMessages, (QString chatId), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(PinnedMessage, TOLM_PINNED_MESSAGE_OPS)

} // namespace tolm
