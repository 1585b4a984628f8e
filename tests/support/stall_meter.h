#pragma once
// The longest the thread's event loop went without turning, measured by a
// 1 ms timer from the meter's making: a test asserts that slow work (a
// device that takes seconds to open) never held the loop. Such a test waits
// with sleepUntil, asleep between events: a thread that spins is the one a
// loaded machine takes the processor from.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tolm::test {

class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, since_.restart()); });
        since_.start();
        timer_.start();
    }
    // The longest gap between turns, the one still open included.
    std::chrono::milliseconds longest() const { return std::chrono::milliseconds(std::max(longest_, since_.elapsed())); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Runs the event loop until pred holds (looked at every millisecond) or the
// limit passes; whether it holds.
template <class Pred>
bool sleepUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (pred()) return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    guard.start(limit);
    loop.exec();
    return pred();
}

} // namespace tolm::test
