#pragma once
// Lets what the code under test posted run, and what it deleted later go, a
// few rounds over, so replaced widgets are gone before the test looks.

#include <QCoreApplication>
#include <QEvent>

namespace tolm::test {

inline void settle(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace tolm::test
