/*
 * Drives the desktop main menu as a user would, by clicks and keys on real widgets, against a fake
 * chat service and a clock that moves only when a test says so. Most tests go through Rig, which
 * builds a whole DesktopHome and opens the menu from the list's button; others call showMainMenu
 * directly with uses they filled themselves, to see what the menu does with just those. The usual
 * order is to set the fake's fields, open the menu, run the slide to its end, act, run the clock
 * again and then check. A closed menu is deleted, so tests hold it in a QPointer and read null as
 * "closed".
 */
#include "features/desktop/main_menu.h"

#include "app/section_openers.h"
#include "data/chat_exception.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "widgets/chat_pane.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"
#include "support/fake_clock.h"
#include "widgets/desktop_box.h"
#include "widgets/snack_bar.h"
#include "widgets/provider_scope.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tolm::main_menu_test {

using namespace std::chrono_literals;

// One object answers for five groups of the service, so a test that sets a field here changes what
// the menu sees whichever group it asks through. Only the calls overridden below have answers of
// their own; the others stay with the NotBuilt bases.
class MenuService final : public NotBuiltSession, public NotBuiltFolder, public NotBuiltChatList, public NotBuiltProfile,
                          public NotBuiltDirectory, public NotBuiltChatService {
public:
    // The groups point back at this very object, which must therefore stay where it was built; the
    // tests hold it in a shared_ptr.
    MenuService() {
        Answers answers;
        answers.session = this;
        answers.folders = this;
        answers.chatList = this;
        answers.profile = this;
        answers.directory = this;
        answerWith(answers);
    }
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // caller awaits it, not at the call itself.
        if (identityFails) throw ChatException(ChatError::network);
        UserIdentity identity;
        identity.userId = QStringLiteral("@me:x");
        identity.username = username;
        co_return identity;
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    FeedPtr<std::optional<ChatFolders>> watchFolders() override { return folders; }
    Feed<ConnectionStatus>& connectionStatus() override { return status; }
    Feed<bool>& loggedIn() override { return in; }
    FeedPtr<UserProfile> watchOwnProfile() override { return profile; }
    QCoro::Task<QString> openSavedMessages() override {
        // Counted before the failure is thrown, so an ask that fails counts too.
        ++savedAsked;
        if (savedFails) throw ChatException(ChatError::network);
        co_return QStringLiteral("!saved:x");
    }
    QCoro::Task<void> logout() override {
        ++logouts;
        in.emit(false);
        co_return;
    }

    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    // Starts with the default folders already there, so the home does not wait for a first emit.
    FeedPtr<std::optional<ChatFolders>> folders = std::make_shared<Feed<std::optional<ChatFolders>>>(ChatFolders::defaults());
    // Starts with no value, which is the loading state: the header has no avatar and an empty name
    // until a test emits a profile.
    FeedPtr<UserProfile> profile = std::make_shared<Feed<UserProfile>>();
    Feed<ConnectionStatus> status{ConnectionStatus::connected};
    Feed<bool> in{true};
    int savedAsked = 0;
    bool savedFails = false;
    // No value and an empty string are two different inputs here, and the username test tries
    // both.
    std::optional<QString> username;
    bool identityFails = false;
    int logouts = 0;
};

// Lets queued work run and deleted widgets really go. Outside a running event loop processEvents()
// leaves deleteLater() objects alive, so the deferred deletes are sent by hand; without that a
// closed menu's QPointer would not turn null. Handling one event may post another, hence several
// rounds.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A home in a shown 1200 by 700 window, with the service and clock replaced by fakes. Member order
// matters: service and clock come before the scope because its overrides copy their pointers, and
// on destruction the scope, with the home in it, goes first while the fakes still live.
struct Rig {
    std::shared_ptr<MenuService> service = std::make_shared<MenuService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatListFactoryProvider.overrideWithValue(plainChatListFactory()),
                         sectionOpenersOverride()}};
    DesktopHome* home = nullptr;
    // The home needs the scope's container, so it can only be built once the scope stands; the
    // scope then takes it as its child, and the raw pointer here just refers to it.
    Rig() {
        home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
        scope.setChild(home);
        scope.resize(1200, 700);
        scope.show();
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    MainMenu* open() {
        // What the list's "≡" button calls.
        EXPECT_TRUE(home->listHost().onMenu);
        // EXPECT_TRUE records a failure but does not stop, so the test is repeated to keep an
        // unset callback from being called. In that case no menu is found and the result is null,
        // which callers check before using it.
        if (home->listHost().onMenu) home->listHost().onMenu();
        settle();
        return scope.findChild<MainMenu*>();
    }
    // Steps the slide to its end.
    void slide() {
        // 20 steps of 16 ms move the clock by 320 ms, with events handled after each step so the
        // widgets follow every tick. Tests take the panel as at rest, or the closed menu as
        // deleted, after this; a slide made longer than 320 ms needs more steps here.
        for (int i = 0; i < 20; ++i) {
            clock->advance(16ms);
            settle();
        }
    }
};

