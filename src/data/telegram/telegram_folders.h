#pragma once
// The Telegram chat folders of the linked accounts, kept under the preference
// key "telegram_folders".

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

struct TelegramFolders {
    // Folder entries as the bridge delivered them ({id "tg-<n>", title, include, ...});
    // the chat-folder layer reads them.
    std::vector<nlohmann::json> folders;
    std::int64_t allAt = 0;              // the place of "all chats"
    std::vector<QString> contacts;       // chat ids of the contacts
    std::map<QString, int> missing;      // folder id -> chats not delivered

    bool operator==(const TelegramFolders&) const = default;
    bool isEmpty() const { return folders.empty(); }
};

// The answer to a folder pull: how many chats the bridge started to bring
// over (0 when none or not a positive integer).
struct TelegramFolderPull {
    int started = 0;
    bool operator==(const TelegramFolderPull&) const = default;
};

// An absent text, text that is not JSON or JSON that is not an object gives the
// empty record.
TelegramFolders decodeTelegramFolders(const std::optional<QString>& text);
QString encodeTelegramFolders(const TelegramFolders& folders);

} // namespace tolm
