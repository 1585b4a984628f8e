/*
 * Decides whether a chat offers a call and starts one as a task held in tasks_.
 */
#include "features/conversation/conversation_call_button.h"

#include <utility>

namespace tolm {

ConversationCallButton::ConversationCallButton(Uses uses) : uses_(std::move(uses)) {}

bool ConversationCallButton::offered(const ChatSummary* summary) const {
    if (!summary) return false;
    const bool bot = uses_.isBotChat && uses_.isBotChat(summary->id);
    return uses_.entry.canCall(*summary, bot);
}

void ConversationCallButton::call(QWidget* context, const ChatSummary& summary, const QString& name, bool video) {
    // Asked again on the press, as the chat may have changed since the button was shown.
    if (!offered(&summary)) return;
    tasks_.spawn(startCall(context, uses_.entry, summary.id, name, video));
}

} // namespace tolm
