#pragma once
// The chat list, its archive and a forum's topics as the app makes them:
// what they use, from the app's providers.

#include "features/chat_list/archive_screen.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/forum_screen.h"

#include <optional>

namespace tolm {
class ProviderContainer;
}

namespace tolm::chatlist {

ChatListUses chatListUsesOf(ProviderContainer& container);
ArchiveUses archiveUsesOf(ProviderContainer& container);

// Opens the archive of the folder (none: the main list's) as a section from
// a screen; its chats open from there too.
void openArchive(QWidget* from, ProviderContainer& container, std::optional<QString> folderId);

} // namespace tolm::chatlist

namespace tolm {

ForumUses forumUsesOf(ProviderContainer& container);

// Opens the forum's topics as a section from a screen (in the chat column
// on the desktop); a topic opens as a chat.
void openForum(QWidget* from, ProviderContainer& container, QString forumId, QString title);

} // namespace tolm
