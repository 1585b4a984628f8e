#pragma once
// The chat list, its archive and a forum's topics as the app makes them:
// what they use, from the app's providers.

#include "features/chat_list/archive_screen.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/chat_list/folder_edit_screen.h"
#include "features/chat_list/folders_screen.h"
#include "features/chat_list/forum_screen.h"
#include "features/chat_list/new_message_screen.h"

#include <optional>

namespace tolm {
class ProviderContainer;
}

namespace tolm::chatlist {

ChatListUses chatListUsesOf(ProviderContainer& container);
ArchiveUses archiveUsesOf(ProviderContainer& container);
FolderEditScreen::Uses folderEditUsesOf(ProviderContainer& container);
FoldersUses foldersUsesOf(ProviderContainer& container);
NewMessageScreen::Uses newMessageUsesOf(ProviderContainer& container);

// Opens the new message screen as a section (in the desktop chat pane, else
// as a page): its back closes it, a picked person's chat takes its place.
void openNewMessage(QWidget* from, ProviderContainer& container);

// The edit screen as a page that leaves its page stack when it is done.
FolderEditScreen* newFolderEditPage(ProviderContainer& container, std::optional<ChatFolder> folder,
                                    std::vector<QString> chats, QWidget* parent = nullptr);
// Opens the edit screen as a section (none: a new folder) from a screen.
void openFolderEdit(QWidget* from, ProviderContainer& container, std::optional<ChatFolder> folder,
                    std::vector<QString> chats = {});
// Opens the folders screen as a section from a screen.
void openFoldersScreen(QWidget* from, ProviderContainer& container);
// The folders screen (none) or one folder's edit screen.
void openFolderScreens(QWidget* from, ProviderContainer& container, const std::optional<QString>& folderId);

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
