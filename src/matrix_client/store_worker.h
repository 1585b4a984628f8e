#pragma once
// Runs store jobs on a thread of their own (a Worker), one after another,
// with the worker's own SQLite connection; the caller's coroutine resumes on
// its own thread with the finished value. Parsing and writing sync answers
// happen there, so the UI thread only receives finished values. Copying the
// write-ahead log back into the database runs on a second thread with a
// connection of its own, so that no job waits for it.
//
// Jobs that queue up while the worker is busy run as one batch in one
// transaction (each job in a savepoint of its own, so a failing job takes
// back its own writes only); their callers resume once the batch is
// committed, and all of them see the error when the commit fails.

#include "base/worker.h"
#include "matrix_client/store.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <atomic>
#include <coroutine>
#include <deque>
#include <exception>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tolm::mx {

class StoreWorker {
public:
    // Opens the store on the worker thread; a failure surfaces on the first job.
    explicit StoreWorker(QString path);
    ~StoreWorker(); // finishes queued jobs, then closes the store

    template <class F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F, Store&>>;

    // Blocks the calling thread until every queued job ran, and the log copy
    // they set going on its own thread (tests, shutdown).
    void drain();
    // Lets go of a large value on the worker thread, so that freeing it does
    // not hold up the caller's thread. With trim, the memory it held goes
    // back to the system afterwards (worth it after a large answer only).
    void release(std::shared_ptr<const void> value, bool trim = false);

private:
    template <class R>
    struct Job;
    // One queued piece of work: run (on the worker, with the store or null
    // when it cannot open) answers false when it failed; fail marks it
    // failed afterwards (the batch did not commit); done resumes the caller.
    struct Work {
        std::function<bool(Store*)> run;
        std::function<void(std::exception_ptr)> fail;
        std::function<void()> done;
    };
    class Checkpointer;
    void post(std::function<void()> fn);
    void queue(Work work);
    void runQueued();
    void runBatch(std::deque<Work>::iterator begin, std::deque<Work>::iterator end);
    void checkpointIfDue(Store& store);
    Store* openStore();

    QString path_;
    std::mutex mutex_;
    std::deque<Work> queue_;   // guarded by mutex_
    bool scheduled_ = false;   // guarded by mutex_
    std::unique_ptr<QObject> resumeContext_;   // lives on the creating thread
    std::unique_ptr<Store> store_;             // touched only on the worker thread
    std::exception_ptr openError_;
    std::unique_ptr<Checkpointer> checkpointer_;  // touched only on the checkpoint thread
    std::atomic<bool> checkpointing_ = false;     // a checkpoint is queued or running
    int lastCheckpointFrames_ = 0;                // the log's size at the last one (worker thread)
    std::unique_ptr<tolm::Worker> checkpoints_;   // after the checkpointer it uses
    std::unique_ptr<tolm::Worker> thread_;        // last: jobs use everything above
};

template <class R>
struct StoreWorker::Job {
    StoreWorker* worker;
    std::function<R(Store&)> fn;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QPointer<QObject> back = worker->resumeContext_.get();
        Work work;
        work.run = [this](Store* store) {
            try {
                if (!store) std::rethrow_exception(worker->openError_);
                if constexpr (std::is_void_v<R>) {
                    fn(*store);
                    result.emplace(true);
                } else {
                    result.emplace(fn(*store));
                }
                return true;
            } catch (...) {
                error = std::current_exception();
                return false;
            }
        };
        work.fail = [this](std::exception_ptr e) {
            result.reset();
            error = std::move(e);
        };
        work.done = [handle, back] {
            if (back) QMetaObject::invokeMethod(back, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        worker->queue(std::move(work));
    }
    R await_resume() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }
};

template <class F>
auto StoreWorker::run(F fn) -> QCoro::Task<std::invoke_result_t<F, Store&>> {
    using R = std::invoke_result_t<F, Store&>;
    Job<R> job{this, std::function<R(Store&)>(std::move(fn)), std::nullopt, nullptr};
    if constexpr (std::is_void_v<R>) {
        co_await job;
    } else {
        co_return co_await job;
    }
}

} // namespace tolm::mx
