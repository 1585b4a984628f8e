#pragma once
// The list feeds of the chat service: the chat list and an open chat's
// messages.

#include "base/feed.h"
#include "base/row_changes.h"
#include "data/models.h"

#include <QString>

#include <vector>

namespace tolm {

using ChatRows = std::vector<ChatSummaryPtr>;
// The lists also say what changed with each new value (inserted, removed,
// moved, updated), so that a painted list redraws only those rows. A chat row
// is known by its chat id, a message by its local id while it has one (an
// echo and the server's event are the same row), else by its event id.
using ChatRowsFeed = ListFeed<ChatSummaryPtr, QString>;
using MessageListFeed = ListFeed<ChatMessagePtr, QString, MessageList>;
QString chatRowKey(const ChatSummaryPtr& row);
QString messageKey(const ChatMessagePtr& message);

} // namespace tolm
