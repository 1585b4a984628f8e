/*
 * Decides from the environment and the file system alone whether a session bus exists, and asks Qt
 * for the bus only if one does.
 */
#include "platform/session_bus.h"

#include <QFileInfo>

namespace tolm {

bool sessionBusAnnounced() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

QDBusConnection sessionBusIfAny() {
    if (!sessionBusAnnounced()) return QDBusConnection(QStringLiteral("tolm-no-session-bus"));
    return QDBusConnection::sessionBus();
}

} // namespace tolm
