/*
 * Checks the Telegram account page against a bridge status the test sets and a scripted login
 * service. The page frame supplies the fake clock, the provider scope and the page stack, and the
 * Rig pushes the page on it. A change reaches the page in two ways: the test alters status and
 * lets a refresh period pass on the clock, or an action on the page itself asks the bridge again.
 * Answers and failures of the login service have to be set before the tap that uses them.
 */
#include "features/accounts/telegram_screen.h"

#include "data/bridges/bridge_providers.h"
#include "data/folder_changes_provider.h"
#include "data/providers.h"
#include "features/accounts/fake_network_logins.h"
#include "features/accounts/telegram_login_screen.h"
#include "features/settings/settings_screen.h"
#include "support/settle.h"
#include "support/fake_clock.h"
#include "telegram_page_frame.h"
#include "widgets/chat_pane.h"
#include "data/settings_controller.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::telegram_screen_test {

using namespace std::chrono_literals;
using test::tgStep;

using test::settle;

// Builds one account as the bridge reports it. Connected is the default, so a test names the state
// only where it matters; an empty phone or username stands for an account without one.
BridgeLogin login(QString id, QString name, QString phone, QString username,
                  BridgeLoginState state = BridgeLoginState::connected) {
    BridgeLogin l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.phone = std::move(phone);
    l.username = std::move(username);
    l.state = state;
    return l;
}

// A page over a bridge whose answer the test sets, inside a page stack.
struct Rig : test::TelegramPageFrame {
    std::shared_ptr<test::LoginService> service;
    // Null once the page is deleted, which find() checks before searching.
    QPointer<TelegramScreen> screen;

    // Makes the service first and hands it to the constructor below, because the base frame and
    // this struct both need the same one.
    explicit Rig(std::vector<BridgeLogin> logins) : Rig(std::make_shared<test::LoginService>(), std::move(logins)) {}
    // The base is built before the members, so it gets a copy of the pointer and only then is the
    // pointer moved into service. Moving it into the base would leave service null.
    Rig(std::shared_ptr<test::LoginService> made, std::vector<BridgeLogin> logins)
        : TelegramPageFrame(made, std::move(logins)), service(std::move(made)) {
        // The frame's constructor has already built and shown the scope and the stack, so the page
        // can take its uses from the container here.
        screen = new TelegramScreen(telegramScreenUsesOf(scope->container()), stack);
        stack->push(screen, QStringLiteral("account"));
        settle(5);
    }
    test::FakeNetworkLogins& ops() { return service->logins; }
    template <class W = QWidget>
    W* find(const QString& key) const {
        return screen ? screen->findChild<W*>(key) : nullptr;
    }
    // Sets the bridge's next answer and lets the page ask for it. The period is read from the
    // model since it changes with the page's state: it is 2000 ms while an account is being
    // disconnected.
    void answer(std::vector<BridgeLogin> logins) {
        status.logins = std::move(logins);
        clock->advance(screen->model().refreshPeriod());
        settle(5);
    }
    // Clicks a widget of the page by its key. A missing widget fails the test here, but the ASSERT
    // returns from this helper only, and the caller runs on.
    void tap(const QString& key) {
        auto* w = find(key);
        ASSERT_NE(w, nullptr) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        settle(5);
    }
    // Searched from the scope and not from the page, because the dialog need not be a child of the
    // page. Null while none is open.
    ConfirmDialog* dialog() const { return scope->findChild<ConfirmDialog*>(); }
};

TEST(TelegramScreenTest, WithoutAnAccountTheIntroductionOffersToConnect) {
    Rig rig({});
    ASSERT_NE(rig.find(QStringLiteral("telegram-connect")), nullptr);
    EXPECT_EQ(rig.find(QStringLiteral("telegram-state")), nullptr);
    auto* source = rig.find<SectionNote>(QStringLiteral("telegram-source"));
    ASSERT_NE(source, nullptr);
    // Only the start and the end of the note are compared, which leaves the address between them
    // open.
    EXPECT_TRUE(source->text().startsWith(QStringLiteral("The bridge is based on mautrix-telegram (AGPL-3.0). Source code: ")));
    EXPECT_TRUE(source->text().endsWith(QStringLiteral("/source")));
}

