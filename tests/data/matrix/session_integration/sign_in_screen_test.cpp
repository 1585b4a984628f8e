#include "support/service_rig.h"
#include "support/sign_in_app.h"

#include "app/auth_gate.h"
#include "app/vantor_chat_app.h"
#include "data/providers.h"
#include "features/auth/sign_in.h"
#include "platform/app_links.h"
#include "widgets/provider_scope.h"

#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;

namespace {

class SignInScreenTest : public HomeserverTest {};

} // namespace

// The whole way in: the login button opens the sign-in page, the page's
// callback link carries a login token for the nonce it was given, the
// service signs in with it, and the gate swaps the login screen for the home.
TEST_F(SignInScreenTest, TheCallbackOfTheSignInPageSignsInAndOpensTheHome) {
    ServiceRig rig(hs());
    auto& service = rig.make();
    run(service.session().init());
    const QString me = Homeserver::uniqueLocalpart("screen");

    auto links = std::make_shared<QueuedAppLinks>();
    SignInPlatform platform;
    platform.links = links;
    platform.clock = rig.clock;
    platform.host = QStringLiteral("id.example.org");
    platform.openBrowser = [&](const QUrl& url) {
        const QString nonce = QUrlQuery(url).queryItemValue(QStringLiteral("app_nonce"));
        const QString token = QString::fromLatin1(hs().mintJwt(me));
        // A link made by someone else for their own account is ignored.
        links->deliver(QStringLiteral("com.vantor.chat://auth?state=forged&token=") +
                       QString::fromLatin1(hs().mintJwt(QStringLiteral("mallory"))));
        links->deliver(QStringLiteral("com.vantor.chat://auth?state=%1&token=%2").arg(nonce, token));
        return true;
    };

    SignInApp signedOut(rig, platform);
    ASSERT_TRUE(rig.untilReal([&] { return signedOut.page() == AuthGate::Page::login; }));

    auto* button = signedOut.googleButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(rig.until([&] { return signedOut.page() == AuthGate::Page::home; }));
    EXPECT_EQ(rig.client().userId(), hs().userIdOf(me)) << "signed in as the user of the matching callback";
    EXPECT_NE(signedOut.scope->findChild<QWidget*>(QStringLiteral("home-screen")), nullptr);

    // Logging out (the settings' entry runs the session's) brings the login
    // screen back; no sign-out button lies under the list.
    EXPECT_EQ(signedOut.scope->findChild<QPushButton*>(QStringLiteral("home-sign-out")), nullptr);
    run(service.session().logout());
    ASSERT_TRUE(rig.untilReal([&] { return signedOut.page() == AuthGate::Page::login; }));
    EXPECT_FALSE(rig.client().hasAccessToken());
}
