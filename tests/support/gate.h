#pragma once
// Holds a coroutine until the test opens it. The awaiter is a handle on
// shared state because the coroutine machinery may copy it.

#include <coroutine>
#include <memory>
#include <utility>

namespace tolm::test {

class Gate {
public:
    void open() {
        state_->open = true;
        if (auto h = std::exchange(state_->waiting, {})) h.resume();
    }
    bool await_ready() const { return state_->open; }
    void await_suspend(std::coroutine_handle<> h) const { state_->waiting = h; }
    void await_resume() const {}

private:
    struct State {
        bool open = false;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tolm::test
