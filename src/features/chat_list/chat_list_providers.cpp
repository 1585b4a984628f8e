#include "features/chat_list/chat_list_providers.h"

#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "data/shown_folders.h"

#include <exception>
#include <utility>
#include <vector>

namespace tolm {

namespace {

// What the shown folder set is made from beside the stored set: read off
// the chat list and the bridges' logins; the changes are told to look again
// only when it moved.
struct ShownInputs {
    ShownFolderInputs value;
    std::shared_ptr<const std::vector<ChatSummaryPtr>> chats;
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
            shownFolderInputs(chats.get(), [this](ChatNetwork network) { return loginsOf(network); });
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
        inputs->chatsWatch = inputs->feed->listen(
            [raw = inputs.get()](const std::vector<ChatSummaryPtr>& rows) {
                raw->chats = std::make_shared<const std::vector<ChatSummaryPtr>>(rows);
                raw->update();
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
