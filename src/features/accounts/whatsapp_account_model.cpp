/*
 * Runs connect, disconnect, device set-up and status queries as coroutines on one TaskScope, so
 * destroying the model cancels them together. The status stays in the controller: a query asks it
 * to refresh, and the result arrives through its change feed in onView, which settles the flags
 * and tells the page. The base class owns the flow and the flags, while a network supplies the
 * calls to its bridge.
 */
#include "features/accounts/whatsapp_account_model.h"

#include "base/clock.h"
#include "data/ops/network_login_ops.h"

#include <QTimer>

namespace tolm::accounts {

namespace {

// A timer handle is never destroyed inside its own call: a tick that
// re-arms the timer hands the old one to the next turn of the loop.
void dropLater(std::unique_ptr<TimerHandle> timer) {
    if (!timer) return;
    timer->cancel();
    std::shared_ptr<TimerHandle> kept = std::move(timer);
    QTimer::singleShot(0, [kept] {});
}

} // namespace

// An error counts just while there is no status: after one good query, a later failure leaves the
// introduction or the account up.
AccountBody accountBodyOf(const BridgeView& view) {
    if (!view.status) return view.error ? AccountBody::loadFailed : AccountBody::loading;
    return view.status->current() ? AccountBody::account : AccountBody::intro;
}

AccountPageModel::AccountPageModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<BridgeController> controller,
                                   std::shared_ptr<Clock> clock)
    : logins_(std::move(logins)), controller_(std::move(controller)), clock_(std::move(clock)) {
    watch_ = controller_->changes().listen([this](const BridgeView& v) { onView(v); });
    // One query right after the page started, then the timer.
    firstRefresh_ = clock_->startTimer(std::chrono::milliseconds(0), [this] { tasks_.spawn(refresh()); });
    schedule();
    setUpDeviceIfNeeded(view());
}

AccountPageModel::~AccountPageModel() {
    // First the tasks, since a run still alive could arm a new timer through schedule().
    tasks_.cancel();
    dropLater(std::move(timer_));
    dropLater(std::move(firstRefresh_));
}

// Derived from the flag, while the running timer keeps the period it was started with: a change of
// disconnecting_ has to be followed by schedule().
std::chrono::milliseconds AccountPageModel::refreshPeriod() const {
    return disconnecting_ ? kAccountRefreshDisconnecting : kAccountRefresh;
}

void AccountPageModel::changed() {
    if (onChanged_) onChanged_();
}

// Starts the period anew: a disconnect that goes through 7 s after the last tick makes the next
// one come 2 s later, not 3.
void AccountPageModel::schedule() {
    dropLater(std::move(timer_));
    timer_ = clock_->startTimer(refreshPeriod(), [this] { tasks_.spawn(refresh()); }, true);
}

QCoro::Task<void> AccountPageModel::refresh() {
    // The controller outlives the query: held by this frame.
    std::shared_ptr<BridgeController> controller = controller_;
    co_await tasks_.run(controller->refresh());
}

void AccountPageModel::onView(const BridgeView& v) {
    setUpDeviceIfNeeded(v);
    // A view without a status says nothing about the login, so the wait goes on. The flag is
    // cleared before changed(), so the page draws the introduction once, with the wait over.
    if (disconnecting_ && v.status && !v.status->current()) {
        disconnecting_ = false;
        schedule();
    }
    changed();
}

void AccountPageModel::setUpDeviceIfNeeded(const BridgeView& v) {
    if (deviceSetUp_ || !v.status || !v.status->current() || v.status->doublePuppet) return;
    // Set before the run, so views that arrive meanwhile do not start a second one; it stays set
    // after a failure.
    deviceSetUp_ = true;
    tasks_.spawn(settingUpDevice());
}

QCoro::Task<void> AccountPageModel::settingUpDevice() {
    try {
        co_await tasks_.run(ensureDevice());
    } catch (const ChatException&) {
        // Not retried on this page; a new login sets it up when the bridge needs it.
        co_return;
    }
    co_await refresh();
}

void AccountPageModel::connect(std::optional<BridgeLogin> again) {
    if (connecting_) return;
    tasks_.spawn(connecting(std::move(again)));
}

