#include "base/pause.h"

#include <coroutine>

namespace tolm {

namespace {

// The context object lives in the waiting frame, so a connection made
// through it ends with the frame. The awaiter itself may be copied.
class TimerWait {
public:
    TimerWait(QTimer* timer, std::chrono::milliseconds delay, QObject& context)
        : timer_(timer), delay_(delay), context_(&context) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        if (timer_) {
            QObject::connect(timer_, &QTimer::timeout, context_, [timer = timer_, context = context_, waiting] {
                QObject::disconnect(timer, nullptr, context, nullptr);
                waiting.resume();
            });
        } else {
            QTimer::singleShot(delay_, context_, [waiting] { waiting.resume(); });
        }
    }
    void await_resume() const noexcept {}

private:
    QTimer* timer_;
    std::chrono::milliseconds delay_;
    QObject* context_;
};

} // namespace

QCoro::Task<void> pauseFor(std::chrono::milliseconds delay) {
    QObject context;
    TimerWait wait(nullptr, delay, context);
    co_await wait;
}

QCoro::Task<void> untilFired(QTimer& timer) {
    QObject context;
    TimerWait wait(&timer, std::chrono::milliseconds(0), context);
    co_await wait;
}

} // namespace tolm
