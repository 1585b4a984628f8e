#pragma once
// The user's chat folder set ("com.vantor.chat_folders"). The folder rules
// read the folders; until then each is kept as stored.

#include <nlohmann/json.hpp>

#include <vector>

namespace tolm {

struct ChatFolders {
    int version = 1;                                   // "v"
    std::vector<nlohmann::json> folders;
    bool keepArchivedUnmuted = false;                  // "keep_archived_unmuted"
    bool keepArchivedInFolders = false;                // "keep_archived_in_folders"

    bool operator==(const ChatFolders&) const = default;
};

} // namespace tolm
