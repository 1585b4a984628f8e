/*
 * Implements the clock with the system time and one QTimer per started timer. The caller owns the
 * returned handle, and destroying it destroys the QTimer, which ends the callbacks.
 */
#include "base/clock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace tolm {
namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> fire, bool repeating) {
        timer_.setSingleShot(!repeating);
        timer_.setTimerType(Qt::PreciseTimer);
        // The connection owns the callback, so whatever it captured lives until the timer is
        // destroyed; cancel only stops the timer.
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(fire)] { f(); });
        // QTimer counts in int: a longer delay would wrap and never fire.
        timer_.start(std::clamp(delay, std::chrono::milliseconds(0),
                                std::chrono::milliseconds(std::numeric_limits<int>::max())));
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

std::unique_ptr<TimerHandle> SystemClock::startTimer(std::chrono::milliseconds delay,
                                                     std::function<void()> fire, bool repeating) {
    return std::make_unique<QtTimerHandle>(delay, std::move(fire), repeating);
}

std::shared_ptr<Clock> SystemClock::shared() {
    // Created on the first call; the static pointer keeps the clock alive after callers drop
    // theirs.
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace tolm
