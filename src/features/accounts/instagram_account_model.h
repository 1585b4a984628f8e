#pragma once
// The Instagram account page's logic: the family of WhatsApp's page, with
// a connect run of its own: start a login at the bridge, open the loopback
// proxy, let the user sign in on Instagram's page in the web login, hand
// the session to the bridge and ask for the status again. The proxy lives
// exactly from its opening to the end of the web login, and is closed in
// every case, also when the page went first.

#include "features/accounts/whatsapp_account_model.h"

#include <functional>

namespace tolm::accounts {

class InstagramAccountModel final : public AccountPageModel {
public:
    // The web login over the page: the session, or none when the user closed it.
    using SignIn = std::function<QCoro::Task<std::optional<InstagramSession>>(InstagramStep step,
                                                                              InstagramProxy& proxy)>;

    InstagramAccountModel(GroupRef<NetworkLoginOps> logins, std::shared_ptr<BridgeController> controller,
                          std::shared_ptr<Clock> clock, SignIn signIn);
    ~InstagramAccountModel() override;

private:
    QCoro::Task<void> link(std::optional<BridgeLogin> again) override;
    QCoro::Task<void> disconnectAtBridge(QString loginId) override;
    QCoro::Task<void> ensureDevice() override;

    SignIn signIn_;
};

StateLine instagramStateLine(BridgeLoginState state, bool disconnecting);

} // namespace tolm::accounts