// Where no chat service is bound the page still opens: the introduction and
// its source note stand, with no connect to run.
TEST(TelegramScreenTest, WithoutAChatServiceTheIntroductionHasNoConnect) {
    // Used for its clock, controller and stack. The page under test is a second one, pushed over
    // the rig's own and built from a container that binds no chat service.
    Rig rig({});
    ProviderContainer bare({clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)),
                            telegramProvider.overrideWithValue(rig.controller),
                            folderChangesProvider.overrideWithValue(std::shared_ptr<FolderChanges>())});
    auto* page = new TelegramScreen(telegramScreenUsesOf(bare), rig.stack);
    rig.stack->push(page, QStringLiteral("account"));
    settle(5);
    // The page decides by this whether to offer a connect at all, so the missing button is checked
    // together with its cause.
    EXPECT_FALSE(page->model().offersLogins());
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("telegram-connect")), nullptr);
    EXPECT_NE(page->findChild<SectionNote*>(QStringLiteral("telegram-source")), nullptr);
}

TEST(TelegramScreenTest, ConnectPushesTheLoginAndItsEndRefreshesThePage) {
    Rig rig({});
    // The first answer goes to the start of the login and the second to the submitted phone, which
    // ends it at once without a code page.
    rig.ops().answers = {tgStep(TelegramStepKind::phone, "p"), tgStep(TelegramStepKind::done)};
    rig.tap(QStringLiteral("telegram-connect"));
    ASSERT_EQ(rig.ops().starts.size(), 1u);
    auto* page = qobject_cast<TelegramLoginScreen*>(rig.stack->top());
    ASSERT_NE(page, nullptr) << "the login is pushed over the page";
    // The account page lives on under the login, and its button stays disabled so that no second
    // login starts.
    EXPECT_FALSE(rig.find<QAbstractButton>(QStringLiteral("telegram-connect"))->isEnabled()) << "connecting";
    // Set before the login ends, because its end asks the bridge again. The clock is not moved in
    // this test, so the new account cannot have come from the periodic refresh.
    rig.status.logins = {login("100", "Anna", "+79123456789", "anna")};
    // Drives the flow directly instead of typing, as only the end of the login matters here.
    page->flow().setCallingCode(QStringLiteral("7"));
    page->flow().setNational(QStringLiteral("9123456789"));
    page->flow().submitPhone();
    settle(5);
    EXPECT_EQ(rig.stack->top(), rig.screen.data()) << "the login went when done";
    ASSERT_NE(rig.find(QStringLiteral("telegram-state")), nullptr) << "the new account shows";
    EXPECT_NE(rig.find(QStringLiteral("telegram-username")), nullptr);
}

