#include "data/folder_changes_provider.h"

#include "base/row_changes.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_feeds.h"
#include "data/folder_rules.h"
#include "data/ops/chat_list_ops.h"
#include "data/providers.h"
#include "data/shown_folders.h"

#include <exception>
#include <tuple>
#include <utility>
#include <vector>

namespace tolm {

namespace {

// What of a row the inputs read: a row of the own network, none; a bridged
// row, its network, account, whether it is a topic and its pin (with its
// date, which orders pins of one order).
auto readOf(const ChatSummary& c) {
    const bool bridged = c.network != ChatNetwork::vantor;
    return std::make_tuple(c.network, bridged ? c.receiver : std::nullopt, bridged && isTopicRow(c), bridged && c.isPinned,
                           bridged ? c.pinOrder : std::nullopt,
                           bridged && c.isPinned ? c.sortDate() : std::nullopt);
}

// What the shown folder set is made from beside the stored set: read off
// the chat list and the bridges' logins; the changes are told to look again
// only when it moved.
struct ShownInputs {
    ShownFolderInputs value;
    // the chat list's rows, once known
    std::vector<ChatSummaryPtr> chats;
    bool chatsKnown = false;
    std::shared_ptr<ChatRowsFeed> feed;
    Subscription chatsWatch;
    std::vector<std::pair<ChatNetwork, std::shared_ptr<BridgeController>>> bridges;
    std::vector<Subscription> bridgeWatches;
    FolderChanges* changes = nullptr;

    std::vector<NetworkAccount> loginsOf(ChatNetwork network) const {
        std::vector<NetworkAccount> out;
        for (const auto& [of, bridge] : bridges) {
            if (of != network || !bridge) continue;
            if (const auto& status = bridge->view().status)
                for (const BridgeLogin& login : status->logins) out.push_back(NetworkAccount{login.id, login.name});
        }
        return out;
    }
    void update() {
        ShownFolderInputs next =
            shownFolderInputs(chatsKnown ? &chats : nullptr, [this](ChatNetwork network) { return loginsOf(network); });
        if (next == value) return;
        value = std::move(next);
        if (changes) changes->refresh();
    }
};

} // namespace

const Provider<std::shared_ptr<FolderChanges>> folderChangesProvider(
    QStringLiteral("folderChangesProvider"), [](Ref& ref) -> std::shared_ptr<FolderChanges> {
        std::shared_ptr<ChatService> service = ref.watch(chatServiceProvider);
        auto inputs = std::make_shared<ShownInputs>();
        for (ChatNetwork network : {ChatNetwork::telegram, ChatNetwork::whatsapp, ChatNetwork::instagram}) {
            inputs->bridges.emplace_back(network, ref.read(*bridgeProviderOf(network)));
        }
        auto* changes = new FolderChanges(service->folders(), [inputs](const std::optional<ChatFolders>& stored) {
            return shownFolders(stored, inputs->value);
        });
        inputs->changes = changes;
        // The chat list's rows: which networks have chats, their pins and accounts.
        inputs->feed = service->chatList().watchChats();
        inputs->chatsWatch = inputs->feed->listenChanges(
            [raw = inputs.get()](const std::vector<ChatSummaryPtr>& rows, const RowChanges& told) {
                // The inputs are read again only when a change touched what
                // they read: a bridged row that came or went, one with an
                // account or a pin that moved (the accounts and ties of pins
                // go by the feed's order), or a row whose network, account or
                // pin changed; a new message in a chat touches none of it.
                const auto bridged = [](const ChatSummaryPtr& c) { return c->network != ChatNetwork::vantor; };
                const auto ordered = [&](const ChatSummaryPtr& c) {
                    return bridged(c) && (c->isPinned || (c->receiver && !c->receiver->isEmpty()));
                };
                const auto was = placesBefore(told, raw->chats.size(), rows.size());
                bool reread = !raw->chatsKnown || was.size() != rows.size();
                if (!reread) {
                    for (std::size_t i : told.removed) reread = reread || bridged(raw->chats[i]);
                    for (std::size_t j : told.inserted) reread = reread || bridged(rows[j]);
                    for (const auto& m : told.moved) reread = reread || ordered(raw->chats[m.from]) || ordered(rows[m.to]);
                    for (std::size_t j : told.updated) reread = reread || readOf(*raw->chats[was[j]]) != readOf(*rows[j]);
                }
                if (raw->chatsKnown && told.removed.empty() && told.inserted.empty() && told.moved.empty()
                    && rows.size() == raw->chats.size())
                    for (std::size_t j : told.updated) raw->chats[j] = rows[j];
                else
                    raw->chats = rows;
                raw->chatsKnown = true;
                if (reread) raw->update();
            },
            // A failing feed keeps the last rows read.
            [](std::exception_ptr) {});
        for (const auto& [network, bridge] : inputs->bridges)
            if (bridge)
                inputs->bridgeWatches.push_back(
                    bridge->changes().listen([raw = inputs.get()](const BridgeView&) { raw->update(); }));
        // The changes borrow the service's folder operations: the service
        // lives as long as they do. The inputs stop telling before the
        // changes go.
        return std::shared_ptr<FolderChanges>(changes, [service, inputs](FolderChanges* held) {
            inputs->chatsWatch = Subscription();
            inputs->bridgeWatches.clear();
            inputs->changes = nullptr;
            delete held;
        });
    });

} // namespace tolm
