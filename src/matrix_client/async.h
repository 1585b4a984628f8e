#pragma once
// Small coroutine helpers of the client layer: a sleep on the injectable
// clock and a yield to the event loop (the one-shot Completion is in base).

#include "base/clock.h"

#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>

namespace tolm::mx {

// Waits delay on clock (FakeClock in tests). The awaiter itself holds no
// resources (GCC 12 may copy or destroy co_await temporaries twice); the
// timer lives in a slot that lets go of it once it fired.
struct ClockSleep {
    Clock* clock;
    std::chrono::milliseconds delay;

    bool await_ready() const noexcept { return delay.count() <= 0; }
    void await_suspend(std::coroutine_handle<> h) {
        auto slot = std::make_shared<std::unique_ptr<TimerHandle>>();
        *slot = clock->startTimer(delay, [slot, h] {
            QTimer::singleShot(0, [slot, h] {
                slot->reset();
                h.resume();
            });
        });
    }
    void await_resume() const noexcept {}
};

inline ClockSleep sleepOn(Clock& clock, std::chrono::milliseconds delay) { return {&clock, delay}; }

// Yields to the event loop once (lets paint and input events run).
struct YieldToLoop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { QTimer::singleShot(0, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

} // namespace tolm::mx
