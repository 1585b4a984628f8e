#pragma once
// The sign-in screen: one button that runs the browser sign-in and hands the
// token to the chat service. It never navigates by itself: once the login
// succeeds the login state turns true and the auth gate replaces it.
// Element keys: "login-google" (the button), "login-error" (the failure line,
// also when the sign-in page's callback carried no token or the in-app
// browser failed).

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_exception.h"
#include "data/group_ref.h"
#include "data/ops/session_ops.h"
#include "features/auth/sign_in.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tolm {

class BusyRing;
class GoogleSignInFlow;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen is given by the gate (a test's fakes).
    struct Uses {
        // The session the token signs in to; none: a tap does nothing.
        GroupRef<SessionOps> session;
        // The browser sign-in that obtains the token; none: a tap does nothing.
        std::shared_ptr<GoogleSignInFlow> signIn;
    };

    explicit LoginScreen(Uses uses, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    const std::optional<ChatError>& failure() const { return failure_; }
    // The sign-in page's callback came without a token.
    bool noTokenShown() const { return noToken_; }
    // The in-app browser failed.
    const std::optional<SignInBrowserFailure>& browserFailure() const { return browserFailure_; }

    // The button's handler: one attempt at a time.
    void signIn();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);
    void setFailure(std::optional<ChatError> failure, bool noToken = false,
                    std::optional<SignInBrowserFailure> browserFailure = std::nullopt);
    void retranslate();
    // Has the browser started ahead while the screen shows, so the tap costs no start.
    void prepareBrowser();
    void applyTheme();  // title, line and failure styles, the accent button

    Uses uses_;
    bool busy_ = false;
    std::optional<ChatError> failure_;
    bool noToken_ = false;
    std::optional<SignInBrowserFailure> browserFailure_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* button_ = nullptr;
    BusyRing* spinner_ = nullptr;
    Subscription standby_;  // ends the browser started ahead with the screen
    TaskScope tasks_;
};

// The login screen's text for a failure of the sign-in.
QString loginFailureText(const QWidget* widget, ChatError error);
// The login screen's text for a failure of the in-app browser.
QString loginBrowserFailureText(const QWidget* widget, SignInBrowserFailure failure);

} // namespace tolm
