/*
 * Feeds the comments buttons of a post list and answers taps on them. The list calls back into
 * commentsOf for a row's message ids, and tap makes the same lookup before it opens the section.
 * The counters controller is fetched through a callback at every use and not kept, so it may be
 * absent at one moment and there at the next.
 */
#include "features/conversation/conversation_comments.h"

#include "features/chat/bubble_list_view.h"
#include "features/conversation/post_counters.h"

#include <utility>

namespace tolm {

ConversationComments::ConversationComments(Uses uses) : uses_(std::move(uses)) {}

void ConversationComments::install(bubble::BubbleListView& list) const {
    // The callback captures this object by address, so it must stay in place as long as the list
    // may call it.
    list.setPostComments([this](const std::vector<QString>& ids) { return commentsOf(ids); });
}

std::optional<PostCounters> ConversationComments::commentsOf(const std::vector<QString>& eventIds) const {
    PostCountersController* counters = uses_.counters ? uses_.counters() : nullptr;
    if (!counters) return std::nullopt;
    std::optional<PostCounters> found = counters->ofAll(eventIds);
    if (!found || !found->comments) return std::nullopt;
    return found;
}

bool ConversationComments::tap(const bubble::RowTarget& target, const std::vector<ChatMessage>& rowItems) {
    if (target.scope != bubble::RowScope::comments) return false;
    std::vector<QString> ids;
    QStringList shown;
    for (const ChatMessage& m : rowItems) {
        shown << m.id;
        // The lookup takes only messages that are sent or read, while shown takes the whole row:
        // one sent and one pending message give one id here and two in shown.
        if (m.status == MessageStatus::sent || m.status == MessageStatus::read) ids.push_back(m.id);
    }
    const std::optional<PostCounters> counters = commentsOf(ids);
    // Still true with nothing to open, because the tap did hit the comments button.
    if (!counters || !uses_.open) return true;
    uses_.open(postCommentsSection(uses_.chatId, counters->eventId, counters->comments.value_or(0), shown));
    // Asked again at once; the run waits until the chat is in view again.
    if (PostCountersController* controller = uses_.counters ? uses_.counters() : nullptr)
        controller->renew(counters->eventId);
    return true;
}

} // namespace tolm
