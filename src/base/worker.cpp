#include "base/worker.h"

#include <QSemaphore>

#include <pthread.h>

namespace tolm {

Worker::Worker(const QString& name) : thread_([this] { loop(); }) {
    // Shows in debuggers and thread lists; Linux keeps 15 bytes.
    pthread_setname_np(thread_.native_handle(), name.left(15).toUtf8().constData());
}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();  // the loop runs what was queued before it stops
}

void Worker::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
    }
    wake_.notify_one();
}

void Worker::drain() {
    if (isWorkerThread()) return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

void Worker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A job that throws must not end the thread: post() has nobody to tell.
        }
    }
}

} // namespace tolm
