#pragma once
// The WhatsApp account page: the account frame with WhatsApp's texts, the
// phone line formatted by the country list, the phone-offline note, and a
// connect run that opens the pairing-code login on the page stack.

#include "data/countries.h"
#include "features/accounts/whatsapp_account_frame.h"
#include "features/accounts/whatsapp_login_screen.h"

namespace tolm::accounts {

struct WhatsAppScreenUses {
    AccountScreenUses frame;
    Watched<AsyncValue<Countries>> countries;
    // Made when the pairing page opens.
    std::function<WhatsAppLoginScreen::Uses()> loginUses;
};

WhatsAppScreenUses whatsappScreenUsesOf(ProviderContainer& container);

class WhatsAppScreen final : public AccountScreen {
    Q_OBJECT
public:
    explicit WhatsAppScreen(WhatsAppScreenUses uses, QWidget* parent = nullptr);
    ~WhatsAppScreen() override;

    WhatsAppAccountModel& whatsapp() const;

private:
    StateLine stateLine(BridgeLoginState state, bool disconnecting) const override;
    QString titleOf(const BridgeLogin& login) const override;
    std::optional<QString> subtitleOf(const BridgeLogin& login) const override;
    bool stateNoteShown(BridgeLoginState state) const override;
    int extraVersion() const override { return static_cast<int>(countries_.size()); }
    QCoro::Task<void> openLogin(WhatsAppStep step, QString phone, std::optional<QString> reconnectId);

    std::function<WhatsAppLoginScreen::Uses()> loginUses_;
    Countries countries_;
    Subscription countriesWatch_;
};

// The phone line of a WhatsApp login: "+", the calling code, a space and
// the national digits in the country's pattern; the phone as given when no
// country matches; empty without a phone.
QString whatsappPhoneLine(const Countries& countries, const QString& phone);

} // namespace tolm::accounts
