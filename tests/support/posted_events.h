#pragma once
// Delivers what the event loop holds now, with no real time passing, so a
// test can tell that something did not happen without waiting for a while.

#include <QCoreApplication>
#include <QEvent>

namespace tolm::test {

// Delivers every event posted so far -- queued calls, zero-delay timers,
// deferred deletions -- and those their delivery posts, rounds deep.
inline void deliverPosted(int rounds = 4) {
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace tolm::test
