#include "platform/device_network_monitor.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QCoroSignal>

#include <algorithm>
#include <stdexcept>

namespace tolm {
namespace {

const QString kNmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kNmProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kNmCallTimeoutMs = 2000;

bool linksHave(const Links& links, LinkKind kind) { return std::find(links.begin(), links.end(), kind) != links.end(); }

// One property of one object, awaited without blocking the loop.
QCoro::Task<QVariant> nmProperty(QString path, QString interface, QString name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kNmService, path, kNmProperties, QStringLiteral("Get"));
    call << interface << name;
    QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(call, kNmCallTimeoutMs));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    QDBusPendingReply<QDBusVariant> reply = watcher;
    if (reply.isError()) throw std::runtime_error("NetworkManager: " + reply.error().message().toStdString());
    co_return reply.value().variant();
}

} // namespace

DeviceNetworkMonitor::DeviceNetworkMonitor(std::shared_ptr<Connectivity> connectivity)
    : connectivity_(std::move(connectivity)) {}

DeviceNetworkMonitor::~DeviceNetworkMonitor() = default;

NetworkKind DeviceNetworkMonitor::kindOf(const Links& links) {
    if (!available(links)) return NetworkKind::none;
    if (linksHave(links, LinkKind::wifi) || linksHave(links, LinkKind::ethernet)) return NetworkKind::wifi;
    if (linksHave(links, LinkKind::mobile)) return NetworkKind::mobile;
    return NetworkKind::wifi;
}

bool DeviceNetworkMonitor::available(const Links& links) {
    return std::any_of(links.begin(), links.end(), [](LinkKind k) { return k != LinkKind::none; });
}

QCoro::Task<void> DeviceNetworkMonitor::prime() {
    auto connectivity = connectivity_;
    auto last = lastKind_;
    try {
        auto checking = connectivity->check();
        const Links links = co_await std::move(checking);
        *last = kindOf(links);
    } catch (...) {
    }
}

// One watch, owned by its subscription: dropping the handle cancels the
// first query and unsubscribes from the changes.
struct DeviceNetworkMonitor::Watch {
    std::function<void(const Links&)> onLinks;
    std::optional<Links> previous;
    Subscription changes;
    TaskScope tasks;  // last: cancelled first

    void deliver(const Links& links) {
        if (previous && *previous == links) return;
        previous = links;
        // The listener may drop the watch, and with it this function.
        const auto listener = onLinks;
        listener(links);
    }
};

QCoro::Task<> DeviceNetworkMonitor::startWatch(Watch& watch, std::shared_ptr<Connectivity> service,
                                               ErrorListener onError) {
    // The listener may drop the watch from inside a call: the token tells.
    const CancelToken token = watch.tasks.token();
    try {
        auto checking = token.run(service->check());
        const Links links = co_await std::move(checking);
        watch.deliver(links);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        if (onError) onError(std::current_exception());
    }
    token.check();
    watch.changes = service->changes([&watch](const Links& links) { watch.deliver(links); });
}

Subscription DeviceNetworkMonitor::watch(std::function<void(const Links&)> onLinks, ErrorListener onError) {
    auto w = std::make_shared<Watch>();
    w->onLinks = std::move(onLinks);
    w->tasks.spawn(startWatch(*w, connectivity_, std::move(onError)));
    // The handle is the watch's only owner.
    return Subscription([w]() mutable { w.reset(); });
}

Subscription DeviceNetworkMonitor::availability(AvailabilityListener onValue, ErrorListener onError) {
    return watch([onValue](const Links& links) { onValue(available(links)); }, std::move(onError));
}

Subscription DeviceNetworkMonitor::kind(KindListener onValue, ErrorListener onError) {
    auto last = lastKind_;
    return watch(
        [onValue, last](const Links& links) {
            *last = kindOf(links);
            onValue(**last);
        },
        std::move(onError));
}

LinkKind linkKindOfNetworkManagerType(const QString& type) {
    static const std::pair<const char*, LinkKind> kinds[] = {
        {"802-11-wireless", LinkKind::wifi}, {"wifi", LinkKind::wifi},     {"802-3-ethernet", LinkKind::ethernet},
        {"ethernet", LinkKind::ethernet},    {"gsm", LinkKind::mobile},    {"cdma", LinkKind::mobile},
        {"vpn", LinkKind::vpn},              {"wireguard", LinkKind::vpn}, {"tun", LinkKind::vpn},
        {"bluetooth", LinkKind::bluetooth},  {"loopback", LinkKind::none}};
    for (const auto& [name, kind] : kinds)
        if (type == QLatin1String(name)) return kind;
    return LinkKind::other;
}

NetworkManagerConnectivity::NetworkManagerConnectivity(QObject* parent) : QObject(parent) {}

NetworkManagerConnectivity::~NetworkManagerConnectivity() {
    if (connected_)
        QDBusConnection::systemBus().disconnect(kNmService, kNmPath, kNmService, QStringLiteral("StateChanged"), this,
                                                SLOT(stateChanged()));
}

QCoro::Task<Links> NetworkManagerConnectivity::check() {
    if (!QDBusConnection::systemBus().isConnected()) throw std::runtime_error("no system bus");
    const QVariant state = co_await nmProperty(kNmPath, kNmService, QStringLiteral("State"));
    // Below "connected (local)" no network is up.
    if (state.toUInt() < 50) co_return Links{LinkKind::none};
    const QVariant active = co_await nmProperty(kNmPath, kNmService, QStringLiteral("ActiveConnections"));
    QList<QDBusObjectPath> paths;
    active.value<QDBusArgument>() >> paths;
    Links links;
    for (const QDBusObjectPath& path : paths) {
        try {
            const QVariant type = co_await nmProperty(path.path(), QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                                                    QStringLiteral("Type"));
            links.push_back(linkKindOfNetworkManagerType(type.toString()));
        } catch (...) {
            // A connection that went away while asked.
        }
    }
    if (links.empty()) links.push_back(LinkKind::other);
    co_return links;
}

Subscription NetworkManagerConnectivity::changes(std::function<void(const Links&)> onChange) {
    if (!connected_)
        connected_ = QDBusConnection::systemBus().connect(kNmService, kNmPath, kNmService, QStringLiteral("StateChanged"), this,
                                                          SLOT(stateChanged()));
    return changes_.listen(std::move(onChange));
}

void NetworkManagerConnectivity::stateChanged() { tasks_.spawn(reread()); }

QCoro::Task<> NetworkManagerConnectivity::reread() {
    try {
        auto checking = tasks_.run(check());
        const Links links = co_await std::move(checking);
        changes_.emit(links);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Asked again on the next change.
    }
}

std::shared_ptr<NetworkMonitor> makeDeviceNetworkMonitor() {
    return std::make_shared<DeviceNetworkMonitor>(std::make_shared<NetworkManagerConnectivity>());
}

} // namespace tolm
