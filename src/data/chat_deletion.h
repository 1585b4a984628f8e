#pragma once
// Deleting a chat from the chat list or its own screen, the one path both
// take: an own-network chat or a group is left and forgotten; a bridged
// one-to-one chat is deleted on its network (for both sides when agreed),
// then left and forgotten.

#include "data/group_ref.h"
#include "data/models.h"

#include <QCoroTask>

namespace tolm {

// Through the two groups it uses; fails with the service's ChatException.
QCoro::Task<void> deleteChatAsAgreed(GroupRef<LeavingOps> leaving, GroupRef<GroupOps> groups, ChatSummaryPtr chat,
                                     bool forBoth);

} // namespace tolm
