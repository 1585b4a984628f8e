/*
 * Runs jobs on a worker's own threads and checks where they run, in what order, and where results
 * and errors come out. run gives the caller a task that resumes on its own thread with the job's
 * value or exception, while post has no waiter. With one thread the jobs keep their order; with
 * several they overlap. Semaphores force that overlap, and both drain and the destructor finish
 * the jobs already given.
 */
#include "base/worker.h"

#include "support/run_task.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <set>
#include <vector>

using tolm::Worker;

namespace {

// jobThread is written on the worker's thread and read by the test only after the task has ended.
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
    // A job without a result has to carry its error to the waiter as well.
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
        // Returns only after the first 50 jobs have run, so their count can be checked while the
        // worker lives.
        worker.drain();
        EXPECT_EQ(order->size(), 50u);
        // No drain follows these: the sleeps keep jobs queued when the block ends, so the
        // destructor has to run them.
        for (int i = 50; i < 100; ++i)
            worker.post([order, lock, i] {
                QThread::usleep(100);
                std::lock_guard guard(*lock);
                order->push_back(i);
            });
    }
    // Stops the test on a short list, since the loop below indexes all 100 entries.
    ASSERT_EQ(order->size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ((*order)[std::size_t(i)], i);
}

// The pool form: jobs given together run side by side, each on a thread of
// the pool, and their waiters resume on the caller's thread.
TEST(WorkerPoolTest, JobsRunSideBySide) {
    constexpr int kThreads = 3;
    Worker pool(QStringLiteral("test-pool"), kThreads);
    EXPECT_EQ(pool.threads(), kThreads);
    QSemaphore arrived;
    QSemaphore go;
    auto seen = std::make_shared<std::set<QThread*>>();
    auto lock = std::make_shared<std::mutex>();
    for (int i = 0; i < kThreads; ++i)
        pool.post([&arrived, &go, seen, lock] {
            {
                std::lock_guard guard(*lock);
                seen->insert(QThread::currentThread());
            }
            arrived.release();
            go.acquire();  // held until all have started: only a pool gets here with every job
        });
    // Needs all three permits within five seconds. On a single thread the first job would hold at
    // go, and only one permit would arrive.
    const bool together = arrived.tryAcquire(kThreads, 5000);
    // Released even when the wait failed, or the held jobs would keep drain from returning.
    go.release(kThreads);
    pool.drain();
    EXPECT_TRUE(together) << "the jobs ran one after another";
    EXPECT_EQ(seen->size(), std::size_t(kThreads));
}

TEST(WorkerPoolTest, AJobThatThrowsFailsOnlyItsWaiter) {
    Worker pool(QStringLiteral("test-pool"), 2);
    QThread* jobThread = nullptr;
    EXPECT_EQ(tolm::test::run(jobThenWhereWeResumed(pool, &jobThread)), QThread::currentThread());
    EXPECT_TRUE(jobThread && jobThread != QThread::currentThread());
    // Four rounds on two threads: if each throw cost a thread, none would be left after the second
    // round.
    for (int i = 0; i < 4; ++i) {
        EXPECT_THROW(tolm::test::run(pool.run([]() -> int { throw std::runtime_error("unreadable"); })),
                     std::runtime_error);
        EXPECT_EQ(tolm::test::run(pool.run([i] { return i; })), i) << "a thread of the pool was lost";
    }
}

TEST(WorkerPoolTest, DrainWaitsForSlowJobsOnEveryThreadAndTheEndRunsTheRest) {
    auto done = std::make_shared<std::atomic<int>>(0);
    {
        Worker pool(QStringLiteral("test-pool"), 4);
        // A slow job first, held until the others have overtaken it on the
        // other threads: drain must still wait for it.
        auto overtaken = std::make_shared<QSemaphore>();
        // Records whether the permit came or the 20-second wait ran out, so a pool that does not
        // overlap fails the test instead of hanging.
        auto heldUntilOvertaken = std::make_shared<std::atomic<bool>>(false);
        pool.post([done, overtaken, heldUntilOvertaken] {
            *heldUntilOvertaken = overtaken->tryAcquire(1, 20000);
            ++*done;
        });
        for (int i = 0; i < 20; ++i)
            pool.post([done, overtaken] {
                // The slow job has not counted itself yet, so 20 is reached only when all twenty
                // quick jobs have run, and exactly one of them sees it.
                if (++*done == 20) overtaken->release();
            });
        pool.drain();
        // Twenty quick jobs and the slow one.
        EXPECT_EQ(done->load(), 21);
        EXPECT_TRUE(heldUntilOvertaken->load()) << "the other jobs did not overtake the slow one";
        for (int i = 0; i < 40; ++i)
            pool.post([done] {
                QThread::usleep(200);
                ++*done;
            });
    }
    // 21 from before and 40 that the destructor had to see through.
    EXPECT_EQ(done->load(), 61);
}

} // namespace
