/*
 * Checks a one-time result that many coroutines can wait for. Copies of a Completion share one
 * outcome: the tests hand copies to waiters, settle the original and then run the waiters to their
 * end. The first outcome stands, whether value or failure, and later ones are ignored.
 */
#include "base/completion.h"

#include "support/run_task.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace tolm;

namespace {

// Takes its copy by value, so the coroutine frame owns it while suspended; the vector is only
// referred to and must outlive the task.
QCoro::Task<void> collect(Completion<QString> done, std::vector<QString>& out) {
    out.push_back(co_await done.wait());
}

QCoro::Task<void> collectError(Completion<QString> done, std::vector<QString>& out) {
    try {
        co_await done.wait();
        out.push_back(QStringLiteral("no error"));
    } catch (const std::runtime_error& e) {
        out.push_back(QString::fromUtf8(e.what()));
    }
}

TEST(CompletionTest, EveryWaiterGetsItsOwnCopyOfTheValue) {
    Completion<QString> done;
    std::vector<QString> got;
    // Waiters that start before and after the value arrives.
    auto a = collect(done, got);
    auto b = collect(done, got);
    done.complete(QStringLiteral("value"));
    done.complete(QStringLiteral("second value is ignored"));
    auto c = collect(done, got);
    for (auto* waiter : {&a, &b, &c}) ASSERT_TRUE(tolm::test::runGuarded(std::move(*waiter)));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got, (std::vector<QString>(3, QStringLiteral("value"))));
    // A wait that begins long after completion still gets the value.
    EXPECT_EQ(tolm::test::run(done.wait()), QStringLiteral("value"));
}

TEST(CompletionTest, AFailureReachesEveryWaiter) {
    Completion<QString> done;
    std::vector<QString> got;
    auto a = collectError(done, got);
    auto b = collectError(done, got);
    done.fail(std::make_exception_ptr(std::runtime_error("gone")));
    // A value cannot replace a failure that came first.
    done.complete(QStringLiteral("too late"));
    for (auto* waiter : {&a, &b}) ASSERT_TRUE(tolm::test::runGuarded(std::move(*waiter)));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got, (std::vector<QString>(2, QStringLiteral("gone"))));
    EXPECT_THROW(tolm::test::run(done.wait()), std::runtime_error);
}

TEST(CompletionTest, WaitersResumeOnALaterTurnNotInsideComplete) {
    Completion<void> done;
    int resumed = 0;
    auto waiter = [](Completion<void> c, int& n) -> QCoro::Task<void> {
        co_await c.wait();
        ++n;
    };
    auto a = waiter(done, resumed);
    done.complete();
    // The waiter is already suspended in wait(), yet complete() returns before it runs, so code
    // that completes is not re-entered by its waiters.
    EXPECT_EQ(resumed, 0);
    ASSERT_TRUE(tolm::test::runGuarded(std::move(a)));
    EXPECT_EQ(resumed, 1);
}

} // namespace
