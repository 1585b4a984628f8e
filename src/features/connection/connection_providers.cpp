/*
 * Sets up the shared objects of the connection layer, each built by its provider's function, with
 * the controller working on the router from entryRouterProvider.
 */
#include "features/connection/connection_providers.h"

#include "platform/network_monitor.h"
#include "vantor_net/entry_router.h"
#include "vantor_net/vless_controller.h"

namespace tolm {

const Provider<std::shared_ptr<EntryRouter>> entryRouterProvider(
    QStringLiteral("entryRouterProvider"), [](Ref&) { return std::make_shared<EntryRouter>(); });

const Provider<EntryListFetch> entryListProvider(QStringLiteral("entryListProvider"), [](Ref&) {
    // This default finishes at once with no list.
    return EntryListFetch([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
});

const Provider<std::shared_ptr<VlessController>> vlessControllerProvider(
    QStringLiteral("vlessControllerProvider"),
    [](Ref& ref) { return std::make_shared<VlessController>(ref.watch(entryRouterProvider)); });

const Provider<std::shared_ptr<NetworkMonitor>> networkMonitorProvider(
    QStringLiteral("networkMonitorProvider"),
    [](Ref&) -> std::shared_ptr<NetworkMonitor> { return std::make_shared<AssumedNetwork>(); });

} // namespace tolm