// "@" and the username stand under the name, only for a user who has one.
TEST(MainMenuTest, TheUsernameLineShowsOnlyAUsernameThatIsThere) {
    struct Case {
        const char* name;
        std::optional<QString> username;
        bool fails;
        std::optional<QString> shown;
    };
    // The failing case has a username set as well, so what hides the line there is the failed call
    // and not a missing name. The empty string guards against a lone "@" being shown.
    const Case cases[] = {
        {"a username", QStringLiteral("demo"), false, QStringLiteral("@demo")},
        {"none", std::nullopt, false, std::nullopt},
        {"an empty one", QString(), false, std::nullopt},
        {"the identity fails", QStringLiteral("demo"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Set before open(), so the answers are in place whenever the menu asks for the identity.
        rig.service->username = c.username;
        rig.service->identityFails = c.fails;
        MainMenu* menu = rig.open();
        ASSERT_NE(menu, nullptr);
        rig.slide();
        auto* line = menu->findChild<MenuNameLine*>(QStringLiteral("menu-username"));
        // The line exists in all four cases and is merely hidden when there is nothing to show, so
        // a missing widget is an error even for a user without a username.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisible(), c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(line->text(), *c.shown);
            const auto* name = menu->findChild<MenuNameLine*>(QStringLiteral("menu-name"));
            EXPECT_GT(line->y(), name->y()) << "under the name";
            // QRect::bottom() is the last row inside the rectangle: a line at y 100 that is 20
            // high gives 119.
            EXPECT_LE(line->geometry().bottom(), scaledPixels(menu, kDesktopMetrics.mainMenu.headerHeight))
                << "inside the header";
        }
        EXPECT_EQ(menu->itemKeys().size(), 6u) << "the items work on";
    }
}

TEST(MainMenuTest, TheMenuButtonOpensThePanelWithTheBuiltEntries) {
    Rig rig;
    MainMenu* menu = rig.open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("main-menu-barrier"));
    // Checked before the slide: the barrier covers the window from the start, while only the panel
    // inside it moves.
    EXPECT_EQ(menu->geometry(), rig.scope.rect()) << "over the whole window";
    rig.slide();
    // The panel's final place can be compared only after the slide. Its height is the 700 that Rig
    // gives the window.
    EXPECT_EQ(menu->panel()->geometry(), QRect(0, 0, kDesktopMetrics.mainMenu.width, 700)) << "slid in from the left edge";
    // No host binds quitting here: no quit entry. Logging out lives in the settings.
    EXPECT_EQ(menu->itemKeys(), (std::vector<QString>{"menu-profile", "menu-new-group", "menu-contacts", "menu-saved",
                                                      "menu-settings", "menu-night"}));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-profile")->label(), QStringLiteral("My Profile"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-contacts")->label(), QStringLiteral("Contacts"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-new-group")->label(), QStringLiteral("New Group"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-settings")->label(), QStringLiteral("Settings"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-saved")->label(), QStringLiteral("Saved Messages"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-night")->label(), QStringLiteral("Night Mode"));
}

