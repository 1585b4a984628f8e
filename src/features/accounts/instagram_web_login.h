#pragma once
// The Instagram web login: Instagram's own sign-in page in a web view, which
// the user signs in on (password, codes and confirmations stay inside
// Instagram's pages); once signed in, the cookies the bridge's step asks for
// and the browser's user agent come back, and the view's cookie store is
// wiped. The view is Qt WebEngine in a program of its own
// (runner/instagram_login, instagram_web_login_protocol.h), so the app's
// process never loads the engine; all of its traffic goes through the
// loopback proxy of the login (data/bridges/local_tunnel_proxy.h), which it
// is handed with the proxy's credential. Its window has the element key
// "instagram-web-login".
//
// A certificate error is never accepted, with one exception for the demo
// and the tests, whose "Instagram" is a loopback site with a certificate of
// a test authority: the environment variable TOLM_INSTAGRAM_TEST_CERT may
// name that one certificate by the hex SHA-256 of its DER form.

#include "data/bridge_logins.h"
#include "data/chat_service_core.h"
#include "features/accounts/instagram_web_login_protocol.h"
#include "features/auth/sign_in_browser.h"

#include "base/registry/registry.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tolm {

class InstagramWebLogin {
public:
    virtual ~InstagramWebLogin() = default;
    // Shows the web login over context, through proxy; the session once the
    // user signed in, none when the user closed the page. Fails with
    // ChatException(instagramUnavailable) when the page cannot be shown.
    virtual QCoro::Task<std::optional<InstagramSession>> signIn(QWidget* context, InstagramStep step,
                                                                InstagramProxy& proxy) = 0;
};

class WebViewInstagramLogin final : public InstagramWebLogin {
public:
    using Processes = std::function<std::unique_ptr<BrowserProcess>()>;
    // program: the login program's path (instagramLoginProgram() when empty).
    explicit WebViewInstagramLogin(Processes processes = systemBrowserProcess, QString program = {});

    QCoro::Task<std::optional<InstagramSession>> signIn(QWidget* context, InstagramStep step,
                                                        InstagramProxy& proxy) override;

private:
    Processes processes_;
    QString program_;
};

extern const Provider<std::shared_ptr<InstagramWebLogin>> instagramWebLoginProvider;

// The program's path: next to the app's program.
QString instagramLoginProgram();

// The request for a login: the proxy and the step, the page's texts in the
// app's language and its look from the theme in force over context.
instagramweb::Request instagramWebLoginRequest(QWidget* context, const InstagramStep& step, const InstagramProxy& proxy);

} // namespace tolm
