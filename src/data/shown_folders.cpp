/*
 * Works out which chat folders to show from the chat rows and the stored set. shownFolderInputs
 * reduces the rows to one presence record and one account list per bridged network, and
 * shownFolders applies those to the stored folders.
 */
#include "data/shown_folders.h"

#include "data/folder_rules.h"

#include <algorithm>
#include <set>

namespace tolm {

namespace {

constexpr ChatNetwork kBridged[] = {ChatNetwork::telegram, ChatNetwork::whatsapp, ChatNetwork::instagram};

// Any network besides Telegram and WhatsApp lands on Instagram, so callers pass values from
// kBridged only.
NetworkPresence& presenceOf(PresetInputs& inputs, ChatNetwork network) {
    return network == ChatNetwork::telegram ? inputs.telegram
           : network == ChatNetwork::whatsapp ? inputs.whatsapp
                                              : inputs.instagram;
}

std::optional<std::vector<NetworkAccount>>& accountsOf(ShownFolderInputs& inputs, ChatNetwork network) {
    return network == ChatNetwork::telegram ? inputs.telegram
           : network == ChatNetwork::whatsapp ? inputs.whatsapp
                                              : inputs.instagram;
}

} // namespace

ShownFolderInputs shownFolderInputs(const std::vector<ChatSummaryPtr>* chats, const NetworkLogins& logins) {
    ShownFolderInputs out;
    // Without a list the accounts stay nullopt, which differs from the empty list of a network
    // that has no accounts.
    if (!chats) return out;
    for (ChatNetwork network : kBridged) {
        std::vector<ChatSummaryPtr> ofNetwork;
        std::vector<QString> accountIds;
        std::set<QString> seen;
        for (const auto& chat : *chats) {
            if (!chat || chat->network != network) continue;
            if (chat->receiver && !chat->receiver->isEmpty() && seen.insert(*chat->receiver).second)
                accountIds.push_back(*chat->receiver);
            // A topic stands in its forum's row: its pin is not the network's.
            if (!isTopicRow(*chat)) ofNetwork.push_back(chat);
        }
        NetworkPresence& presence = presenceOf(out.presets, network);
        presence.hasChats = !ofNetwork.empty();
        for (const auto& chat : withOwnPins(ofNetwork).pinned) presence.pinned.push_back(chat->id);

        // seen holds the ids the rows carry. erase() returns 1 only once per id, so a login no row
        // carries is left out and a repeated one is taken once; what remains follows in row order
        // without a name. Rows with B, A, C and logins A, D give A, B, C.
        std::vector<NetworkAccount> accounts;
        if (logins)
            for (const NetworkAccount& login : logins(network))
                if (seen.erase(login.id)) accounts.push_back(login);
        for (const QString& id : accountIds)
            if (seen.count(id)) accounts.push_back(NetworkAccount{id, QString()});
        accountsOf(out, network) = std::move(accounts);
    }
    return out;
}

ChatFolders shownFolders(const std::optional<ChatFolders>& stored, const ShownFolderInputs& inputs) {
    ChatFolders set = withPresets(stored, inputs.presets);
    set = withAccounts(set, ChatNetwork::telegram, inputs.telegram);
    set = withAccounts(set, ChatNetwork::whatsapp, inputs.whatsapp);
    set = withAccounts(set, ChatNetwork::instagram, inputs.instagram);
    return set;
}

} // namespace tolm