// The panel, its avatar, rows and their text grow with the window's
// interface scale, and follow a change of it while open.
TEST(MainMenuTest, ThePanelFollowsTheInterfaceScale) {
    // The application theme outlives a single test, so it is kept here and put back at the end.
    // The inner block destroys the Rig first, so no open menu has to follow that last change.
    const Theme before = ThemeScope::appTheme();
    {
        Rig rig;
        MainMenu* menu = rig.open();
        ASSERT_NE(menu, nullptr);
        // Without a profile there would be no avatar widget to measure.
        rig.service->profile->emit(UserProfile{QStringLiteral("@me:x"), QStringLiteral("Me Myself"), std::nullopt, {}});
        rig.slide();
        for (const double k : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(k);
            // Each factor is applied to a fresh light theme and not to the one set before, so they
            // do not multiply: the last round is 1.5, not 1.25 times 1.5. The menu stays open
            // throughout, so its sizes must come from following the change.
            ThemeScope::setAppTheme(scaledTheme(Theme::light(true), k));
            settle();
            // The expected pixels are rounded to the nearest whole, halves away from zero: 30 at a
            // factor of 1.25 is 37.5 and gives 38. A size that the menu cuts off instead of
            // rounding would miss by one.
            const auto px = [k](double v) { return int(std::lround(v * k)); };
            EXPECT_EQ(menu->panel()->width(), px(kDesktopMetrics.mainMenu.width));
            auto* avatar = menu->findChild<QWidget*>("menu-avatar");
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->size(), QSize(px(kDesktopMetrics.mainMenu.avatar), px(kDesktopMetrics.mainMenu.avatar)));
            auto* settings = menu->findChild<MainMenuItem*>("menu-settings");
            EXPECT_EQ(settings->height(), px(kDesktopMetrics.mainMenu.itemHeight));
            auto* name = menu->findChild<MenuNameLine*>("menu-name");
            // The same font the name should use, at 13 times the factor, so 19.5 at 1.5. The label
            // may be taller than the font, never shorter.
            const QFont font = Theme::of(menu).text.rowTitle.withSize(13 * k).font();
            EXPECT_GE(name->height(), QFontMetrics(font).height()) << "the name is not cut";
            EXPECT_GE(name->y(), avatar->geometry().bottom());
            // The rows follow one another under the header.
            auto* night = menu->findChild<MainMenuItem*>("menu-night");
            // Equality, not "at least": nothing stands between these two rows, so a gap that
            // rounding opened between scaled heights would show here.
            EXPECT_EQ(night->y(), settings->y() + settings->height());
            EXPECT_GE(menu->findChild<MainMenuItem*>("menu-new-group")->y(), px(kDesktopMetrics.mainMenu.headerHeight));
        }
    }
    ThemeScope::setAppTheme(before);
}

TEST(MainMenuTest, HeaderShowsTheOwnProfileOnceLoaded) {
    Rig rig;
    MainMenu* menu = rig.open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QWidget*>("menu-avatar"), nullptr) << "no avatar while the profile loads";
    EXPECT_EQ(menu->findChild<MenuNameLine*>("menu-name")->text(), QString());
    // Emitted while the menu is already open, so the header has to listen to the feed; reading it
    // once on opening would leave it empty.
    rig.service->profile->emit(UserProfile{QStringLiteral("@me:x"), QStringLiteral("Me Myself"), std::nullopt, {}});
    settle();
    EXPECT_NE(menu->findChild<QWidget*>("menu-avatar"), nullptr);
    EXPECT_EQ(menu->findChild<MenuNameLine*>("menu-name")->text(), QStringLiteral("Me Myself"));
}

TEST(MainMenuTest, ClickOutsideOrEscapeClosesIt) {
    Rig rig;
    QPointer<MainMenu> menu = rig.open();
    ASSERT_TRUE(menu);
    rig.slide();
    // The point has to lie right of the panel and inside the 1200 wide window to hit the barrier.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(800, 300));
    // Closing runs on the fake clock too, so the menu is gone only after these steps.
    rig.slide();
    EXPECT_TRUE(menu.isNull()) << "a click on the barrier closes the menu";

    // Opening again also shows that the first closing left the list's button working.
    menu = rig.open();
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    rig.slide();
    EXPECT_TRUE(menu.isNull());
}

TEST(MainMenuTest, SavedMessagesClosesTheMenuAndOpensTheChat) {
    Rig rig;
    QPointer<MainMenu> menu = rig.open();
    rig.slide();
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-saved"), Qt::LeftButton);
    rig.slide();
    EXPECT_TRUE(menu.isNull());
    // Exactly one ask: a click must not start the request twice.
    EXPECT_EQ(rig.service->savedAsked, 1);
    const auto open = rig.container().read(chatPaneProvider);
    ASSERT_TRUE(open);
    // The id is the one the fake service handed back, so the chat opened is the answer to the
    // request and not a fixed one.
    EXPECT_EQ(open->roomId, QStringLiteral("!saved:x"));
    EXPECT_EQ(open->title, QStringLiteral("Saved Messages"));
}

