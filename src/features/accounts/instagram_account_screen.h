#pragma once
// The Instagram account page: the frame of the WhatsApp page with
// Instagram's texts, its state lines and confirm note, and a connect run
// through the web login (offered only when a web login is bound).
// Element keys: those of the account frame with the prefix "instagram",
// and "instagram-confirm" for the confirm note.

#include "features/accounts/instagram_account_model.h"
#include "features/accounts/whatsapp_account_frame.h"

namespace tolm {
class InstagramWebLogin;
}

namespace tolm::accounts {

// Instagram's bare web domain, named in the introduction's note.
inline constexpr char kInstagramDomain[] = "instagram.com";

struct InstagramScreenUses {
    AccountScreenUses frame;
    // None: no web login here, and no connect.
    std::shared_ptr<InstagramWebLogin> webLogin;
};

InstagramScreenUses instagramScreenUsesOf(ProviderContainer& container);

class InstagramScreen final : public AccountScreen {
    Q_OBJECT
public:
    explicit InstagramScreen(InstagramScreenUses uses, QWidget* parent = nullptr);
    ~InstagramScreen() override;

private:
    StateLine stateLine(BridgeLoginState state, bool disconnecting) const override;
    QString titleOf(const BridgeLogin& login) const override;
    std::optional<QString> subtitleOf(const BridgeLogin& login) const override;
    bool stateNoteShown(BridgeLoginState state) const override;
    bool canConnect() const override { return static_cast<bool>(webLogin_); }
    QCoro::Task<std::optional<InstagramSession>> signIn(InstagramStep step, InstagramProxy& proxy);

    std::shared_ptr<InstagramWebLogin> webLogin_;
};

} // namespace tolm::accounts
