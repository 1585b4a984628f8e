/*
 * Declares blocking as two entries: one write that both blocks and unblocks a user, and a feed of
 * blocked ids.
 */
#pragma once
// Blocked people.

#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

#include <set>

namespace tolm {

#define TOLM_BLOCKING_OPS(OP) \
    OP(fails, setBlocked, (QString userId, bool blocked), QCoro::Task<void>) \
    OP(empty, watchBlockedUsers, (), FeedPtr<std::set<QString>>)

TOLM_CHAT_GROUP_INTERFACE(Blocking, TOLM_BLOCKING_OPS)

} // namespace tolm
