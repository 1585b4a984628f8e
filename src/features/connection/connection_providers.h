#pragma once
// The slots of the entry routing that the connection screen reads.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class EntryRouter;
class NetworkMonitor;
class VlessController;

// Fetches the body of the service's entry list; none on any failure.
using EntryListFetch = std::function<QCoro::Task<std::optional<QString>>()>;

extern const Provider<std::shared_ptr<EntryRouter>> entryRouterProvider;
extern const Provider<EntryListFetch> entryListProvider;
extern const Provider<std::shared_ptr<VlessController>> vlessControllerProvider;
// The device's network; AssumedNetwork (always there, Wi-Fi) by default.
extern const Provider<std::shared_ptr<NetworkMonitor>> networkMonitorProvider;

} // namespace tolm
