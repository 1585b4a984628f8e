#pragma once
// Server drafts: room id -> draft of every joined room that has one.

#include "data/chat_service_core.h"
#include "data/drafts.h"

#include <QCoroTask>
#include <QString>

#include <map>

namespace tolm {

#define TOLM_DRAFT_OPS(OP) \
    OP(empty, watchDrafts, (), FeedPtr<std::map<QString, ChatDraft>>) \
    /* Keeps the chat's draft on the server; an empty draft clears it there. */ \
    OP(fails, setDraft, (QString chatId, ChatDraft draft), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Draft, TOLM_DRAFT_OPS)

} // namespace tolm
