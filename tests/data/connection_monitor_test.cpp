/*
 * Drives a connection status monitor through sync and network events on a hand-advanced clock and
 * checks the statuses it shows. The fixture gives the monitor a server check that suspends until
 * the test resumes it, so an answer arrives exactly when the test sends it. Status changes are
 * collected in shown through a subscription, while monitor->shown() gives the current status.
 * connect() brings a test to connected and then empties shown, so later expectations cover only
 * what follows. Time moves only through clock->advance, which lets tests stop one millisecond
 * short of a limit and then cross it.
 */
#include "data/connection_monitor.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>
#include <vector>

using namespace tolm;
using namespace std::chrono_literals;
using S = ConnectionStatus;

namespace {

// One server check in flight, answered by the test.
struct PendingCheck {
    // Null until the check's coroutine has suspended; answer() asserts on it before resuming.
    std::coroutine_handle<> waiter;
    // Set before the resume, so that answer() refuses to resume the same check twice; resuming a
    // finished coroutine is undefined behaviour.
    bool done = false;
};

// Always suspends, even if an answer is already stored, and reads fail and answer only on resume,
// so a test can set them until then. The shared pointers keep these values in place when the calls
// vector grows.
struct CheckAwaiter {
    std::shared_ptr<PendingCheck> pending;
    std::shared_ptr<bool> answer;
    std::shared_ptr<bool> fail;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    bool await_resume() const {
        if (*fail) throw std::runtime_error("no route to host");
        return *answer;
    }
};

// The pointers are taken by value because the coroutine outlives the call, and its frame must own
// them. A QCoro::Task starts running at once, so the waiter is stored by the time this returns.
QCoro::Task<bool> awaitCheck(std::shared_ptr<PendingCheck> pending, std::shared_ptr<bool> answer,
                             std::shared_ptr<bool> fail) {
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    CheckAwaiter awaiter{std::move(pending), std::move(answer), std::move(fail)};
    co_return co_await awaiter;
}

class ConnectionMonitorTest : public ::testing::Test {
protected:
    struct Call {
        std::shared_ptr<PendingCheck> pending = std::make_shared<PendingCheck>();
        std::shared_ptr<bool> answer = std::make_shared<bool>(false);
        std::shared_ptr<bool> fail = std::make_shared<bool>(false);
    };

    ConnectionMonitorTest() {
        monitor = std::make_unique<ConnectionMonitor>(
            [this]() {
                calls.emplace_back();
                auto& c = calls.back();
                return awaitCheck(c.pending, c.answer, c.fail);
            },
            clock);
        // The starting status does not reach shown: it stays empty until the status first changes.
        sub = monitor->changes().listen([this](S s) { shown.push_back(s); });
    }

    // Answers one suspended check. A failed ASSERT here leaves only this helper, and the calling
    // test goes on.
    void answer(std::size_t call, bool value) {
        ASSERT_LT(call, calls.size());
        auto& c = calls[call];
        ASSERT_TRUE(c.pending->waiter) << "check " << call << " is not waiting";
        ASSERT_FALSE(c.pending->done);
        *c.answer = value;
        c.pending->done = true;
        // The resume comes last: it runs the waiting code before it returns, and a check begun
        // there could grow calls and leave c dangling.
        c.pending->waiter.resume();
    }
    // Ends a check with an exception, thrown inside the coroutine when it resumes. There are no
    // guards as in answer(), so the index must belong to a check that is still suspended.
    void failCheck(std::size_t call) {
        *calls[call].fail = true;
        calls[call].pending->done = true;
        calls[call].pending->waiter.resume();
    }

