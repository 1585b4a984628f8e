#pragma once
// The lock screen: a lock icon, the title (or the countdown of a wait after
// wrong codes), the passcode entry and, on the desktop, a way to log out.
// Element keys: "passcode-lock" (the view), "passcode-lock-title",
// "passcode-logout".

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/group_ref.h"
#include "data/passcode/passcode_controller.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;

namespace tolm {

class PasscodeController;
class PasscodeEntry;
class PasscodeEntryController;
class ProviderContainer;
class SessionOps;

// What the passcode's gate, lock and pages act through.
struct PasscodeUses {
    std::shared_ptr<PasscodeController> controller;  // its state() is the passcode as it stands
    Watched<PasscodeState> passcode;                 // its changes
    std::shared_ptr<Clock> clock;
};

PasscodeUses passcodeUses(ProviderContainer& container);

class PasscodeLockView : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        PasscodeUses passcode;
        GroupRef<SessionOps> session;  // the desktop's log-out; empty: nobody to sign out
    };
    PasscodeLockView(Uses uses, bool desktop, QWidget* parent = nullptr);
    static Uses usesOf(ProviderContainer& container);
    ~PasscodeLockView() override;

    std::chrono::milliseconds shownWait() const { return wait_; }
    PasscodeEntry* entry() const { return entry_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void submit(const QString& code);
    void startWait(std::chrono::milliseconds wait);
    void showWait(std::chrono::milliseconds wait);
    void retranslate();
    void restyle();
    QCoro::Task<> logout();

    Uses uses_;
    std::shared_ptr<PasscodeController> controller_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds wait_{0};
    std::unique_ptr<TimerHandle> ticker_;
    PasscodeEntryController* entryController_ = nullptr;
    PasscodeEntry* entry_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* logout_ = nullptr;
    Subscription state_;
    TaskScope tasks_;
};

// The lock screen's title for a wait: the countdown while one runs, else the
// plain request.
QString passcodeLockTitle(const QWidget* widget, std::chrono::milliseconds wait);

} // namespace tolm
