#include "platform/desktop_notifications.h"

#include "platform/session_bus.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <qcorosignal.h>

#include <memory>

namespace tolm {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The reply of an asynchronous call, without blocking the event loop.
QCoro::Task<QDBusMessage> replyOf(QDBusPendingCall call) {
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    if (!watcher->isFinished()) {
        auto finished = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await std::move(finished);
    }
    co_return watcher->reply();
}

} // namespace

DesktopNotifications::DesktopNotifications(std::function<QDBusConnection()> connect, QObject* parent)
    : QObject(parent), connect_(std::move(connect)) {}

DesktopNotifications::~DesktopNotifications() = default;

QCoro::Task<bool> DesktopNotifications::ensureBus() {
    if (tried_) co_return connected_;
    if (connecting_) {
        const Completion<bool> shared = *connecting_;
        auto sharing = shared.wait();
        const bool connected = co_await std::move(sharing);
        co_return connected;
    }
    Completion<bool> mine;
    connecting_ = mine;
    if (!connector_) connector_ = std::make_unique<Worker>(QStringLiteral("notification-bus"));
    QPointer<DesktopNotifications> self(this);
    auto opening = connector_->run([this]() -> std::optional<QDBusConnection> {
        QDBusConnection bus = connect_ ? connect_() : sessionBusIfAny();
        if (!bus.isConnected()) return std::nullopt;
        // Any sender: the owner of each id is checked on arrival.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(QDBusMessage)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationReplied"), this,
                    SLOT(onReplied(QDBusMessage)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(QDBusMessage)));
        return bus;
    });
    std::optional<QDBusConnection> bus = co_await std::move(opening);
    if (!self) {
        mine.complete(false);
        co_return false;
    }
    tried_ = true;
    connected_ = bus.has_value();
    if (bus) bus_ = *bus;
    connecting_.reset();
    mine.complete(connected_);
    co_return connected_;
}

QCoro::Task<QStringList> DesktopNotifications::capabilities() {
    if (capabilities_) {
        // A copy: the task would move out of what it returns.
        QStringList known = *capabilities_;
        co_return known;
    }
    if (asking_) {
        // A burst asks once, not once per notification.
        const Completion<QStringList> shared = *asking_;
        auto sharing = shared.wait();
        QStringList answer = co_await std::move(sharing);
        co_return answer;
    }
    Completion<QStringList> mine;
    asking_ = mine;
    QPointer<DesktopNotifications> self(this);
    auto connecting = ensureBus();
    if (!co_await std::move(connecting) || !self) {
        if (self) asking_.reset();
        mine.complete(QStringList());
        co_return QStringList();
    }
    auto call = bus_->asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                               QStringLiteral("GetCapabilities")));
    auto waiting = replyOf(call);
    const QDBusMessage reply = co_await std::move(waiting);
    QStringList known;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        known = reply.arguments().first().toStringList();
        // Kept only once a server answered: one may start later.
        if (self) capabilities_ = known;
    }
    if (self) asking_.reset();
    mine.complete(known);
    co_return known;
}

QCoro::Task<std::optional<quint32>> DesktopNotifications::notify(DesktopNotice notice) {
    QPointer<DesktopNotifications> self(this);
    auto connecting = ensureBus();
    if (!co_await std::move(connecting) || !self) co_return std::nullopt;
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << notice.appName << notice.replaces << notice.icon << notice.summary << notice.body << notice.actions
            << notice.hints << notice.timeoutMs;
    auto call = bus_->asyncCall(message);
    auto waiting = replyOf(call);
    const QDBusMessage reply = co_await std::move(waiting);
    if (!self) co_return std::nullopt;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return std::nullopt;
    bool ok = false;
    const quint32 id = reply.arguments().first().toUInt(&ok);
    if (!ok || id == 0) co_return std::nullopt;
    owners_[id] = reply.service();
    co_return id;
}

QCoro::Task<void> DesktopNotifications::close(quint32 id) {
    QPointer<DesktopNotifications> self(this);
    auto connecting = ensureBus();
    if (!co_await std::move(connecting) || !self) co_return;
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    message << id;
    auto call = bus_->asyncCall(message);
    auto waiting = replyOf(call);
    co_await std::move(waiting);
}

std::optional<quint32> DesktopNotifications::ownedId(const QDBusMessage& message) const {
    const auto args = message.arguments();
    if (args.isEmpty()) return std::nullopt;
    bool ok = false;
    const quint32 id = args.first().toUInt(&ok);
    if (!ok) return std::nullopt;
    const auto owner = owners_.find(id);
    if (owner == owners_.end() || owner->second.isEmpty() || owner->second != message.service()) return std::nullopt;
    return id;
}

void DesktopNotifications::onActionInvoked(const QDBusMessage& message) {
    const auto id = ownedId(message);
    if (!id || message.arguments().size() < 2) return;
    Q_EMIT actionInvoked(*id, message.arguments().at(1).toString());
}

void DesktopNotifications::onReplied(const QDBusMessage& message) {
    const auto id = ownedId(message);
    if (!id || message.arguments().size() < 2) return;
    Q_EMIT replied(*id, message.arguments().at(1).toString());
}

void DesktopNotifications::onClosed(const QDBusMessage& message) {
    const auto id = ownedId(message);
    if (!id) return;
    const quint32 reason = message.arguments().size() > 1 ? message.arguments().at(1).toUInt() : 0;
    owners_.erase(*id);
    Q_EMIT closed(*id, reason);
}

} // namespace tolm
