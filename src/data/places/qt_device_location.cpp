#include "data/places/qt_device_location.h"

#include "data/places/geo.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QTimer>

#include <memory>
#include <utility>

namespace tolm {

std::optional<GeoPoint> devicePointOf(const QGeoPositionInfo& fix) {
    if (!fix.isValid()) return std::nullopt;
    const QGeoCoordinate at = fix.coordinate();
    if (!at.isValid()) return std::nullopt;
    return geoPointOf(at.latitude(), at.longitude());
}

QtDeviceLocation::QtDeviceLocation(MakeSource make, std::chrono::milliseconds wait)
    : make_(std::move(make)), wait_(wait), owner_(std::make_unique<QObject>()) {
    if (!make_)
        make_ = [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
}

QtDeviceLocation::~QtDeviceLocation() {
    tasks_.cancel();
    // A waiter resumes, finds its scope cancelled and ends.
    if (pending_) pending_->complete(std::nullopt);
}

bool QtDeviceLocation::available() { return !QGeoPositionInfoSource::availableSources().isEmpty(); }

QtDeviceLocation::Fix QtDeviceLocation::start() {
    Fix fix;
    if (!made_) {
        made_ = true;
        source_ = make_(owner_.get());
    }
    if (!source_) {
        fix.complete(std::nullopt);
        return fix;
    }
    pending_ = fix;
    // One context for this fix's connections and timer, gone with its end.
    auto* context = new QObject(owner_.get());
    auto over = std::make_shared<bool>(false);
    auto end = [this, fix, context, over](std::optional<GeoPoint> point) mutable {
        if (std::exchange(*over, true)) return;
        pending_.reset();  // the next ask asks the source again
        context->deleteLater();
        fix.complete(point);
    };
    QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, context,
                     [end](const QGeoPositionInfo& info) mutable { end(devicePointOf(info)); });
    QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, context,
                     [end](QGeoPositionInfoSource::Error) mutable { end(std::nullopt); });
    // The source's own time-out may never come: ours ends the ask.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [end]() mutable { end(std::nullopt); });
    timer->start(wait_);
    source_->requestUpdate(int(wait_.count()));
    return fix;
}

QCoro::Task<std::optional<GeoPoint>> QtDeviceLocation::position() {
    // No conditional expression here: GCC 12 gets it wrong in coroutines.
    Fix fix;
    if (pending_) fix = *pending_;
    else fix = start();
    auto waiting = fix.wait();
    auto guarded = tasks_.run(std::move(waiting));
    std::optional<GeoPoint> point = co_await std::move(guarded);
    co_return point;
}

} // namespace tolm
