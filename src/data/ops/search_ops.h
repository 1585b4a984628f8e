#pragma once
// Search in one chat or in all of them.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"
#include "data/models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm {

#define TOLM_SEARCH_OPS(OP) \
    OP(fails, searchMessages, (QString chatId, QString query, std::optional<QString> senderId, \
        std::optional<QString> next), \
       QCoro::Task<FoundMessages>) \
    OP(fails, searchAllMessages, (QString query, std::optional<QString> next), QCoro::Task<FoundInChats>) \
    /* The event id of the first message at or after the time. */ \
    OP(fails, messageSince, (QString chatId, QDateTime time), QCoro::Task<std::optional<QString>>)

TOLM_CHAT_GROUP_INTERFACE(Search, TOLM_SEARCH_OPS)

} // namespace tolm
