#pragma once
// The WhatsApp pairing-code login page: the shared phone view with the
// floating Next button, then the code view while the bridge waits for the
// code to be entered on the phone. Its logic is WhatsAppLoginModel; the
// page keeps the two phone fields (they keep their text when the user comes
// back to the phone entry), fills them once from the country list and the
// number of the account linked again, and closes itself when the login is
// done (true) or left from the phone entry (false). The back arrow, Escape
// and "Change number" go back one view.
// Element keys: "whatsapp-login-screen", "whatsapp-login-back",
// "whatsapp-login-next", and those of the code view.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "data/bridge_logins.h"
#include "data/countries.h"
#include "features/accounts/whatsapp_login_model.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tolm {
class ProviderContainer;
}

namespace tolm::accounts {

class TelegramPhoneView;
class WhatsAppCodeView;
class NextFab;

class WhatsAppLoginScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Where the login's steps go.
        GroupRef<NetworkLoginOps> networkLogins;
        std::shared_ptr<Clock> clock;
        // The countries' table, for the prefill and the country page.
        Watched<AsyncValue<Countries>> countries;
    };

    WhatsAppLoginScreen(Uses uses, WhatsAppStep step, QString phone, std::optional<QString> reconnectId,
                        QWidget* parent = nullptr);
    ~WhatsAppLoginScreen() override;

    WhatsAppLoginModel& model() const { return *model_; }
    TelegramPhoneView* phoneView() const { return phoneView_; }
    // The code view while it is shown, else none.
    WhatsAppCodeView* codeView() const { return codeView_; }
    QAbstractButton* nextButton() const;
    QToolButton* backButton() const { return back_; }
    // The country the code field names now.
    std::optional<Country> country() const;
    // The last result the page closed with (none while open).
    std::optional<bool> result() const { return result_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void prefill(const Countries& countries);
    void onCodeChanged();
    void pickCountry();
    void submitPhone();
    void close(bool linked);
    void placeFab();

    Uses uses_;
    std::unique_ptr<WhatsAppLoginModel> model_;
    Countries countries_;
    std::optional<Country> picked_;
    bool prefilled_ = false;
    bool codeShownLast_ = false;
    std::optional<bool> result_;
    QToolButton* back_;
    QScrollArea* scroll_;
    QVBoxLayout* content_;
    TelegramPhoneView* phoneView_ = nullptr;
    WhatsAppCodeView* codeView_ = nullptr;
    NextFab* next_ = nullptr;
    Subscription countriesWatch_;
};

// The page's uses as the container holds them.
WhatsAppLoginScreen::Uses whatsappLoginUses(ProviderContainer& container);

} // namespace tolm::accounts
