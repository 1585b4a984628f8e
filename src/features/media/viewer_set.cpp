/*
 * Holds the viewable messages of a chat in one list sorted from oldest to newest, fed by the live
 * list, a seed and older pages. Each source arrives newest first, is turned round by
 * viewableOldestFirst() and lands through insert(), which finds the place by time. Until a live
 * list or seed containing the opened message arrives, the list stays empty and the readers answer
 * with the opened item alone. Seeds and pages just add items and move the history cursor; the live
 * list also refreshes and removes them.
 */
#include "features/media/viewer_set.h"

#include <algorithm>

namespace tolm {

bool isViewable(const ChatMessage& message) {
    return (message.kind == MessageKind::image && !message.unresolvedReel) || message.kind == MessageKind::video;
}

ViewerSet::ViewerSet(QString seedId, ChatMessagePtr seedMessage)
    : seedId_(std::move(seedId)), seedMessage_(std::move(seedMessage)) {}

std::vector<ViewerItem> ViewerSet::items() const {
    if (items_.empty()) return {ViewerItem{seedId_, seedMessage_}};
    return items_;
}

int ViewerSet::length() const { return items_.empty() ? 1 : int(items_.size()); }

std::optional<int> ViewerSet::total() const {
    if (items_.empty() || !complete_) return std::nullopt;
    return int(items_.size());
}

// An id that is not in the set gives the opened item's place, and an empty list gives 0, which
// matches the single entry items() returns then.
int ViewerSet::indexOf(const QString& id) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) return int(i);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == seedId_) return int(i);
    return 0;
}

template <class List>
std::vector<ChatMessagePtr> ViewerSet::viewableOldestFirst(const List& newestFirst) const {
    std::vector<ChatMessagePtr> out;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        // The opened message is an item whatever its kind (a round video
        // from the shared media), so the viewer pages on from it.
        if (*it && !(*it)->id.isEmpty() && (isViewable(**it) || (*it)->id == seedId_)) out.push_back(*it);
    return out;
}

bool ViewerSet::has(const QString& id) const {
    return std::any_of(items_.begin(), items_.end(), [&](const ViewerItem& item) { return item.id == id; });
}

// Searches from the newest end for the last item not later than the message, so equal times keep
// their order of arrival: with times 10, 20, 30, another 20 lands at index 2.
void ViewerSet::insert(const ChatMessagePtr& message) {
    auto at = items_.begin();
    for (auto it = items_.end(); it != items_.begin();) {
        --it;
        if (it->message->time <= message->time) {
            at = it + 1;
            break;
        }
    }
    items_.insert(at, ViewerItem{message->id, message});
}

void ViewerSet::takeLoaded(const MessageList& messages, const QString& current) {
    const std::vector<ChatMessagePtr> list = viewableOldestFirst(messages);
    const auto holdsSeed = [&] {
        return std::any_of(list.begin(), list.end(), [&](const ChatMessagePtr& m) { return m->id == seedId_; });
    };
    if (items_.empty() && !holdsSeed()) return;
    std::set<QString> ids;
    for (const auto& m : list) ids.insert(m->id);
    // Only what the previous live list held can go. Items known just from a seed or a page are not
    // in timelineIds_, so their absence here means nothing.
    std::erase_if(items_, [&](const ViewerItem& item) {
        return timelineIds_.count(item.id) != 0 && ids.count(item.id) == 0 && item.id != current;
    });
    for (const auto& m : list) {
        const auto it =
            std::find_if(items_.begin(), items_.end(), [&](const ViewerItem& item) { return item.id == m->id; });
        if (it != items_.end())
            it->message = m;  // an edit refreshes its page in place
        else
            insert(m);
    }
    timelineIds_ = std::move(ids);
}

void ViewerSet::takeSeed(const std::vector<ChatMessagePtr>& messages, bool allRead, std::optional<QString> nextToken) {
    const std::vector<ChatMessagePtr> list = viewableOldestFirst(messages);
    if (std::none_of(list.begin(), list.end(), [&](const ChatMessagePtr& m) { return m->id == seedId_; })) return;
    for (const auto& m : list)
        if (!has(m->id)) insert(m);
    cursor_ = std::move(nextToken);
    complete_ = allRead;
}

void ViewerSet::takePage(const SharedPage& page) {
    // Without the opened message there is nothing to join, so the page's token is ignored too.
    if (items_.empty()) return;
    for (const auto& m : viewableOldestFirst(page.items))
        if (!has(m->id)) insert(m);
    cursor_ = page.next;
    complete_ = !page.next.has_value();
}

} // namespace tolm
