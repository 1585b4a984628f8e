#pragma once
// Reading the Telegram bridge's answers about an account's chat folders: the
// folder list (GET vantor/folders) and a folder pull (POST
// vantor/folders/<n>/pull). Unreadable folder entries are left out, never
// the whole list.

#include "data/telegram/telegram_folders.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace tolm {

// The Telegram folder number of an id "tg-" followed by 1 to 18 digits;
// none for any other id.
std::optional<std::int64_t> telegramFolderNumber(const QString& id);

// The folder list. Each entry is kept with the keys id, title, include,
// exclude, chats, excluded_chats and pinned only; an entry that is not an
// object, has no "tg-<n>" id or no text title, repeats an id already read,
// or carries one of the list keys as anything but an array is skipped.
// "all_at" is a whole number (else 0), "contacts" the text ids among its
// entries, "missing" the counts of 0 or more under "tg-<n>" ids. None when
// the answer is not an object.
std::optional<TelegramFolders> readTelegramFolders(const nlohmann::json& answer);

// The pull's answer: "started" when it is a whole number of 1 or more
// (capped at the largest int), else 0; "named" and "missing" are not kept.
// None when the answer is not an object.
std::optional<TelegramFolderPull> readTelegramFolderPull(const nlohmann::json& answer);

} // namespace tolm
