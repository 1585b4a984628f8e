#include "data/chat_deletion.h"

#include "data/chat_service_core.h"
#include "data/ops/group_ops.h"
#include "data/ops/leaving_ops.h"

namespace tolm {

QCoro::Task<void> deleteChatAsAgreed(ChatService& service, ChatSummaryPtr chat, bool forBoth) {
    if (chat->network == ChatNetwork::vantor || !chat->isDirect) {
        auto leave = service.leaving().deleteChat(chat->id);
        co_await std::move(leave);
    } else {
        auto remove = service.groups().deleteTelegramChat(chat->id, forBoth);
        co_await std::move(remove);
    }
}

} // namespace tolm
