#pragma once
// Browser sign-in: the service's sign-in page authenticates the user and
// hands a Matrix login token back through an app link
//   com.vantor.chat://auth?state=<nonce>&token=<login token>
// Only a link whose state is the nonce of the running attempt is accepted,
// so a link made by anyone else cannot sign the user in to their account.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tolm {

class AppLinks;
class BrowserProcess;

// 24 random bytes from the system's secure source, base64url without "=":
// 32 characters of A-Z, a-z, 0-9, "-" and "_".
QString newNonce();
// https://<host>/auth/google?chat=1&app_nonce=<nonce>; host may carry a
// port, and a loopback host gets http.
QUrl signInUri(const QString& nonce, const QString& host);
// The token of a sign-in callback for this nonce; none for any other link,
// another state or an empty token.
std::optional<QString> tokenFromCallback(const QString& link, const QString& nonce);

// Whether link is a callback of the attempt of this nonce that carries no
// token or an empty one: the sign-in page failed.
bool isCallbackWithoutToken(const QString& link, const QString& nonce);

// obtainToken's end when the attempt's only callbacks carried no token.
struct SignInWithoutToken : std::runtime_error {
    SignInWithoutToken() : std::runtime_error("the sign-in callback carried no token") {}
};

// How the in-app browser's program failed.
enum class SignInBrowserFailure {
    missing,  // it could not be started
    crashed,
    noLink,   // it ended without a link and without the user closing it
    badLine,  // what it handed back is not an app link, or too long
};

// obtainToken's end when the in-app browser failed before a token came.
struct SignInBrowserFailed : std::runtime_error {
    explicit SignInBrowserFailed(SignInBrowserFailure failure);
    SignInBrowserFailure failure;
};

// What opening the browser gave: whether it opened, and the handle that
// ends it with the attempt (none for a browser the app does not own).
struct OpenedBrowser {
    OpenedBrowser(bool isOpen) : opened(isOpen) {}  // NOLINT(google-explicit-constructor): a plain answer
    explicit OpenedBrowser(Subscription handle) : opened(true), window(std::move(handle)) {}
    bool opened = false;
    Subscription window;
};

class GoogleSignInFlow {
public:
    virtual ~GoogleSignInFlow() = default;
    // The login token, or none when the user did not finish, the browser
    // could not be opened or time ran out. Throws SignInWithoutToken when it
    // ends without a token after a callback of this attempt without one,
    // SignInBrowserFailed when the in-app browser failed.
    virtual QCoro::Task<std::optional<QString>> obtainToken() = 0;
    // Readies the browser ahead of an attempt, so that opening it costs no
    // start; dropping the handle ends what an attempt did not take.
    virtual Subscription prepare() { return {}; }
};

// What the flow needs of the platform.
struct SignInPlatform {
    std::shared_ptr<AppLinks> links;
    // Opens the address in the browser; false when it could not.
    std::function<OpenedBrowser(const QUrl&)> openBrowser;
    // Starts the browser ahead, hidden, for the next openBrowser; none where
    // there is nothing to start.
    std::function<Subscription()> prepareBrowser;
    // Calls back each time the app comes to the front again.
    std::function<Subscription(std::function<void()>)> resumes;
    // Calls back when the in-app browser fails; none where it cannot.
    std::function<Subscription(std::function<void(SignInBrowserFailure)>)> browserFailures;
    std::shared_ptr<Clock> clock;
    QString host;  // the sign-in page's host (a setting)

    // The in-app browser's program (sign_in_browser.h), the application
    // state, the system clock. processes makes the browser's process (the
    // system's by default).
    static SignInPlatform desktop(std::shared_ptr<AppLinks> links, QString host,
                                  std::function<std::unique_ptr<BrowserProcess>()> processes = {});
};

class VantorGoogleSignIn final : public GoogleSignInFlow {
public:
    static constexpr std::chrono::milliseconds resumeGrace{2000};
    static constexpr std::chrono::milliseconds timeLimit{600000};

    explicit VantorGoogleSignIn(SignInPlatform platform);
    QCoro::Task<std::optional<QString>> obtainToken() override;
    Subscription prepare() override;

private:
    SignInPlatform platform_;
};

// The host's app links, set once by the app's entry.
void setProcessAppLinks(std::shared_ptr<AppLinks> links);
// Incoming app links: the host's, else none.
extern const Provider<std::shared_ptr<AppLinks>> appLinksProvider;
// The host of the service's sign-in page: the deployment's (empty when the
// build names none, and sign-in is then not offered).
extern const Provider<QString> signInHostProvider;
// VantorGoogleSignIn over the desktop platform.
extern const Provider<std::shared_ptr<GoogleSignInFlow>> googleSignInProvider;

} // namespace tolm
