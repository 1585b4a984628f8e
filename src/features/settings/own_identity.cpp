#include "features/settings/own_identity.h"

#include "data/chat_service_core.h"
#include "data/ops/directory_ops.h"
#include "data/providers.h"

namespace tolm {

namespace {

QCoro::Task<std::optional<UserIdentity>> askOwnIdentity(std::shared_ptr<ChatService> service) {
    if (!service || !service->offers(ChatGroup::directory)) co_return std::nullopt;
    auto asking = service->directory().getOwnIdentity();
    UserIdentity identity = co_await std::move(asking);
    co_return identity;
}

} // namespace

const FutureProvider<std::optional<UserIdentity>> ownIdentityProvider(
    QStringLiteral("ownIdentityProvider"), [](Ref& ref) {
        watchLogin(ref);
        // A directory that failed while offline answers once the service is back.
        ref.watch(select(connectedProvider, [](const AsyncValue<bool>& v) { return v.value().value_or(false); }));
        // No chat service: no identity.
        std::shared_ptr<ChatService> service = ref.watch(chatServiceOrNoneProvider);
        return askOwnIdentity(std::move(service));
    });

} // namespace tolm
