#pragma once
// A one-shot completion many coroutines can wait for.

#include <QTimer>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolm {

// A value (or failure) that arrives once; every waiter resumes on a later
// turn of the event loop of the thread that completes it.
template <class T>
class Completion {
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    Completion() : state_(std::make_shared<State>()) {}

    bool done() const { return state_->done; }

    void complete(Value value = Value{}) {
        if (state_->done) return;
        state_->value.emplace(std::move(value));
        finish();
    }
    void fail(std::exception_ptr error) {
        if (state_->done) return;
        state_->error = error;
        finish();
    }

    // Waits for the outcome; rethrows a failure.
    QCoro::Task<T> wait() const {
        auto state = state_;
        // The awaiter holds a plain pointer: GCC 12 may destroy co_await
        // temporaries twice, which must cost nothing.
        co_await Awaiter{state.get()};
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // Every waiter gets its own copy (QCoro would move from an lvalue).
            T value = *state->value;
            co_return value;
        }
    }

private:
    struct State {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    void finish() {
        state_->done = true;
        auto waiters = std::exchange(state_->waiters, {});
        for (auto h : waiters) QTimer::singleShot(0, [h] { h.resume(); });
    }
    std::shared_ptr<State> state_;
};

} // namespace tolm
