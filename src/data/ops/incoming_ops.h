/*
 * Declares one operation, which returns the message stream by reference, so callers borrow it and
 * don't own it.
 */
#pragma once
// Incoming messages for notifications.

#include "base/feed.h"
#include "data/chat_service_core.h"
#include "data/models.h"

#include <QCoroTask>

namespace tolm {

#define TOLM_INCOMING_OPS(OP) \
    OP(empty, incomingMessages, (), EventStream<IncomingMessage>&)

TOLM_CHAT_GROUP_INTERFACE(Incoming, TOLM_INCOMING_OPS)

} // namespace tolm
