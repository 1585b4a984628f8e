/*
 * Drives coroutines that wait on hand-opened gates, and cancels or frees the scope's owner between
 * the wait and the opening. The owner's waits go through tasks.run or a token, so a cancelled
 * scope turns the wait into a TaskCancelled that unwinds the coroutine before it touches the
 * owner. Opening a gate resumes its waiter at once, so results can be checked on the next line.
 * The fixture gathers errors that nobody awaited, and cancellations must not be among them.
 */
#include "base/task_scope.h"
#include "base/running_count.h"

#include "base/async_errors.h"
#include "support/gate.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using tolm::CancelToken;
using tolm::TaskCancelled;
using tolm::TaskScope;
using tolm::test::Gate;

namespace {

// Collects what reaches the uncaught-error handler.
class TaskScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = tolm::setUncaughtErrorHandler([this](std::exception_ptr error, const QString&) {
            reported.push_back(tolm::describeError(error));
            return true;
        });
    }
    // The handler captures this fixture, so it must be taken out before the fixture is destroyed.
    void TearDown() override { tolm::setUncaughtErrorHandler(previous_); }

    std::vector<QString> reported;

private:
    tolm::UncaughtErrorHandler previous_;
};

// An object that starts coroutines; the scope is its last member.
struct Owner {
    std::vector<int> seen;
    std::function<void()> midway;  // runs between the two waits
    TaskScope tasks;

    // Uses its parameters only, which live in the coroutine frame, so it may finish after the
    // owner is gone.
    QCoro::Task<int> value(Gate gate, int v) {
        co_await gate;
        co_return v;
    }
    QCoro::Task<int> failing(Gate gate) {
        co_await gate;
        throw std::runtime_error("server said no");
    }

    QCoro::Task<> twoSteps(Gate first, Gate second) {
        // The guarded wait throws when the owner is gone, so push_back is not reached and seen is
        // not written.
        seen.push_back(co_await tasks.run(value(first, 1)));
        if (midway) midway();
        seen.push_back(co_await tasks.run(value(second, 2)));
    }

    // Keeps a token: the owner may die inside midway, after which only
    // locals may be touched.
    QCoro::Task<> destroysItself(Gate gate, std::vector<int>* log) {
        // Taken before the first wait, because tasks no longer exists once midway has run; log
        // likewise lies outside the owner.
        auto token = tasks.token();
        co_await token.run(gate);
        midway();  // destroys this
        log->push_back(1);
        co_await token.run(mxYield());
        log->push_back(2);  // must not run
    }

    // Static, so it needs no owner. The timer opens a copy of the gate, which resumes the waiter
    // on the original, and that happens only when the event loop runs.
    static QCoro::Task<> mxYield() {
        Gate g;
        QTimer::singleShot(0, [g]() mutable { g.open(); });
        co_await g;
    }

    int busy = 0;
    QCoro::Task<> counted(Gate gate, bool fail) {
        // Raises busy at once and lowers it when the coroutine ends, unless the scope has been
        // cancelled by then.
        const tolm::RunningCount counting(tasks, busy);
        if (fail) co_await tasks.run(failing(gate));
        else seen.push_back(co_await tasks.run(value(gate, 3)));
    }

    QCoro::Task<> catchesAll(Gate gate) {
        try {
            co_await tasks.run(failing(gate));
        } catch (const TaskCancelled&) {
            // Cancellation has to pass the catch-all: handled there, it would write -1 into an
            // owner that may be freed.
            throw;
        } catch (...) {
            seen.push_back(-1);
        }
    }
};

TEST_F(TaskScopeTest, PassesResultsAndErrorsWhileTheOwnerLives) {
    Owner owner;
    Gate a, b;
    owner.tasks.spawn(owner.twoSteps(a, b));
    // spawn has already run the coroutine up to its first wait; it stays counted until it
    // finishes.
    EXPECT_EQ(owner.tasks.running(), 1u);
    a.open();
    b.open();
    EXPECT_EQ(owner.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.tasks.running(), 0u);

    Gate c;
    // Started with run, not spawn, the error belongs to whoever awaits the task, and so reported
    // stays empty at the end.
    auto task = owner.tasks.run(owner.failing(c));
    c.open();
    EXPECT_THROW(tolm::test::run(std::move(task)), std::runtime_error);

    Gate d;
    owner.tasks.spawn(owner.catchesAll(d));
    d.open();
    EXPECT_EQ(owner.seen, (std::vector<int>{1, 2, -1}));
    EXPECT_TRUE(reported.empty());
}

TEST_F(TaskScopeTest, OwnerGoneWhileSuspendedEndsTheCoroutineQuietly) {
    struct Case {
        const char* name;
        bool failWait;  // the wait ends with an error instead of a value
    };
    for (const Case& c : {Case{"value", false}, Case{"error", true}}) {
        SCOPED_TRACE(c.name);
        reported.clear();
        auto owner = std::make_unique<Owner>();
        std::vector<int> after;
        Gate gate;
        // A coroutine of the owner with a catch-all that must not run for a
        // dead owner, and one that would write into it.
        if (c.failWait) owner->tasks.spawn(owner->catchesAll(gate));
        else owner->tasks.spawn(owner->twoSteps(gate, Gate{}));
        // The token outlives the scope and still tells that it was cancelled.
        CancelToken token = owner->tasks.token();
        owner.reset();
        EXPECT_TRUE(token.cancelled());
        gate.open();  // ASan reports a write into the freed owner
        EXPECT_TRUE(reported.empty());
        EXPECT_THROW(token.check(), TaskCancelled);
    }
}

