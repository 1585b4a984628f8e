#pragma once
// What the full-screen picture viewer pages through: the photos and videos
// of one chat in time order, around the message it was opened at (an item
// whatever its kind). It grows
// from the chat's live message list, a seed list and older history pages;
// media that leave the live list leave the set, except the one on screen.
// It keeps no view state: the viewer keeps the event id on screen.

#include "data/chat_service_types.h"
#include "data/models.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tolm {

// What a viewer hands back to the chat that opened it, with an event id.
enum class ViewerAction {
    showInChat,
    reply,
    delete_,
    forward,
};

struct ViewerItem {
    QString id;
    ChatMessagePtr message;  // none only for the opened item while no message is known
};

// Photos (not a reel the bridge has not fetched yet) and videos.
bool isViewable(const ChatMessage& message);

class ViewerSet {
public:
    ViewerSet(QString seedId, ChatMessagePtr seedMessage);

    const QString& seedId() const { return seedId_; }
    // Never empty: the opened item alone while nothing is known.
    std::vector<ViewerItem> items() const;
    int length() const;
    bool known() const { return !items_.empty(); }
    // The number of items once the end of history is known.
    std::optional<int> total() const;
    // The item's position; else the opened one's; else 0.
    int indexOf(const QString& id) const;
    bool complete() const { return complete_; }
    const std::optional<QString>& cursor() const { return cursor_; }

    // The chat's live list, newest first; current is the item on screen.
    void takeLoaded(const MessageList& messages, const QString& current);
    void takeSeed(const std::vector<ChatMessagePtr>& messages, bool allRead, std::optional<QString> nextToken);
    void takePage(const SharedPage& page);

private:
    template <class List>
    std::vector<ChatMessagePtr> viewableOldestFirst(const List& newestFirst) const;
    bool has(const QString& id) const;
    void insert(const ChatMessagePtr& message);

    QString seedId_;
    ChatMessagePtr seedMessage_;
    std::vector<ViewerItem> items_;  // oldest first; every item has a message
    std::set<QString> timelineIds_;
    std::optional<QString> cursor_;
    bool complete_ = false;
};

} // namespace tolm
