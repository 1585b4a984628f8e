#include "features/connection/entry_host.h"

#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/connection/connection_providers.h"
#include "platform/network_monitor.h"
#include "vantor_net/entry_router.h"

#include <QTimer>

namespace tolm {

EntryHost::EntryHost(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container), clock_(container.read(clockProvider)) {
    // After the first frame, never before it.
    QTimer::singleShot(0, this, [this] { tasks_.spawn(firstCheck()); });
    listTimer_ = clock_->startTimer(
        kListEvery, [this] { tasks_.spawn(fetchList()); }, true);
    subscriptions_.push_back(container_.listen(
        networkMonitorProvider,
        std::function<void(const std::shared_ptr<NetworkMonitor>&)>([this](const std::shared_ptr<NetworkMonitor>& m) {
            kind_.cancel();
            if (!m) return;
            // The kind at start goes to the router from the composition root.
            auto first = std::make_shared<bool>(true);
            kind_ = m->kind([this, first](NetworkKind kind) {
                if (std::exchange(*first, false)) return;
                container_.read(entryRouterProvider)->networkChanged(kind);
            });
        }),
        true));
    subscriptions_.push_back(container_.listen(
        connectionStatusProvider,
        std::function<void(const AsyncValue<ConnectionStatus>&)>([this](const AsyncValue<ConnectionStatus>& s) {
            if (!s.hasData() || !s.value()) return;
            connectingTimer_.reset();
            if (*s.value() != ConnectionStatus::connecting) return;
            connectingTimer_ = clock_->startTimer(kConnectingRecheck, [this] {
                connectingTimer_.reset();
                auto router = container_.read(entryRouterProvider);
                tasks_.spawn(tasks_.run(router->check()));
            });
        }),
        true));
}

EntryHost::~EntryHost() {
    kind_.cancel();
    subscriptions_.clear();
    listTimer_.reset();
    connectingTimer_.reset();
}

QCoro::Task<> EntryHost::firstCheck() {
    auto router = container_.read(entryRouterProvider);
    auto checking = router->check();
    co_await tasks_.run(std::move(checking));
    co_await fetchList();
}

QCoro::Task<> EntryHost::fetchList() {
    EntryListFetch fetch = container_.read(entryListProvider);
    if (!fetch) co_return;
    auto fetching = fetch();
    const std::optional<QString> list = co_await tasks_.run(std::move(fetching));
    if (!list) co_return;
    auto router = container_.read(entryRouterProvider);
    auto adopting = router->useList(*list);
    co_await tasks_.run(std::move(adopting));
}

} // namespace tolm
