/*
 * Tests how the desktop host keeps the window, the tray icon and the stored settings in step with
 * chats, sign-in and user actions. The first tests call the pure functions for badge, title, menu
 * and tray click; the later ones run a whole host over fakes. A typical test emits into a fake's
 * stream or changes a setting, calls settle() so that the host's pending work finishes, and then
 * reads what the fakes recorded. Time comes from a fake clock, which has to be advanced before
 * settle() for a delayed save to happen. The last group puts the real desktop window between the
 * host and a fake window manager.
 */
#include "features/desktop/desktop_host.h"
#include "features/desktop/desktop_pages.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "features/desktop/app_tray.h"
#include "widgets/chat_pane.h"
#include "features/desktop/main_menu.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_runner.h"
#include "platform/dock_badge.h"
#include "platform/window_manager.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "widgets/provider_scope.h"
#include "support/idle_loop.h"
#include "widgets/theme/desktop_metrics.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::desktop_host_test {

using namespace std::chrono_literals;

// Builds one chat row; by default it is an unmuted private chat outside any forum. The title is
// derived from the id ("a" gives "Chat a"), which the title tests rely on. The id is used twice,
// so it is copied and not moved.
ChatSummaryPtr chat(QString id, std::int64_t unread, bool muted = false, bool direct = true,
                    std::optional<QString> forum = std::nullopt, bool marked = false) {
    auto c = std::make_shared<ChatSummary>();
    c->id = id;
    c->title = QStringLiteral("Chat ") + id;
    c->unreadCount = unread;
    c->isMuted = muted;
    c->isDirect = direct;
    c->forumId = std::move(forum);
    c->markedUnread = marked;
    return c;
}

