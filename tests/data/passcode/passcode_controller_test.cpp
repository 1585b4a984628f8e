/*
 * Checks the rules of the passcode controller on a clock that the tests move by hand: waits after
 * wrong codes, locking after time away or idle, options, and saves that outlast the controller.
 * Some tests use a preference file in a temporary folder, where a second controller stands for a
 * restart; others pass a store in memory with a chosen record. Changes show in the controller's
 * state at once, while saves run as tasks nobody awaits. A test that reads the file after wrong
 * codes or changed options therefore settles first, and the tests about the controller's end leave
 * that out or hold the save back on purpose.
 */
#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "data/preferences.h"
#include "base/async_errors.h"
#include "base/completion.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "support/temp_home.h"

#include <QCoreApplication>

#include <algorithm>

#include <gtest/gtest.h>

namespace tolm {
namespace {

using namespace std::chrono_literals;
using Kind = UnlockResult::Kind;

constexpr int kFastRounds = 10;  // the rules, not the key's strength, are under test

// Saves that end only when the test lets them, and may fail.
class HeldPasscodeStore final : public PasscodeStore {
public:
    const Passcode& initial() const override { return initial_; }
    QCoro::Task<void> save(Passcode record) override {
        // The record was taken by value, so it stays in this coroutine while the gate is closed,
        // even when the controller that sent it is gone.
        auto held = gate.wait();
        co_await std::move(held);
        // Read only after the gate has opened. A refused record does not reach saved.
        if (fail) throw PreferenceError("the held store refused the write");
        saved.push_back(std::move(record));
    }
    Completion<void> gate;
    bool fail = false;
    std::vector<Passcode> saved;

private:
    Passcode initial_ = emptyPasscode();
};

class PasscodeControllerTest : public ::testing::Test {
protected:
    // A controller over the preference file, as a start of the app makes it.
    std::unique_ptr<PasscodeController> start(bool atEveryStart = true) {
        // Works on the same folder and clock each time, so a second call acts as a restart that
        // finds what the earlier controller saved.
        auto store = SharedPrefsPasscodeStore::openNow(preferencesIn(dir.path()));
        return std::make_unique<PasscodeController>(store, clock, atEveryStart, kFastRounds);
    }
    // Saves are started, not awaited: they reach the file's writer, which
    // puts them on disk, and its answers come back.
    void settle() {
        EXPECT_TRUE(test::runUntilIdle());
        PreferenceStore::obtainIn(dir.path())->flush();
        EXPECT_TRUE(test::runUntilIdle());
    }
    // Saves still on their way land in this test's folder before it goes;
    // they would fail in a later test otherwise.
    void TearDown() override { settle(); }
    Passcode stored() { return SharedPrefsPasscodeStore::readFreshNow(preferencesIn(dir.path())); }
    std::int64_t nowMs() const { return clock->now().toMSecsSinceEpoch(); }

