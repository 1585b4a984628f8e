#pragma once
// The device's network as the platform's connectivity service reports it: a
// list of link kinds, now and on every change. DeviceNetworkMonitor maps it
// to availability and a NetworkKind; NetworkManagerConnectivity asks
// NetworkManager over the system D-Bus.

#include "base/task_scope.h"
#include "platform/network_monitor.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolm {

enum class LinkKind { wifi, ethernet, mobile, vpn, bluetooth, satellite, other, none };
using Links = std::vector<LinkKind>;

class Connectivity {
public:
    virtual ~Connectivity() = default;
    // The links now; fails when the service cannot be asked.
    virtual QCoro::Task<Links> check() = 0;
    // Every reported change of the links.
    [[nodiscard]] virtual Subscription changes(std::function<void(const Links&)> onChange) = 0;
};

class DeviceNetworkMonitor final : public NetworkMonitor {
public:
    explicit DeviceNetworkMonitor(std::shared_ptr<Connectivity> connectivity);
    ~DeviceNetworkMonitor() override;

    static NetworkKind kindOf(const Links& links);
    static bool available(const Links& links);

    // Reads the current links once and keeps their kind; failures are ignored.
    QCoro::Task<void> prime();

    Subscription availability(AvailabilityListener onValue, ErrorListener onError = {}) override;
    Subscription kind(KindListener onValue, ErrorListener onError = {}) override;
    std::optional<NetworkKind> lastKind() const override { return *lastKind_; }

private:
    struct Watch;
    // One watch: the current links first, then each change unlike the last.
    Subscription watch(std::function<void(const Links&)> onLinks, ErrorListener onError);
    static QCoro::Task<> startWatch(Watch& watch, std::shared_ptr<Connectivity> service, ErrorListener onError);

    std::shared_ptr<Connectivity> connectivity_;
    std::shared_ptr<std::optional<NetworkKind>> lastKind_ = std::make_shared<std::optional<NetworkKind>>();
};

// The link kind of a NetworkManager connection type ("802-11-wireless", ...);
// none for types that are no network (loopback).
LinkKind linkKindOfNetworkManagerType(const QString& type);

// NetworkManager's active connections. Without NetworkManager on the bus
// check() fails, and no change is ever reported.
class NetworkManagerConnectivity final : public QObject, public Connectivity {
    Q_OBJECT
public:
    explicit NetworkManagerConnectivity(QObject* parent = nullptr);
    ~NetworkManagerConnectivity() override;

    QCoro::Task<Links> check() override;
    Subscription changes(std::function<void(const Links&)> onChange) override;

private Q_SLOTS:
    void stateChanged();

private:
    QCoro::Task<> reread();

    EventStream<Links> changes_;
    bool connected_ = false;
    TaskScope tasks_;  // last: cancelled first
};

// The monitor the app runs on: NetworkManager where the system bus has it.
std::shared_ptr<NetworkMonitor> makeDeviceNetworkMonitor();

} // namespace tolm
