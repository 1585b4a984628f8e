#include "features/conversation/compose_hand_off.h"

#include "features/conversation/message_actions.h"

#include <QStringList>

namespace tolm {

ComposeHandOff::ComposeHandOff(Uses uses) : uses_(std::move(uses)) {}

void ComposeHandOff::refresh() const {
    if (uses_.refresh) uses_.refresh();
}

std::optional<TelegramQuote> ComposeHandOff::replyQuote() const {
    if (!quoted_ || !replyTo_ || quoted_->first != replyTo_->id) return std::nullopt;
    return quoted_->second;
}

ComposeTarget ComposeHandOff::target() const {
    return ComposeTarget{editing_, replyTo_, draftReply_, forward_, replyQuote()};
}

void ComposeHandOff::reply(const ChatMessagePtr& message) {
    if (!message || !isDelivered(*message)) return;
    const ChatSummaryPtr summary = uses_.summary ? uses_.summary() : nullptr;
    if (summary && !summary->canSend) return;
    if (uses_.leaveSearch) uses_.leaveSearch();
    replyTo_ = message;
    draftReply_.reset();
    editing_.reset();
    refresh();
    if (uses_.focusField) uses_.focusField();
}

void ComposeHandOff::plainReply(const ChatMessagePtr& message) {
    quoted_.reset();
    reply(message);
}

void ComposeHandOff::quoteReply(const ChatMessagePtr& message, TelegramQuote quote) {
    if (!message) return;
    quoted_ = std::make_pair(message->id, std::move(quote));
    reply(message);
}

void ComposeHandOff::edit(const ChatMessagePtr& message) {
    if (!message || !message->isMine || !isDelivered(*message)) return;
    if (uses_.leaveSearch) uses_.leaveSearch();
    editing_ = message;
    replyTo_.reset();
    // The view first: the bar keeps no draft of an edit's text.
    refresh();
    if (uses_.setText) uses_.setText(message->text);
    if (uses_.focusField) uses_.focusField();
}

void ComposeHandOff::cancel() {
    // The strip's close: with no reply and no edit it is the forward's.
    if (!editing_ && !replyTo_ && forward_) {
        if (uses_.forwards) uses_.forwards->drop(uses_.chatId);
        return;
    }
    // The bar takes the edited text out of its field when the edit ends.
    editing_.reset();
    replyTo_.reset();
    draftReply_.reset();
    refresh();
}

std::optional<QString> ComposeHandOff::takeReply() {
    std::optional<QString> reply;
    if (replyTo_) {
        reply = replyTo_->id;
        replyTo_.reset();
        refresh();
    }
    draftReply_.reset();
    return reply;
}

std::optional<TelegramQuote> ComposeHandOff::takeQuote() {
    std::optional<TelegramQuote> quote = replyQuote();
    quoted_.reset();
    return quote;
}

void ComposeHandOff::sent(const ChatMessagePtr& answered) {
    if (!answered) draftReply_.reset();
    if (answered && replyTo_ == answered) {
        replyTo_.reset();
        refresh();
    }
}

void ComposeHandOff::scheduled() {
    replyTo_.reset();
    draftReply_.reset();
}

void ComposeHandOff::forwardChanged(const std::optional<ForwardDraft>& next) {
    auto idsOf = [](const std::optional<ForwardDraft>& f) {
        QStringList ids;
        if (f) {
            ids << f->fromChatId;
            for (const ChatMessage& m : f->messages) ids << m.id;
        }
        return ids;
    };
    const bool changed = idsOf(next) != idsOf(forward_);
    forward_ = next;
    // A new forward takes the place of a reply or an edit.
    if (changed && next && (replyTo_ || editing_)) {
        const bool wasEditing = editing_ != nullptr;
        replyTo_.reset();
        editing_.reset();
        if (wasEditing && uses_.setText) uses_.setText(QString());
    }
    refresh();
}

ChatDraft ComposeHandOff::fieldDraft() const {
    std::optional<QString> reply;
    if (!editing_) reply = replyTo_ ? std::optional<QString>(replyTo_->id) : draftReply_;
    return uses_.fieldDraft ? uses_.fieldDraft(reply) : ChatDraft{};
}

void ComposeHandOff::draftChanged(const std::optional<ChatDraft>& previous, const std::optional<ChatDraft>& next) {
    // The text of an edit is not the draft's to replace.
    if (editing_ || !uses_.fieldDraft) return;
    const ChatDraft field = fieldDraft();
    const bool differs = next ? !field.sameAs(*next) : field.hasContent();
    const bool showsPrevious = previous ? field.sameAs(*previous) : !field.hasContent();
    // A field the user changed since the last kept draft is never overwritten.
    if (!differs || !showsPrevious) return;
    replyTo_.reset();
    draftReply_ = next ? next->replyTo : std::nullopt;
    if (uses_.showDraft) uses_.showDraft(next);
    // The reply target comes back once its message is loaded.
    findDraftReply();
    refresh();
}

void ComposeHandOff::findDraftReply() {
    if (!draftReply_ || replyTo_ || editing_ || !uses_.find) return;
    if (const ChatMessagePtr m = uses_.find(*draftReply_); m && isDelivered(*m)) {
        replyTo_ = m;
        draftReply_.reset();
    }
}

void ComposeHandOff::messagesChanged() {
    if (uses_.find) {
        // A message being answered or edited that went away takes its strip with it.
        if (replyTo_ && !uses_.find(replyTo_->id)) replyTo_.reset();
        if (editing_ && !uses_.find(editing_->id)) editing_.reset();
        if (replyTo_) replyTo_ = uses_.find(replyTo_->id);
        if (editing_) editing_ = uses_.find(editing_->id);
    }
    findDraftReply();
}

} // namespace tolm
