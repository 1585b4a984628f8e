// appMain installs process-wide hooks, so it has a test program of its own.
#include "app/app_main.h"

#include "data/chat_service_core.h"
#include "data/preferences.h"
#include "features/window/desktop_window.h"
#include "features/diagnostics/run_watch.h"
#include "platform/app_places.h"
#include "platform/error_log.h"
#include "platform/tray_facility.h"
#include "platform/window_manager.h"
#include "support/temp_home.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/desktop_metrics.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm::app_main_cases {
namespace {

// Records the calls instead of moving a real window. bounds and size are optional, so a test can
// tell a value never set from one that was.
class RecordingWindowManager final : public WindowManager {
public:
    void show() override { ++shown; }
    void setBounds(const QRectF& r) override { bounds = r; }
    void setSize(const QSizeF& s) override { size = s; }
    void center() override { ++centred; }
    void maximize() override { ++maximized; }
    void destroy() override { ++destroyed; }
    int shown = 0, maximized = 0, destroyed = 0, centred = 0;
    std::optional<QRectF> bounds;
    std::optional<QSizeF> size;
};

class OneDisplay final : public Displays {
public:
    // One display of 2560 by 1440 at the origin: saved bounds at 100, 50 lie on it, those at 5000,
    // 4000 do not.
    std::vector<DisplayInfo> list() const override { return {DisplayInfo{QRectF(0, 0, 2560, 1440), {}, {}}}; }
};

class FakeTray final : public TrayFacility {
public:
    // Tests change hasTray to play a desktop without a tray; the remaining calls do nothing.
    bool available() const override { return hasTray; }
    void setIcon(const QImage&) override {}
    void setToolTip(const QString&) override {}
    void setMenu(const std::vector<TrayMenuEntry>&) override {}
    void destroy() override {}
    bool hasTray = true;
};

// The co_return makes ending a coroutine that finishes without waiting, so only the count is left
// to check.
class CountingRunWatch final : public RunWatch {
public:
    QCoro::Task<void> ending() override {
        ++ended;
        co_return;
    }
    int ended = 0;
};

// Each test gets fresh folders, a window and fakes. A test may call run several times; the window,
// the fakes and their counts then carry over.
class AppMainTest : public ::testing::Test {
protected:
    AppMainTest() {
        // The old values are noted before they are overwritten, and supportFolder is asked only
        // once the variables point into the temporary folder.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) saved_.emplace_back(name, qgetenv(name));
        qputenv("XDG_DATA_HOME", dir_.file("data").toUtf8());
        qputenv("XDG_CACHE_HOME", dir_.file("cache").toUtf8());
        support = *AppPlaces::supportFolder();
        // The fixture keeps shared pointers to the fakes it registers, so a test reads its counts
        // from the very objects handed to the app.
        plugins.add<WindowManager>(QStringLiteral("window_manager"), windowManager);
        plugins.add<Displays>(QStringLiteral("screen_retriever"), std::make_shared<OneDisplay>());
        plugins.add<TrayFacility>(QStringLiteral("tray"), tray);
    }
    ~AppMainTest() override {
        for (const auto& [name, value] : saved_) {
            // qgetenv returns a null array for a variable that was not set, as against an empty
            // one for a variable set to nothing; the first kind is removed again instead of being
            // left empty.
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
    }

    void writeSettings(const QString& json) {
        // Blocks until the write is over, so a run that follows finds the settings in place.
        QCoro::waitFor(PreferenceStore::obtainIn(support)->write(QStringLiteral("settings"), json));
    }

    // Starts the app on the fixture's window and waits for the start to end. Settings, tray and
    // backEnd have to be prepared before the call.
    void run(QStringList arguments, bool withRunWatch = true) {
        AppMainOptions options;
        options.startRunWatch = [this, withRunWatch](QString folder) -> QCoro::Task<std::shared_ptr<RunWatch>> {
            // Noted even when no watch is handed out; a null result plays a start without one.
            runWatchFolder = folder;
            co_return withRunWatch ? std::static_pointer_cast<RunWatch>(runWatch) : nullptr;
        };
        options.chatBackEnd = backEnd;
        QCoro::waitFor(runApp(std::move(arguments), Host{&window, nullptr, &plugins}, std::move(options)));
        QCoreApplication::processEvents();  // the turn after the view is in place
    }

    QString support;
    QWidget window;
    PlatformPlugins plugins;
    std::shared_ptr<RecordingWindowManager> windowManager = std::make_shared<RecordingWindowManager>();
    std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
    std::shared_ptr<CountingRunWatch> runWatch = std::make_shared<CountingRunWatch>();
    QString runWatchFolder;
    ChatBackEndFactory backEnd;  // none: the app's own

private:
    test::TempDir dir_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(AppMainTest, PutsTheRootViewIntoTheWindowAndShowsIt) {
    run({});
    auto* scope = window.findChild<ProviderScope*>(QStringLiteral("root-scope"));
    // ASSERT leaves the test here, since the lines below would use a null scope.
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(windowManager->shown, 1);
    EXPECT_FALSE(windowManager->bounds) << "no saved bounds: default size, centred";
    EXPECT_EQ(runWatchFolder, support);
    // The exact size of the table with a run watch; the test without one expects 56. An override
    // added to the app's table or taken from it changes both numbers.
    EXPECT_EQ(scope->container().overrides().size(), 57u);
}

TEST_F(AppMainTest, StartsTheWindowAtItsSavedBounds) {
    // The array holds left, top, width, height and whether the window was maximised.
    writeSettings(QStringLiteral(R"({"windowBounds": [100, 50, 900, 700, true]})"));
    run({});
    EXPECT_EQ(windowManager->bounds, std::optional<QRectF>(QRectF(100, 50, 900, 700)));
    EXPECT_EQ(windowManager->maximized, 1) << "the saved maximised state comes back on the first show";
}

// Bounds saved on a display that is gone come back on the one there is.
TEST_F(AppMainTest, SavedBoundsOffEveryDisplayOpenCentredAtTheDefaultSize) {
    // The rectangle starts at 5000, 4000, beyond the display's 2560 by 1440, so no part of it
    // would be visible.
    writeSettings(QStringLiteral(R"({"windowBounds": [5000, 4000, 900, 700, false]})"));
    run({});
    // Together these show that the saved place is dropped whole: setBounds is not called, and size
    // and centring are set separately.
    EXPECT_FALSE(windowManager->bounds);
    EXPECT_EQ(windowManager->size, std::optional<QSizeF>(kDesktopMetrics.windowDefault));
    EXPECT_EQ(windowManager->centred, 1);
}

TEST_F(AppMainTest, WindowStaysHiddenOnlyForAMinimisedAutomaticStartWithATray) {
    struct Case {
        const char* name;
        QStringList arguments;
        QString settings;
        int shown;
        bool hasTray = true;
    };
    // Only the first row expects a hidden window. Each of the others differs from it in one
    // condition, so a failure points at the condition that was ignored.
    const std::vector<Case> cases = {
        {"autostart, minimised, tray", {"--autostart"}, R"({"startMinimized": true, "trayIcon": true})", 0},
        {"autostart, minimised, no tray", {"--autostart"}, R"({"startMinimized": true, "trayIcon": false})", 1},
        {"autostart, not minimised", {"--autostart"}, R"({"startMinimized": false, "trayIcon": true})", 1},
        {"started by the user", {}, R"({"startMinimized": true, "trayIcon": true})", 1},
        // Hidden with no tray to come back from would leave no way to the window.
        {"autostart, minimised, no tray on this desktop", {"--autostart"},
         R"({"startMinimized": true, "trayIcon": true})", 1, false},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure's message, which would otherwise not tell the rows
        // apart.
        SCOPED_TRACE(c.name);
        // Replaces the settings of the row before; this and the tray have to be set ahead of run.
        writeSettings(c.settings);
        tray->hasTray = c.hasTray;
        // The window manager is shared by all rows, so its count starts again for each; without
        // this the second row would add to the first.
        windowManager->shown = 0;
        run(c.arguments);
        EXPECT_EQ(windowManager->shown, c.shown);
    }
}

TEST_F(AppMainTest, OrderlyQuitWritesTheRunWatchEnding) {
    run({});
    // The window object is reached through a process-wide function, so run has to come first.
    auto desktopWindow = processDesktopWindow();
    ASSERT_TRUE(desktopWindow);
    // Waits until quitting is over, so both counts below are final.
    QCoro::waitFor(desktopWindow->quit());
    EXPECT_EQ(runWatch->ended, 1);
    EXPECT_EQ(windowManager->destroyed, 1);
}

TEST_F(AppMainTest, WithoutARunWatchTheTableLacksItsEntry) {
    run({}, false);
    auto* scope = window.findChild<ProviderScope*>(QStringLiteral("root-scope"));
    ASSERT_NE(scope, nullptr);
    // One entry fewer than the 57 of a start with a run watch.
    EXPECT_EQ(scope->container().overrides().size(), 56u);
    QCoro::waitFor(processDesktopWindow()->quit());
    // The fixture's watch was not handed over, so even an orderly quit must leave its count at 0.
    EXPECT_EQ(runWatch->ended, 0);
}

TEST_F(AppMainTest, ErrorLogIsOpenAndNotesStalledSendQueues) {
    SendQueueStallHook given;
    // The factory copies the hook out of its inputs and then returns a signed-out back end, so the
    // test can call the hook itself.
    backEnd = [&given](const ChatBackEndInputs& inputs) {
        given = inputs.sendQueueStalled;
        return signedOutBackEnd(inputs);
    };
    run({});
    auto log = processErrorLog();
    // The file is tested before the next line dereferences it.
    ASSERT_TRUE(log->file());
    EXPECT_EQ(*log->file(), support + QStringLiteral("/errors.log"));
    ASSERT_TRUE(given) << "the chat service is made without the log's hook";
    // Calls the hook with a ready-made exception in place of a real stall; its text must then
    // stand in the log on the line after the heading.
    given(std::make_exception_ptr(std::runtime_error("queue head waited 180 s")), QString());
    EXPECT_TRUE(QCoro::waitFor(log->read()).contains(QStringLiteral(" (send queue)\nqueue head waited 180 s\n")));
}

TEST_F(AppMainTest, FailedStartShowsTheFailureScreenInTheWindowAndNotesIt) {
    // QFile does not create missing folders, so the support folder has to exist before the file is
    // opened.
    QDir().mkpath(support);
    QFile db(support + QStringLiteral("/matrix.sqlite"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    // 4096 bytes of x lack the header an SQLite file begins with, so the file is no valid database
    // and the start fails.
    db.write(QByteArray(4096, 'x'));
    db.close();
    run({});
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("startup-failed")), nullptr);
    EXPECT_EQ(windowManager->shown, 1) << "the failure screen shows the same way";
    EXPECT_TRUE(QCoro::waitFor(processErrorLog()->read()).contains(QStringLiteral(" (start-up)\n")));
}

} // namespace
} // namespace tolm::app_main_cases
