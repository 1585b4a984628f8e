/*
 * Drives the settings tab through its widgets with a fake chat service behind it, and checks the
 * rows, dialogs, pages and header that result. Most tests use a rig that builds the service, a
 * provider scope and a page stack, pushes the tab and lets it settle. A test then clicks a widget
 * found by object name, or changes some state, and settles again before looking. The fake's public
 * fields are the shared state: answers are set there and call counters read back. Identity answers
 * are set before the tab is built, or before their provider is invalidated to make it ask again.
 */
#include "features/settings/settings_screen.h"

#include "features/diagnostics/diagnostics_screen.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/settings/own_identity.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "features/connection/connection_screen.h"
#include "features/settings/desktop_settings_screen.h"
#include "features/desktop/desktop_home.h"
#include "features/window/interface_scale.h"
#include "features/home/home_page.h"
#include "features/home/home_screen.h"
#include "features/settings/settings_pages.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/popup_menu.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/settings_row.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::settings_tab_test {

// One object answers for the session, the profile and the directory and is the chat service as
// well, so a test steers all of them through one set of fields.
class TabService final : public NotBuiltSession,
                         public NotBuiltProfile,
                         public NotBuiltDirectory,
                         public NotBuiltChatService {
public:
    TabService() {
        Answers answers;
        answers.session = this;
        answers.profile = this;
        answers.directory = this;
        answerWith(answers);
    }
    // The ask is counted before a failure is thrown, so identityAsks includes failed asks. This is
    // a coroutine: the exception is kept in the returned task and surfaces where the task is
    // awaited, not at the call.
    QCoro::Task<UserIdentity> getOwnIdentity() override {
        ++identityAsks;
        if (identityFails) throw ChatException(ChatError::network);
        UserIdentity answered = identity;
        co_return answered;
    }
    QCoro::Task<std::set<QString>> verifiedPeople() override {
        std::set<QString> listed = verified;
        co_return listed;
    }
    UserIdentity identity{QStringLiteral("@me:vantor.chat"), 7, std::nullopt};
    bool identityFails = false;
    int identityAsks = 0;
    std::set<QString> verified;
    Feed<bool>& loggedIn() override { return in; }
    FeedPtr<UserProfile> watchOwnProfile() override { return profile; }
    QCoro::Task<void> logout() override {
        ++logouts;
        co_return;
    }
    // watchOwnProfile hands out this same feed on each call, so a test that emits into it reaches
    // a tab that is already watching.
    FeedPtr<UserProfile> profile = std::make_shared<Feed<UserProfile>>();
    Feed<bool> in{true};
    int logouts = 0;
};

using test::settle;

// Members are built in declaration order, and the scope's overrides read service, so service has
// to stay above scope. Rig and provider share one object, which lets a test change its answers and
// read its counters while the tab is running.
struct Rig {
    std::shared_ptr<TabService> service = std::make_shared<TabService>();
    ProviderScope scope;
    PageStack* stack = nullptr;
    // Becomes null when the screen is destroyed, which lets find return null instead of touching a
    // dead widget.
    QPointer<SettingsScreen> screen;
    explicit Rig(bool desktop = true, std::function<void(TabService&)> prepare = {})
        : scope({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                 desktopProvider.overrideWithValue(desktop),
                 serviceAccountsProvider.overrideWithValue(
                     ServiceAccountIds{QStringLiteral("@vantor=bot:vantor.chat"), QStringLiteral("@vantor=agent:vantor.chat")})}) {
        // Runs before the screen exists, so the tab's first ask already gets the prepared answers.
        if (prepare) prepare(*service);
        stack = new PageStack;
        scope.setChild(stack);
        screen = new SettingsScreen(settingsScreenUses(scope.container()), stack);
        stack->push(screen, QStringLiteral("section"));
        scope.resize(600, 1400);
        scope.show();
        settle(4);
    }
    ProviderContainer& container() { return scope.container(); }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return screen ? screen->findChild<W*>(key) : nullptr;
    }
    // The keys of the main card's rows, top to bottom.
    std::vector<QString> mainKeys() const {
        // The first section card found is taken as the main one. Rows are sorted by their y within
        // that card, because findChildren follows the object tree, which need not match the order
        // on screen. value(0) gives null when there is no card, and the result is then empty.
        std::vector<QString> keys;
        auto* card = screen->findChildren<SectionCard*>().value(0);
        if (!card) return keys;
        std::vector<std::pair<int, QString>> rows;
        for (auto* row : card->findChildren<SettingsRow*>())
            rows.emplace_back(row->mapTo(card, QPoint(0, 0)).y(), row->objectName());
        std::sort(rows.begin(), rows.end());
        for (auto& [y, key] : rows) keys.push_back(key);
        return keys;
    }
    void tap(QWidget* w) {
        // ASSERT leaves only this function, so after a missing widget the failure is recorded and
        // the calling test goes on with its next line.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle(4);
    }
};

