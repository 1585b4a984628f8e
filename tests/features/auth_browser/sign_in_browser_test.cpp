// The desktop sign-in in the real in-app browser (Qt WebEngine, offscreen)
// against a loopback page that answers the start address with a redirect to
// a callback link, as the service's sign-in page does.

#include "features/auth/sign_in.h"
#include "features/auth/sign_in_browser.h"
#include "platform/app_links.h"
#include "support/run_task.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;

namespace {

// The engine must know the scheme, and may not sandbox as root, before the
// application exists: this runs before main.
const bool kEngineReady = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerSignInBrowserScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Answers every GET with a redirect to the link that callback makes of the
// nonce in the request.
class RedirectPage {
public:
    explicit RedirectPage(std::function<QString(const QString& nonce)> callback) : callback_(std::move(callback)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    const QByteArray target = head.split(' ').value(1);
                    const QUrl url(QStringLiteral("http://x") + QString::fromLatin1(target));
                    const QString nonce = QUrlQuery(url).queryItemValue(QStringLiteral("app_nonce"));
                    ++requests;
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + callback_(nonce).toUtf8() +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    int requests = 0;

private:
    std::function<QString(const QString&)> callback_;
    QTcpServer server_;
};

int openBrowsers() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SignInBrowser*>(w) && w->isVisible()) ++n;
    return n;
}

} // namespace

TEST(SignInBrowserTest, TheRedirectToTheCallbackIsCaughtAndTheBrowserCloses) {
    ASSERT_TRUE(kEngineReady);
    RedirectPage page([](const QString& nonce) {
        return QStringLiteral("com.vantor.chat://auth?state=%1&token=the-token").arg(nonce);
    });
    VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
    EXPECT_EQ(test::run(flow.obtainToken()), QStringLiteral("the-token"));
    EXPECT_EQ(page.requests, 1);
    for (int i = 0; i < 20 && openBrowsers() > 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(openBrowsers(), 0);
}

TEST(SignInBrowserTest, AForgedOrEmptyCallbackEndsTheAttemptWhenTheBrowserCloses) {
    struct Case {
        const char* name;
        std::function<QString(const QString&)> callback;
        bool withoutToken;
    };
    const Case cases[] = {
        {"other state", [](const QString&) { return QStringLiteral("com.vantor.chat://auth?state=forged&token=t"); },
         false},
        {"empty token",
         [](const QString& nonce) { return QStringLiteral("com.vantor.chat://auth?state=%1&token=").arg(nonce); }, true},
    };
    for (const auto& c : cases) {
        RedirectPage page(c.callback);
        VantorGoogleSignIn flow(SignInPlatform::desktop(std::make_shared<QueuedAppLinks>(), page.host()));
        if (c.withoutToken) {
            EXPECT_THROW(test::run(flow.obtainToken()), SignInWithoutToken) << c.name;
        } else {
            EXPECT_EQ(test::run(flow.obtainToken()), std::nullopt) << c.name;
        }
        EXPECT_EQ(page.requests, 1) << c.name;
    }
}