    // Brings the monitor to connected through an initial sync.
    void connect() {
        monitor->syncStarted(false);
        // The last entry of calls is the check that syncStarted has just begun.
        answer(calls.size() - 1, true);
        monitor->syncSucceeded();
        ASSERT_EQ(monitor->shown(), S::connected);
        shown.clear();
    }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::vector<Call> calls;
    std::unique_ptr<ConnectionMonitor> monitor;
    std::vector<S> shown;
    // Declared last and so destroyed first, while shown, which the listener writes to, still
    // exists. In the same way the monitor goes before calls, which its check callback fills.
    Subscription sub;
};

TEST_F(ConnectionMonitorTest, InitialSyncIsConnectingThenUpdatingThenConnected) {
    EXPECT_EQ(monitor->shown(), S::connecting);
    monitor->syncStarted(false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(shown.empty());

    // A positive answer gives only updating; connected needs a successful sync or, for a long
    // poll, a quiet second.
    answer(0, true);
    EXPECT_EQ(shown, (std::vector{S::updating}));

    // An initial sync is no long poll: quiet waiting never confirms it.
    clock->advance(5s);
    EXPECT_EQ(shown, (std::vector{S::updating}));

    monitor->syncAnswered();
    monitor->syncSucceeded();
    EXPECT_EQ(shown, (std::vector{S::updating, S::connected}));
}

TEST_F(ConnectionMonitorTest, QuietLongPollCountsAsConnectedAfterOneSecond) {
    monitor->syncStarted(true);
    answer(0, true);
    ASSERT_EQ(monitor->shown(), S::updating);
    clock->advance(999ms);
    EXPECT_EQ(monitor->shown(), S::updating);
    clock->advance(1ms);
    EXPECT_EQ(shown, (std::vector{S::updating, S::connected}));
}

// The sync answer at 600 ms falls inside the quiet second and cancels it. By 2600 ms the status
// would otherwise have become connected.
TEST_F(ConnectionMonitorTest, AnsweredLongPollIsNotQuiet) {
    monitor->syncStarted(true);
    answer(0, true);
    clock->advance(600ms);
    monitor->syncAnswered();
    clock->advance(2s);
    EXPECT_EQ(shown, (std::vector{S::updating}));
}

// The loss delay is 400 ms, so a network that returns after 399 ms leaves no trace.
TEST_F(ConnectionMonitorTest, NetworkFlapShorterThanLossDelayChangesNothing) {
    connect();
    monitor->networkChanged(false);
    clock->advance(399ms);
    monitor->networkChanged(true);
    clock->advance(5s);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(monitor->shown(), S::connected);
}

// 300 + 100 ms reach the 400 ms delay counted from the first loss; a restarted delay would run
// until 700 ms. The 1500 ms hold that covers failed syncs does not apply to a lost network.
TEST_F(ConnectionMonitorTest, NetworkLostForLossDelayShowsWaitingAtOnce) {
    connect();
    monitor->networkChanged(false);
    clock->advance(300ms);
    monitor->networkChanged(false);  // a repeat does not restart the delay
    clock->advance(100ms);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork}));
}

TEST_F(ConnectionMonitorTest, NetworkBackShowsConnectingAndAsksTheServer) {
    connect();
    const auto before = calls.size();
    monitor->networkChanged(false);
    clock->advance(400ms);
    monitor->networkChanged(true);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork, S::connecting}));
    ASSERT_EQ(calls.size(), before + 1);
    answer(before, true);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork, S::connecting, S::updating}));
}

// The monitor starts out taking the network as available, so this report is no change and begins
// no check.
TEST_F(ConnectionMonitorTest, AvailableWhileUpAsksNothing) {
    monitor->networkChanged(true);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ConnectionMonitorTest, SyncFailureRecoveredWithinHoldStaysConnected) {
    connect();
    monitor->syncFailed();
    clock->advance(1499ms);
    monitor->syncSucceeded();
    clock->advance(5s);
    EXPECT_TRUE(shown.empty());
}

// A drop from connected after a failed sync is held back for 1500 ms: nothing at 1499 ms,
// connecting one millisecond later.
TEST_F(ConnectionMonitorTest, SyncFailureIsShownAfterTheHold) {
    connect();
    monitor->syncFailed();
    clock->advance(1499ms);
    EXPECT_TRUE(shown.empty());
    clock->advance(1ms);
    EXPECT_EQ(shown, (std::vector{S::connecting}));
}

