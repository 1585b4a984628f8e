#include "features/accounts/telegram_account_model.h"

#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "l10n/app_localizations.h"

namespace tolm {

LoginStateLine telegramStateLine(const AppLocalizations& l10n, BridgeLoginState state, bool disconnecting) {
    if (disconnecting) return {l10n.text("telegramStateDisconnecting"), LoginTone::usual, true};
    switch (state) {
    case BridgeLoginState::connected: return {l10n.text("telegramStateConnected"), LoginTone::success};
    case BridgeLoginState::phoneOffline:
    case BridgeLoginState::confirm: return {l10n.text("telegramStateConnected"), LoginTone::usual};
    case BridgeLoginState::connecting: return {l10n.text("telegramStateConnecting"), LoginTone::usual};
    case BridgeLoginState::offline:
    case BridgeLoginState::error: return {l10n.text("telegramStateOffline"), LoginTone::usual};
    case BridgeLoginState::ended: return {l10n.text("telegramStateEnded"), LoginTone::danger};
    }
    return {l10n.text("telegramStateConnecting"), LoginTone::usual};
}

TelegramAccountModel::TelegramAccountModel(Uses uses) : uses_(std::move(uses)) {
    viewWatch_ = uses_.controller->changes().listen([this](const BridgeView&) { viewChanged(); });
    // One refresh once the page is up, then every 10 s.
    first_ = uses_.clock->startTimer(std::chrono::milliseconds(0), [this] { tasks_.spawn(refresh()); });
    schedule(kRefresh);
}

TelegramAccountModel::~TelegramAccountModel() = default;

TelegramAccountModel::Body TelegramAccountModel::body() const {
    const BridgeView& v = view();
    if (!v.status) return v.error ? Body::failed : Body::loading;
    return v.status->current() ? Body::account : Body::intro;
}

bool TelegramAccountModel::offersLogins() const {
    return uses_.logins.offered(ChatGroup::networkLogins);
}

bool TelegramAccountModel::offersAddAccount() const {
    const BridgeView& v = view();
    return v.status && v.status->logins.size() < 2 && !disconnectingId_;
}

void TelegramAccountModel::connect(std::optional<BridgeLogin> again) {
    if (connecting_ || !offersLogins()) return;
    tasks_.spawn(connecting(std::move(again)));
}

QCoro::Task<void> TelegramAccountModel::connecting(std::optional<BridgeLogin> again) {
    connecting_ = true;
    error_.reset();
    changed();
    std::exception_ptr other;
    try {
        const std::optional<QString> reconnect = again ? std::optional<QString>(again->id) : std::nullopt;
        auto starting = tasks_.run(uses_.logins->telegramStart(reconnect));
        const TelegramStep step = co_await std::move(starting);
        if (uses_.openLogin) {
            auto shown = tasks_.run(uses_.openLogin(step, again ? again->phone : QString()));
            co_await std::move(shown);
        }
        auto asked = tasks_.run(refresh());
        co_await std::move(asked);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        error_ = e.error();
    } catch (...) {
        other = std::current_exception();
    }
    connecting_ = false;
    changed();
    if (other) std::rethrow_exception(other);
}

void TelegramAccountModel::addAccount() {
    if (connecting_ || !offersLogins()) return;
    const BridgeView& v = view();
    if (!v.status || !v.status->current()) return;
    tasks_.spawn(addingAccount(*v.status->current()));
}

QCoro::Task<void> TelegramAccountModel::addingAccount(BridgeLogin current) {
    if (uses_.bindAccountFolder) {
        try {
            auto binding = tasks_.run(uses_.bindAccountFolder(current));
            co_await std::move(binding);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException&) {
            // The login starts anyway; the tab can be made later.
        }
    }
    if (connecting_) co_return;
    auto starting = connecting(std::nullopt);
    co_await std::move(starting);
}

void TelegramAccountModel::disconnect(BridgeLogin login) {
    if (!offersLogins()) return;
    tasks_.spawn(disconnecting(std::move(login)));
}

QCoro::Task<void> TelegramAccountModel::disconnecting(BridgeLogin login) {
    if (uses_.confirmDisconnect) {
        auto asking = tasks_.run(uses_.confirmDisconnect());
        const bool yes = co_await std::move(asking);
        if (!yes) co_return;
    }
    try {
        auto ending = tasks_.run(uses_.logins->telegramDisconnect(login.id));
        co_await std::move(ending);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        error_ = e.error();
        changed();
        co_return;
    }
    disconnectingId_ = login.id;
    schedule(kRefreshDisconnecting);
    changed();
    auto asked = tasks_.run(refresh());
    co_await std::move(asked);
}

QCoro::Task<void> TelegramAccountModel::refresh() {
    auto asked = tasks_.run(uses_.controller->refresh());
    co_await std::move(asked);
}

void TelegramAccountModel::viewChanged() {
    const BridgeView& v = view();
    if (disconnectingId_ && v.status && !v.status->loginOf(*disconnectingId_)) {
        disconnectingId_.reset();
        schedule(kRefresh);
    }
    changed();
}

void TelegramAccountModel::schedule(std::chrono::milliseconds period) {
    period_ = period;
    timer_.reset();
    timer_ = uses_.clock->startTimer(period, [this] { tasks_.spawn(refresh()); }, true);
}

void TelegramAccountModel::changed() {
    if (onChanged) onChanged();
}

} // namespace tolm
