#pragma once
// What an open chat hands to its composer besides the text: the message
// being answered (with the part of it quoted), the message being edited, a
// kept draft's reply target until its message is loaded, and the forward
// that waits in the chat. Replies, edits and forwards replace each other as
// the user starts them; a kept draft that arrives replaces the field only
// while the user has not changed it. The conversation screen owns it and
// shows its target in the bar and the strip.

#include "data/drafts.h"
#include "data/forwarding.h"
#include "data/models.h"
#include "data/telegram_bots.h"
#include "features/conversation/reply_edit_strip.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tolm {

class ComposeHandOff {
public:
    struct Uses {
        // The chat's row as the list last gave it; none until it came.
        std::function<ChatSummaryPtr()> summary;
        // The shown message of an event id, or none.
        std::function<ChatMessagePtr(const QString& eventId)> find;
        std::shared_ptr<ForwardDrafts> forwards;  // none: forwards go at once only
        QString chatId;
        // The field: the draft it holds with this reply target, showing a
        // kept draft in it, its text, and taking the keys.
        std::function<ChatDraft(std::optional<QString> reply)> fieldDraft;
        std::function<void(const std::optional<ChatDraft>& draft)> showDraft;
        std::function<void(const QString& text)> setText;
        std::function<void()> focusField;
        // A reply or an edit leaves the search in the chat.
        std::function<void()> leaveSearch;
        // The target changed: the bar and the strip show it again.
        std::function<void()> refresh;
    };

    explicit ComposeHandOff(Uses uses);

    const ChatMessagePtr& replyTo() const { return replyTo_; }
    const ChatMessagePtr& editing() const { return editing_; }
    const std::optional<QString>& draftReply() const { return draftReply_; }
    const std::optional<ForwardDraft>& forward() const { return forward_; }
    // The quote picked for the reply target; none without one, or when the
    // picked quote belongs to another message.
    std::optional<TelegramQuote> replyQuote() const;
    ComposeTarget target() const;

    // A reply to a message on the server, where the user may write.
    void reply(const ChatMessagePtr& message);
    // A reply that quotes nothing / that quotes this part of the message.
    void plainReply(const ChatMessagePtr& message);
    void quoteReply(const ChatMessagePtr& message, TelegramQuote quote);
    // An edit of one's own message on the server; its text goes into the field.
    void edit(const ChatMessagePtr& message);
    // The strip's close: the reply or the edit, else the waiting forward.
    void cancel();
    // The reply target for something sent besides text; it goes with it.
    std::optional<QString> takeReply();
    // The quote goes with one send only.
    std::optional<TelegramQuote> takeQuote();
    // A text went out answering this message (none: answering nothing).
    void sent(const ChatMessagePtr& answered);
    // A text was scheduled: its reply target went with it.
    void scheduled();
    // The reply target the bar kept in its draft when it was made.
    void setDraftReply(std::optional<QString> eventId) { draftReply_ = std::move(eventId); }

    // The waiting forward of the chat changed; a new one takes the place of a reply or an edit.
    void forwardChanged(const std::optional<ForwardDraft>& next);
    // The kept draft of the chat changed from previous to next.
    void draftChanged(const std::optional<ChatDraft>& previous, const std::optional<ChatDraft>& next);
    // The field's draft with the reply target it has.
    ChatDraft fieldDraft() const;
    // The messages changed: a target that went away goes, the others follow
    // their newest copy, and a draft's reply target is found once loaded.
    void messagesChanged();

private:
    void findDraftReply();
    void refresh() const;

    Uses uses_;
    ChatMessagePtr replyTo_;
    ChatMessagePtr editing_;
    // The reply target of the kept draft until its message is loaded.
    std::optional<QString> draftReply_;
    std::optional<ForwardDraft> forward_;
    // The quote picked for a reply: the quoted message's id and the quote.
    std::optional<std::pair<QString, TelegramQuote>> quoted_;
};

} // namespace tolm
