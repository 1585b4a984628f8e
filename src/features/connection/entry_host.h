#pragma once
// Keeps the entries current for the whole run, signed in or not: checks them
// after the first frame and fetches the service's entry list then and every
// 6 hours, passes each new network kind to the router, and checks again when
// the client has been connecting for 6 seconds.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "content/model_enums.h"
#include "features/connection/connection_providers.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

namespace tolm {

class EntryRouter;
class NetworkMonitor;
class ProviderContainer;

class EntryHost : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kListEvery{6};
    static constexpr std::chrono::seconds kConnectingRecheck{6};

    struct Uses {
        std::shared_ptr<Clock> clock;
        Watched<std::shared_ptr<EntryRouter>> router;
        Watched<EntryListFetch> list;  // none: no list to fetch
        Watched<std::shared_ptr<NetworkMonitor>> network;
        Watched<AsyncValue<ConnectionStatus>> status;
    };

    explicit EntryHost(Uses uses, QObject* parent = nullptr);
    ~EntryHost() override;

private:
    QCoro::Task<> firstCheck();
    QCoro::Task<> fetchList();

    Uses uses_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> listTimer_;
    std::unique_ptr<TimerHandle> connectingTimer_;
    Subscription kind_;
    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

EntryHost::Uses entryHostUses(ProviderContainer& container);

} // namespace tolm