TEST_F(TaskScopeTest, SpawnedErrorsAreReportedOnceAndCancellationIsNot) {
    Owner owner;
    Gate gate;
    // The gate is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while the lambda object dies at the end of this statement.
    owner.tasks.spawn([](Gate g) -> QCoro::Task<> {
        co_await g;
        throw std::runtime_error("lost reply");
    }(gate));
    // The unreachable co_return makes this a coroutine. Without it the throw would leave the call
    // itself, before spawn had a task.
    owner.tasks.spawn([]() -> QCoro::Task<> { throw TaskCancelled(); co_return; }());
    gate.open();
    EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("lost reply")}));
    EXPECT_EQ(owner.tasks.running(), 0u);
}

TEST_F(TaskScopeTest, SpawnAfterCancelRunsOnlyToTheFirstGuardedWait) {
    Owner owner;
    owner.tasks.cancel();
    Gate a;
    owner.tasks.spawn(owner.twoSteps(a, Gate{}));
    // Cancelling does not wake the wait: the coroutine stays counted until its gate opens, and
    // only then ends.
    EXPECT_EQ(owner.tasks.running(), 1u);
    a.open();
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_EQ(owner.tasks.running(), 0u);
    EXPECT_TRUE(reported.empty());

    // A default token belongs to no scope and never cancels.
    CancelToken free;
    Gate open;
    open.open();
    EXPECT_EQ(tolm::test::run(free.run(owner.value(open, 7))), 7);
}

TEST_F(TaskScopeTest, OwnerDestroyedFromInsideItsOwnCoroutine) {
    auto owner = std::make_unique<Owner>();
    std::vector<int> log;
    owner->midway = [&] { owner.reset(); };
    Gate gate;
    owner->tasks.spawn(owner->destroysItself(gate, &log));
    gate.open();
    EXPECT_EQ(owner, nullptr);
    // The second wait ends on the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The 1 shows that the coroutine went on after its owner died; the missing 2 shows that the
    // token stopped it at the next wait.
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_TRUE(reported.empty());
}

TEST_F(TaskScopeTest, NestedTasksOfTwoOwners) {
    // outer awaits a task of inner; either may go first.
    struct Case {
        const char* name;
        bool innerDies;
    };
    for (const Case& c : {Case{"inner owner gone", true}, Case{"outer owner gone", false}}) {
        SCOPED_TRACE(c.name);
        reported.clear();
        auto outer = std::make_unique<Owner>();
        auto inner = std::make_unique<Owner>();
        Gate gate;
        Owner* in = inner.get();
        auto innerStep = [](Owner* self, Gate g) -> QCoro::Task<int> {
            int v = co_await self->tasks.run(self->value(g, 5));
            self->seen.push_back(v);
            co_return v;
        };
        auto outerStep = [](Owner* self, QCoro::Task<int> t) -> QCoro::Task<> {
            self->seen.push_back(co_await self->tasks.run(std::move(t)));
        };
        // The inner step waits under inner's scope, and the outer step waits for its task under
        // outer's.
        outer->tasks.spawn(outerStep(outer.get(), innerStep(in, gate)));
        if (c.innerDies) inner.reset();
        else outer.reset();
        gate.open();
        // With inner gone, its cancellation travels through the awaited task and ends the outer
        // step too. With outer gone, the inner step still finishes and stores its 5.
        if (c.innerDies) EXPECT_TRUE(outer->seen.empty());
        else EXPECT_EQ(inner->seen, (std::vector<int>{5}));
        EXPECT_TRUE(reported.empty());
    }
}

TEST_F(TaskScopeTest, ARunningCountIsLoweredAtTheEndButNotAfterItsOwnerWent) {
    struct Case {
        const char* name;
        bool fail;
        bool cancel;     // the scope is cancelled during the wait
        int busyAfter;
    };
    for (const Case& c : {Case{"value", false, false, 0}, Case{"error", true, false, 0},
                          Case{"cancelled", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        Owner owner;
        Gate gate;
        owner.tasks.spawn(owner.counted(gate, c.fail));
        EXPECT_EQ(owner.busy, 1);
        if (c.cancel) owner.tasks.cancel();
        gate.open();
        // After a cancel busy stays at 1: a cancelled scope may mean a freed owner, so the count
        // is left alone.
        EXPECT_EQ(owner.busy, c.busyAfter);
    }
    // The owner freed during the wait: ASan reports a write into it.
    auto owner = std::make_unique<Owner>();
    Gate gate;
    owner->tasks.spawn(owner->counted(gate, false));
    owner.reset();
    gate.open();
}

} // namespace
