#pragma once
// The shown folder set as the chat list makes it: the stored set with the
// preset folder of each bridged network the user has chats on, and the
// account folders of networks with several accounts. Its inputs come from
// the chat-list rows (and the bridges' login names) and change only when
// one of them does.

#include "content/model_enums.h"
#include "data/chat_folders.h"
#include "data/models.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

struct ShownFolderInputs {
    PresetInputs presets;
    // Each network's accounts; none while the chat list is not known.
    std::optional<std::vector<NetworkAccount>> telegram;
    std::optional<std::vector<NetworkAccount>> whatsapp;
    std::optional<std::vector<NetworkAccount>> instagram;

    bool operator==(const ShownFolderInputs&) const = default;
};

// The bridge's logins of a network in its order (current first), id and
// display name; empty when the bridge status is not known.
using NetworkLogins = std::function<std::vector<NetworkAccount>(ChatNetwork)>;

// The inputs read off the chat-list rows (none: the list is not known yet):
// whether each bridged network has a chat, its own pins (pin order, the
// first 100) and its accounts, the bridge's logins first in their order,
// named after them, then the other accounts the rows carry.
ShownFolderInputs shownFolderInputs(const std::vector<ChatSummaryPtr>* chats, const NetworkLogins& logins = {});

// withPresets, then withAccounts for Telegram, WhatsApp and Instagram.
ChatFolders shownFolders(const std::optional<ChatFolders>& stored, const ShownFolderInputs& inputs);

} // namespace tolm
