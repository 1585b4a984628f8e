// The browser sign-in against the loopback sign-in page of the local demo and
// the real home server. The in-app browser is stood in for by an HTTP client
// that follows the page's redirect up to the app link, as a browser would.

#include "support/service_rig.h"
#include "support/sign_in_app.h"

#include "app/auth_gate.h"
#include "app/vantor_chat_app.h"
#include "data/providers.h"
#include "features/auth/sign_in.h"
#include "platform/app_links.h"
#include "widgets/provider_scope.h"

#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;

namespace {

// scripts/demo/signin_page.py for one user, on a free loopback port.
class SignInPage {
public:
    // Starts python3 and returns without waiting for it. The page picks its own port and reports
    // it through portFile, so the address is unknown until host() returns a non-empty text.
    SignInPage(const Homeserver& hs, const QString& localpart, const QString& portFile) : portFile_(portFile) {
        auto env = QProcessEnvironment::systemEnvironment();
        // The secret is added to a copy of the system environment rather than to the argument
        // list. Starting from the copy keeps PATH, through which python3 is found.
        env.insert(QStringLiteral("TOLM_DEMO_JWT_SECRET"), QString::fromLatin1(hs.env().jwtSecret));
        process_.setProcessEnvironment(env);
        // Only the script's error output is passed on to the test's own; its standard output stays
        // with QProcess.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral(TOLM_SCRIPTS_DIR "/demo/signin_page.py"), QStringLiteral("--user"), localpart,
                        QStringLiteral("--port-file"), portFile});
    }
    // The wait after the kill lets the child end before process_ is destroyed, and it is bounded
    // at 5000 ms so that a stuck process can't hang the run for good.
    ~SignInPage() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // host:port once the page listens, else empty.
    QString host() const {
        QFile f(portFile_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const int port = f.readAll().trimmed().toInt();
        return port > 0 ? QStringLiteral("127.0.0.1:%1").arg(port) : QString();
    }

private:
    QString portFile_;
    QProcess process_;
};

class SignInPageTest : public HomeserverTest {};

} // namespace

// Runs the whole round trip: a click on the button calls openBrowser, the page answers with a
// redirect, and the redirect's target is handed back as an app link. A forged link goes in just
// before the real one, so reaching home isn't enough to pass; the user signed in must also be the
// expected one.
TEST_F(SignInPageTest, TheButtonThePageAndTheCallbackSignInToTheRealServer) {
    ServiceRig rig(hs());
    auto& service = rig.make();
    run(service.session().init());
    const QString me = Homeserver::uniqueLocalpart("page");
    const QString mallory = Homeserver::uniqueLocalpart("mallory");
    // A token the server takes, but for someone else.
    const QString malloryToken = QString::fromLatin1(hs().mintJwt(mallory));

    SignInPage page(hs(), me, rig.dir.file(QStringLiteral("page.port")));
    ASSERT_TRUE(rig.untilReal([&] { return !page.host().isEmpty(); })) << "the sign-in page never listened";

    auto links = std::make_shared<QueuedAppLinks>();
    QNetworkAccessManager net;
    std::vector<QUrl> opened;
    QStringList delivered;
    SignInPlatform platform;
    platform.links = links;
    platform.clock = std::make_shared<FakeClock>();  // no time limit runs out here
    platform.host = page.host();
    // The lambda and its reply handler hold the test's locals by reference, so net, links, opened
    // and delivered have to live as long as a request may still finish. It returns true before the
    // page has answered; the links arrive later from the event loop.
    platform.openBrowser = [&](const QUrl& url) {
        opened.push_back(url);
        QNetworkRequest request(url);
        // The redirect leads to the app's own scheme, which the network manager can't fetch.
        // Following it by hand keeps the Location header readable.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = net.get(request);
        // The reply pointer is captured by value because the local variable is gone when the
        // handler runs. The rest is captured by reference from the test body.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->deleteLater();
            const QString location = QString::fromUtf8(reply->rawHeader("Location"));
            // Someone else's callback first: a real token, but not for this attempt.
            const QString forged = QStringLiteral("com.vantor.chat://auth?state=%1&token=%2")
                                       .arg(newNonce(), QString::fromUtf8(QUrl::toPercentEncoding(malloryToken)));
            // A new nonce makes the state differ from the one this attempt sent. The forged link
            // has to go first: if the state weren't compared, mallory would be signed in before
            // the real link is seen, and the user check at the end would fail.
            links->deliver(forged);
            // Both links are recorded in delivery order, so index 1 is the page's own redirect.
            delivered << forged << location;
            links->deliver(location);
        });
        return true;
    };

    SignInApp signedOut(rig, platform);
    ASSERT_TRUE(rig.untilReal([&] { return signedOut.page() == AuthGate::Page::login; }));

    auto* button = signedOut.googleButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(rig.until([&] { return signedOut.page() == AuthGate::Page::home; }, std::chrono::milliseconds(50),
                          60000))
        << "links delivered: " << delivered.size() << ", shown: "
        << signedOut.scope->findChild<QLabel*>(QStringLiteral("login-error"))->text().toStdString();

    // One click has to open exactly one page. This is an ASSERT because opened[0] is read next.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("http"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/auth/google"));
    ASSERT_EQ(delivered.size(), 2);
    const QUrl callback(delivered[1]);
    EXPECT_EQ(callback.scheme(), QStringLiteral("com.vantor.chat"));
    // The nonce the app put into the page's address as app_nonce has to come back unchanged as
    // state; that match ties a callback to its attempt.
    EXPECT_EQ(QUrlQuery(callback).queryItemValue(QStringLiteral("state")),
              QUrlQuery(opened[0]).queryItemValue(QStringLiteral("app_nonce")));
    EXPECT_EQ(rig.client().userId(), hs().userIdOf(me)) << "the forged callback must not sign in as its user";
}

