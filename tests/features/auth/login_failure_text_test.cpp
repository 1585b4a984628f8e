#include "features/auth/login_screen.h"

#include "base/registry/registry.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QWidget>

#include <cmath>

using namespace tolm;

namespace {

// Kinds that share another kind's text used to fall through to "Something
// went wrong" on the login screen.
TEST(LoginFailureTextTest, SharedTextsReadTheirOwnWords) {
    QWidget widget;
    widget.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(loginFailureText(&widget, ChatError::telegramNoRight), "You don't have permission");
    EXPECT_EQ(loginFailureText(&widget, ChatError::whatsappInvalidPhone),
              "Invalid phone number. Please check the number and try again.");
    EXPECT_EQ(loginFailureText(&widget, ChatError::telegramFlood), "Too many attempts, please try again later");
    EXPECT_EQ(loginFailureText(&widget, ChatError::signInRejected), "Couldn't sign in. Try again");
}

} // namespace

namespace tolm::login_screen_look_cases {
namespace {

// The app icon and the Google button grow with the interface scale and follow
// a change of it.
TEST(LoginScreenLook, TheIconAndTheGoogleButtonFollowTheInterfaceScale) {
    ThemeScope scope(Theme::light(false));
    auto* screen = new LoginScreen(LoginScreen::Uses{}, &scope);
    auto* button = screen->findChild<QPushButton*>(QStringLiteral("login-google"));
    auto* icon = screen->findChild<QLabel*>(QStringLiteral("login-icon"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(icon);
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(false), k));
        const int px48 = int(std::lround(kAccountsMetrics.signIn.buttonHeight * k));
        EXPECT_EQ(button->font().pixelSize(), scope.theme().text.buttonLabel.font().pixelSize());
        EXPECT_EQ(button->minimumHeight(), px48);
        const QPixmap picture = icon->pixmap();
        EXPECT_NEAR(picture.width() / picture.devicePixelRatio(), kAccountsMetrics.signIn.icon * k, 1.0);
    }
}

// Given neither a service nor the browser sign-in, the screen shows and a tap
// starts nothing.
TEST(LoginScreenLook, WithoutAServiceATapStartsNothing) {
    ThemeScope scope(Theme::light(false));
    auto* screen = new LoginScreen(LoginScreen::Uses{}, &scope);
    scope.resize(400, 700);
    scope.show();
    QCoreApplication::processEvents();
    screen->signIn();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(screen->failure(), std::nullopt);
    EXPECT_EQ(screen->browserFailure(), std::nullopt);
}

} // namespace
} // namespace tolm::login_screen_look_cases
