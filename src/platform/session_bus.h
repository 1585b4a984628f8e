#pragma once
// The user's session bus, only when one is announced: without an address or
// the runtime folder's socket, libdbus would try to start one (autolaunch),
// blocking the event loop. A headless run therefore never starts a bus.

#include <QDBusConnection>

namespace tolm {

// Whether DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus names a bus.
bool sessionBusAnnounced();
// The session bus, or a connection that is not connected when none is announced.
QDBusConnection sessionBusIfAny();

} // namespace tolm
