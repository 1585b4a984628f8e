#pragma once
// The comments under a channel's posts in an open chat: the button at the
// foot of a post's bubble shows its comment count and latest commenters
// (from the chat's post counters), and a tap opens the post's comments page
// as a section. Once that page is left, the post's counters are asked
// again as soon as the chat is back in view.

#include "data/telegram/telegram_comments.h"
#include "features/chat/row_target.h"
#include "widgets/chat_pane.h"

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class PostCountersController;

namespace bubble {
class BubbleListView;
}

class ConversationComments {
public:
    struct Uses {
        QString chatId;
        // The chat's post counters (none: the chat has none, no buttons).
        std::function<PostCountersController*()> counters;
        // Opens a section (the comments page) from the chat.
        std::function<void(const Section&)> open;
    };

    explicit ConversationComments(Uses uses);

    // The rows draw their buttons from here.
    void install(bubble::BubbleListView& list) const;
    // The counters a post's button shows: an album's from its messages;
    // none without a comments count.
    std::optional<PostCounters> commentsOf(const std::vector<QString>& eventIds) const;
    // A tap on a post's comments button opens its comments: true when it
    // was one. rowItems: the messages the row shows.
    bool tap(const bubble::RowTarget& target, const std::vector<ChatMessage>& rowItems);

private:
    Uses uses_;
};

} // namespace tolm