QCoro::Task<void> AccountPageModel::connecting(std::optional<BridgeLogin> again) {
    connecting_ = true;
    error_.reset();
    changed();
    try {
        // Guarded: a failure after the page went touches nothing of it.
        co_await tasks_.run(link(std::move(again)));
    } catch (const ChatException& e) {
        error_ = e.error();
    } catch (const TaskCancelled&) {
        // The model may be gone, so no member is touched; this handler has to stand before the
        // catch-all, which does touch them.
        throw;
    } catch (...) {
        connecting_ = false;
        changed();
        throw;
    }
    // Reached after a ChatException too, so the error and the end of the busy state reach the page
    // as one change.
    connecting_ = false;
    changed();
}

void AccountPageModel::disconnect(BridgeLogin login, Question question) {
    tasks_.spawn(disconnecting(std::move(login), std::move(question)));
}

QCoro::Task<void> AccountPageModel::disconnecting(BridgeLogin login, Question question) {
    const bool sure = co_await tasks_.run(question());
    if (!sure) co_return;
    try {
        co_await tasks_.run(disconnectAtBridge(login.id));
    } catch (const ChatException& e) {
        error_ = e.error();
        changed();
        co_return;
    }
    // The flag comes before schedule(), which reads it to pick 2 s instead of 10 s; onView clears
    // it again.
    disconnecting_ = true;
    schedule();
    changed();
    co_await refresh();
}

WhatsAppAccountModel::WhatsAppAccountModel(GroupRef<NetworkLoginOps> logins,
                                           std::shared_ptr<BridgeController> controller, std::shared_ptr<Clock> clock,
                                           LoginPage loginPage)
    : AccountPageModel(std::move(logins), std::move(controller), std::move(clock)), loginPage_(std::move(loginPage)) {}

WhatsAppAccountModel::~WhatsAppAccountModel() = default;

QCoro::Task<void> WhatsAppAccountModel::link(std::optional<BridgeLogin> again) {
    std::optional<QString> reconnectId;
    QString phone;
    if (again) {
        reconnectId = again->id;
        phone = again->phone;
    }
    GroupRef<NetworkLoginOps> logins = loginGroup();
    const WhatsAppStep step = co_await tasks().run(logins->whatsappStart(reconnectId));
    co_await tasks().run(loginPage_(step, phone, reconnectId));
    // Closing the login page does not prove a link; the new status decides which body is shown.
    co_await refresh();
}

QCoro::Task<void> WhatsAppAccountModel::disconnectAtBridge(QString loginId) {
    // No tasks().run here: the base wraps the whole call, and nothing of the model is used after
    // the wait.
    GroupRef<NetworkLoginOps> logins = loginGroup();
    co_await logins->whatsappDisconnect(std::move(loginId));
}

QCoro::Task<void> WhatsAppAccountModel::ensureDevice() {
    GroupRef<NetworkLoginOps> logins = loginGroup();
    co_await logins->whatsappEnsureBridgeDevice();
}

StateLine whatsappStateLine(BridgeLoginState state, bool disconnecting) {
    if (disconnecting) return {"whatsappStateDisconnecting", StateTone::usual};
    switch (state) {
    case BridgeLoginState::connected: return {"whatsappStateConnected", StateTone::success};
    case BridgeLoginState::confirm: return {"whatsappStateConnected", StateTone::usual};
    case BridgeLoginState::phoneOffline: return {"whatsappStatePhoneOffline", StateTone::danger};
    case BridgeLoginState::connecting: return {"whatsappStateConnecting", StateTone::usual};
    case BridgeLoginState::offline:
    case BridgeLoginState::error: return {"whatsappStateOffline", StateTone::usual};
    case BridgeLoginState::ended: return {"whatsappStateEnded", StateTone::danger};
    }
    // The switch has no default; a value outside its cases ends here.
    return {"whatsappStateConnecting", StateTone::usual};
}

bool whatsappHasName(const BridgeLogin& login) { return !login.name.isEmpty() && login.name != login.phone; }

} // namespace tolm::accounts
