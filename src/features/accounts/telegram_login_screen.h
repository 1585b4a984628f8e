#pragma once
// The Telegram login: the phone page, the code page (five boxes over a
// hidden field that submits itself at the fifth digit) and the cloud
// password page, driven by TelegramLoginFlow. A page change builds that
// page afresh; back cancels a started login and returns to the phone page,
// or leaves from there. The screen goes when the bridge says done or the
// user leaves; finished() tells which.
// Element keys: "telegram-login", "telegram-login-back", "telegram-login-next",
// "telegram-code-input", "telegram-code-box-0" .. "telegram-code-box-4",
// "telegram-did-not-get-code", "telegram-change-number", "telegram-password",
// "telegram-forgot-password", "telegram-login-error" (with the phone page's
// keys of the shared phone elements).

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/countries.h"
#include "data/bridge_logins.h"
#include "data/group_ref.h"
#include "features/accounts/telegram_login_flow.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tolm {

class ChatService;
class ProviderContainer;
class BusyRing;

namespace accounts {
class LoginError;
class LoginFieldFrame;
class Shake;
} // namespace accounts

// One of the five boxes of the code page.
class CodeBox final : public QWidget {
    Q_OBJECT
public:
    enum class Border { plain, next, refused };
    CodeBox(int index, QWidget* parent);
    void show(const QString& digit, Border border);
    const QString& digit() const { return digit_; }
    Border border() const { return border_; }
    QSize sizeHint() const override { return {42, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

Q_SIGNALS:
    void tapped();

private:
    QString digit_;
    Border border_ = Border::plain;
};

// The code page.
class TelegramCodeView final : public QWidget {
    Q_OBJECT
public:
    explicit TelegramCodeView(QWidget* parent = nullptr);
    // What the flow holds now.
    void show(const TelegramLoginState& state, const QString& errorText);
    QLineEdit* field() const { return field_; }
    CodeBox* box(int index) const { return boxes_[std::size_t(index)]; }

Q_SIGNALS:
    void codeEdited(const QString& code);
    void didNotGetCode();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusField();
    QLineEdit* field_;
    std::array<CodeBox*, 5> boxes_{};
    accounts::Shake* shake_ = nullptr;
    accounts::LoginError* error_;
    BusyRing* busy_;
};

// The cloud password page.
class TelegramPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit TelegramPasswordView(QWidget* parent = nullptr);
    void show(const TelegramLoginState& state, const QString& errorText);
    QLineEdit* field() const { return field_; }

Q_SIGNALS:
    void passwordEdited(const QString& password);
    void submitted();
    void forgotPassword();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* field_;
    accounts::LoginFieldFrame* frame_ = nullptr;
    accounts::Shake* shake_ = nullptr;
    accounts::LoginError* error_;
};

class TelegramLoginScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // Where the login's steps go.
        GroupRef<NetworkLoginOps> networkLogins;
        // The countries' table, for the prefill and the country page.
        Watched<AsyncValue<Countries>> countries;
    };

    // step: the first step of the login; phone: a number to prefill ("": none).
    TelegramLoginScreen(Uses uses, TelegramStep step, QString phone, QWidget* parent = nullptr);
    ~TelegramLoginScreen() override;

    const TelegramLoginState& state() const { return flow_->state(); }
    TelegramLoginFlow& flow() { return *flow_; }
    QWidget* page() const { return page_; }
    QAbstractButton* nextButton() const { return next_; }
    // The back arrow, Escape and the system's back request.
    void back();
    // The two help dialogs (they wait for the answer).
    QCoro::Task<void> askDidNotGetCode();
    QCoro::Task<void> showForgotPassword();

Q_SIGNALS:
    // true: the bridge signed the account in; false: the user left.
    void finished(bool done);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();
    void buildPage();
    void placeNext();
    void leave(bool done);
    // The country of the calling code: the one picked while its code stands, else the code's main country.
    std::optional<Country> country() const;
    void prefill();
    void codeChanged(const QString& code);
    void regroupNational();
    void pickCountry();

    Uses uses_;
    QString phone_;
    std::unique_ptr<TelegramLoginFlow> flow_;
    QVBoxLayout* body_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* pageRow_ = nullptr;  // the page centred in its row
    std::optional<TelegramLoginPage> shownPage_;
    QAbstractButton* next_ = nullptr;
    Countries countries_;
    std::optional<Country> picked_;
    Subscription countriesWatch_;
    bool leaving_ = false;
    TaskScope tasks_;  // last: cancelled first
};

// The screen's uses as the container holds them, the login going to service.
TelegramLoginScreen::Uses telegramLoginUses(ProviderContainer& container, std::shared_ptr<ChatService> service);

} // namespace tolm
