#pragma once
// Which chats the forward picker offers, in which order, and the search over them.

#include "data/chat_folders.h"
#include "data/folder_rules.h"
#include "data/models.h"

#include <QString>

#include <functional>
#include <vector>

namespace tolm {

// The row that stands for the own saved messages before the chat exists:
// empty id and title, own network, may send and react.
ChatSummaryPtr savedPlaceholder();

// The rows of a folder tab ("all", or a tab id that names no folder, gives
// the main list with every network shown, then the archive, led by the own
// saved messages). Forums count when one of their topics takes messages.
std::vector<ChatSummaryPtr> forwardTargets(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                           const QString& tab = QStringLiteral("all"), const ChatKindOf& kind = {});
// The topics of a forum that take messages: pinned first, then newest first,
// topics without a time last.
std::vector<ChatSummaryPtr> forwardTopics(const std::vector<ChatSummaryPtr>& chats, const QString& forumId);
// The rows whose title holds the trimmed, lower-cased query, in order.
std::vector<ChatSummaryPtr> forwardSearch(const std::vector<ChatSummaryPtr>& rows, const QString& query,
                                          const std::function<QString(const ChatSummary&)>& titleOf);

} // namespace tolm
