#pragma once
// Who wears the verified rosette: the set stored at the last start at once,
// then the directory's answer, which replaces it and is kept for the next
// start. A failed fetch leaves the stored set in place: a rosette is no
// reason to show an error.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/models.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class ChatService;
class Clock;
class VerifiedStore;

// Asked at once, and again when the connection comes back, but no more
// often than every kRefreshEvery after a successful answer; an answer equal
// to the present set changes and saves nothing.
class VerifiedPeople {
public:
    static constexpr std::chrono::minutes kRefreshEvery{10};

    VerifiedPeople(std::shared_ptr<VerifiedStore> store, std::shared_ptr<ChatService> service,
                   std::shared_ptr<Clock> clock = nullptr);
    // Asks the directory unless a refresh runs or the last one is fresh.
    void refresh();

    [[nodiscard]] Subscription listen(Feed<std::set<QString>>::ValueListener onValue,
                                      Feed<std::set<QString>>::ErrorListener onError = {}) {
        return people_.listen(std::move(onValue), std::move(onError));
    }
    const std::set<QString>& current() const { return *people_.value(); }

private:
    QCoro::Task<> fetch();

    std::shared_ptr<VerifiedStore> store_;
    std::shared_ptr<ChatService> service_;
    std::shared_ptr<Clock> clock_;
    Feed<std::set<QString>> people_;
    std::optional<QDateTime> lastRefresh_;
    std::optional<ConnectionStatus> connection_;
    bool running_ = false;
    Subscription connectionWatch_;
    TaskScope tasks_;
};

// The service's two accounts, from the deployment's server name.
extern const Provider<ServiceAccountIds> serviceAccountsProvider;
// Whether the user id is one of the service's two accounts.
bool isVerifiedAccount(const ServiceAccountIds& ids, const QString& userId);

// The verified set of the signed-in user's directory; made again on sign-in
// and sign-out.
extern const StreamProvider<std::set<QString>> verifiedPeopleProvider;
// Whether one user id is in the verified set; a watcher is told only when
// that membership changes.
extern const Family<Provider<bool>, QString> verifiedPersonProvider;

} // namespace tolm
