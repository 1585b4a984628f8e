/*
 * Declares one feed of the folders and the writes that change folders, pins and the archive.
 */
#pragma once
// Folders, pinned chats and the archive.

#include "data/chat_folders.h"
#include "data/chat_service_core.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

using FoldersChange = std::function<std::optional<ChatFolders>(const std::optional<ChatFolders>&)>;

// updateFolders takes a function from the present folders to the new ones, not a finished value;
// that function must cope with nullopt as its input.
#define TOLM_FOLDER_OPS(OP) \
    OP(empty, watchFolders, (), FeedPtr<std::optional<ChatFolders>>) \
    OP(fails, updateFolders, (FoldersChange change), QCoro::Task<void>) \
    OP(fails, setPinned, (QString chatId, bool pinned), QCoro::Task<void>) \
    OP(fails, reorderPinned, (std::vector<QString> chatIds), QCoro::Task<void>) \
    OP(fails, setArchived, (QString chatId, bool archived), QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(Folder, TOLM_FOLDER_OPS)

} // namespace tolm
