#pragma once
// What the Telegram account page knows and does, apart from its widgets: the
// bridge's last status (through its controller), a connect or reconnect
// under way, the failure of the last action, a disconnect the bridge
// accepted until its login is gone, and the refresh timer (10 s; 2 s while
// a disconnect is under way). Every asynchronous step runs in the model's
// task scope, so nothing touches the page after it went.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class AppLocalizations;
class NetworkLoginOps;

// The state line of a login: its text and colour.
enum class LoginTone { usual, success, danger };
struct LoginStateLine {
    QString text;
    LoginTone tone = LoginTone::usual;
    bool spinner = false;  // while it is being disconnected

    bool operator==(const LoginStateLine&) const = default;
};
LoginStateLine telegramStateLine(const AppLocalizations& l10n, BridgeLoginState state, bool disconnecting);

class TelegramAccountModel {
public:
    static constexpr std::chrono::milliseconds kRefresh{10000};
    static constexpr std::chrono::milliseconds kRefreshDisconnecting{2000};

    struct Uses {
        GroupRef<NetworkLoginOps> logins;
        std::shared_ptr<BridgeController> controller;
        std::shared_ptr<Clock> clock;
        // Shows the login screen with the first step and the phone to
        // prefill; ends when that screen closed.
        std::function<QCoro::Task<void>(TelegramStep step, QString phone)> openLogin;
        // Asks whether to disconnect; true only for the action.
        std::function<QCoro::Task<bool>()> confirmDisconnect;
        // Binds the existing Telegram account folder to the current login
        // before a second account is added; none: not done.
        std::function<QCoro::Task<void>(BridgeLogin current)> bindAccountFolder;
    };

    enum class Body { loading, failed, intro, account };

    explicit TelegramAccountModel(Uses uses);
    ~TelegramAccountModel();
    TelegramAccountModel(const TelegramAccountModel&) = delete;
    TelegramAccountModel& operator=(const TelegramAccountModel&) = delete;

    // Told after every change of what the page shows.
    std::function<void()> onChanged;

    const BridgeView& view() const { return uses_.controller->view(); }
    Body body() const;
    // Whether logins can be started and ended here at all.
    bool offersLogins() const;
    bool connecting() const { return connecting_; }
    const std::optional<ChatError>& error() const { return error_; }
    const std::optional<QString>& disconnectingId() const { return disconnectingId_; }
    bool disconnecting(const QString& loginId) const { return disconnectingId_ == loginId; }
    std::chrono::milliseconds refreshPeriod() const { return period_; }
    // No other login and no disconnect under way.
    bool offersAddAccount() const;

    // again: the ended login to sign in again.
    void connect(std::optional<BridgeLogin> again = std::nullopt);
    void addAccount();
    void disconnect(BridgeLogin login);

private:
    QCoro::Task<void> connecting(std::optional<BridgeLogin> again);
    QCoro::Task<void> addingAccount(BridgeLogin current);
    QCoro::Task<void> disconnecting(BridgeLogin login);
    QCoro::Task<void> refresh();
    void viewChanged();
    void schedule(std::chrono::milliseconds period);
    void changed();

    Uses uses_;
    bool connecting_ = false;
    std::optional<ChatError> error_;
    std::optional<QString> disconnectingId_;
    std::chrono::milliseconds period_ = kRefresh;
    std::unique_ptr<TimerHandle> timer_;
    std::unique_ptr<TimerHandle> first_;
    Subscription viewWatch_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
