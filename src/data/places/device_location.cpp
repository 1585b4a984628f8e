/*
 * Binds a position source that knows no position, so a caller awaiting one gets an empty optional.
 */
#include "data/places/device_location.h"

namespace tolm {

QCoro::Task<std::optional<GeoPoint>> NoDeviceLocation::position() { co_return std::nullopt; }

const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider(
    QStringLiteral("deviceLocationProvider"),
    [](Ref&) -> std::shared_ptr<DeviceLocation> { return std::make_shared<NoDeviceLocation>(); });

} // namespace tolm