TEST(MainMenuTest, SavedMessagesFailureClosesTheMenuAndOpensNothing) {
    Rig rig;
    // The request then throws after the click, and three things must hold: the menu is gone, no
    // chat is set in the pane, and the user is told.
    rig.service->savedFails = true;
    QPointer<MainMenu> menu = rig.open();
    rig.slide();
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-saved"), Qt::LeftButton);
    rig.slide();
    EXPECT_TRUE(menu.isNull());
    EXPECT_FALSE(rig.container().read(chatPaneProvider));
    // Looked up from the home, because the menu that started the request no longer exists by now.
    SnackHost* snack = SnackHost::of(rig.home);
    ASSERT_TRUE(snack->current()) << "the failure is said";
    EXPECT_FALSE(snack->current()->isEmpty());
}

TEST(MainMenuTest, SettingsClosesTheMenuAndOpensTheSettingsSectionInThePane) {
    Rig rig;
    QPointer<MainMenu> menu = rig.open();
    rig.slide();
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-settings"), Qt::LeftButton);
    rig.slide();
    EXPECT_TRUE(menu.isNull());
    auto* pane = rig.home->findChild<ChatPaneColumn*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->pages()->top(), nullptr);
    EXPECT_EQ(pane->pages()->top()->objectName(), QStringLiteral("settings-screen"));
    // The last index is the page on top. Its name tells that the settings came in as a section, as
    // other sections do.
    EXPECT_EQ(pane->pages()->nameAt(pane->pages()->count() - 1), QStringLiteral("section"));
}

TEST(MainMenuTest, NightModeSwitchesTheThemeAndStaysOpen) {
    Rig rig;
    // In system mode the starting look depends on the machine, so the test reads the switch first
    // and expects the opposite: starting dark, the click must store light and turn the switch off.
    rig.container().notifier(settingsProvider)->setThemeMode(AppThemeMode::system);
    QPointer<MainMenu> menu = rig.open();
    rig.slide();
    auto* night = menu->findChild<MainMenuItem*>("menu-night");
    const bool wasDark = night->switchOn();
    QTest::mouseClick(night, Qt::LeftButton);
    rig.slide();
    ASSERT_FALSE(menu.isNull()) << "the menu stays open";
    EXPECT_EQ(rig.container().read(settingsProvider).themeMode, wasDark ? AppThemeMode::light : AppThemeMode::dark)
        << "a system mode becomes a fixed one";
    EXPECT_EQ(night->switchOn(), !wasDark);
}

TEST(MainMenuTest, GoesWithTheHomeItServes) {
    Rig rig;
    QPointer<MainMenu> menu = rig.open();
    ASSERT_TRUE(menu);
    // No click and no Escape: the menu must go because its home does. rig.home points to a deleted
    // widget after this, so the test does not touch it again.
    rig.scope.setChild(new QWidget);  // the home goes (a sign-out, a failed store)
    settle();
    EXPECT_TRUE(menu.isNull());
}

TEST(MainMenuTest, QuitEntryShowsWhenQuittingIsBound) {
    Rig rig;
    int quits = 0;
    // Bound before the menu opens, since the entries are looked at right after. The lambda refers
    // to the local counter, which lives as long as the test body.
    rig.container().read(appQuitProvider)->quit = [&] { ++quits; };
    QPointer<MainMenu> menu = rig.open();
    rig.slide();
    EXPECT_EQ(menu->itemKeys().back(), QStringLiteral("menu-quit"));
    EXPECT_EQ(menu->findChild<MainMenuItem*>("menu-quit")->label(), QStringLiteral("Quit Tolm by Vantor"));
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-quit"), Qt::LeftButton);
    // Only events are handled here and the clock stands still, so quitting must not wait for the
    // closing slide.
    settle();
    EXPECT_EQ(quits, 1);
}

