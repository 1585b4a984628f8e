#pragma once
// Runs the event loop until nothing is left in flight on this thread, so a
// test whose server and clock are fakes can tell that something did not
// happen without waiting a while: once the loop is idle, nothing more happens
// until the test acts (answers a held request, moves the fake clock).

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace tolm::test {

// Delivers posted events, zero-delay and due timers, deferred deletions and
// what their delivery sets going, until a round delivers nothing; each round
// first lets drain finish the jobs given to other threads (what they post
// back is then seen). False when the loop is still busy after limit rounds:
// something keeps itself going.
template <class Drain>
bool runUntilIdleWith(Drain drain, int limit = 10000) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return false;
    int quiet = 0;
    for (int round = 0; round < limit; ++round) {
        drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (dispatcher->processEvents(QEventLoop::AllEvents)) {
            quiet = 0;
        } else if (++quiet == 2) {  // twice: what the last delivery posted is seen
            return true;
        }
    }
    return false;
}

inline bool runUntilIdle(int limit = 10000) {
    return runUntilIdleWith([] {}, limit);
}

} // namespace tolm::test
