#include "base/worker.h"

#include <pthread.h>

#include <algorithm>

namespace tolm {

Worker::Worker(const QString& name, int threads) {
    const int count = std::max(threads, 1);
    threads_.reserve(std::size_t(count));
    // Shows in debuggers and thread lists; Linux keeps 15 bytes.
    const QByteArray shown = name.left(15).toUtf8();
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back([this] { loop(); });
        pthread_setname_np(threads_.back().native_handle(), shown.constData());
    }
}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();  // the loops run what was queued before they stop
}

bool Worker::isWorkerThread() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void Worker::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({next_++, std::move(fn)});
    }
    wake_.notify_one();
}

void Worker::drain() {
    if (isWorkerThread()) return;
    std::unique_lock lock(mutex_);
    // Tickets grow in the order given, so the jobs given so far are those below upTo.
    const std::uint64_t upTo = next_;
    ran_.wait(lock, [this, upTo] {
        if (!jobs_.empty() && jobs_.front().ticket < upTo) return false;
        return std::none_of(running_.begin(), running_.end(), [upTo](std::uint64_t t) { return t < upTo; });
    });
}

void Worker::loop() {
    for (;;) {
        Queued job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_.push_back(job.ticket);
        }
        try {
            job.fn();
        } catch (...) {
            // A job that throws must not end the thread: post() has nobody to tell.
        }
        job.fn = nullptr;  // what it holds goes before drain() returns
        {
            std::lock_guard lock(mutex_);
            running_.erase(std::find(running_.begin(), running_.end(), job.ticket));
        }
        ran_.notify_all();
    }
}

} // namespace tolm