// The menu takes what it uses from whoever opens it: nobody signed in, only
// Night Mode and the bound quit; signed in, the saved chat opens through the
// opener it was given.
TEST(MainMenuTest, WorksFromWhatItIsGivenWithoutTheApp) {
    const auto clock = std::make_shared<test::FakeClock>();
    // Only the clock is replaced, and a plain widget stands where the home would be. What the menu
    // knows about the account has to come through its uses.
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* window = new QWidget;
    scope.setChild(window);
    scope.resize(1200, 700);
    scope.show();
    int quits = 0;
    MainMenuUses signedOut;
    signedOut.quit = std::make_shared<AppQuit>(AppQuit{[&] { ++quits; }});
    // With no chat list and no profile given, the entries that need an account are left out, and
    // two remain.
    QPointer<MainMenu> menu = showMainMenu(window, signedOut);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->itemKeys(), (std::vector<QString>{"menu-night", "menu-quit"}));
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-quit"), Qt::LeftButton);
    settle();
    EXPECT_EQ(quits, 1);
    // Stops as soon as the menu is deleted, and at the latest after 320 ms.
    for (int i = 0; i < 20 && menu; ++i) {
        clock->advance(16ms);
        settle();
    }
    // The same pointer takes the second menu below, so the first must be gone by now.
    ASSERT_TRUE(menu.isNull());

    const auto service = std::make_shared<MenuService>();
    std::vector<std::pair<QString, std::optional<QString>>> opened;
    MainMenuUses signedIn;
    signedIn.chatList = groupRef(std::shared_ptr<ChatService>(service), &ChatService::chatList);
    signedIn.profile = groupRef(std::shared_ptr<ChatService>(service), &ChatService::profile);
    // Records the call instead of opening anything, so the id and the title handed over can be
    // checked without a home or a pane.
    signedIn.open.chat = [&](QWidget*, const QString& roomId, const std::optional<QString>& title) {
        opened.emplace_back(roomId, title);
    };
    menu = showMainMenu(window, signedIn);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->itemKeys(), (std::vector<QString>{"menu-profile", "menu-new-group", "menu-contacts", "menu-saved",
                                                      "menu-settings", "menu-night"}));
    QTest::mouseClick(menu->findChild<MainMenuItem*>("menu-saved"), Qt::LeftButton);
    for (int i = 0; i < 20; ++i) {
        clock->advance(16ms);
        settle();
    }
    EXPECT_EQ(service->savedAsked, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringLiteral("!saved:x"));
    EXPECT_EQ(opened[0].second, std::optional<QString>(QStringLiteral("Saved Messages")));
}

