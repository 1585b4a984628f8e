#include "features/accounts/instagram_account_model.h"

#include "data/ops/network_login_ops.h"

namespace tolm::accounts {

namespace {

// Closes the proxy once, at the latest when the run's frame ends.
class ProxyCloser {
public:
    explicit ProxyCloser(std::unique_ptr<InstagramProxy> proxy) : proxy_(std::move(proxy)) {}
    ~ProxyCloser() { close(); }
    ProxyCloser(const ProxyCloser&) = delete;
    ProxyCloser& operator=(const ProxyCloser&) = delete;
    InstagramProxy& proxy() const { return *proxy_; }
    void close() {
        if (proxy_ && !closed_) {
            closed_ = true;
            proxy_->close();
        }
    }

private:
    std::unique_ptr<InstagramProxy> proxy_;
    bool closed_ = false;
};

// Runs on after the page went: it holds only the login group.
QCoro::Task<void> cancelAtBridge(GroupRef<NetworkLoginOps> logins, InstagramStep step) {
    try {
        co_await logins->instagramCancel(std::move(step));
    } catch (const ChatException&) {
        // A login left to expire costs nothing; closing never shows an error.
    }
}

} // namespace

InstagramAccountModel::InstagramAccountModel(GroupRef<NetworkLoginOps> logins,
                                             std::shared_ptr<BridgeController> controller,
                                             std::shared_ptr<Clock> clock, SignIn signIn)
    : AccountPageModel(std::move(logins), std::move(controller), std::move(clock)), signIn_(std::move(signIn)) {}

InstagramAccountModel::~InstagramAccountModel() = default;

QCoro::Task<void> InstagramAccountModel::link(std::optional<BridgeLogin> again) {
    std::optional<QString> reconnectId;
    if (again) reconnectId = again->id;
    GroupRef<NetworkLoginOps> logins = loginGroup();
    const CancelToken token = tasks().token();
    const InstagramStep step = co_await tasks().run(logins->instagramStart(reconnectId));
    std::unique_ptr<InstagramProxy> opened;
    try {
        // Not guarded: a proxy opened after the page went must still be closed.
        opened = co_await logins->instagramProxy();
    } catch (const ChatException&) {
        // The page may have gone: only the token is touched here.
        token.spawn(cancelAtBridge(logins, step));
        throw;
    }
    ProxyCloser proxy(std::move(opened));
    // The page went meanwhile: the proxy closes here, the login expires at the bridge.
    token.check();
    std::optional<InstagramSession> session;
    try {
        session = co_await tasks().run(signIn_(step, proxy.proxy()));
    } catch (...) {
        proxy.close();
        throw;
    }
    proxy.close();
    if (!session) {
        // Closing the web login is no failure.
        tasks().spawn(cancelAtBridge(logins, step));
        co_return;
    }
    co_await tasks().run(logins->instagramSubmit(step, *session));
    co_await refresh();
}

QCoro::Task<void> InstagramAccountModel::disconnectAtBridge(QString loginId) {
    GroupRef<NetworkLoginOps> logins = loginGroup();
    co_await logins->instagramDisconnect(std::move(loginId));
}

QCoro::Task<void> InstagramAccountModel::ensureDevice() {
    GroupRef<NetworkLoginOps> logins = loginGroup();
    co_await logins->instagramEnsureBridgeDevice();
}

StateLine instagramStateLine(BridgeLoginState state, bool disconnecting) {
    if (disconnecting) return {"instagramStateDisconnecting", StateTone::usual};
    switch (state) {
    case BridgeLoginState::connected: return {"instagramStateConnected", StateTone::success};
    case BridgeLoginState::phoneOffline: return {"instagramStateConnected", StateTone::usual};
    case BridgeLoginState::confirm: return {"instagramStateConfirm", StateTone::danger};
    case BridgeLoginState::connecting: return {"instagramStateConnecting", StateTone::usual};
    case BridgeLoginState::offline:
    case BridgeLoginState::error: return {"instagramStateOffline", StateTone::usual};
    case BridgeLoginState::ended: return {"instagramStateEnded", StateTone::danger};
    }
    return {"instagramStateConnecting", StateTone::usual};
}

} // namespace tolm::accounts
