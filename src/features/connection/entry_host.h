#pragma once
// Keeps the entries current for the whole run, signed in or not: checks them
// after the first frame and fetches the service's entry list then and every
// 6 hours, passes each new network kind to the router, and checks again when
// the client has been connecting for 6 seconds.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

namespace tolm {

class EntryRouter;
class ProviderContainer;

class EntryHost : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kListEvery{6};
    static constexpr std::chrono::seconds kConnectingRecheck{6};

    explicit EntryHost(ProviderContainer& container, QObject* parent = nullptr);
    ~EntryHost() override;

private:
    QCoro::Task<> firstCheck();
    QCoro::Task<> fetchList();

    ProviderContainer& container_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> listTimer_;
    std::unique_ptr<TimerHandle> connectingTimer_;
    Subscription kind_;
    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace tolm