struct MainRowCase {
    const char* key;
    SettingsPage page;
    bool desktopOnly;
};

// The main card in its order; each row is shown exactly while its page is built.
constexpr MainRowCase kMainRowCases[] = {
    {"settings-account", SettingsPage::profile, false},
    {"settings-appearance", SettingsPage::appearance, false},
    {"settings-privacy", SettingsPage::privacy, false},
    {"settings-notifications", SettingsPage::notifications, false},
    {"settings-data", SettingsPage::dataStorage, false},
    {"settings-connection", SettingsPage::connection, false},
    {"settings-power", SettingsPage::power, false},
    {"settings-folders", SettingsPage::folders, false},
    {"settings-advanced", SettingsPage::advanced, true},
    {"settings-devices", SettingsPage::devices, false},
    {"settings-language", SettingsPage::language, false},
    {"settings-diagnostics", SettingsPage::diagnostics, false},
    {"settings-admin", SettingsPage::admin, false},
};

// The expected list is filtered by settingsPageBuilt, so for a page that is not built the row has
// to be missing too. On the phone settings-advanced drops out as well, built or not. The order
// comes from the table.
TEST(SettingsTabTest, TheMainCardShowsTheBuiltPagesInOrderOnBothLayouts) {
    for (bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        Rig rig(desktop);
        std::vector<QString> expected;
        for (const MainRowCase& c : kMainRowCases)
            if (settingsPageBuilt(c.page) && (desktop || !c.desktopOnly)) expected.push_back(QString::fromLatin1(c.key));
        EXPECT_EQ(rig.mainKeys(), expected);
        // Pages that other features already have are always among them.
        EXPECT_NE(rig.find(QStringLiteral("settings-connection")), nullptr);
        EXPECT_NE(rig.find(QStringLiteral("settings-folders")), nullptr);
        EXPECT_EQ(rig.find(QStringLiteral("settings-advanced")) != nullptr, desktop);
    }
}

// The system does not scale the app on this desktop: the tab offers the
// interface scale under its main card; the phone layout does not.
TEST(SettingsTabTest, TheDesktopTabHoldsTheInterfaceScaleCard) {
    for (bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        Rig rig(desktop);
        auto* card = rig.find<InterfaceScaleCard>(QStringLiteral("settings-scale-card"));
        EXPECT_EQ(card != nullptr, desktop);
        if (card) {
            EXPECT_TRUE(card->isVisible());
        }
    }
}

