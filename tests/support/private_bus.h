#pragma once
// A session bus of the test's own (dbus-daemon started for it) and a small
// notification server on it that records the calls it gets and can send
// the server's signals (ActionInvoked, NotificationReplied,
// NotificationClosed), as a desktop's notification server would.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace tolm::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool running() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // A new connection of its own (a new unique name on the bus).
    QDBusConnection connect(const QString& name);

private:
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

struct NotifyCall {
    QString appName;
    quint32 replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    quint32 id = 0;  // what the server answered
};

class FakeNotificationServer final : public QDBusVirtualObject {
public:
    // Owns org.freedesktop.Notifications on the connection.
    FakeNotificationServer(QDBusConnection connection, QStringList capabilities);
    ~FakeNotificationServer() override;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

    void invokeAction(quint32 id, const QString& action);
    void reply(quint32 id, const QString& text);
    void closed(quint32 id, quint32 reason = 2);

    std::vector<NotifyCall> notifies;
    std::vector<quint32> closes;
    int capabilityAsks = 0;

private:
    QDBusConnection connection_;
    QStringList capabilities_;
    quint32 next_ = 40;
};

// Sends a server signal from any connection (one that owns nothing).
void sendNotificationSignal(QDBusConnection& from, const QString& name, const QVariantList& arguments);

} // namespace tolm::test
