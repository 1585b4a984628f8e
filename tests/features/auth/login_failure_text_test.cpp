#include "features/auth/login_screen.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QWidget>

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
