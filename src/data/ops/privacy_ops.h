#pragma once
// Who may add the user to groups.

#include "data/chat_service_core.h"
#include "data/chat_service_types.h"

#include <QCoroTask>

namespace tolm {

#define TOLM_PRIVACY_OPS(OP) \
    OP(fails, setGroupInvites, (GroupInvites value), QCoro::Task<void>) \
    OP(empty, watchGroupInvites, (), FeedPtr<GroupInvites>)

TOLM_CHAT_GROUP_INTERFACE(Privacy, TOLM_PRIVACY_OPS)

} // namespace tolm
