#pragma once
// The rows of a message list: one per message or album, with the run flags
// that decide a bubble's corners, gaps and avatar, and a day row above each
// local calendar day.

#include "data/chat_service.h"
#include "data/models.h"

#include <QDate>

#include <variant>
#include <vector>

namespace tolm {

struct MessageItem {
    ChatMessagePtr message;                   // for an album, its member of the highest index
    std::vector<ChatMessagePtr> album;        // two or more, by album index; empty for one message
    bool firstOfRun = true;                   // the oldest row of its run
    bool lastOfRun = true;                    // the newest row of its run (where the avatar stands)
};

struct DateItem {
    QDate day;  // local calendar day
};

using ChatItem = std::variant<MessageItem, DateItem>;

// messages newest first; the rows newest first, the oldest row a day row.
std::vector<ChatItem> buildChatItems(const MessageList& messages);

// Whether two neighbours (older, then newer) join into one run: no service
// line, no keys under the older one, one sender, one local day, at most five
// minutes apart.
bool sameRun(const ChatMessage& older, const ChatMessage& newer);
// Bot buttons, or an inline Telegram keyboard with at least one row.
bool keysUnder(const ChatMessage& message);

} // namespace tolm