// While the hold runs, the status underneath moves on unseen. It passes through connecting and
// ends at updating, and only updating is ever listed.
TEST_F(ConnectionMonitorTest, HoldShowsTheStatusOfTheMomentItEnds) {
    connect();
    monitor->syncFailed();
    clock->advance(500ms);
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);  // the fast return: back to connected
    EXPECT_TRUE(shown.empty());
    monitor->syncFailed();            // second failure before any successful sync
    monitor->syncStarted(false);      // not a long poll: no quiet confirmation
    answer(calls.size() - 1, true);
    clock->advance(1500ms);
    EXPECT_EQ(shown, (std::vector{S::updating}));
}

// After a failure, the first positive answer to a long poll's check returns to connected without
// the quiet second. That shortcut is then spent until a sync succeeds.
TEST_F(ConnectionMonitorTest, FastReturnOnlyOnceBeforeTheNextSuccessfulSync) {
    connect();
    monitor->syncFailed();
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);
    EXPECT_EQ(monitor->shown(), S::connected);
    clock->advance(3s);
    EXPECT_TRUE(shown.empty());

    // Second failure: the answer must now wait for a quiet second, and a
    // sync answer interrupts it, so the held drop comes through.
    monitor->syncFailed();
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);
    EXPECT_EQ(monitor->shown(), S::connected);  // still held
    // 500 + 1000 ms add up to the 1500 ms hold. The sync answer at 500 ms stops the quiet second,
    // so updating is what remains to be shown when the hold ends.
    clock->advance(500ms);
    monitor->syncAnswered();
    clock->advance(1000ms);
    EXPECT_EQ(shown, (std::vector{S::updating}));

    // A successful sync gives the fast return back.
    monitor->syncSucceeded();
    shown.clear();
    monitor->syncFailed();
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);
    clock->advance(3s);
    EXPECT_TRUE(shown.empty());
}

// With the shortcut spent, the quiet second still confirms at 1000 ms, before the hold would end
// at 1500 ms, so the drop is never shown.
TEST_F(ConnectionMonitorTest, SecondFailureReturnsAfterQuietSecondWithinHold) {
    connect();
    monitor->syncFailed();
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);  // fast return used
    monitor->syncFailed();
    monitor->syncStarted(true);
    answer(calls.size() - 1, true);
    clock->advance(1000ms);  // quiet long poll confirms before the hold ends
    clock->advance(2s);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(monitor->shown(), S::connected);
}

TEST_F(ConnectionMonitorTest, StaleCheckAnswersAreIgnored) {
    monitor->syncStarted(false);
    ASSERT_EQ(calls.size(), 1u);
    monitor->networkChanged(false);
    clock->advance(400ms);
    // An answer after the network was lost.
    answer(0, true);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork}));

    // Together these two calls begin just one check, which is why calls grows from one to two.
    monitor->syncStarted(false);
    monitor->networkChanged(true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork, S::connecting}));
    answer(1, true);
    EXPECT_EQ(shown, (std::vector{S::waitingForNetwork, S::connecting, S::updating}));
}

TEST_F(ConnectionMonitorTest, AnswerOfAnOlderCheckIsIgnored) {
    monitor->syncStarted(false);  // check 0
    monitor->syncSucceeded();     // drops check 0
    monitor->syncFailed();
    // Lets the hold run out, so the monitor really shows connecting. Otherwise a wrongly accepted
    // answer from check 0 could stay hidden behind the hold.
    clock->advance(2s);
    shown.clear();
    monitor->syncStarted(true);   // check 1
    ASSERT_EQ(calls.size(), 2u);
    answer(0, true);
    EXPECT_TRUE(shown.empty());
    answer(1, true);
    EXPECT_EQ(shown, (std::vector{S::updating}));
}

