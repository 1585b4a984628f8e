/*
 * Turns the gestures of an open chat into reaction toggles: doubleTap() and doubleClick() check
 * the right to react and fetch the quick reaction, then join react(), which notes the key in the
 * shared memory where the source counts and spawns the toggle in the object's own task scope.
 */
#include "features/conversation/conversation_reactions.h"

#include "data/composer_memory_controller.h"
#include "features/conversation/message_actions.h"
#include "features/conversation/message_menu.h"

namespace tolm {

bool remembersReaction(ReactionSource source) {
    switch (source) {
    case ReactionSource::menuStrip:
    case ReactionSource::corner:
    case ReactionSource::doubleTap:
    case ReactionSource::doubleClick: return true;
    case ReactionSource::chip: return false;
    }
    return false;
}

ConversationReactions::ConversationReactions(Uses uses) : uses_(std::move(uses)) {}

ConversationReactions::~ConversationReactions() = default;

void ConversationReactions::react(const ChatMessagePtr& message, const QString& key, ReactionSource source) {
    if (!message || key.isEmpty() || !uses_.toggle) return;
    // Noted before the toggle is spawned, so a toggle that fails later still leaves its key among
    // the recent ones.
    if (uses_.memory && remembersReaction(source)) uses_.memory->useReaction(key);
    tasks_.spawn(uses_.toggle(message->id, key));
}

void ConversationReactions::doubleTap(const ChatMessagePtr& message) {
    if (!message || !isDelivered(*message) || !canReact()) return;
    react(message, uses_.quickReaction ? uses_.quickReaction() : QString(), ReactionSource::doubleTap);
}

void ConversationReactions::doubleClick(const ChatMessagePtr& message) {
    // The reaction setting never falls back to a reply.
    if (!message || !canReact()) return;
    react(message, uses_.quickReaction ? uses_.quickReaction() : QString(), ReactionSource::doubleClick);
}

bool ConversationReactions::canReact() const {
    const ChatSummaryPtr summary = uses_.summary ? uses_.summary() : nullptr;
    // Until the chat's row has come, reacting counts as allowed.
    return !summary || summary->canReact;
}

std::vector<QString> ConversationReactions::offered() const {
    if (!canReact()) return {};
    return quickReactions(uses_.memory ? uses_.memory->memory().recentReactions : std::vector<QString>{});
}

} // namespace tolm
