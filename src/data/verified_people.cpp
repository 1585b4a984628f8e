#include "data/verified_people.h"

#include "data/chat_service_core.h"
#include "data/deployment.h"
#include "data/ops/directory_ops.h"
#include "data/preference_stores.h"
#include "data/providers.h"

namespace tolm {

VerifiedPeople::VerifiedPeople(std::shared_ptr<VerifiedStore> store, std::shared_ptr<ChatService> service)
    : store_(std::move(store)), service_(std::move(service)) {
    people_.emit(store_->initial());
    tasks_.spawn(fetch());
}

QCoro::Task<> VerifiedPeople::fetch() {
    std::set<QString> fetched;
    try {
        fetched = co_await tasks_.run(service_->directory().verifiedPeople());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return;  // the stored set stands
    }
    if (fetched == current()) co_return;
    people_.emit(fetched);
    co_await tasks_.run(store_->save(std::move(fetched)));
}

const Provider<ServiceAccountIds> serviceAccountsProvider(QStringLiteral("serviceAccountsProvider"), [](Ref&) {
    return ServiceAccountIds::forDomain(deploymentSettings().serverName);
});

bool isVerifiedAccount(const ServiceAccountIds& ids, const QString& userId) {
    return !userId.isEmpty() && (userId == ids.officialBot || userId == ids.agent);
}

const StreamProvider<std::set<QString>> verifiedPeopleProvider(QStringLiteral("verifiedPeopleProvider"), [](Ref& ref) {
    watchLogin(ref);
    auto people = std::make_shared<VerifiedPeople>(ref.watch(verifiedStoreProvider), ref.watch(chatServiceProvider));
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