TEST_F(ConnectionMonitorTest, OneCheckAtATime) {
    monitor->syncStarted(false);
    monitor->syncStarted(false);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ConnectionMonitorTest, CheckTimesOutAfterTenSecondsAndLateAnswerIsIgnored) {
    monitor->syncStarted(false);
    clock->advance(9999ms);
    monitor->syncStarted(false);
    EXPECT_EQ(calls.size(), 1u);  // still in flight
    // At 10000 ms the check gives up its place, so the next syncStarted may begin another one. The
    // old coroutine still has to be resumed, but its result changes nothing.
    clock->advance(1ms);
    answer(0, true);  // too late
    EXPECT_TRUE(shown.empty());
    monitor->syncStarted(false);
    ASSERT_EQ(calls.size(), 2u);
    answer(1, true);
    EXPECT_EQ(shown, (std::vector{S::updating}));
}

TEST_F(ConnectionMonitorTest, FailingOrThrowingCheckCountsAsNoAnswer) {
    monitor->syncStarted(false);
    failCheck(0);
    EXPECT_TRUE(shown.empty());
    monitor->syncStarted(false);
    ASSERT_EQ(calls.size(), 2u);
    answer(1, false);
    EXPECT_TRUE(shown.empty());

    // This lambda is no coroutine, so it throws straight into the monitor's call before any task
    // exists. The exception must not escape syncStarted, on the first start or the second.
    ConnectionMonitor throwing([]() -> QCoro::Task<bool> { throw std::runtime_error("boom"); },
                               clock);
    std::vector<S> seen;
    auto s = throwing.changes().listen([&](S v) { seen.push_back(v); });
    throwing.syncStarted(false);
    throwing.syncStarted(false);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(throwing.shown(), S::connecting);
}

// Disposed 700 ms into the hold. The zero timer count shows that timers are cancelled, not merely
// ignored when they fire.
TEST_F(ConnectionMonitorTest, DisposeDuringHoldEmitsNothingMore) {
    connect();
    monitor->syncFailed();
    clock->advance(700ms);
    monitor->dispose();
    clock->advance(5s);
    monitor->syncSucceeded();
    monitor->networkChanged(false);
    clock->advance(1s);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

// The suspended coroutine outlives the monitor, so resuming it must not touch the destroyed
// object. The 20 s also pass the ten-second check timeout.
TEST_F(ConnectionMonitorTest, CheckAnsweredAfterTheMonitorIsGoneIsHarmless) {
    monitor->syncStarted(false);
    monitor.reset();
    answer(0, true);
    clock->advance(20s);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ConnectionMonitorTest, SyncStatusMapsOntoTheInputs) {
    struct Row {
        SyncStatus status;
        S after;
    };
    // From updating with a long poll known to be pending.
    const Row rows[] = {
        {SyncStatus::finished, S::connected},
        {SyncStatus::cleaningUp, S::connected},
        {SyncStatus::error, S::connecting},
        {SyncStatus::processing, S::updating},
    };
    for (const auto& row : rows) {
        std::vector<Call> own;
        // Each row gets a fresh monitor, but all rows share the fixture's clock. own is declared
        // before m so that it outlives the callback that refers to it.
        ConnectionMonitor m(
            [&own]() {
                own.emplace_back();
                return awaitCheck(own.back().pending, own.back().answer, own.back().fail);
            },
            clock);
        m.syncStatusChanged(SyncStatus::waitingForResponse, true);
        ASSERT_EQ(own.size(), 1u);
        *own[0].answer = true;
        own[0].pending->waiter.resume();
        ASSERT_EQ(m.shown(), S::updating);
        m.syncStatusChanged(row.status, true);
        clock->advance(1500ms);  // past the quiet second: processing stopped it
        EXPECT_EQ(m.shown(), row.after) << int(row.status);
        m.dispose();
    }
}

} // namespace
