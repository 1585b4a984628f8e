#pragma once
// Work off the calling thread. A Worker owns one thread and runs the jobs
// given to it there, one after another, in the order given. A Worker of
// several threads (a pool, for independent jobs such as decoding a grid of
// pictures) starts its jobs in the order given and runs them side by side.
// Its queue needs
// no event loop, so it drains and stops even after the application object
// is gone (a log written at exit). A coroutine
// that awaits run() resumes on its own thread, on a later turn of that
// thread's event loop, with the job's value or error; an owner that may go
// meanwhile awaits it through its TaskScope.
//
//   Worker files(QStringLiteral("files"));
//   auto size = co_await tasks_.run(files.run([path] { return QFileInfo(path).size(); }));

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolm {

class Worker {
public:
    explicit Worker(const QString& name, int threads = 1);
    // Runs the jobs already given, then stops the threads.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Gives fn to the worker; from any thread, nobody waits for it.
    void post(std::function<void()> fn);
    // Runs fn on the worker; the caller's thread needs an event loop.
    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F>>;
    // Blocks until every job given so far ran; does nothing on the worker itself.
    void drain();
    bool isWorkerThread() const;
    int threads() const { return int(threads_.size()); }

private:
    template <class R>
    struct Job;
    struct Queued {
        std::uint64_t ticket = 0;
        std::function<void()> fn;
    };
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ran_;  // a job ended: drain() looks again
    std::deque<Queued> jobs_;
    std::vector<std::uint64_t> running_;  // tickets of the jobs running now
    std::uint64_t next_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once the queue exists
};

template <class R>
struct Worker::Job {
    Worker* worker;
    std::function<R()> fn;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    std::exception_ptr error;
    QObject* back;  // lives on the waiting thread, in the waiting frame

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        worker->post([this, handle] {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    result.emplace(true);
                } else {
                    result.emplace(fn());
                }
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(back, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    R await_resume() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }
};

template <class F>
auto Worker::run(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    // Both named locals of this frame: the job outlives its wait, and GCC 12
    // must not see an awaiter that owns data inside the co_await expression.
    QObject back;
    Job<R> job{this, std::function<R()>(std::move(fn)), std::nullopt, nullptr, &back};
    if constexpr (std::is_void_v<R>) {
        co_await job;
    } else {
        R value = co_await job;
        co_return value;
    }
}

} // namespace tolm
