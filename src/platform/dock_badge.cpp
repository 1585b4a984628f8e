#include "platform/dock_badge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

namespace tolm {

QVariantMap launcherEntryProperties(const QString& label) {
    bool ok = false;
    const qint64 count = label.toLongLong(&ok);
    const bool visible = ok && count > 0;
    return {{QStringLiteral("count"), QVariant::fromValue<qint64>(visible ? count : 0)},
            {QStringLiteral("count-visible"), visible}};
}

LauncherEntryDockBadge::LauncherEntryDockBadge(QString desktopFileId)
    : appUri_(QStringLiteral("application://") + desktopFileId) {}

namespace {

bool sessionBusConfigured() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

void LauncherEntryDockBadge::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    if (!sessionBusConfigured()) return;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto message = QDBusMessage::createSignal(QStringLiteral("/com/vantor/chat/LauncherEntry"),
                                              QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                              QStringLiteral("Update"));
    message << appUri_ << launcherEntryProperties(label);
    bus.send(message);
}

} // namespace tolm
