#include "platform/battery.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <cmath>

namespace tolm {

BatteryLevel batteryLevelOf(std::optional<double> percent) {
    if (!percent || !std::isfinite(*percent) || *percent < 0 || *percent > 100) return std::nullopt;
    return int(std::lround(*percent));
}

namespace {

// The feed and the timer that keeps asking while the feed lives.
struct PolledFeed final : Feed<BatteryLevel> {
    std::unique_ptr<TimerHandle> timer;
};

} // namespace

PolledBattery::PolledBattery(Reader read, Clock& clock) : read_(std::move(read)), clock_(clock) {}
PolledBattery::~PolledBattery() = default;

std::shared_ptr<Feed<BatteryLevel>> PolledBattery::level() {
    auto feed = std::make_shared<PolledFeed>();
    std::weak_ptr<PolledFeed> weak = feed;
    auto last = last_;
    auto ask = [weak, last, read = read_]() {
        if (weak.expired()) return;
        read([weak, last](std::optional<double> percent) {
            const BatteryLevel value = batteryLevelOf(percent);
            *last = value;
            if (auto f = weak.lock()) f->emit(value);
        });
    };
    ask();
    feed->timer = clock_.startTimer(interval, ask, true);
    return feed;
}

std::unique_ptr<BatteryMonitor> upowerBattery(Clock& clock) {
    auto read = [](std::function<void(std::optional<double>)> answer) {
        auto bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            answer(std::nullopt);
            return;
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << QStringLiteral("org.freedesktop.UPower.Device");
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [answer](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<QVariantMap> reply = *w;
            if (reply.isError()) {
                answer(std::nullopt);
                return;
            }
            const QVariantMap properties = reply.value();
            if (!properties.value(QStringLiteral("IsPresent")).toBool()) {
                answer(std::nullopt);
                return;
            }
            bool ok = false;
            const double percent = properties.value(QStringLiteral("Percentage")).toDouble(&ok);
            answer(ok ? std::optional<double>(percent) : std::nullopt);
        });
    };
    return std::make_unique<PolledBattery>(read, clock);
}

} // namespace tolm