    test::TempDir dir;
    // Shared with each controller, so time that passes between two of them counts as time the app
    // was closed.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
};

TEST_F(PasscodeControllerTest, WrongCodesBackOffAndTheRightOneClearsTheCount) {
    auto c = start();
    c->create(QStringLiteral("1234"), PasscodeKind::pin);
    c->lockNow();
    struct Step {
        std::chrono::milliseconds after;  // time passed before the try
        const char* code;
        UnlockResult result;
        int badTries;  // stored after the try
    };
    // Two wrong codes are free; from the third on the wait is 5 s for each code past the second,
    // up to 30 s: the third gives 5 s, the fourth 10 s, the eighth 30 s, and the ninth stays at 30
    // s. A try during the wait changes neither the count nor the end of the wait: 2 s into the
    // first 5 s the answer is 3 s, and 3 s later the next try is taken. The last two rows test the
    // edge to the millisecond.
    const Step steps[] = {
        {0ms, "0000", UnlockResult::wrong(0ms), 1},
        {0ms, "0000", UnlockResult::wrong(0ms), 2},
        {0ms, "0000", UnlockResult::wrong(5s), 3},
        {2s, "1234", UnlockResult::tooSoon(3s), 3},  // does not count, even when right
        {3s, "0000", UnlockResult::wrong(10s), 4},
        {10s, "0000", UnlockResult::wrong(15s), 5},
        {15s, "0000", UnlockResult::wrong(20s), 6},
        {20s, "0000", UnlockResult::wrong(25s), 7},
        {25s, "0000", UnlockResult::wrong(30s), 8},
        {30s, "0000", UnlockResult::wrong(30s), 9},
        {29999ms, "0000", UnlockResult::tooSoon(1ms), 9},
        {1ms, "1234", UnlockResult::unlocked(), 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        // The time is counted from the row before, so the rows depend on their order.
        clock->advance(s.after);
        EXPECT_EQ(c->tryUnlock(QString::fromLatin1(s.code)), s.result);
        EXPECT_EQ(c->state().passcode.badTries, s.badTries);
        EXPECT_EQ(c->locked(), s.result.kind != Kind::unlocked);
    }
    settle();
    // Checked on disk too, since a count or wait left there would come back with the next start.
    EXPECT_EQ(stored().badTries, 0);
    EXPECT_EQ(stored().retryAt, 0);
    EXPECT_FALSE(stored().locked);
}

TEST_F(PasscodeControllerTest, ARestartComesBackLockedAndKeepsTheWait) {
    {
        auto c = start();
        c->create(QStringLiteral("1234"), PasscodeKind::pin);
        for (int i = 0; i < 3; ++i) c->tryUnlock(QStringLiteral("9999"));  // unlocked: wrong codes still count
        settle();
    }
    // Passes while no controller exists. Of the 5 s wait after three wrong codes 3 s are left, so
    // the end of the wait must be stored as a moment, not as a remaining length.
    clock->advance(2s);
    auto again = start();
    EXPECT_TRUE(again->locked());
    EXPECT_EQ(again->wait(), 3s);
    // The code is right, but the wait still comes first after a restart.
    EXPECT_EQ(again->tryUnlock(QStringLiteral("1234")).kind, Kind::tooSoon);
    clock->advance(3s);
    EXPECT_EQ(again->tryUnlock(QStringLiteral("1234")), UnlockResult::unlocked());
    EXPECT_FALSE(again->locked());
}

TEST_F(PasscodeControllerTest, WithoutLockAtEveryStartTheTimeAwayDecides) {
    struct Case {
        int autoLock;
        bool storedLocked;
        bool locked;
    };
    // A record without a time of pausing counts as paused ten minutes ago.
    const Case cases[] = {{60, false, true},    {300, false, true},  {3600, false, false},
                          {18000, false, false}, {0, false, false},   {18000, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.autoLock);
        Passcode p = Passcode::of(QStringLiteral("1"), PasscodeKind::password, std::nullopt, kFastRounds)
                         .withAutoLock(k.autoLock)
                         .withLocked(k.storedLocked);
        PasscodeController c(std::make_shared<MemoryPasscodeStore>(p), clock, false, kFastRounds);
        EXPECT_EQ(c.locked(), k.locked);
        EXPECT_EQ(c.state().passcode.locked, k.locked);
        // When locked, the assumed moment of pausing is kept in the state; when not, it is cleared
        // to 0.
        EXPECT_EQ(c.state().passcode.pausedAt, k.locked ? nowMs() - 600'000 : 0);
    }
    // With no passcode there is nothing to lock, even when locking at every start is on.
    PasscodeController none(std::make_shared<MemoryPasscodeStore>(), clock, true, kFastRounds);
    EXPECT_FALSE(none.locked());
}

TEST_F(PasscodeControllerTest, AutoLockInTheBackground) {
    struct Case {
        const char* name;
        int autoLock;
        std::chrono::milliseconds away;
        bool lockedOnReturn;
    };
    // The limit itself already locks: 59,999 ms is short of 60 s, 60 s is not. A limit of 0 must
    // hold through a whole day.
    const Case cases[] = {
        {"just short", 60, 59'999ms, false},
        {"exactly", 60, 60s, true},
        {"long", 300, 1h, true},
        {"never", 0, 24h, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto store = std::make_shared<MemoryPasscodeStore>();
        PasscodeController c(store, clock, false, kFastRounds);
        c.create(QStringLiteral("1234"), PasscodeKind::pin);
        c.setAutoLock(k.autoLock);
        c.paused();
        EXPECT_EQ(c.state().passcode.pausedAt, nowMs());
        // A timer is set only when there is a limit to wait for.
        EXPECT_EQ(clock->pendingTimers(), k.autoLock ? 1u : 0u);
        clock->advance(k.away);
        // Asked before the return, so the content must already be hidden when the app comes back.
        EXPECT_EQ(c.hides(), k.lockedOnReturn);
        c.resumed();
        EXPECT_EQ(c.locked(), k.lockedOnReturn);
        if (!k.lockedOnReturn) {
            EXPECT_EQ(c.state().passcode.pausedAt, 0);
        }
        // No timer may stay behind, whether it fired while away or was still waiting at the
        // return; a leftover one could lock the app while it is in use.
        EXPECT_EQ(clock->pendingTimers(), 0u);
        // Gives saves that are still under way a turn to end before the store is asked for the
        // last one.
        QCoreApplication::processEvents();
        ASSERT_TRUE(store->lastSaved());
        EXPECT_EQ(store->lastSaved()->locked, k.lockedOnReturn);
    }
}

TEST_F(PasscodeControllerTest, TheTimerLocksWhileStillAwayAndABackwardClockLocksOnReturn) {
    PasscodeController c(std::make_shared<MemoryPasscodeStore>(), clock, false, kFastRounds);
    c.create(QStringLiteral("1234"), PasscodeKind::pin);
    c.setAutoLock(60);
    c.paused();
    clock->advance(59s);
    EXPECT_FALSE(c.locked());
    EXPECT_FALSE(c.hides());
    clock->advance(1s);
    EXPECT_TRUE(c.locked());  // the timer, before any return
    EXPECT_TRUE(c.hides());
    c.resumed();
    EXPECT_TRUE(c.locked());
    // Unlocks for the second half, which would otherwise find the lock from the timer still in
    // place.
    c.tryUnlock(QStringLiteral("1234"));

    c.setAutoLock(0);
    c.paused();
    // The return now lies 5001 ms before the pause. With the limit at 0 no time away can lock, so
    // the lock below comes from the clock alone.
    clock->setNow(clock->now().addMSecs(-5001));
    c.resumed();
    EXPECT_TRUE(c.locked());
}

TEST_F(PasscodeControllerTest, IdleOnTheDesktop) {
    PasscodeController c(std::make_shared<MemoryPasscodeStore>(), clock, false, kFastRounds);
    c.idleFor(24h);  // no passcode: nothing
    EXPECT_FALSE(c.locked());
    c.create(QStringLiteral("1234"), PasscodeKind::pin);
    c.setAutoLock(60);
    struct Case {
        std::chrono::milliseconds idle;
        bool locks;
    };
    // Idle time follows the same edge as time away: 59.9 s leaves it open, exactly 60 s locks.
    for (const Case& k : {Case{59'900ms, false}, Case{60s, true}}) {
        SCOPED_TRACE(k.idle.count());
        c.idleFor(k.idle);
        EXPECT_EQ(c.locked(), k.locks);
    }
    // The second row left the controller locked, which would hide the result of the next check.
    c.tryUnlock(QStringLiteral("1234"));
    c.setAutoLock(0);
    c.idleFor(24h);
    EXPECT_FALSE(c.locked());
}

TEST_F(PasscodeControllerTest, OptionsAndTurningOff) {
    auto c = start(false);
    c->setAutoLock(60);  // no passcode: nothing
    c->lockNow();
    EXPECT_FALSE(c->locked());
    EXPECT_FALSE(c->state().isSet());

    c->create(QStringLiteral("1234"), PasscodeKind::pin);
    c->setAutoLock(120);  // not a choice: ignored
    // 3600 is what a new passcode starts with; the refused 120 leaves it in place instead of being
    // rounded to a near choice.
    EXPECT_EQ(c->state().passcode.autoLock, 3600);
    c->setAutoLock(300);
    c->setBiometric(false);
    c->setShowInSwitcher(false);
    EXPECT_TRUE(c->state().passcode.secure());
    // A second creation replaces the code and its kind only: the limit of 300 and both
    // switched-off options have to survive it.
    c->create(QStringLiteral("secret"), PasscodeKind::password);
    EXPECT_EQ(c->state().passcode.kind, PasscodeKind::password);
    EXPECT_EQ(c->state().passcode.autoLock, 300);
    EXPECT_FALSE(c->state().passcode.biometric);
    EXPECT_FALSE(c->state().passcode.showInSwitcher);
    EXPECT_FALSE(c->locked());
    c->unlockedByBiometric();  // the fingerprint is off: stays as it is
    c->lockNow();
    c->unlockedByBiometric();
    EXPECT_TRUE(c->locked());
    c->turnOff();
    EXPECT_FALSE(c->locked());
    EXPECT_FALSE(c->state().isSet());
    settle();
    // The entry itself is gone from the file, not just emptied.
    EXPECT_FALSE(preferencesIn(dir.path())()->read(QStringLiteral("passcode")).has_value());
    // Starts with locking at every start on, and still stays open because no passcode is left.
    EXPECT_FALSE(start()->locked());
}

// Nothing turns the event loop between the change and the controller's end.
TEST_F(PasscodeControllerTest, AChangeJustBeforeTheControllerGoesIsOnDisk) {
    struct Case {
        const char* name;
        std::function<void(PasscodeController&)> change;
        bool set;
        bool locked;
    };
    // The rows share one folder and build on each other: the lock needs the passcode of the first
    // row, and the last row removes it.
    const std::vector<Case> cases = {
        {"a new passcode", [](PasscodeController& c) { c.create(QStringLiteral("1234"), PasscodeKind::pin); }, true, false},
        {"a lock", [](PasscodeController& c) { c.lockNow(); }, true, true},
        {"turned off", [](PasscodeController& c) { c.turnOff(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is a temporary and is destroyed at the end of this statement, before the
        // file is read.
        c.change(*start(false));
        // Read without settling first, so the change must have reached the disk by the time the
        // controller was gone.
        const Passcode onDisk = stored();
        EXPECT_EQ(onDisk.isSet(), c.set);
        EXPECT_EQ(onDisk.locked, c.locked);
    }
}

TEST_F(PasscodeControllerTest, ASaveUnderWayWhenTheControllerGoesStillEnds) {
    struct Case {
        const char* name;
        bool fail;
    };
    for (const Case& k : {Case{"written", false}, Case{"refused by the disk", true}}) {
        SCOPED_TRACE(k.name);
        // The test keeps its own share of the store, so it can open the gate and look at the
        // result after the controller's end.
        auto store = std::make_shared<HeldPasscodeStore>();
        store->fail = k.fail;
        std::vector<QString> logged;
        // Writes to the local list by reference, so the previous handler has to be put back before
        // that list goes out of scope.
        const auto previous = setUncaughtErrorHandler([&](std::exception_ptr e, const QString&) {
            logged.push_back(describeError(e));
            return true;
        });
        {
            // Lives only in this block: the save from the creation is still waiting at the gate
            // when the controller is destroyed.
            PasscodeController c(store, clock, false, kFastRounds);
            c.create(QStringLiteral("1234"), PasscodeKind::pin);
        }
        // Opens the gate with no controller left; settling then lets the save run to its end or to
        // its error.
        store->gate.complete();
        settle();
        setUncaughtErrorHandler(previous);
        // Only this store's failure counts: saves of earlier tests may end meanwhile.
        const auto noted = std::count(logged.begin(), logged.end(), QStringLiteral("the held store refused the write"));
        if (k.fail) {
            EXPECT_TRUE(store->saved.empty());
            // Nobody awaits the save, so its error can show up only through the handler, and
            // exactly once.
            EXPECT_EQ(noted, 1) << "a lost save is noted";
        } else {
            ASSERT_EQ(store->saved.size(), 1u);
            EXPECT_TRUE(store->saved[0].isSet());
            EXPECT_EQ(noted, 0);
        }
    }
}

} // namespace
} // namespace tolm
