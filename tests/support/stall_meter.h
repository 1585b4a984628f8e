#pragma once
// The longest the thread's event loop went without turning, measured by a
// 1 ms timer from the meter's making: a test asserts that slow work (a
// device that takes seconds to open) never held the loop.

#include <QElapsedTimer>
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

} // namespace tolm::test
