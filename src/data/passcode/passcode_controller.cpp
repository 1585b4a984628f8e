/*
 * Holds the lock state as a PasscodeState whose locked flag is mirrored in the record, so both are
 * changed together through set(). The calls here compute a changed copy of the record and hand it
 * to set(), which publishes it first and then starts a save if the record differs. Two sources can
 * lock without a direct call to lockNow(): the time away between paused() and resumed(), and the
 * idle time passed to idleFor(). The clock and the store are handed in, so times come from clock_.
 */
#include "data/passcode/passcode_controller.h"

#include "data/passcode/passcode_store.h"
#include "data/providers.h"

namespace tolm {
namespace {

// The locked flag in the stored record is overwritten by the fresh decision. An unlocked start
// also clears the pause time, or time away from before this start would count again later. The
// constructor only publishes the result; it reaches the store with the next change of the record.
PasscodeState passcodeFirstState(const Passcode& stored, std::int64_t now, bool atEveryStart) {
    if (!stored.isSet()) return {stored, false};
    // Without a time of pausing the app counts as away for ten minutes.
    const Passcode record = stored.pausedAt == 0 ? stored.withPausedAt(now - 600'000) : stored;
    const bool locked = atEveryStart || passcodeNeeded(record, now);
    Passcode first = record.withLocked(locked);
    if (!locked) first = first.withPausedAt(0);
    return {first, locked};
}

} // namespace

// The first state is computed in the base initializer, which runs before store and clock are moved
// into the members.
PasscodeController::PasscodeController(std::shared_ptr<PasscodeStore> store, std::shared_ptr<Clock> clock,
                                       bool atEveryStart, int rounds)
    : Notifier(passcodeFirstState(store->initial(), clock->now().toMSecsSinceEpoch(), atEveryStart)),
      store_(std::move(store)),
      clock_(std::move(clock)),
      rounds_(rounds) {}

PasscodeController::~PasscodeController() = default;

std::int64_t PasscodeController::now() const { return clock_->now().toMSecsSinceEpoch(); }

// The copy in next is made before setState, so record may refer to the current state, as it does
// in lockNow(). The comparison with the old record must also come first, since state() changes
// with setState.
void PasscodeController::set(const Passcode& record, bool locked) {
    PasscodeState next{record.withLocked(locked), locked};
    if (next == state()) return;
    const bool recordChanged = !(next.passcode == state().passcode);
    setState(next);
    // Unguarded: a save asked for just before the controller goes still
    // ends; a failure goes to the error log.
    if (recordChanged) writes_.spawn(store_->save(next.passcode));
}

// One set() for all four changes, so listeners see no half-cleared state.
void PasscodeController::opened() {
    set(state().passcode.withPausedAt(0).withBadTries(0).withRetryAt(0), false);
}

UnlockResult PasscodeController::tryUnlock(const QString& code) {
    const Passcode& record = state().passcode;
    if (!record.isSet()) return UnlockResult::unlocked();
    const std::int64_t t = now();
    // Checked before the code is compared, so during a wait even the right code is refused, no key
    // is computed and the count of wrong codes stays as it is.
    if (const auto w = passcodeWait(record, t); w.count() > 0) return UnlockResult::tooSoon(w);
    if (record.matches(code)) {
        opened();
        return UnlockResult::unlocked();
    }
    const int tries = record.badTries + 1;
    // With t = 1,000,000 and a wait of 30,000 ms, retryAt becomes 1,030,000; without a wait it is
    // 0.
    const auto w = passcodeBackOff(tries);
    set(record.withBadTries(tries).withRetryAt(w.count() > 0 ? t + w.count() : 0));
    return UnlockResult::wrong(w);
}

void PasscodeController::unlockedByBiometric() {
    if (state().isSet() && state().passcode.biometric) opened();
}

void PasscodeController::lockNow() {
    if (state().isSet()) set(state().passcode, true);
}

// A second call without resumed() is ignored, so the first pause time stands. The pause time must
// be set before the timer starts, because the timer's check reads it.
void PasscodeController::paused() {
    if (!state().isSet() || paused_) return;
    paused_ = true;
    if (state().locked) return;
    set(state().passcode.withPausedAt(now()));
    autoLockTimer_.reset();
    const int seconds = state().passcode.autoLock;
    if (seconds == 0) return;
    autoLockTimer_ = clock_->startTimer(std::chrono::seconds(seconds), [this] {
        // Checks everything again, since the passcode or its options may have changed after the
        // timer was started.
        if (paused_ && state().isSet() && !state().locked && passcodeNeeded(state().passcode, now())) lockNow();
    });
}

void PasscodeController::resumed() {
    if (!paused_) return;
    paused_ = false;
    autoLockTimer_.reset();
    if (!state().isSet() || state().locked) return;
    // Decides again from the pause time, which covers a timer that was due but had not run. The
    // time is cleared only after the check.
    if (passcodeNeeded(state().passcode, now())) set(state().passcode, true);
    else set(state().passcode.withPausedAt(0));
}

void PasscodeController::idleFor(std::chrono::milliseconds idle) {
    const PasscodeState& s = state();
    if (!s.isSet() || s.locked || s.passcode.autoLock == 0) return;
    // Whole seconds count: with autoLock 60, an idle time of 59,999 ms gives 59 and does not lock,
    // 60,000 ms does.
    if (std::chrono::duration_cast<std::chrono::seconds>(idle).count() >= s.passcode.autoLock) lockNow();
}

// Changing a passcode keeps the options of the old one; a first passcode starts from the defaults.
void PasscodeController::create(const QString& code, PasscodeKind kind) {
    std::optional<Passcode> base;
    if (state().isSet()) base = state().passcode;
    set(Passcode::of(code, kind, base, rounds_), false);
}

void PasscodeController::turnOff() { set(emptyPasscode(), false); }

void PasscodeController::setAutoLock(int seconds) {
    if (state().isSet() && isAutoLockChoice(seconds)) set(state().passcode.withAutoLock(seconds));
}

void PasscodeController::setBiometric(bool on) {
    if (state().isSet()) set(state().passcode.withBiometric(on));
}

void PasscodeController::setShowInSwitcher(bool on) {
    if (state().isSet()) set(state().passcode.withShowInSwitcher(on));
}

std::chrono::milliseconds PasscodeController::wait() const { return passcodeWait(state().passcode, now()); }

// While paused, content is hidden as soon as the time is up, even if the timer has not locked yet.
bool PasscodeController::hides() const {
    if (state().locked) return true;
    if (!state().isSet() || !paused_) return false;
    return passcodeNeeded(state().passcode, now());
}

void PasscodeController::dispose() { autoLockTimer_.reset(); }

const NotifierProvider<PasscodeController> passcodeProvider(
    QStringLiteral("passcodeProvider"), [](Ref& ref) {
        auto controller = std::make_shared<PasscodeController>(ref.read(passcodeStoreProvider), ref.read(clockProvider),
                                                               ref.read(passcodeAtEveryStartProvider));
        // A weak pointer, so the callback does not keep the controller alive.
        ref.onDispose([weak = std::weak_ptr<PasscodeController>(controller)] {
            if (auto c = weak.lock()) c->dispose();
        });
        return controller;
    });

} // namespace tolm
