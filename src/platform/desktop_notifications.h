#pragma once
// The desktop's notification server (org.freedesktop.Notifications on the
// session bus), reached only asynchronously and only on first use, so
// nothing waits on the bus before the first frame. Without a bus or a
// server every call completes quietly with nothing. Action, reply and close
// signals are passed on only when they come from the server connection that
// answered the Notify call of that id: another program on the bus cannot
// act on the app's notifications.

#include "base/completion.h"
#include "base/worker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolm {

struct DesktopNotice {
    quint32 replaces = 0;
    QString appName;
    QString icon;
    QString summary;
    QString body;
    // Pairs of key and label, in order.
    QStringList actions;
    QVariantMap hints;
    int timeoutMs = -1;
};

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // connect: the bus to use, called once on first use; none: the session bus.
    explicit DesktopNotifications(std::function<QDBusConnection()> connect = {}, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // The server's capabilities, asked once; empty without a server.
    QCoro::Task<QStringList> capabilities();
    // The server's id of the shown notification; none when it failed.
    QCoro::Task<std::optional<quint32>> notify(DesktopNotice notice);
    QCoro::Task<void> close(quint32 id);
    // Forgets an id's owner (the notification is gone).
    void forget(quint32 id) { owners_.erase(id); }
    // Whether a server gave this id and it is not closed. A signal for an id
    // not known yet (its Notify answer still on the way) is dropped.
    bool owns(quint32 id) const { return owners_.count(id) > 0; }
    // Whether a bus was reached (after the first use).
    bool connected() const { return connected_; }

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString& action);
    void replied(quint32 id, const QString& text);
    void closed(quint32 id, quint32 reason);

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onReplied(const QDBusMessage& message);
    void onClosed(const QDBusMessage& message);

private:
    // Connects on first use, off the UI thread (connecting and subscribing
    // wait on the bus daemon); callers meanwhile share the attempt.
    QCoro::Task<bool> ensureBus();
    // The id when the message comes from the owner of that id.
    std::optional<quint32> ownedId(const QDBusMessage& message) const;

    std::function<QDBusConnection()> connect_;
    std::optional<QDBusConnection> bus_;
    bool tried_ = false;
    bool connected_ = false;
    std::optional<QStringList> capabilities_;
    // The GetCapabilities call in flight, which every caller meanwhile shares.
    std::optional<Completion<QStringList>> asking_;
    std::optional<Completion<bool>> connecting_;
    // Server id to the unique bus name of the server that gave it.
    std::map<quint32, QString> owners_;
    // Last: its thread ends before the members it uses.
    std::unique_ptr<Worker> connector_;
};

} // namespace tolm
