/*
 * Turns the label into a count and sends it as a signal on the session bus, if there is one.
 */
#include "platform/dock_badge.h"

#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace tolm {

QVariantMap launcherEntryProperties(const QString& label) {
    bool ok = false;
    // "12" gives 12 and visible; "99+" does not parse and "-3" is not above zero, so both give 0
    // and hidden.
    const qint64 count = label.toLongLong(&ok);
    const bool visible = ok && count > 0;
    return {{QStringLiteral("count"), QVariant::fromValue<qint64>(visible ? count : 0)},
            {QStringLiteral("count-visible"), visible}};
}

LauncherEntryDockBadge::LauncherEntryDockBadge(QString desktopFileId)
    : appUri_(QStringLiteral("application://") + desktopFileId) {}

void LauncherEntryDockBadge::setLabel(const QString& label) {
    if (label == label_) return;
    // Kept before the bus is checked, so label() answers without a bus; repeating the same label
    // later sends nothing.
    label_ = label;
    if (!sessionBusAnnounced()) return;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto message = QDBusMessage::createSignal(QStringLiteral("/com/vantor/chat/LauncherEntry"),
                                              QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                              QStringLiteral("Update"));
    message << appUri_ << launcherEntryProperties(label);
    bus.send(message);
}

} // namespace tolm
