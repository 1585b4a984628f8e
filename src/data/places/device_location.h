#pragma once
// The device's position service. Without a position source of the system
// NoDeviceLocation is bound, which knows no position: the picker then works
// from the map alone.

#include "base/registry/registry.h"
#include "data/places/geo.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tolm {

class DeviceLocation {
public:
    virtual ~DeviceLocation() = default;
    // The device's position now, or none when it knows none.
    virtual QCoro::Task<std::optional<GeoPoint>> position() = 0;
};

class NoDeviceLocation final : public DeviceLocation {
public:
    QCoro::Task<std::optional<GeoPoint>> position() override;
};

extern const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider;

} // namespace tolm
