#pragma once
// The lock rules: when the app locks and unlocks, the growing wait after
// wrong codes, and every change of the passcode's options. Each change of
// the record is saved (not awaited, but ended even when the controller goes
// first), so a lock and a wait survive a restart.
//
// Phone layout: paused()/resumed() measure the time in the background, with
// a one-shot timer that locks while still away. Desktop layout: the gate
// reports the time since the last input through idleFor().

#include "base/clock.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/passcode/passcode.h"

#include <chrono>
#include <memory>

namespace tolm {

class PasscodeStore;

struct PasscodeState {
    Passcode passcode;
    bool locked = false;

    bool isSet() const { return passcode.isSet(); }
    bool operator==(const PasscodeState&) const = default;
};

struct UnlockResult {
    enum class Kind { unlocked, tooSoon, wrongPasscode };
    Kind kind = Kind::unlocked;
    // tooSoon: what is left of the wait; wrongPasscode: the wait this code imposed.
    std::chrono::milliseconds wait{0};

    bool operator==(const UnlockResult&) const = default;
    static UnlockResult unlocked() { return {}; }
    static UnlockResult tooSoon(std::chrono::milliseconds w) { return {Kind::tooSoon, w}; }
    static UnlockResult wrong(std::chrono::milliseconds w) { return {Kind::wrongPasscode, w}; }
};

class PasscodeController final : public Notifier<PasscodeState> {
public:
    // The first state comes from the store's record: locked when atEveryStart
    // (and a passcode is set), else when the rules say so. rounds is the key
    // strength of passcodes made here.
    PasscodeController(std::shared_ptr<PasscodeStore> store, std::shared_ptr<Clock> clock, bool atEveryStart,
                       int rounds = kPasscodeRounds);
    ~PasscodeController() override;

    UnlockResult tryUnlock(const QString& code);
    void unlockedByBiometric();
    void lockNow();
    void paused();
    void resumed();
    void idleFor(std::chrono::milliseconds idle);
    void create(const QString& code, PasscodeKind kind);
    void turnOff();
    void setAutoLock(int seconds);
    void setBiometric(bool on);
    void setShowInSwitcher(bool on);

    std::chrono::milliseconds wait() const;
    // Whether private content must be hidden now.
    bool hides() const;
    bool locked() const { return state().locked; }
    // Stops the auto-lock timer (the provider's disposal).
    void dispose();

private:
    std::int64_t now() const;
    void set(const Passcode& record, bool locked);
    void set(const Passcode& record) { set(record, state().locked); }
    void opened();

    std::shared_ptr<PasscodeStore> store_;
    std::shared_ptr<Clock> clock_;
    int rounds_;
    bool paused_ = false;
    std::unique_ptr<TimerHandle> autoLockTimer_;
    TaskScope writes_;  // saves under way
};

// The passcode state; its notifier lives for the whole run.
extern const NotifierProvider<PasscodeController> passcodeProvider;

} // namespace tolm
