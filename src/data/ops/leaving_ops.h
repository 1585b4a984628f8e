#pragma once
// Leaving chats, and chats that left the account.

#include "base/feed.h"
#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_LEAVING_OPS(OP) \
    /* Leaves and forgets a chat. */ \
    OP(fails, deleteChat, (QString chatId), QCoro::Task<void>) \
    /* Room ids that left the account. */ \
    OP(empty, goneChats, (), EventStream<QString>&)

TOLM_CHAT_GROUP_INTERFACE(Leaving, TOLM_LEAVING_OPS)

} // namespace tolm
