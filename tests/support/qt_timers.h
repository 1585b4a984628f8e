#pragma once
// Counts the Qt timers that objects have registered, so a test can tell
// that nothing under a widget would wake the program, without waiting.

#include <QAbstractEventDispatcher>
#include <QObject>

namespace tolm::test {

// Timers registered on root and on every object under it.
inline qsizetype timersUnder(const QObject& root) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(root.thread());
    if (!dispatcher) return 0;
    auto* self = const_cast<QObject*>(&root);
    qsizetype count = dispatcher->registeredTimers(self).size();
    for (QObject* child : self->findChildren<QObject*>()) count += dispatcher->registeredTimers(child).size();
    return count;
}

} // namespace tolm::test
