/*
 * Checks that the app's paths are derived from two base folders, one for its data and one for its
 * cache. AppPlaces::at gets literal folders, while find runs in Qt's test mode, which moves the
 * standard locations away from the user's own. The remaining tests cover the shortcut modifier and
 * the platform constants.
 */
#include "platform/app_places.h"

#include <QCoroTask>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tolm;

TEST(AppPlacesTest, BuildsEveryPathUnderTheTwoFolders) {
    // The cache folder comes with a trailing slash, which must be dropped: /c/app/ gives /c/app
    // and /c/app/outbox.
    const auto p = AppPlaces::at(QStringLiteral("/s/app"), QStringLiteral("/c/app/"));
    EXPECT_EQ(p.databasePath, QStringLiteral("/s/app/matrix.sqlite"));
    EXPECT_EQ(p.telegramContacts, QStringLiteral("/s/app/telegram_contacts.json"));
    EXPECT_EQ(p.cache, QStringLiteral("/c/app"));
    EXPECT_EQ(p.outbox, QStringLiteral("/c/app/outbox"));
    EXPECT_EQ(p.media, QStringLiteral("/c/app/media"));
    EXPECT_EQ(p.push, QStringLiteral("/s/app/push"));
    EXPECT_EQ(p.wallpapers, QStringLiteral("/s/app/wallpapers"));
    EXPECT_EQ(p.notifications, QStringLiteral("/s/app/notifications.json"));
    // The sign-in-again reset removes exactly these, in this order.
    EXPECT_EQ(p.resetPaths(), (QStringList{p.databasePath, p.media, p.outbox, p.push, p.notifications}));
}

TEST(AppPlacesTest, FindGivesTheSamePathsEveryTimeAndCreatesNothing) {
    QStandardPaths::setTestModeEnabled(true);
    const auto first = QCoro::waitFor(AppPlaces::find());
    const auto second = QCoro::waitFor(AppPlaces::find());
    // Asked while test mode is still on, like both find calls; otherwise its base would differ
    // from first.cache.
    const QString pasted = AppPlaces::cacheSubfolder(QStringLiteral("pasted"));
    QStandardPaths::setTestModeEnabled(false);
    EXPECT_EQ(pasted, first.cache + QStringLiteral("/pasted"));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.databasePath.endsWith(QStringLiteral("/Tolm by Vantor/matrix.sqlite")));
    EXPECT_TRUE(first.cache.endsWith(QStringLiteral("/Tolm by Vantor")));
    // Both folders end in the same name, so the endsWith checks alone would also pass if data and
    // cache shared one folder.
    EXPECT_NE(first.cache, QFileInfo(first.databasePath).absolutePath());
}

TEST(AppPlacesTest, ShortcutUsesThePlatformModifier) {
    EXPECT_EQ(shortcut(Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_TRUE(platformIsDesktop);
}

// The build names the system it runs on: the Mac's conventions only there.
TEST(AppPlacesTest, TheBuildKnowsItsSystem) {
#if defined(Q_OS_LINUX)
    EXPECT_EQ(platformKind, PlatformKind::linuxDesktop);
    EXPECT_FALSE(platformIsMac);
#elif defined(Q_OS_MACOS)
    EXPECT_EQ(platformKind, PlatformKind::mac);
    EXPECT_TRUE(platformIsMac);
#endif
}