TEST(TelegramScreenTest, AConnectedAccount) {
    Rig rig({login("100", "Anna", "+79123456789", "anna")});
    auto* state = rig.find<InfoRow>(QStringLiteral("telegram-state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->valueText(), QStringLiteral("Connected"));
    EXPECT_EQ(state->valueColor(), Theme::of(state).colors.success) << "drawn green";
    auto* username = rig.find<InfoRow>(QStringLiteral("telegram-username"));
    ASSERT_NE(username, nullptr);
    // The bridge gives the bare name "anna"; the page adds the at sign.
    EXPECT_EQ(username->valueText(), QStringLiteral("@anna"));
    EXPECT_EQ(rig.find(QStringLiteral("telegram-reconnect")), nullptr);
    EXPECT_NE(rig.find(QStringLiteral("telegram-add-account")), nullptr);
    auto* end = rig.find<SettingsRow>(QStringLiteral("telegram-disconnect"));
    ASSERT_NE(end, nullptr);
    // With a single account the row speaks of Telegram as a whole; with two it names the account.
    EXPECT_EQ(end->title(), QStringLiteral("Disconnect Telegram"));
}

// The text is the same as for a connected account, so the colour is the only thing that tells the
// two states apart.
TEST(TelegramScreenTest, APhoneOfflineAccountReadsConnectedWithoutTheGreen) {
    Rig rig({login("100", "Anna", "+79123456789", "anna", BridgeLoginState::phoneOffline)});
    auto* state = rig.find<InfoRow>(QStringLiteral("telegram-state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->valueText(), QStringLiteral("Connected"));
    const Theme& theme = Theme::of(state);
    // The row title's own colour where the theme sets one, otherwise the general text colour.
    EXPECT_EQ(state->valueColor(), theme.text.rowTitle.colorOr(theme.colors.text)) << "the row's usual colour";
    EXPECT_EQ(rig.find(QStringLiteral("telegram-reconnect")), nullptr);
}

// The switch stands for the setting the notification centre reads: it shows
// the stored value, writes a flip and follows a change made elsewhere.
TEST(TelegramScreenTest, TheNotificationsSwitchFollowsAndWritesTheSetting) {
    Rig rig({login("100", "Anna", "+79123456789", "anna")});
    // The setting's notifier stands for a change made outside the page.
    auto settings = rig.scope->container().notifier(settingsProvider);
    auto* row = rig.find<SwitchRow>(QStringLiteral("telegram-notifications"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), QStringLiteral("Telegram notifications"));
    EXPECT_TRUE(row->value()) << "on by default";
    rig.tap(QStringLiteral("telegram-notifications"));
    // Read from the container and not from the switch, to show that the flip was stored and not
    // just drawn.
    EXPECT_FALSE(rig.scope->container().read(settingsProvider).telegramNotifications);
    settings->setTelegramNotifications(true);
    settle(5);
    // Looked up afresh, so the check does not depend on the earlier row having outlived the
    // change.
    row = rig.find<SwitchRow>(QStringLiteral("telegram-notifications"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->value()) << "a change made elsewhere shows";
    settings->setTelegramNotifications(false);
    settle(5);
    EXPECT_FALSE(rig.find<SwitchRow>(QStringLiteral("telegram-notifications"))->value());
    // The note is known by its opening words, so all the section notes on the page are searched
    // for them.
    bool noted = false;
    for (auto* note : rig.screen->findChildren<SectionNote*>())
        noted = noted || note->text().startsWith(QStringLiteral("If the Telegram app is also on this phone"));
    EXPECT_TRUE(noted) << "the double-notification note under the switch";
}

// An empty username must leave the row out, not show a lone at sign.
TEST(TelegramScreenTest, AnAccountWithoutUsernameHasNoUsernameRow) {
    Rig rig({login("100", "Anna", "", "")});
    EXPECT_EQ(rig.find(QStringLiteral("telegram-username")), nullptr);
}

TEST(TelegramScreenTest, AnEndedAccountOffersReconnectWithItsPhone) {
    Rig rig({login("100", "Anna", "+79123456789", "anna", BridgeLoginState::ended)});
    auto* state = rig.find<InfoRow>(QStringLiteral("telegram-state"));
    EXPECT_EQ(state->valueText(), QStringLiteral("The session was ended in Telegram"));
    EXPECT_EQ(state->valueColor(), Theme::of(state).colors.danger) << "drawn red";
    // Queued before the tap, because tapping reconnect starts a login at once and needs a first
    // step.
    rig.ops().answers = {tgStep(TelegramStepKind::phone)};
    rig.tap(QStringLiteral("telegram-reconnect"));
    ASSERT_EQ(rig.ops().starts.size(), 1u);
    // A reconnect hands over the id of the old login, so that it is renewed and not joined by
    // another one.
    EXPECT_EQ(rig.ops().starts[0], QStringLiteral("100")) << "the ended login's id";
    EXPECT_NE(qobject_cast<TelegramLoginScreen*>(rig.stack->top()), nullptr);
}

// The first account keeps the plain keys, while the second's keys end in its id, as in
// "telegram-disconnect-200". Two accounts also take away the row for adding one.
TEST(TelegramScreenTest, TwoAccountsShowASecondAccountCardAndNoAddAccount) {
    Rig rig({login("100", "Anna", "+79123456789", "anna"), login("200", "Work", "+447700900123", "")});
    EXPECT_EQ(rig.find(QStringLiteral("telegram-add-account")), nullptr);
    EXPECT_NE(rig.find(QStringLiteral("telegram-account-200")), nullptr);
    EXPECT_EQ(rig.find<SettingsRow>(QStringLiteral("telegram-disconnect"))->title(), QStringLiteral("Disconnect Anna"));
    EXPECT_EQ(rig.find<SettingsRow>(QStringLiteral("telegram-disconnect-200"))->title(),
              QStringLiteral("Disconnect Work"));
}

TEST(TelegramScreenTest, DisconnectingTheSecondAccountHidesOnlyItsRow) {
    Rig rig({login("100", "Anna", "+79123456789", "anna"), login("200", "Work", "+447700900123", "")});
    // The tap only opens the question; the disconnect is sent by the dialog's action button.
    rig.tap(QStringLiteral("telegram-disconnect-200"));
    ConfirmDialog* dialog = rig.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->actionButton()->objectName(), QStringLiteral("telegram-disconnect-confirm"));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    settle(5);
    // Exactly one call, with the id of the second account.
    EXPECT_EQ(rig.ops().disconnects, std::vector<QString>{"200"});
    EXPECT_EQ(rig.find(QStringLiteral("telegram-disconnect-200")), nullptr);
    EXPECT_NE(rig.find(QStringLiteral("telegram-disconnect")), nullptr) << "the other account keeps its row";
    EXPECT_EQ(rig.find(QStringLiteral("telegram-add-account")), nullptr) << "hidden while one goes";
    auto* card = rig.find(QStringLiteral("telegram-account-200"));
    ASSERT_NE(card, nullptr);
    // The card stays until the bridge stops listing the account and says meanwhile what is going
    // on, in one of its info rows.
    bool disconnecting = false;
    for (auto* row : card->findChildren<InfoRow*>())
        if (row->valueText() == QStringLiteral("Disconnecting…")) disconnecting = true;
    EXPECT_TRUE(disconnecting);
    EXPECT_EQ(rig.screen->model().refreshPeriod(), 2000ms);
    // The bridge's next answer no longer has account 200. Only then does the card go and the row
    // for adding an account come back.
    rig.answer({login("100", "Anna", "+79123456789", "anna")});
    EXPECT_EQ(rig.find(QStringLiteral("telegram-account-200")), nullptr);
    EXPECT_NE(rig.find(QStringLiteral("telegram-add-account")), nullptr);
}

TEST(TelegramScreenTest, AFailedDisconnectShowsTheErrorLine) {
    Rig rig({login("100", "Anna", "+79123456789", "anna")});
    // Makes the disconnect call itself fail, after the dialog was confirmed.
    rig.ops().failDisconnect = ChatError::telegramUnavailable;
    rig.tap(QStringLiteral("telegram-disconnect"));
    ASSERT_NE(rig.dialog(), nullptr);
    QTest::mouseClick(rig.dialog()->actionButton(), Qt::LeftButton);
    settle(5);
    auto* line = rig.find<QLabel>(QStringLiteral("telegram-connect-error"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("The Telegram service is unavailable right now. Please try again later."));
    // The account is still linked after a failure, so its row has to stay for another try.
    EXPECT_NE(rig.find(QStringLiteral("telegram-disconnect")), nullptr);
}

TEST(TelegramScreenTest, TheSettingsNetworksCardOpensTheTelegramPage) {
    Rig rig({login("100", "Anna", "+79123456789", "anna")});
    // Pushed over the rig's account page, so before the click the top of the stack is the settings
    // page.
    auto* settings = new SettingsScreen(settingsScreenUses(rig.scope->container()), rig.stack);
    rig.stack->push(settings, QStringLiteral("section"));
    settle(5);
    auto* row = settings->findChild<SettingsRow*>(QStringLiteral("settings-telegram"));
    ASSERT_NE(row, nullptr);
    // The value is optional; a missing one counts as empty and fails here. Its wording is left
    // open.
    EXPECT_FALSE(row->value().value_or(QString()).isEmpty());
    EXPECT_EQ(settings->findChild<QWidget*>(QStringLiteral("settings-whatsapp")), nullptr)
        << "no row for a bridge that never answered";
    QTest::mouseClick(row, Qt::LeftButton);
    settle(5);
    EXPECT_NE(qobject_cast<TelegramScreen*>(rig.stack->top()), nullptr);
}

} // namespace tolm::telegram_screen_test
