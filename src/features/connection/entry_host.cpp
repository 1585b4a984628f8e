#include "features/connection/entry_host.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "platform/network_monitor.h"
#include "vantor_net/entry_router.h"

#include <QTimer>

namespace tolm {

EntryHost::Uses entryHostUses(ProviderContainer& container) {
    EntryHost::Uses uses;
    uses.clock = container.read(clockProvider);
    uses.router = watched(container, entryRouterProvider);
    uses.list = watched(container, entryListProvider);
    uses.network = watched(container, networkMonitorProvider);
    uses.status = watched(container, connectionStatusProvider);
    return uses;
}

EntryHost::EntryHost(Uses uses, QObject* parent) : QObject(parent), uses_(std::move(uses)), clock_(uses_.clock) {
    // After the first frame, never before it.
    QTimer::singleShot(0, this, [this] { tasks_.spawn(firstCheck()); });
    listTimer_ = clock_->startTimer(
        kListEvery, [this] { tasks_.spawn(fetchList()); }, true);
    // Each as it stands, then its changes.
    auto onNetwork = [this](const std::shared_ptr<NetworkMonitor>& m) {
        kind_.cancel();
        if (!m) return;
        // The kind at start goes to the router from the composition root.
        auto first = std::make_shared<bool>(true);
        kind_ = m->kind([this, first](NetworkKind kind) {
            if (std::exchange(*first, false)) return;
            uses_.router()->networkChanged(kind);
        });
    };
    onNetwork(uses_.network());
    subscriptions_.push_back(uses_.network.listen(onNetwork));
    auto onStatus = [this](const AsyncValue<ConnectionStatus>& s) {
        if (!s.hasData() || !s.value()) return;
        connectingTimer_.reset();
        if (*s.value() != ConnectionStatus::connecting) return;
        connectingTimer_ = clock_->startTimer(kConnectingRecheck, [this] {
            connectingTimer_.reset();
            auto router = uses_.router();
            tasks_.spawn(tasks_.run(router->check()));
        });
    };
    onStatus(uses_.status());
    subscriptions_.push_back(uses_.status.listen(onStatus));
}

EntryHost::~EntryHost() {
    kind_.cancel();
    subscriptions_.clear();
    listTimer_.reset();
    connectingTimer_.reset();
}

QCoro::Task<> EntryHost::firstCheck() {
    auto router = uses_.router();
    auto checking = router->check();
    co_await tasks_.run(std::move(checking));
    co_await fetchList();
}

QCoro::Task<> EntryHost::fetchList() {
    EntryListFetch fetch = uses_.list();
    if (!fetch) co_return;
    auto fetching = fetch();
    const std::optional<QString> list = co_await tasks_.run(std::move(fetching));
    if (!list) co_return;
    auto router = uses_.router();
    auto adopting = router->useList(*list);
    co_await tasks_.run(std::move(adopting));
}

} // namespace tolm
