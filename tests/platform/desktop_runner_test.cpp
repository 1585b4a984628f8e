/*
 * Checks how a desktop start is wired together: the runner hands arguments and a Host to the app's
 * entry coroutine, registers the platform facilities, keeps its window hidden until asked, and
 * routes links and window channel calls. A later launch is played through receiveHandOver, and
 * setExit swaps in a recorder where the entry is meant to fail. The badge is passed in from
 * outside, so its label can be read back after the runner has changed it.
 */
#include "platform/desktop_runner.h"

#include "platform/app_links.h"
#include "platform/dock_badge.h"
#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

// gtest builds a new fixture for each test, so a label set in one test does not carry over to the
// next.
struct DesktopRunnerTest : ::testing::Test {
    std::shared_ptr<NoDockBadge> badge = std::make_shared<NoDockBadge>();
};

} // namespace

TEST(EntryArgumentsTest, DropsOnlyTheProgramPath) {
    struct Case {
        std::vector<const char*> argv;
        QStringList expected;
    };
    // Empty arguments survive, and so does -platform, an option that Qt's application object would
    // take out of its own argument list.
    const Case cases[] = {
        {{"/opt/Tolm by Vantor"}, {}},
        {{"/opt/Tolm by Vantor", "--autostart"}, {"--autostart"}},
        {{"prog", "com.vantor.chat://x", "", "-platform"}, {"com.vantor.chat://x", "", "-platform"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
}

TEST_F(DesktopRunnerTest, EntryGetsTheArgumentsAndTheHiddenWindow) {
    DesktopRunner runner({"--autostart"}, badge);
    QStringList seenArguments;
    Host seenHost;
    runner.start([&](QStringList arguments, Host host) -> QCoro::Task<void> {
        seenArguments = arguments;
        seenHost = host;
        co_return;
    });
    // These hold straight after start: an entry without a suspension point has run to its end by
    // then.
    EXPECT_EQ(seenArguments, QStringList{"--autostart"});
    EXPECT_EQ(seenHost.window, runner.window());
    EXPECT_EQ(seenHost.windowChannel->name(), QStringLiteral("com.vantor.chat/window"));
    EXPECT_EQ(seenHost.plugins, &runner.plugins());

    // Handles waiting events first, so that a show queued during the start would be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(runner.window()->isVisible());

    // The app shows it through the window-manager facility.
    auto wm = runner.plugins().find<WindowManager>();
    ASSERT_TRUE(wm);
    wm->show();
    EXPECT_TRUE(runner.window()->isVisible());
}

TEST_F(DesktopRunnerTest, RegistersThePlatformFacilitiesInOrder) {
    DesktopRunner runner({}, badge);
    EXPECT_EQ(runner.plugins().names(),
              (QStringList{"QueuedAppLinks", "QtDisplays", "QtTrayFacility", "QtWindowManager"}));
    EXPECT_TRUE(runner.plugins().find<AppLinks>());
    EXPECT_TRUE(runner.plugins().find<Displays>());
    // The runner holds a badge but does not offer it as a facility; the next test reaches it
    // through the window channel.
    EXPECT_FALSE(runner.plugins().find<DockBadge>());
}

TEST_F(DesktopRunnerTest, WindowChannelDrivesTheBadgeUntilTheEnd) {
    DesktopRunner runner({}, badge);
    auto reply = runner.windowChannel().invoke("badge", QVariantMap{{"label", "5"}});
    EXPECT_TRUE(reply.implemented);
    EXPECT_EQ(badge->label(), QStringLiteral("5"));
    EXPECT_TRUE(runner.windowChannel().invoke("flash", {}).implemented);
    EXPECT_FALSE(runner.windowChannel().invoke("activate", {}).implemented);

    // The application ends while the badge shows a number: it goes.
    runner.terminate();
    EXPECT_EQ(badge->label(), QString());
}

TEST_F(DesktopRunnerTest, LinksOfTheFirstStartWaitForTheApp) {
    // Nothing calls start here: the link is taken from the constructor's arguments and held until
    // listen, and --autostart is left out.
    DesktopRunner runner({"com.vantor.chat://join/a", "--autostart"}, badge);
    QStringList links;
    auto sub = runner.plugins().find<AppLinks>()->listen([&](const QString& l) { links << l; });
    EXPECT_EQ(links, QStringList{"com.vantor.chat://join/a"});
}

TEST_F(DesktopRunnerTest, HandOverPassesLinksAndBringsTheHiddenWindowBack) {
    DesktopRunner runner({}, badge);
    QStringList links;
    auto sub = runner.appLinks().listen([&](const QString& l) { links << l; });

    runner.receiveHandOver({"--autostart", "com.vantor.chat://b"});
    EXPECT_EQ(links, QStringList{"com.vantor.chat://b"});
    EXPECT_FALSE(runner.window()->isVisible());  // an automatic start stays in the background

    // A hand-over without arguments brings the window up, unlike the one with --autostart before
    // it.
    runner.receiveHandOver({});
    EXPECT_TRUE(runner.window()->isVisible());
    runner.receiveHandOver({"com.vantor.chat://c"});
    EXPECT_EQ(links.size(), 2);
    EXPECT_TRUE(runner.window()->isVisible());
}

TEST_F(DesktopRunnerTest, FailedEntryEndsTheApplication) {
    DesktopRunner runner({}, badge);
    std::vector<int> exits;
    // Set before start, because the entry fails at once and the exit code is checked right after.
    runner.setExit([&](int code) { exits.push_back(code); });
    runner.start([](QStringList, Host) -> QCoro::Task<void> {
        throw std::runtime_error("broken");
        // Not reached, but it makes the lambda a coroutine; without it the exception would leave
        // the call itself instead of being kept in the Task.
        co_return;
    });
    EXPECT_EQ(exits, std::vector<int>{1});

    runner.start([](QStringList, Host) -> QCoro::Task<void> { co_return; });
    EXPECT_EQ(exits.size(), 1u);
}
