#pragma once
// Time and timers behind one interface, so every timer-driven rule can run
// on fake time in tests.

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tolm {

// A started timer; destroying the handle (or calling cancel) stops it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Current local time.
    virtual QDateTime now() const = 0;
    // Calls fire once after delay, or every delay when repeating. The timer
    // lives as long as the returned handle.
    virtual std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                                    std::function<void()> fire,
                                                    bool repeating = false) = 0;
};

// Wall clock and QTimer; runs on the calling thread's event loop.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds delay,
                                            std::function<void()> fire,
                                            bool repeating = false) override;
    // The process-wide instance.
    static std::shared_ptr<Clock> shared();
};

} // namespace tolm