// Each case gets a fresh rig, so a page opened by one case cannot affect the next. The default
// desktop layout matters: the phone has no settings-advanced row to click.
TEST(SettingsTabTest, RowsPushTheirPagesOverTheTab) {
    struct Case {
        const char* key;
        std::function<bool(QWidget*)> isPage;
    };
    const Case cases[] = {
        {"settings-connection", [](QWidget* w) { return qobject_cast<ConnectionScreen*>(w) != nullptr; }},
        {"settings-advanced", [](QWidget* w) { return qobject_cast<DesktopSettingsScreen*>(w) != nullptr; }},
        {"settings-diagnostics", [](QWidget* w) { return qobject_cast<DiagnosticsScreen*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rig rig;
        rig.tap(rig.find(QString::fromLatin1(c.key)));
        EXPECT_EQ(rig.stack->count(), 2);
        EXPECT_TRUE(c.isPage(rig.stack->top()));
        rig.stack->pop();
        settle(4);
        EXPECT_EQ(rig.stack->top(), rig.screen.data()) << "the tab stays below";
    }
}

TEST(SettingsTabTest, TheBarIsTopLevelAndTheVersionLineIsFixed) {
    Rig rig;
    EXPECT_EQ(rig.screen->scaffold()->title(), QStringLiteral("Settings"));
    EXPECT_FALSE(rig.screen->scaffold()->backButton()->isVisible());
    auto* version = rig.find<QLabel>(QStringLiteral("settings-version"));
    ASSERT_NE(version, nullptr);
    // The whole line is compared, so a change of version or build number has to be made here as
    // well.
    EXPECT_EQ(version->text(), QStringLiteral("Tolm by Vantor 2.1.64 (build 112)"));
}

// One rig goes through all three choices, so from the second pass on a tab already on screen has
// to change its text. The row is looked up afresh each time, which works even if an update
// replaces the widget.
TEST(SettingsTabTest, TheLanguageRowNamesTheChosenLanguage) {
    Rig rig;
    if (!settingsPageBuilt(SettingsPage::language)) GTEST_SKIP() << "no language page";
    const std::pair<AppLanguage, QString> cases[] = {
        {AppLanguage::system, QStringLiteral("System default")},
        {AppLanguage::ru, QStringLiteral("Русский")},
        {AppLanguage::en, QStringLiteral("English")},
    };
    for (const auto& [language, name] : cases) {
        rig.container().notifier(settingsProvider)->setLanguage(language);
        settle(4);
        auto* row = rig.find<SettingsRow>(QStringLiteral("settings-language"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->subtitle().value_or(QString()), name);
    }
}

// The menu item and the dialog are searched from the window instead of the tab. Both answers go
// through the same steps, so a logout count of 0 or 1 depends on the last click alone.
TEST(SettingsTabTest, LogOutAsksFirstAndOnlyAYesSignsOut) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Rig rig;
        rig.tap(rig.find(QStringLiteral("settings-more")));
        auto* item = rig.scope.window()->findChild<PopupMenuRow*>(QStringLiteral("settings-logout"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("Log out"));
        rig.tap(item);
        auto* dialog = rig.scope.window()->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        rig.tap(yes ? static_cast<QWidget*>(dialog->actionButton()) : static_cast<QWidget*>(dialog->cancelButton()));
        settle(4);
        EXPECT_EQ(rig.service->logouts, yes ? 1 : 0);
    }
}

// The rig always overrides the chat service, so the setup is repeated here with the desktop flag
// alone. logOut is called directly instead of through the menu, and the dialog is then confirmed.
TEST(SettingsTabTest, WithoutAChatServiceTheTabShowsItsRowsAndALogOutOnlyAsks) {
    ProviderScope scope({desktopProvider.overrideWithValue(true)});
    auto* stack = new PageStack;
    scope.setChild(stack);
    QPointer<SettingsScreen> screen = new SettingsScreen(settingsScreenUses(scope.container()), stack);
    stack->push(screen, QStringLiteral("section"));
    scope.resize(600, 1400);
    scope.show();
    settle(4);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("settings-version")), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("settings-language")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("settings-telegram")), nullptr) << "no bridge answered";
    screen->logOut();
    settle(4);
    auto* dialog = scope.window()->findChild<ConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    settle(4);
    // The QPointer turns null if the screen is deleted, so this checks that it survived the
    // confirmed log out.
    EXPECT_TRUE(screen) << "nobody to sign out";
}

// The chat list factory returns a bare widget, so the home can be built without a real chat list.
// The same TabService goes into the provider and into homeUsesOf.
TEST(SettingsTabTest, ThePhoneHomeShowsTheTabAsItsSettingsPage) {
    auto service = std::make_shared<TabService>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopProvider.overrideWithValue(false),
                         chatListFactoryProvider.overrideWithValue(
                             [](ProviderContainer&, ChatListHost&, QWidget* parent) { return new QWidget(parent); })}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    auto* home = new HomeScreen(homeUsesOf(scope.container(), service), stack);
    stack->push(home, QStringLiteral("home"));
    scope.resize(390, 800);
    scope.show();
    settle(4);
    home->select(HomeTab::settings, true);
    settle(4);
    ASSERT_NE(home->page(HomeTab::settings), nullptr);
    auto* tab = home->page(HomeTab::settings)->findChild<SettingsScreen*>(QStringLiteral("settings-screen"));
    ASSERT_NE(tab, nullptr);
    auto* connection = tab->findChild<SettingsRow*>(QStringLiteral("settings-connection"));
    ASSERT_NE(connection, nullptr);
    QTest::mouseClick(connection, Qt::LeftButton);
    settle(4);
    EXPECT_NE(qobject_cast<ConnectionScreen*>(stack->top()), nullptr) << "pushed over the home";
}

} // namespace tolm::settings_tab_test