// Where each entry leads, through the openers the menu is given: the own
// profile as a section, the creation screens and the contacts in a desktop
// box; the menu closes first.
TEST(MainMenuTest, EachEntryOpensWhereItBelongs) {
    const auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* window = new QWidget;
    scope.setChild(window);
    scope.resize(1200, 700);
    scope.show();
    const auto service = std::make_shared<MenuService>();
    struct Opened {
        QString how;
        Section section;
    };
    std::vector<Opened> opened;
    MainMenuUses uses;
    uses.chatList = groupRef(std::shared_ptr<ChatService>(service), &ChatService::chatList);
    uses.profile = groupRef(std::shared_ptr<ChatService>(service), &ChatService::profile);
    // A Telegram tab that does not change adds the two Telegram entries to the usual six.
    uses.telegramTab = Watched<std::optional<chatlist::TelegramTab>>::fixed(
        chatlist::TelegramTab{QStringLiteral("tg"), QStringLiteral("login-1")});
    uses.open.section = [&](QWidget*, const Section& s) { opened.push_back({QStringLiteral("section"), s}); };
    uses.open.box = [&](QWidget*, const Section& s) { opened.push_back({QStringLiteral("box"), s}); };
    // The sections must carry the tab's login, "login-1", and not its other string, "tg"; the
    // comparison at the end of each round would catch a mix-up.
    const Section tgGroup = sectionNaming(SectionKind::telegramNewGroup, QStringLiteral("login-1"));
    const Section tgChannel = sectionNaming(SectionKind::telegramNewChannel, QStringLiteral("login-1"));
    struct Case {
        const char* key;
        const char* how;
        Section section;
    };
    // Six of the eight entries. Saved Messages goes through the chat opener, which is not set
    // here, and Night Mode leaves the menu open, so neither fits the checks below; both have tests
    // of their own.
    const std::vector<Case> cases{
        {"menu-profile", "section", Section{SectionKind::ownProfile}},
        {"menu-new-group", "box", Section{SectionKind::newGroup}},
        {"menu-new-telegram-group", "box", tgGroup},
        {"menu-new-telegram-channel", "box", tgChannel},
        {"menu-contacts", "box", Section{SectionKind::contacts}},
        {"menu-settings", "section", Section{SectionKind::settings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Emptied each round, so that the size of 1 below means this entry opened one thing and
        // did nothing more.
        opened.clear();
        QPointer<MainMenu> menu = showMainMenu(window, uses);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->itemKeys(),
                  (std::vector<QString>{"menu-profile", "menu-new-group", "menu-new-telegram-group",
                                        "menu-new-telegram-channel", "menu-contacts", "menu-saved", "menu-settings",
                                        "menu-night"}))
            << "eight entries on a Telegram tab";
        // Each entry has its own icon: the Telegram group and channel are no new group.
        using G = MainMenuItem::Glyph;
        const std::pair<const char*, G> glyphs[] = {
            {"menu-profile", G::profile},  {"menu-new-group", G::group},       {"menu-new-telegram-group", G::groups},
            {"menu-new-telegram-channel", G::channel}, {"menu-contacts", G::contacts}, {"menu-saved", G::saved},
            {"menu-settings", G::settings}, {"menu-night", G::night}};
        for (const auto& [key, glyph] : glyphs) {
            const auto* shown = menu->findChild<MainMenuItem*>(QString::fromLatin1(key));
            ASSERT_NE(shown, nullptr) << key;
            EXPECT_EQ(shown->glyph(), glyph) << key;
        }
        auto* item = menu->findChild<MainMenuItem*>(QString::fromLatin1(c.key));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
        for (int i = 0; i < 20 && menu; ++i) {
            clock->advance(16ms);
            settle();
        }
        EXPECT_TRUE(menu.isNull()) << "the menu closed";
        // Must hold before the first element is read.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].how, QString::fromLatin1(c.how));
        EXPECT_EQ(opened[0].section, c.section);
    }
}

// "My Profile" stands alone under the header, with a divider and a gap on
// each side; the other entries follow it.
TEST(MainMenuTest, MyProfileStandsBetweenTwoDividers) {
    Rig rig;
    MainMenu* menu = rig.open();
    ASSERT_NE(menu, nullptr);
    rig.slide();
    const auto& m = kDesktopMetrics.mainMenu;
    auto* profile = menu->findChild<MainMenuItem*>("menu-profile");
    auto* group = menu->findChild<MainMenuItem*>("menu-new-group");
    ASSERT_NE(profile, nullptr);
    // The 1 is the divider's own pixel. With a header of 100, a gap of 5 and rows of 40, the
    // profile row starts at 106 and the next entry at 106 + 40 + 5 + 1 + 5 = 157.
    EXPECT_EQ(profile->y(), m.headerHeight + 1 + m.profileGap);
    EXPECT_EQ(group->y(), profile->y() + m.itemHeight + m.profileGap + 1 + m.profileGap);
    const QImage picture = menu->grab().toImage();
    const QColor divider = Theme::of(menu).colors.divider;
    // With the same numbers the divider is drawn at 151, and the pixel two above it, 149, is still
    // in the gap and must have another colour. The second check matters: a panel filled with the
    // divider's colour would pass the first alone. Reading the picture at widget coordinates holds
    // at a device pixel ratio of 1.
    EXPECT_EQ(picture.pixelColor(100, profile->y() + m.itemHeight + m.profileGap), divider);
    EXPECT_NE(picture.pixelColor(100, profile->y() + m.itemHeight + m.profileGap - 2), divider);
}

// With the real openers: New Group and Contacts come up in a desktop box
// over the window, not in the pane; the own profile comes up in the pane.
TEST(MainMenuTest, TheBoxedEntriesShowInADesktopBoxOverTheHome) {
    Rig rig;
    // Both entries run in one home, so each round has to close its box, or the next would start
    // with one still open.
    for (const char* key : {"menu-new-group", "menu-contacts"}) {
        SCOPED_TRACE(key);
        QPointer<MainMenu> menu = rig.open();
        ASSERT_TRUE(menu);
        rig.slide();
        QTest::mouseClick(menu->findChild<MainMenuItem*>(QString::fromLatin1(key)), Qt::LeftButton);
        rig.slide();
        EXPECT_TRUE(menu.isNull());
        // Searched from the top window, since the box lies over the whole home and not inside the
        // pane.
        QPointer<DesktopBox> box = DesktopBox::openOver(rig.scope.window());
        ASSERT_TRUE(box);
        ASSERT_NE(box->page(), nullptr);
        EXPECT_EQ(box->page()->objectName(),
                  std::string(key) == "menu-contacts" ? QStringLiteral("contacts-screen") : QStringLiteral("new-group-members"));
        EXPECT_EQ(box->frame()->size(), QSize(int(kDesktopMetrics.box.width), int(kDesktopMetrics.box.height)));
        auto* pane = rig.home->findChild<ChatPaneColumn*>();
        ASSERT_NE(pane, nullptr);
        // The one page is what the pane started with, so nothing was pushed behind the box.
        EXPECT_EQ(pane->pages()->count(), 1) << "the pane keeps what it showed";
        // A point near the window's corner, outside the centred frame, so the click lands on the
        // area around the page and closes the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
        settle();
        EXPECT_TRUE(box.isNull());
    }
}

} // namespace tolm::main_menu_test
