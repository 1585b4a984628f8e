#pragma once
// The logic of a network account page (WhatsApp here; Instagram builds on
// the same family): which body the bridge's status asks for, the connect
// and reconnect run, the disconnect with its wait until the bridge reports
// the account gone, the refresh timer (10 s, 2 s while disconnecting) and
// the one-time double-puppeting set-up. The page widget draws from it and
// hands it the parts that need the screen (the login page, the question).

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/bridge_logins.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tolm {
class Clock;
class NetworkLoginOps;
class TimerHandle;
} // namespace tolm

namespace tolm::accounts {

// What the page body shows.
enum class AccountBody {
    loading,     // no status yet, no failure
    loadFailed,  // no status yet, the last query failed
    intro,       // no current login (also an unreachable bridge)
    account,     // the current login's view
};

AccountBody accountBodyOf(const BridgeView& view);

// How a login's state line is coloured.
enum class StateTone { usual, success, danger };

inline constexpr std::chrono::milliseconds kAccountRefresh{10000};
inline constexpr std::chrono::milliseconds kAccountRefreshDisconnecting{2000};

class AccountPageModel {
public:
    // Completes with true only when the user confirmed.
    using Question = std::function<QCoro::Task<bool>()>;

    AccountPageModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<BridgeController> controller,
                     std::shared_ptr<Clock> clock);
    virtual ~AccountPageModel();
    AccountPageModel(const AccountPageModel&) = delete;
    AccountPageModel& operator=(const AccountPageModel&) = delete;

    // Told after every change of what the page shows.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    const BridgeView& view() const { return controller_->view(); }
    AccountBody body() const { return accountBodyOf(view()); }
    const BridgeLogin* current() const { return view().status ? view().status->current() : nullptr; }
    bool connecting() const { return connecting_; }
    bool disconnecting() const { return disconnecting_; }
    const std::optional<ChatError>& error() const { return error_; }
    bool deviceSetUp() const { return deviceSetUp_; }
    // The period of the refresh timer now running.
    std::chrono::milliseconds refreshPeriod() const;

    // Links an account (again: the ended login to take up again). A second
    // call while one runs does nothing.
    void connect(std::optional<BridgeLogin> again = std::nullopt);
    // Asks, then ends the login at the bridge.
    void disconnect(BridgeLogin login, Question question);
    // Asks the bridge for the status again (shared with a query in flight).
    QCoro::Task<void> refresh();

protected:
    // The network's part of a connect run, from the start of the login to
    // its end; ChatException reaches the error line.
    virtual QCoro::Task<void> link(std::optional<BridgeLogin> again) = 0;
    virtual QCoro::Task<void> disconnectAtBridge(QString loginId) = 0;
    virtual QCoro::Task<void> ensureDevice() = 0;

    const GroupRef<NetworkLoginOps>& loginGroup() const { return logins_; }
    TaskScope& tasks() { return tasks_; }
    void changed();

private:
    QCoro::Task<void> connecting(std::optional<BridgeLogin> again);
    QCoro::Task<void> disconnecting(BridgeLogin login, Question question);
    QCoro::Task<void> settingUpDevice();
    void onView(const BridgeView& view);
    void setUpDeviceIfNeeded(const BridgeView& view);
    void schedule();

    GroupRef<NetworkLoginOps> logins_;
    std::shared_ptr<BridgeController> controller_;
    std::shared_ptr<Clock> clock_;
    std::function<void()> onChanged_;
    bool connecting_ = false;
    std::optional<ChatError> error_;
    bool disconnecting_ = false;
    bool deviceSetUp_ = false;
    std::unique_ptr<TimerHandle> timer_;
    std::unique_ptr<TimerHandle> firstRefresh_;
    Subscription watch_;
    TaskScope tasks_;  // last: cancelled first
};

// The WhatsApp page: its connect run starts a login and hands it to the
// pairing-code page, then asks for the status again.
class WhatsAppAccountModel final : public AccountPageModel {
public:
    // Shows the pairing-code page for the first step and completes once it
    // is closed (phone: the number of the login linked again, or "").
    using LoginPage =
        std::function<QCoro::Task<void>(WhatsAppStep step, QString phone, std::optional<QString> reconnectId)>;

    WhatsAppAccountModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<BridgeController> controller,
                         std::shared_ptr<Clock> clock, LoginPage loginPage);
    ~WhatsAppAccountModel() override;

private:
    QCoro::Task<void> link(std::optional<BridgeLogin> again) override;
    QCoro::Task<void> disconnectAtBridge(QString loginId) override;
    QCoro::Task<void> ensureDevice() override;

    LoginPage loginPage_;
};

// The state line of a WhatsApp login: its text's key and tone.
struct StateLine {
    std::string_view key;
    StateTone tone;
    bool operator==(const StateLine&) const = default;
};
StateLine whatsappStateLine(BridgeLoginState state, bool disconnecting);

// The name shown for a WhatsApp login: its own name unless it is empty or
// only repeats the phone as the bridge gives it.
bool whatsappHasName(const BridgeLogin& login);

} // namespace tolm::accounts
