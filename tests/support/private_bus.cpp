/*
 * Starts a dbus-daemon for the test, reads the address it prints and opens named connections to
 * that address. The notification server sits on one such connection as a virtual object, so each
 * method call on its path arrives in handleMessage, which records it and then answers. Signals go
 * the other way, through sendNotificationSignal, and only when a test asks for them.
 */
#include "support/private_bus.h"

#include <QDBusConnectionInterface>

namespace tolm::test {
namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
int gBusNumber = 0;
} // namespace

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // Without --nofork the daemon would leave the process that QProcess holds, and the
    // destructor's kill would miss it.
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) return;
    // The address may come in pieces, so reading goes on to the newline; if nothing comes, it
    // stays empty and running() is false.
    QByteArray line;
    while (!line.contains('\n') && daemon_.waitForReadyRead(5000)) line += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const auto& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    // connectToBus returns the existing connection for a name already in use, so the counter keeps
    // them apart: "a" asked for twice first gives "a-1" and "a-2".
    const QString unique = QStringLiteral("%1-%2").arg(name).arg(++gBusNumber);
    names_.push_back(unique);
    return QDBusConnection::connectToBus(address_, unique);
}

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection, QStringList capabilities)
    : connection_(std::move(connection)), capabilities_(std::move(capabilities)) {
    connection_.registerVirtualObject(kPath, this);
    connection_.registerService(kInterface);
}

FakeNotificationServer::~FakeNotificationServer() {
    connection_.unregisterService(kInterface);
    connection_.unregisterObject(kPath);
}

QString FakeNotificationServer::introspect(const QString&) const { return {}; }

bool FakeNotificationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const auto args = message.arguments();
    // Arguments 2 and 7, the icon and the timeout, are not recorded.
    if (message.member() == QLatin1String("Notify") && args.size() == 8) {
        NotifyCall call;
        call.appName = args[0].toString();
        call.replaces = args[1].toUInt();
        call.summary = args[3].toString();
        call.body = args[4].toString();
        call.actions = args[5].toStringList();
        // A map inside a message arrives as a QDBusArgument, which needs qdbus_cast to unpack.
        call.hints = qdbus_cast<QVariantMap>(args[6]);
        // New ids count up from 41; a call that replaces 41 is answered 41 and uses up no number.
        call.id = call.replaces ? call.replaces : ++next_;
        notifies.push_back(call);
        connection.send(message.createReply(QVariant::fromValue(call.id)));
        return true;
    }
    if (message.member() == QLatin1String("CloseNotification") && !args.isEmpty()) {
        // Only recorded: no NotificationClosed follows until the test calls closed().
        closes.push_back(args[0].toUInt());
        connection.send(message.createReply());
        return true;
    }
    if (message.member() == QLatin1String("GetCapabilities")) {
        ++capabilityAsks;
        connection.send(message.createReply(QVariant::fromValue(capabilities_)));
        return true;
    }
    // Qt then answers the caller with an error, also for a Notify without exactly eight arguments.
    return false;
}

void FakeNotificationServer::invokeAction(quint32 id, const QString& action) {
    sendNotificationSignal(connection_, QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), action});
}

void FakeNotificationServer::reply(quint32 id, const QString& text) {
    sendNotificationSignal(connection_, QStringLiteral("NotificationReplied"), {QVariant::fromValue(id), text});
}

void FakeNotificationServer::closed(quint32 id, quint32 reason) {
    sendNotificationSignal(connection_, QStringLiteral("NotificationClosed"),
                           {QVariant::fromValue(id), QVariant::fromValue(reason)});
}

void sendNotificationSignal(QDBusConnection& from, const QString& name, const QVariantList& arguments) {
    auto signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(arguments);
    from.send(signal);
}

} // namespace tolm::test
