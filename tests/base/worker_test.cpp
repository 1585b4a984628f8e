#include "base/worker.h"

#include "support/run_task.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

using tolm::Worker;

namespace {

QCoro::Task<QThread*> jobThenWhereWeResumed(Worker& worker, QThread** jobThread) {
    int value = co_await worker.run([jobThread] {
        *jobThread = QThread::currentThread();
        return 41;
    });
    EXPECT_EQ(value, 41);
    co_return QThread::currentThread();
}

TEST(WorkerTest, RunsOffTheCallerAndResumesOnIt) {
    Worker worker(QStringLiteral("test"));
    QThread* jobThread = nullptr;
    QThread* resumed = tolm::test::run(jobThenWhereWeResumed(worker, &jobThread));
    EXPECT_NE(jobThread, nullptr);
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(resumed, QThread::currentThread());
}

TEST(WorkerTest, ErrorsReachTheWaiter) {
    Worker worker(QStringLiteral("test"));
    EXPECT_THROW(tolm::test::run(worker.run([]() -> int { throw std::runtime_error("disk full"); })),
                 std::runtime_error);
    EXPECT_THROW(tolm::test::run(worker.run([] { throw std::runtime_error("disk full"); })), std::runtime_error);
    // A posted job that throws leaves the worker running.
    worker.post([] { throw std::runtime_error("nobody hears this"); });
    EXPECT_EQ(tolm::test::run(worker.run([] { return 7; })), 7);
}

TEST(WorkerTest, JobsRunInOrderAndAllRunBeforeTheWorkerGoes) {
    auto order = std::make_shared<std::vector<int>>();
    auto lock = std::make_shared<std::mutex>();
    {
        Worker worker(QStringLiteral("test"));
        for (int i = 0; i < 50; ++i)
            worker.post([order, lock, i] {
                std::lock_guard guard(*lock);
                order->push_back(i);
            });
        worker.drain();
        EXPECT_EQ(order->size(), 50u);
        for (int i = 50; i < 100; ++i)
            worker.post([order, lock, i] {
                QThread::usleep(100);
                std::lock_guard guard(*lock);
                order->push_back(i);
            });
    }
    ASSERT_EQ(order->size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ((*order)[std::size_t(i)], i);
}

} // namespace
