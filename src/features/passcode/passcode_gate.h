#pragma once
// The lock in front of the app. PasscodeGate holds the app's content; while
// the passcode lock is on, the content takes no input, no focus and no
// shortcut, no other window of the app (menus, dialogs) takes input either,
// and the lock view lies over it. It also feeds the lock rules with what only
// the view layer knows: the last input and the idle check every 5 s on the
// desktop while an auto-lock is set, the app going to the background and back
// on phones, and a log-out from anywhere, which turns the passcode off.
// Element keys: "passcode-gate", "passcode-lock" (the lock view), "header-lock"
// (the lock button).

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/async_value.h"
#include "features/passcode/passcode_lock_view.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tolm {

class PasscodeController;
struct PasscodeState;
class ProviderContainer;

class PasscodeGate : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kIdleCheck{5};

    struct Uses {
        PasscodeLockView::Uses lock;
        Watched<AsyncValue<bool>> loggedIn;  // a log-out from anywhere ends the passcode
    };

    // Takes child as the content.
    PasscodeGate(Uses uses, QWidget* child, bool desktop, QWidget* parent = nullptr);
    ~PasscodeGate() override;

    QWidget* content() const { return child_; }
    PasscodeLockView* lockView() const { return lockView_; }
    bool locked() const { return locked_; }
    // Whether the desktop idle check runs (only while an auto-lock can come).
    bool idleChecking() const { return static_cast<bool>(idleTimer_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool locked);
    void touched();
    void followIdle(const PasscodeState& state);
    void checkIdle();
    void appStateChanged(Qt::ApplicationState state);
    // Whether object lies inside the lock view (the only place input may go).
    bool insideLock(const QObject* object) const;

    Uses uses_;
    std::shared_ptr<PasscodeController> controller_;
    std::shared_ptr<Clock> clock_;
    QWidget* child_;
    bool desktop_;
    bool locked_ = false;
    QDateTime lastInput_;
    QPointer<PasscodeLockView> lockView_;
    std::unique_ptr<TimerHandle> idleTimer_;
    std::vector<Subscription> subscriptions_;
};

// The header button that locks the app at once; it takes no room while no
// passcode is set. Given the way to the passcode's page, it also leads
// there: a tap opens the page while no passcode is set, and while one is
// its context menu offers locking and the page ("header-lock-now",
// "header-lock-settings").
class PasscodeLockButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<PasscodeController> controller;
        Watched<bool> isSet;  // whether a passcode is set, as it changes
    };
    explicit PasscodeLockButton(Uses uses, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setSettingsAction(std::function<void()> open);
    // Kept out of a row too narrow for it, whatever the passcode.
    void setCrowded(bool crowded);
    // The context menu's entries by key, and running one.
    std::vector<QString> menu() const;
    void runMenu(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void tapped();
    void showState();
    void retranslate();
    std::shared_ptr<PasscodeController> controller_;
    std::function<void()> openSettings_;
    bool crowded_ = false;
    Subscription state_;
};

PasscodeGate::Uses passcodeGateUses(ProviderContainer& container);
PasscodeLockButton::Uses passcodeLockButtonUses(ProviderContainer& container);

} // namespace tolm
