/*
 * Picks one of two ways to delete a chat by its network and kind, and asks for a service group
 * only in the branch that uses it.
 */
#include "data/chat_deletion.h"

#include "data/chat_service_core.h"
#include "data/ops/group_ops.h"
#include "data/ops/leaving_ops.h"

namespace tolm {

namespace {

// Each group is asked for only on the path that needs it.
template <class LeavingOf, class GroupsOf>
QCoro::Task<void> deleting(LeavingOf leaving, GroupsOf groups, ChatSummaryPtr chat, bool forBoth) {
    if (chat->network == ChatNetwork::vantor || !chat->isDirect) {
        auto leave = leaving().deleteChat(chat->id);
        co_await std::move(leave);
    } else {
        auto remove = groups().deleteTelegramChat(chat->id, forBoth);
        co_await std::move(remove);
    }
}

} // namespace

QCoro::Task<void> deleteChatAsAgreed(GroupRef<LeavingOps> leaving, GroupRef<GroupOps> groups, ChatSummaryPtr chat,
                                     bool forBoth) {
    // The lambdas hold copies of the group references and dereference them when called, so the
    // branch not taken never touches its group.
    return deleting([leaving]() -> LeavingOps& { return *leaving; }, [groups]() -> GroupOps& { return *groups; },
                    std::move(chat), forBoth);
}

} // namespace tolm