namespace tolm::settings_tab_test {

ProfileHeader* headerOf(const Rig& rig) { return rig.screen->findChild<ProfileHeader*>(); }

// The handle is shown only when the identity belongs to the profile's user: with me as @me and an
// answer for @bob, the username bob gives no subtitle. The badge reads "Verified account" for an
// id in the verified list. It reads "Official account" for @vantor=bot, which is not in that list
// but is one of the service accounts the rig sets up.
TEST(SettingsTabTest, TheHeaderShowsTheOwnHandleAndTheVerifiedBadgeByTheirRules) {
    struct Case {
        const char* what;
        const char* me;
        std::optional<QString> username;
        const char* identityOf;  // whose identity the directory answers
        bool inVerifiedList;
        std::optional<QString> subtitle;
        std::optional<QString> badge;
    };
    const Case cases[] = {
        {"no username, not verified", "@me:vantor.chat", std::nullopt, "@me:vantor.chat", false, std::nullopt,
         std::nullopt},
        {"a username gives the handle", "@me:vantor.chat", QStringLiteral("anna"), "@me:vantor.chat", false,
         QStringLiteral("@anna"), std::nullopt},
        {"a verified person", "@me:vantor.chat", QStringLiteral("anna"), "@me:vantor.chat", true, QStringLiteral("@anna"),
         QStringLiteral("Verified account")},
        {"the service's own account", "@vantor=bot:vantor.chat", std::nullopt, "@vantor=bot:vantor.chat", false,
         std::nullopt, QStringLiteral("Official account")},
        {"another user's identity is no handle of mine", "@me:vantor.chat", QStringLiteral("bob"), "@bob:vantor.chat",
         false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(true, [&c](TabService& service) {
            service.identity = UserIdentity{QString::fromLatin1(c.identityOf), 7, c.username};
            if (c.inVerifiedList) service.verified = {QString::fromLatin1(c.me)};
        });
        // The profile arrives after the tab is built, so the header has to combine it with an
        // identity and a verified list that were prepared earlier.
        rig.service->profile->emit(UserProfile{QString::fromLatin1(c.me), QStringLiteral("Me"), std::nullopt, QString()});
        settle(4);
        ProfileHeader* header = headerOf(rig);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->options().subtitle, c.subtitle);
        EXPECT_EQ(header->options().verifiedLabel, c.badge);
        // Checks the widgets as well as the options: an absent value must leave no child widget at
        // all, not an empty one.
        EXPECT_EQ(header->findChild<QWidget*>(QStringLiteral("profile-subtitle")) != nullptr, c.subtitle.has_value());
        EXPECT_EQ(header->findChild<QWidget*>(QStringLiteral("profile-verified")) != nullptr, c.badge.has_value());
    }
}

TEST(SettingsTabTest, TheHandleFollowsANewUsernameAndAFailedAskKeepsTheOldOne) {
    Rig rig(true, [](TabService& service) { service.identity.username = QStringLiteral("old"); });
    rig.service->profile->emit(UserProfile{QStringLiteral("@me:vantor.chat"), QStringLiteral("Me"), std::nullopt, QString()});
    settle(4);
    EXPECT_EQ(headerOf(rig)->options().subtitle, std::optional<QString>(QStringLiteral("@old")));
    // A saved username invalidates the identity; the tab shows the new handle.
    rig.service->identity.username = QStringLiteral("new");
    rig.container().invalidate(ownIdentityProvider);
    settle(4);
    EXPECT_EQ(headerOf(rig)->options().subtitle, std::optional<QString>(QStringLiteral("@new")));
    // The directory failing on a later ask leaves the handle shown.
    rig.service->identityFails = true;
    // The failure is switched on before the invalidate, so the new ask throws and @new is the last
    // answer that succeeded.
    rig.container().invalidate(ownIdentityProvider);
    settle(4);
    // One ask at the start and one per invalidate make three. Without this check the handle could
    // stay @new simply because the last ask did not happen.
    EXPECT_GE(rig.service->identityAsks, 3);
    EXPECT_EQ(headerOf(rig)->options().subtitle, std::optional<QString>(QStringLiteral("@new")));
}

} // namespace tolm::settings_tab_test