TEST(UnreadBadgeTest, SumsUnreadChatsAndTellsWhenAllAreMuted) {
    struct Case {
        const char* name;
        ChatRows chats;
        WindowBadge badge;
        WindowBadge mac;
    };
    // The two expected badges follow different rules. The window's badge adds up messages, and its
    // flag is true only if there is something unread and all of it is in muted chats: 3 + 4 gives
    // {7, true}, but {7, false} once one chat is unmuted. The Mac badge counts unmuted private
    // chats, so a chat with 4 unread messages adds 1. A chat marked unread by hand adds 1 to both
    // although its message count is 0.
    const std::vector<Case> cases = {
        {"none", {}, {0, false}, {0, false}},
        {"two muted chats", {chat("a", 3, true), chat("b", 4, true)}, {7, true}, {0, false}},
        {"one of two muted", {chat("a", 3, true), chat("b", 4, false)}, {7, false}, {1, false}},
        {"marked unread counts one", {chat("a", 0, false, true, std::nullopt, true)}, {1, false}, {1, false}},
        {"forum topics do not count", {chat("t", 9, false, false, QStringLiteral("!forum"))}, {0, false}, {0, false}},
        {"read chats do not count", {chat("a", 0, true), chat("b", 2)}, {2, false}, {1, false}},
        // Three private chats, one muted, and a group with 50: the Dock shows 2.
        {"groups only in the sum",
         {chat("a", 1), chat("b", 1), chat("c", 1, true), chat("g", 50, false, false)},
         {53, false},
         {2, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unreadBadgeOf(c.chats), c.badge) << c.name;
        EXPECT_EQ(macBadgeOf(c.chats), c.mac) << c.name;
    }
}

// The count appears in brackets only when it is above zero, and the muted flag has no effect on
// the text. An open chat's name goes in front, while the tray tooltip has no chat name.
TEST(WindowTitleTest, CountAndOpenChat) {
    EXPECT_EQ(windowTitle({0, false}), QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(windowTitle({5, true}), QStringLiteral("Tolm by Vantor (5)"));
    EXPECT_EQ(windowTitle({5, false}, QStringLiteral("Anna")), QStringLiteral("Anna \u2013 Tolm by Vantor (5)"));
    EXPECT_EQ(windowTitle({0, false}, QStringLiteral("Anna")), QStringLiteral("Anna \u2013 Tolm by Vantor"));
    EXPECT_EQ(trayTooltip({0, false}), QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(trayTooltip({12, false}), QStringLiteral("Tolm by Vantor (12)"));
}

TEST(TrayMenuTest, KeysAndLabelsFollowTheWindowAndTheNotifications) {
    // The first argument picks "hide" or "open", the second picks the notification entry that
    // would change the current state. The keys stay the same in every language; the host's menu
    // tests send these keys back as choices, so only the labels are translated.
    EXPECT_EQ(trayMenuKeys(true, true), (std::vector<QString>{"hide", "notifications-off", "quit"}));
    EXPECT_EQ(trayMenuKeys(false, false), (std::vector<QString>{"open", "notifications-on", "quit"}));
    const auto en = trayMenuItems(trayMenuKeys(true, false), AppLocalizations::forLanguageTag(u"en"));
    EXPECT_EQ(en, (std::vector<TrayItem>{{"hide", "Minimize to Tray"},
                                         {"notifications-on", "Enable notifications"},
                                         {"quit", "Quit Tolm by Vantor"}}));
    const auto ru = trayMenuItems(trayMenuKeys(false, true), AppLocalizations::forLanguageTag(u"ru"));
    EXPECT_EQ(ru, (std::vector<TrayItem>{{"open", "Открыть Tolm by Vantor"},
                                         {"notifications-off", "Отключить уведомления"},
                                         {"quit", "Закрыть Tolm by Vantor"}}));
}

TEST(TrayClickTest, HidesAFrontWindowAndBringsABackOneForward) {
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    // The arguments are the time the focus was lost, whether the window has it now, the time of
    // the click, and whether the window is visible. Clicking the tray can take the focus away
    // before the click arrives, so a loss less than 500 ms ago still counts as being in front: 499
    // ms hides, 500 ms does not.
    EXPECT_TRUE(trayClickHides(std::nullopt, true, now, true));
    EXPECT_FALSE(trayClickHides(std::nullopt, true, now, false)) << "hidden: shown";
    EXPECT_TRUE(trayClickHides(now.addMSecs(-499), false, now, true)) << "focus lost by the click itself";
    EXPECT_FALSE(trayClickHides(now.addMSecs(-500), false, now, true)) << "behind another window";
    EXPECT_FALSE(trayClickHides(std::nullopt, false, now, true));
}

// Records what the host asks of the window.
class FakeWindow final : public DesktopWindow {
public:
    // Holds show, hide, minimize, quit and the frame's colour in call order. Title, badge and
    // sizes go into their own fields, so exact comparisons of this list are not disturbed by them.
    QStringList calls;
    bool visible = true, maximized = false;
    QString title;
    WindowBadge badge;
    bool quit_ = false;

    EventStream<CloseRequest>& closeRequests() override { return close; }
    EventStream<bool>& focusChanges() override { return focus; }
    EventStream<QRectF>& boundsChanges() override { return frames; }
    QCoro::Task<void> show() override {
        visible = true;
        calls << "show";
        co_return;
    }
    QCoro::Task<void> hide() override {
        visible = false;
        calls << "hide";
        co_return;
    }
    QCoro::Task<void> minimize() override {
        calls << "minimize";
        co_return;
    }
    QCoro::Task<void> quit() override {
        quit_ = true;
        calls << "quit";
        co_return;
    }
    QCoro::Task<bool> isVisible() override { co_return visible; }
    QCoro::Task<bool> isMaximized() override { co_return maximized; }
    // Always empty, so a frame that ends up in the settings must have come through the
    // boundsChanges stream.
    QCoro::Task<QRectF> bounds() override { co_return QRectF(); }
    QCoro::Task<void> setBounds(QRectF) override { co_return; }
    QCoro::Task<std::optional<QRectF>> workArea() override { co_return std::nullopt; }
    QCoro::Task<void> setTitle(QString t) override {
        title = t;
        co_return;
    }
    QCoro::Task<void> setMinimumSize(QSizeF size) override {
        // Keeps each size instead of just the last, so a test can also prove that an unrelated
        // setting caused no further call.
        minimums.push_back(size);
        co_return;
    }
    std::vector<QSizeF> minimums;
    QCoro::Task<void> setDark(bool dark) override {
        calls << (dark ? "dark" : "light");
        co_return;
    }
    QCoro::Task<void> setBadge(WindowBadge b, QString) override {
        badge = b;
        co_return;
    }
    QCoro::Task<void> flash() override { co_return; }

    EventStream<CloseRequest> close;
    EventStream<bool> focus;
    EventStream<QRectF> frames;
};

class FakeTray final : public AppTray {
public:
    // Tests switch this off after the host has been built, so the host must ask available() again
    // when the window closes and not rely on the answer from its start.
    bool hasTray = true;
    bool shown = false;
    // Counts removals, since shown alone cannot tell a removed icon from one that was never shown.
    int removes = 0;
    WindowBadge badge;
    QString tooltip;
    std::vector<TrayItem> menu;

    bool available() const override { return hasTray; }
    QCoro::Task<void> show(WindowBadge b, QString t) override {
        shown = true;
        badge = b;
        tooltip = t;
        co_return;
    }
    QCoro::Task<void> setMenu(std::vector<TrayItem> items) override {
        menu = std::move(items);
        co_return;
    }
    QCoro::Task<void> remove() override {
        shown = false;
        ++removes;
        co_return;
    }
    EventStream<TrayClick>& clicks() override { return clicks_; }
    EventStream<QString>& choices() override { return choices_; }
    // Keeps the menu's order, because tests look at the first key and at the one in position 1.
    std::vector<QString> keys() const {
        std::vector<QString> out;
        for (const auto& item : menu) out.push_back(item.key);
        return out;
    }

    EventStream<TrayClick> clicks_;
    EventStream<QString> choices_;
};

class HostService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltChatService {
public:
    // The object names itself as the answer for both the session and the chat list, so sign-in
    // state and chat rows come from the two feeds below and a test can drive them directly.
    HostService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return in; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    // Starts signed in, so chats count at once; emitting false plays a sign-out.
    Feed<bool> in{true};
    // Rows are identified by chat id, so ids within one emitted list should differ.
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

// Lets queued work run until nothing is left, and fails the test if the loop does not come to
// rest. Checks made after an emit or a setting change without this call could read the old state.
void settle() { EXPECT_TRUE(test::runUntilIdle()); }

// A host over fakes, ready for use once constructed. The order of the members matters: the scope's
// overrides read service, clock, window and tray, and members are initialised in the order they
// are declared, so these four must stay above it.
struct Rig {
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
    std::shared_ptr<HostService> service = std::make_shared<HostService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         desktopWindowProvider.overrideWithValue(std::shared_ptr<DesktopWindow>(window)),
                         appTrayProvider.overrideWithValue(std::shared_ptr<AppTray>(tray))}};
    QWidget* root = new QWidget;
    DesktopHost* host = nullptr;

    // macBadge is set to false explicitly so that the expected counts are the same on whatever
    // desktop the tests run. The settle() at the end means that the first title, tray icon and
    // menu are already in place when a test begins.
    explicit Rig(DesktopHostOptions options = {.macBadge = false}) {
        scope.setChild(root);
        host = new DesktopHost(root, desktopHostUsesOf(scope.container(), service), options);
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    SettingsController& settings() { return *container().notifier(settingsProvider); }
};

TEST(DesktopHostTest, TitleAndTrayFollowTheUnreadCountAndTheOpenChat) {
    Rig rig;
    EXPECT_EQ(rig.window->title, QStringLiteral("Tolm by Vantor"));
    EXPECT_TRUE(rig.tray->shown);
    EXPECT_EQ(rig.tray->tooltip, QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(rig.tray->keys(), (std::vector<QString>{"hide", "notifications-off", "quit"}));

    // 3 + 4 = 7 messages; chat "a" is not muted, so the badge's flag stays false.
    rig.service->chats->emit({chat("a", 3), chat("b", 4, true)});
    settle();
    EXPECT_EQ(rig.window->title, QStringLiteral("Tolm by Vantor (7)"));
    EXPECT_EQ(rig.window->badge, (WindowBadge{7, false}));
    EXPECT_EQ(rig.tray->badge, (WindowBadge{7, false}));
    EXPECT_EQ(rig.tray->tooltip, QStringLiteral("Tolm by Vantor (7)"));

    // The chat list's title wins over the one the opener knew.
    rig.container().notifier(chatPaneProvider)->open(QStringLiteral("a"), QStringLiteral("Old name"));
    settle();
    EXPECT_EQ(rig.window->title, QStringLiteral("Chat a \u2013 Tolm by Vantor (7)"));
    // No row has the id "zz", so the title falls back to the name given by the opener.
    rig.container().notifier(chatPaneProvider)->open(QStringLiteral("zz"), QStringLiteral("Opener's name"));
    settle();
    EXPECT_EQ(rig.window->title, QStringLiteral("Opener's name \u2013 Tolm by Vantor (7)"));
    rig.container().notifier(chatPaneProvider)->close();
    settle();
    EXPECT_EQ(rig.window->title, QStringLiteral("Tolm by Vantor (7)"));

    // Signed out: no count.
    rig.service->in.emit(false);
    settle();
    EXPECT_EQ(rig.window->title, QStringLiteral("Tolm by Vantor"));
    EXPECT_EQ(rig.tray->tooltip, QStringLiteral("Tolm by Vantor"));
}

TEST(DesktopHostTest, TheWindowsLeastSizeFollowsTheInterfaceScale) {
    Rig rig;
    // The host must set a minimum at its start, before any setting changes; back() below would be
    // undefined on an empty vector.
    ASSERT_FALSE(rig.window->minimums.empty());
    EXPECT_EQ(rig.window->minimums.back(), kDesktopMetrics.windowMinimum) << "the system's ratio";
    // The scale is a percentage: 150 multiplies the minimum by 1.5. The value 0 further down means
    // the system's ratio and brings back the plain minimum.
    rig.settings().setInterfaceScale(150);
    settle();
    EXPECT_EQ(rig.window->minimums.back(), kDesktopMetrics.windowMinimum * 1.5);
    const std::size_t before = rig.window->minimums.size();
    rig.settings().setTrayIcon(false);
    settle();
    EXPECT_EQ(rig.window->minimums.size(), before) << "another setting leaves it";
    rig.settings().setInterfaceScale(0);
    settle();
    EXPECT_EQ(rig.window->minimums.back(), kDesktopMetrics.windowMinimum);
}

TEST(DesktopHostTest, CloseHidesIntoTheTrayAndClosesTheOpenChat) {
    Rig rig;
    // Opened so that the test can see the host clear the pane when the window goes into the tray.
    rig.container().notifier(chatPaneProvider)->open(QStringLiteral("a"), std::nullopt);
    rig.window->close.emit(CloseRequest{});
    settle();
    EXPECT_FALSE(rig.window->visible);
    EXPECT_FALSE(rig.window->quit_) << "the app keeps running in the tray";
    EXPECT_FALSE(rig.container().read(chatPaneProvider).has_value());
    // The window is hidden and has no focus: the tray offers to open it.
    rig.window->focus.emit(false);
    settle();
    EXPECT_EQ(rig.tray->keys().front(), QStringLiteral("open"));
    // A choice from the tray menu arrives by key, and "open" must bring back the same window that
    // the close request hid.
    rig.tray->choices_.emit(QStringLiteral("open"));
    settle();
    EXPECT_TRUE(rig.window->visible);
}

TEST(DesktopHostTest, CloseQuitsWithoutATray) {
    struct Case {
        const char* name;
        bool hasTray;
        bool trayIcon;
        bool alwaysQuits;
    };
    // In each case just one condition rules out hiding into the tray, so a failure names the
    // condition that was missed.
    for (const Case& c : std::vector<Case>{{"no tray on this desktop", false, true, false},
                                           {"tray icon turned off", true, false, false},
                                           {"closing always quits", true, true, true}}) {
        Rig rig({.macBadge = false, .closeAlwaysQuits = c.alwaysQuits});
        // Set after the host has started with a tray, so the icon is already shown and the last
        // check proves that it was taken away before the end.
        rig.tray->hasTray = c.hasTray;
        rig.settings().setTrayIcon(c.trayIcon);
        settle();
        rig.window->close.emit(CloseRequest{});
        settle();
        EXPECT_TRUE(rig.window->quit_) << c.name;
        EXPECT_FALSE(rig.tray->shown) << c.name << ": the icon goes first";
    }
}

TEST(DesktopHostTest, TrayIconSettingShowsAndRemovesTheIcon) {
    Rig rig;
    rig.service->chats->emit({chat("a", 2)});
    settle();
    // No chats are emitted after this point, so the count of 2 on the new icon has to come from
    // what the host remembers.
    rig.settings().setTrayIcon(false);
    settle();
    EXPECT_FALSE(rig.tray->shown);
    rig.settings().setTrayIcon(true);
    settle();
    EXPECT_TRUE(rig.tray->shown);
    EXPECT_EQ(rig.tray->badge, (WindowBadge{2, false})) << "with the current count";
}

TEST(DesktopHostTest, TrayMenuActions) {
    Rig rig;
    rig.tray->choices_.emit(QStringLiteral("hide"));
    settle();
    EXPECT_FALSE(rig.window->visible);
    rig.tray->choices_.emit(QStringLiteral("notifications-off"));
    settle();
    // The choice is written to the settings, and the menu then offers the opposite entry in the
    // same place.
    EXPECT_FALSE(rig.container().read(settingsProvider).desktopNotifications);
    EXPECT_EQ(rig.tray->keys()[1], QStringLiteral("notifications-on"));
    rig.tray->choices_.emit(QStringLiteral("notifications-on"));
    settle();
    EXPECT_TRUE(rig.container().read(settingsProvider).desktopNotifications);
    // An unknown key must do nothing. It is sent before "quit", while quit_ is still false, so a
    // wrong reaction would show.
    rig.tray->choices_.emit(QStringLiteral("nonsense"));
    settle();
    EXPECT_FALSE(rig.window->quit_);
    rig.tray->choices_.emit(QStringLiteral("quit"));
    settle();
    EXPECT_TRUE(rig.window->quit_);
    // Quitting must take the icon away; removing it more than once is accepted.
    EXPECT_GE(rig.tray->removes, 1);
}

TEST(DesktopHostTest, TrayClicksToggleTheWindow) {
    Rig rig;
    // The host treats the window as focused from the start, so the first click hides it without
    // any focus event.
    rig.tray->clicks_.emit(TrayClick{});
    settle();
    EXPECT_FALSE(rig.window->visible) << "focused and visible: hidden";
    // The clock does not move here, so the focus was lost 0 ms before the click. The window is
    // hidden, though, and that decides: the click shows it.
    rig.window->focus.emit(false);
    rig.tray->clicks_.emit(TrayClick{});
    settle();
    EXPECT_TRUE(rig.window->visible) << "hidden: shown";
    // Behind another window for a while: brought forward, not hidden.
    rig.window->calls.clear();
    // Two seconds is well past the 500 ms in which a lost focus is put down to the click. The
    // fake's show() sends no focus event, so the host still takes the window as unfocused.
    rig.clock->advance(2s);
    rig.tray->clicks_.emit(TrayClick{});
    settle();
    EXPECT_TRUE(rig.window->visible);
    EXPECT_EQ(rig.window->calls, QStringList{"show"});
}

TEST(DesktopHostTest, BoundsAreSavedASecondAfterTheLastChange) {
    Rig rig;
    rig.window->frames.emit(QRectF(10, 20, 900, 700));
    rig.clock->advance(500ms);
    // Restarts the wait. The next check comes 500 + 999 = 1499 ms after the first frame but 999 ms
    // after this one, so a timer that was not restarted would already have saved.
    rig.window->frames.emit(QRectF(30, 40, 1000, 800));
    rig.clock->advance(999ms);
    settle();
    EXPECT_FALSE(rig.container().read(settingsProvider).windowBounds) << "the burst is still going";
    rig.clock->advance(1ms);
    settle();
    EXPECT_EQ(rig.container().read(settingsProvider).windowBounds, (WindowBounds{30, 40, 1000, 800, false}));

    // Maximising keeps the stored normal frame.
    rig.window->maximized = true;
    rig.window->frames.emit(QRectF(0, 0, 1400, 900));
    rig.clock->advance(1s);
    settle();
    EXPECT_EQ(rig.container().read(settingsProvider).windowBounds, (WindowBounds{30, 40, 1000, 800, true}));

    // A hidden or minimised window's empty frame is not saved.
    rig.window->frames.emit(QRectF(0, 0, 0, 0));
    rig.clock->advance(1s);
    settle();
    EXPECT_EQ(rig.container().read(settingsProvider).windowBounds, (WindowBounds{30, 40, 1000, 800, true}));
}

TEST(DesktopHostTest, MaximisedFirstWithNothingStoredSavesTheFrameAsMaximised) {
    Rig rig;
    // There is no earlier normal frame to keep, so the maximised frame itself is stored together
    // with the flag.
    rig.window->maximized = true;
    rig.window->frames.emit(QRectF(0, 0, 1400, 900));
    rig.clock->advance(1s);
    settle();
    EXPECT_EQ(rig.container().read(settingsProvider).windowBounds, (WindowBounds{0, 0, 1400, 900, true}));
}

TEST(DesktopHostTest, ShortcutsCloseMinimiseAndQuit) {
    Rig rig;
    rig.scope.show();
    // Qt delivers shortcuts only in the active window, so the scope has to be shown and activated
    // before the keys are sent.
    QApplication::setActiveWindow(&rig.scope);
    settle();
    QTest::keyClick(&rig.scope, Qt::Key_M, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(rig.window->calls.contains("minimize"));
    // This hides the fake window only. The scope's own widget stays on screen, so the Ctrl+Q that
    // follows still reaches its shortcut.
    QTest::keyClick(&rig.scope, Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(rig.window->visible) << "into the tray";
    QTest::keyClick(&rig.scope, Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(rig.window->quit_);
}

TEST(DesktopHostTest, FrameFollowsTheThemeAndTheMenuQuitsThroughTheHost) {
    Rig rig;
    rig.host->setDark(true);
    // A repeated value must not reach the window: three calls leave two entries, "dark" and
    // "light". The filter drops other recorded calls such as "show".
    rig.host->setDark(true);
    rig.host->setDark(false);
    settle();
    EXPECT_EQ(rig.window->calls.filter(QRegularExpression("^(dark|light)$")), (QStringList{"dark", "light"}));
    // The menu gets its way to quit from this entry. The test keeps it beyond the host's life to
    // check that the callback is emptied on destruction, since calling it later would reach a
    // deleted host.
    auto quit = rig.container().read(appQuitProvider);
    ASSERT_TRUE(quit && quit->quit);
    quit->quit();
    settle();
    EXPECT_TRUE(rig.window->quit_);
    delete rig.host;
    EXPECT_FALSE(quit->quit) << "no quit entry once the host went";
}

TEST(DesktopHostTest, MacBadgeCountsUnreadPrivateChats) {
    Rig rig({.macBadge = true});
    // Two private chats have unread messages, so the badge is 2, where the sum would be 3 + 1 + 50
    // = 54. The title uses the same number as the badge.
    rig.service->chats->emit({chat("a", 3), chat("b", 1), chat("g", 50, false, false)});
    settle();
    EXPECT_EQ(rig.window->badge, (WindowBadge{2, false}));
    EXPECT_EQ(rig.window->title, QStringLiteral("Tolm by Vantor (2)"));
}

// The host over the real desktop window, which drives a window manager.
class FakeWindowManager final : public WindowManager {
public:
    // destroy() and hide() only set these flags, so a test can tell a window that was closed for
    // good from one that is merely hidden.
    bool visible = true, maximized = false, destroyed = false;
    QRectF frame{100, 100, 800, 600};
    QString title;
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool isMaximized() const override { return maximized; }
    QRectF bounds() const override { return frame; }
    // Takes the frame as given, so frame shows exactly which bounds the real window chose at its
    // start.
    void setBounds(const QRectF& r) override { frame = r; }
    void setTitle(const QString& t) override { title = t; }
    void destroy() override { destroyed = true; }
    void setPreventClose(bool on) override { preventClose = on; }
    bool isPreventClose() const override { return preventClose; }
    void emitEvent(WindowEvent e) { events_.emit(e); }
    bool preventClose = false;
};

class OneDisplay final : public Displays {
public:
    // The only screen covers 0 to 1920 across and 0 to 1080 down; saved bounds are judged against
    // it.
    std::vector<DisplayInfo> list() const override { return {DisplayInfo{QRectF(0, 0, 1920, 1080), {}, {}}}; }
};

// Like Rig, but with the real desktop window over a fake window manager. The scope is a pointer
// because its overrides need the window, which exists only after start() has run in the
// constructor's body.
struct WindowRig {
    std::shared_ptr<FakeWindowManager> wm = std::make_shared<FakeWindowManager>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<WindowManagerDesktopWindow> window;
    std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
    std::shared_ptr<HostService> service = std::make_shared<HostService>();
    std::unique_ptr<ProviderScope> scope;
    QWidget* root = new QWidget;

    explicit WindowRig(std::optional<QRectF> saved = std::nullopt, MethodChannel* channel = nullptr,
                       DesktopHostOptions options = {.macBadge = false}) {
        DesktopWindowPlatform platform{wm, std::make_shared<OneDisplay>(), channel, clock};
        // Runs the asynchronous start to its end before the scope is built, so the host never sees
        // a null window.
        window = test::run(WindowManagerDesktopWindow::start(platform, saved, false));
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            desktopWindowProvider.overrideWithValue(std::shared_ptr<DesktopWindow>(window)),
            appTrayProvider.overrideWithValue(std::shared_ptr<AppTray>(tray))});
        scope->setChild(root);
        new DesktopHost(root, desktopHostUsesOf(scope->container(), service), options);
        settle();
    }
    ProviderContainer& container() { return scope->container(); }
};

// With the host's own rule for this desktop, the count goes through the real
// window and the host program's window channel to the launcher entry: the
// sum of unread messages, as on every desktop but the Mac.
TEST(DesktopHostOnTheWindowTest, TheLauncherEntryCountsUnreadMessages) {
    auto badge = std::make_shared<NoDockBadge>();
    // Must be declared before the rig, which keeps a pointer to the runner's channel: locals are
    // destroyed in reverse order, so the channel outlives the window that uses it.
    DesktopRunner runner({}, badge);
    WindowRig rig(std::nullopt, &runner.windowChannel(), DesktopHostOptions{});
    // 3 + 1 + 50 = 54: groups count here, and so does each message.
    rig.service->chats->emit({chat("a", 3), chat("b", 1), chat("g", 50, false, false)});
    settle();
    EXPECT_EQ(badge->label(), QStringLiteral("54")) << "not the Dock's two private chats";
    // An emit replaces the whole list. Chat "b" is gone and "a" is read, which leaves the group's
    // 2.
    rig.service->chats->emit({chat("a", 0), chat("g", 2, true, false)});
    settle();
    EXPECT_EQ(badge->label(), QStringLiteral("2")) << "a muted chat counts in the sum";
    rig.service->chats->emit({});
    settle();
    EXPECT_EQ(badge->label(), QString()) << "all read: the count goes";
}

TEST(DesktopHostOnTheWindowTest, TheCloseButtonHidesIntoTheTrayOrQuits) {
    WindowRig withTray;
    withTray.wm->emitEvent(WindowEvent::close);
    settle();
    EXPECT_FALSE(withTray.wm->visible);
    EXPECT_FALSE(withTray.wm->destroyed);
    EXPECT_TRUE(withTray.wm->isPreventClose()) << "the window stays, hidden";

    WindowRig noTray;
    // The tray goes away after the start, with no setting changed, so the decision to quit has to
    // be made when the close event arrives.
    noTray.tray->hasTray = false;
    noTray.wm->emitEvent(WindowEvent::close);
    settle();
    EXPECT_TRUE(noTray.wm->destroyed);
    EXPECT_FALSE(noTray.tray->shown);
}

TEST(DesktopHostOnTheWindowTest, MovesAreSavedAndComeBackOnAVisibleScreen) {
    WindowRig rig;
    EXPECT_EQ(rig.wm->title, QStringLiteral("Tolm by Vantor"));
    // The events carry no frame, so the new one must be in place before they are sent; the window
    // then reads it through bounds().
    rig.wm->frame = QRectF(200, 150, 1000, 700);
    rig.wm->emitEvent(WindowEvent::moved);
    rig.wm->emitEvent(WindowEvent::resized);
    // Both events fall into one wait, and a full second after the last of them the frame is
    // stored.
    rig.clock->advance(1s);
    settle();
    const auto saved = rig.container().read(settingsProvider).windowBounds;
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (WindowBounds{200, 150, 1000, 700, false}));

    // The next start restores them; bounds off every display do not come back.
    const QRectF again(saved->left, saved->top, saved->width, saved->height);
    WindowRig restored(again);
    EXPECT_EQ(restored.wm->frame, again);
    // 4000 across and 3000 down lie outside the 1920 by 1080 screen. The test asks only that this
    // frame is not used as it is, and leaves the replacement open.
    WindowRig elsewhere(QRectF(4000, 3000, 1000, 700));
    EXPECT_NE(elsewhere.wm->frame, QRectF(4000, 3000, 1000, 700));
}

} // namespace tolm::desktop_host_test