// The server goes away between start and sign-in: the screen says so and the
// button works again.
TEST_F(SignInPageTest, AHomeServerThatDoesNotAnswerGivesAMessageAndTheScreenStaysUsable) {
    ServiceRig rig(hs());
    rig.homeserverUri = QUrl(QStringLiteral("http://127.0.0.1:9"));  // discard port: nobody answers
    auto& service = rig.make();
    run(service.session().init());

    auto links = std::make_shared<QueuedAppLinks>();
    int opens = 0;
    SignInPlatform platform;
    platform.links = links;
    platform.clock = std::make_shared<FakeClock>();
    platform.host = QStringLiteral("127.0.0.1:9");
    platform.openBrowser = [&](const QUrl& url) {
        ++opens;
        const QString nonce = QUrlQuery(url).queryItemValue(QStringLiteral("app_nonce"));
        links->deliver(QStringLiteral("com.vantor.chat://auth?state=%1&token=sometoken").arg(nonce));
        return true;
    };
    SignInApp signedOut(rig, platform);
    ASSERT_TRUE(rig.untilReal([&] { return signedOut.page() == AuthGate::Page::login; }));

    auto* button = signedOut.googleButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The same label is used for both attempts below, so the screen has to keep it and not build a
    // new one for each error.
    auto* error = signedOut.scope->findChild<QLabel*>(QStringLiteral("login-error"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(rig.untilReal([&] { return error->isVisible(); }, 60000));
    // Either language passes, so the test doesn't depend on the language the screen is shown in.
    EXPECT_TRUE(error->text() == QStringLiteral("Can't reach the server") ||
                error->text() == QStringLiteral("Нет связи с сервером"))
        << error->text().toStdString();
    EXPECT_EQ(signedOut.page(), AuthGate::Page::login);

    // Usable again: the next tap starts another attempt and clears the message.
    QTest::mouseClick(button, Qt::LeftButton);
    // Both checks follow the click with no event loop turn of the test's own between them: the
    // second attempt has to open the page and hide the old message within the click itself.
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(error->isVisible());
    // The message was just seen hidden, so seeing it again proves that the second attempt also ran
    // to its failure.
    ASSERT_TRUE(rig.untilReal([&] { return error->isVisible(); }, 60000));
}
