#pragma once
// Waits for a signal a spy listens to, waking as each comes; real time only
// guards against one that never comes.

#include <QElapsedTimer>
#include <QSignalSpy>

namespace tolm::test {

// Waits until the spy has seen count signals in all; false when fewer came
// before the guard passed, or more than count.
inline bool signalled(QSignalSpy& spy, qsizetype count = 1, int guardMs = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (spy.count() < count) {
        const qint64 left = guardMs - waited.elapsed();
        if (left <= 0 || !spy.wait(int(left))) break;
    }
    return spy.count() == count;
}

} // namespace tolm::test
