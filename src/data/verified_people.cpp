#include "data/verified_people.h"

#include "data/chat_service_core.h"
#include "data/deployment.h"
#include "base/clock.h"
#include "data/ops/directory_ops.h"
#include "data/ops/session_ops.h"
#include "data/preference_stores.h"
#include "data/providers.h"

namespace tolm {

VerifiedPeople::VerifiedPeople(std::shared_ptr<VerifiedStore> store, std::shared_ptr<ChatService> service,
                               std::shared_ptr<Clock> clock)
    : store_(std::move(store)), service_(std::move(service)), clock_(clock ? std::move(clock) : SystemClock::shared()) {
    people_.emit(store_->initial());
    refresh();
    if (service_ && service_->offers(ChatGroup::session)) {
        connectionWatch_ = service_->session().connectionStatus().listen([this](const ConnectionStatus& status) {
            const bool back = status == ConnectionStatus::connected && connection_ != ConnectionStatus::connected;
            connection_ = status;
            if (back) refresh();
        });
    }
}

void VerifiedPeople::refresh() {
    if (running_ || !service_) return;
    const QDateTime now = clock_->now();
    if (lastRefresh_ && lastRefresh_->msecsTo(now) < std::chrono::milliseconds(kRefreshEvery).count()) return;
    running_ = true;
    tasks_.spawn(fetch());
}

QCoro::Task<> VerifiedPeople::fetch() {
    const QDateTime asked = clock_->now();
    std::set<QString> fetched;
    try {
        fetched = co_await tasks_.run(service_->directory().verifiedPeople());
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException&) {
        running_ = false;
        co_return;  // the stored set stands, and the next chance asks again
    } catch (...) {
        running_ = false;
        throw;
    }
    lastRefresh_ = asked;
    if (fetched == current()) {
        running_ = false;
        co_return;
    }
    people_.emit(fetched);
    try {
        co_await tasks_.run(store_->save(std::move(fetched)));
    } catch (const ChatException&) {
    }
    running_ = false;
}

const Provider<ServiceAccountIds> serviceAccountsProvider(QStringLiteral("serviceAccountsProvider"), [](Ref&) {
    return ServiceAccountIds::forDomain(deploymentSettings().serverName);
});

bool isVerifiedAccount(const ServiceAccountIds& ids, const QString& userId) {
    return !userId.isEmpty() && (userId == ids.officialBot || userId == ids.agent);
}

const StreamProvider<std::set<QString>> verifiedPeopleProvider(QStringLiteral("verifiedPeopleProvider"), [](Ref& ref) {
    watchLogin(ref);
    auto people = std::make_shared<VerifiedPeople>(ref.watch(verifiedStoreProvider), ref.watch(chatServiceProvider),
                                                   ref.watch(clockProvider));
    return StreamSource<std::set<QString>>::of(std::move(people));
});

const Family<Provider<bool>, QString> verifiedPersonProvider(
    QStringLiteral("verifiedPersonProvider"),
    [](Ref& ref, const QString& userId) {
        return ref.watch(select(verifiedPeopleProvider, [userId](const AsyncValue<std::set<QString>>& v) {
            return v.value() && v.value()->contains(userId);
        }));
    },
    Lifetime::autoDispose);

} // namespace tolm
