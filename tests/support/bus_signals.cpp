/*
 * Connects take() to one D-Bus signal for the object's lifetime; the empty service name matches
 * any sender, and the destructor repeats the same arguments because disconnecting needs them to
 * match.
 */
#include "support/bus_signals.h"

namespace tolm::test {

BusSignals::BusSignals(QDBusConnection connection, const QString& path, const QString& interface, const QString& name)
    : connection_(std::move(connection)), path_(path), interface_(interface), name_(name) {
    connection_.connect(QString(), path_, interface_, name_, this, SLOT(take(QDBusMessage)));
}

BusSignals::~BusSignals() {
    connection_.disconnect(QString(), path_, interface_, name_, this, SLOT(take(QDBusMessage)));
}

void BusSignals::take(const QDBusMessage& message) { received.push_back(message); }

} // namespace tolm::test
