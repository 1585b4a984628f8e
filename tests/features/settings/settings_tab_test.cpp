#include "features/settings/settings_screen.h"

#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "features/connection/connection_screen.h"
#include "features/desktop/desktop_settings_screen.h"
#include "features/desktop/desktop_home.h"
#include "features/home/home_screen.h"
#include "features/settings/settings_pages.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/popup_menu.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::settings_tab_test {

class TabService final : public NotBuiltSession, public NotBuiltProfile, public NotBuiltChatService {
public:
    TabService() {
        Answers answers;
        answers.session = this;
        answers.profile = this;
        answerWith(answers);
    }
    Feed<bool>& loggedIn() override { return in; }
    FeedPtr<UserProfile> watchOwnProfile() override { return profile; }
    QCoro::Task<void> logout() override {
        ++logouts;
        co_return;
    }
    FeedPtr<UserProfile> profile = std::make_shared<Feed<UserProfile>>();
    Feed<bool> in{true};
    int logouts = 0;
};

void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Rig {
    std::shared_ptr<TabService> service = std::make_shared<TabService>();
    ProviderScope scope;
    PageStack* stack = nullptr;
    QPointer<SettingsScreen> screen;
    explicit Rig(bool desktop = true)
        : scope({chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                 desktopProvider.overrideWithValue(desktop)}) {
        stack = new PageStack;
        scope.setChild(stack);
        screen = new SettingsScreen(scope.container(), stack);
        stack->push(screen, QStringLiteral("section"));
        scope.resize(600, 1400);
        scope.show();
        settle();
    }
    ProviderContainer& container() { return scope.container(); }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return screen ? screen->findChild<W*>(key) : nullptr;
    }
    // The keys of the main card's rows, top to bottom.
    std::vector<QString> mainKeys() const {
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
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        settle();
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

TEST(SettingsTabTest, RowsPushTheirPagesOverTheTab) {
    struct Case {
        const char* key;
        std::function<bool(QWidget*)> isPage;
    };
    const Case cases[] = {
        {"settings-connection", [](QWidget* w) { return qobject_cast<ConnectionScreen*>(w) != nullptr; }},
        {"settings-advanced", [](QWidget* w) { return qobject_cast<DesktopSettingsScreen*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Rig rig;
        rig.tap(rig.find(QString::fromLatin1(c.key)));
        EXPECT_EQ(rig.stack->count(), 2);
        EXPECT_TRUE(c.isPage(rig.stack->top()));
        rig.stack->pop();
        settle();
        EXPECT_EQ(rig.stack->top(), rig.screen.data()) << "the tab stays below";
    }
}

TEST(SettingsTabTest, TheBarIsTopLevelAndTheVersionLineIsFixed) {
    Rig rig;
    EXPECT_EQ(rig.screen->scaffold()->title(), QStringLiteral("Settings"));
    EXPECT_FALSE(rig.screen->scaffold()->backButton()->isVisible());
    auto* version = rig.find<QLabel>(QStringLiteral("settings-version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Tolm by Vantor 2.1.64 (build 112)"));
}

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
        settle();
        auto* row = rig.find<SettingsRow>(QStringLiteral("settings-language"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->subtitle().value_or(QString()), name);
    }
}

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
        settle();
        EXPECT_EQ(rig.service->logouts, yes ? 1 : 0);
    }
}

TEST(SettingsTabTest, ThePhoneHomeShowsTheTabAsItsSettingsPage) {
    auto service = std::make_shared<TabService>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         desktopProvider.overrideWithValue(false),
                         chatListFactoryProvider.overrideWithValue(
                             [](ProviderContainer&, ChatListHost&, QWidget* parent) { return new QWidget(parent); })}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    auto* home = new HomeScreen(scope.container(), HomeScreen::Uses{service}, stack);
    stack->push(home, QStringLiteral("home"));
    scope.resize(390, 800);
    scope.show();
    settle();
    home->select(HomeTab::settings, true);
    settle();
    ASSERT_NE(home->page(HomeTab::settings), nullptr);
    auto* tab = home->page(HomeTab::settings)->findChild<SettingsScreen*>(QStringLiteral("settings-screen"));
    ASSERT_NE(tab, nullptr);
    auto* connection = tab->findChild<SettingsRow*>(QStringLiteral("settings-connection"));
    ASSERT_NE(connection, nullptr);
    QTest::mouseClick(connection, Qt::LeftButton);
    settle();
    EXPECT_NE(qobject_cast<ConnectionScreen*>(stack->top()), nullptr) << "pushed over the home";
}

} // namespace tolm::settings_tab_test
