#pragma once
// The device's position through Qt Positioning: one fix for each ask, from
// the system's default position source (made at the first ask, since its
// plugin may talk to a system service), with a time-out of its own. An
// error of the source (no permission, closed, a time-out), a fix that is not
// valid or a coordinate that is no number or beyond ±90 / ±180 give none.

#include "base/completion.h"
#include "base/task_scope.h"
#include "data/places/device_location.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Only the source file sees Qt Positioning's headers.
class QGeoPositionInfo;
class QGeoPositionInfoSource;

namespace tolm {

// The point of a fix: none for a fix that is not valid or whose coordinate
// is out of range.
std::optional<GeoPoint> devicePointOf(const QGeoPositionInfo& fix);

class QtDeviceLocation final : public DeviceLocation {
public:
    static constexpr std::chrono::milliseconds kWait{10'000};
    // Makes the position source under parent; null when there is none.
    using MakeSource = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    // make: the system's default source unless given (tests give a fake).
    explicit QtDeviceLocation(MakeSource make = {}, std::chrono::milliseconds wait = kWait);
    ~QtDeviceLocation() override;

    QCoro::Task<std::optional<GeoPoint>> position() override;

    // Whether the system offers any position source at all (its plugins'
    // names only: nothing is started).
    static bool available();

private:
    using Fix = Completion<std::optional<GeoPoint>>;
    Fix start();

    MakeSource make_;
    std::chrono::milliseconds wait_;
    bool made_ = false;
    std::unique_ptr<QObject> owner_;  // the source's parent and the fix's connections
    QGeoPositionInfoSource* source_ = nullptr;
    // The fix on its way: asks meanwhile share it.
    std::optional<Fix> pending_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
