#pragma once
// The call host: an invisible controller over the app's window that follows
// the current call. It opens the call screen when a call begins (and closes
// it once the call is gone), rings through the platform's call system for
// an incoming call and stops the ring, plays the ringback, busy and end
// tones, keeps the ongoing-call notice and the proximity sensor, and carries
// out the taps the platform reports (answer, decline, hang up, show), also
// for a call the app has not heard of yet.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/call_service.h"
#include "features/calls/call_entry.h"
#include "features/calls/call_slots.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// Makes the call screen as a child of parent; bound by the composition root.
using CallScreenMaker = std::function<QWidget*(QWidget* parent)>;
extern const Provider<CallScreenMaker> callScreenMakerProvider;  // callScreenMakerOf the container
// The call screen as the app makes it, from what container holds; it makes
// nothing without a call service.
CallScreenMaker callScreenMakerOf(ProviderContainer& container);

// What the settings keep of the lock-screen question.
struct LockScreenAsked {
    bool notificationPermissionAsked = false;
    bool miuiAsked = false;
    bool fullScreenAsked = false;
};

class CallHost : public QObject {
    Q_OBJECT
public:
    struct Uses {
        CallEntry entry;  // the call service and the permission step
        std::shared_ptr<CallSystem> system;
        CallScreenMaker makeCallScreen;
        // The peer's picture as bytes; none when it does not load.
        std::function<QCoro::Task<std::optional<QByteArray>>(QString mxc)> loadAvatar;
        // The lock-screen question: which kinds were answered "Not now", and
        // whether the notification question came first. None: never asked.
        std::function<LockScreenAsked()> lockScreenAsked;
        std::function<void(LockScreenAccess)> markLockScreenAsked;
    };

    // Follows the calls over window, which the call screen covers.
    CallHost(Uses uses, QWidget* window);
    ~CallHost() override;

    // Shows the call screen unless it shows already (a "show" tap, the call bar).
    void openScreen();
    bool screenOpen() const { return !screen_.isNull(); }
    QWidget* screen() const { return screen_; }

    // The name the host gives the peer: the peer's name, else its id.
    static QString shownName(const CallInfo& call);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed(CallInfoPtr previous, CallInfoPtr next);
    QCoro::Task<void> follow(CallInfoPtr previous, CallInfoPtr next);
    QCoro::Task<std::optional<QByteArray>> avatarOf(CallInfoPtr call);
    void onAction(const CallAction& action);
    QCoro::Task<void> answerUnheard(CallAction action);
    QCoro::Task<void> takePending();
    // Asks once per kind of lock-screen restriction to let calls show there.
    QCoro::Task<void> askLockScreen();
    void closeScreen();

    Uses uses_;
    QPointer<QWidget> window_;
    QPointer<QWidget> screen_;
    CallInfoPtr last_;
    std::optional<QString> pendingAnswer_;  // an "answer" tap for a call not yet heard of
    std::optional<QString> ongoing_;        // the call the ongoing notice was posted for
    bool questionOpen_ = false;
    Subscription changes_;
    Subscription actions_;
    TaskScope tasks_;
};

// The host's uses as the container holds them; container must outlive them.
CallHost::Uses callHostUsesOf(ProviderContainer& container);

} // namespace tolm
