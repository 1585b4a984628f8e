#pragma once
// Waits on the event loop without QCoro's signal awaiter: that one binds a
// reference to the null private argument of signals such as QTimer::timeout,
// which is undefined behaviour the sanitizer build stops on.

#include <QCoroTask>
#include <QTimer>

#include <chrono>

namespace tolm {

// Resumes after delay (0: on the next turn of this thread's event loop).
QCoro::Task<void> pauseFor(std::chrono::milliseconds delay);

// Resumes the next time timer fires.
QCoro::Task<void> untilFired(QTimer& timer);

} // namespace tolm
