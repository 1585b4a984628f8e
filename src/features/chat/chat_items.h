#pragma once
// The rows of a message list: one per message or album, with the run flags
// that decide a bubble's corners, gaps and avatar, and a day row above each
// local calendar day.

#include "base/row_changes.h"
#include "data/chat_service_core.h"
#include "data/models.h"

#include <QDate>

#include <deque>
#include <variant>
#include <vector>

namespace tolm {

struct MessageItem {
    ChatMessagePtr message;                   // for an album, its member of the highest index
    std::vector<ChatMessagePtr> album;        // two or more, by album index; empty for one message
    bool firstOfRun = true;                   // the oldest row of its run
    bool lastOfRun = true;                    // the newest row of its run (where the avatar stands)
    bool operator==(const MessageItem&) const = default;  // the same message objects, not equal ones
};

struct DateItem {
    QDate day;  // local calendar day
    bool operator==(const DateItem&) const = default;
};

using ChatItem = std::variant<MessageItem, DateItem>;
// A list's rows, newest first: a row at the newest end goes in front
// without moving the others.
using ChatItemList = std::deque<ChatItem>;

// messages newest first; the rows newest first, the oldest row a day row.
// inlineKeysShown: the chat draws bots' inline keyboards (which end a run).
ChatItemList buildChatItems(const MessageList& messages, bool inlineKeysShown = false);

// The rows of a message list kept up to date from the list's changes: only
// the rows around the changed messages are built again, so a new message
// costs the same in a long chat as in a short one. The rows always equal
// what buildChatItems makes of the whole list.
class ChatItems {
public:
    // Takes the next list (newest first) with what changed since the last one.
    void apply(const MessageList& messages, const RowChanges& changes);
    // Takes a list without its changes (built whole).
    void reset(const MessageList& messages);
    // Takes rows built elsewhere; what changed is found by key.
    void assign(ChatItemList items);
    // Whether inline keyboards draw under their messages: a change groups
    // the rows again (changes() tells what moved).
    void setInlineKeysShown(bool shown);
    bool inlineKeysShown() const { return inlineKeys_; }

    const ChatItemList& items() const { return items_; }
    // What the last change did among the rows, and the rows it removed (in
    // old order).
    const RowChanges& changes() const { return changes_; }
    const ChatItemList& removedRows() const { return removed_; }

private:
    void rebuildAll(const MessageList& messages);
    void take(ChatItemList next);

    ChatItemList items_;
    std::size_t messages_ = 0;  // the number of messages the rows stand for; 0 once assigned
    RowChanges changes_;
    ChatItemList removed_;
    bool inlineKeys_ = false;
};

// A row's key for telling rows apart across lists.
QString chatItemKey(const ChatItem& item);


// Whether two neighbours (older, then newer) join into one run: no service
// line, no keys under the older one, one sender, one local day, at most five
// minutes apart.
bool sameRun(const ChatMessage& older, const ChatMessage& newer, bool inlineKeysShown = false);
// Rates bot buttons, or an inline Telegram keyboard with at least one row
// where the chat draws inline keyboards.
bool keysUnder(const ChatMessage& message, bool inlineKeysShown);

} // namespace tolm
