// The WhatsApp account page as a user meets it: what each bridge status
// shows, the controls and their keys, the state line's text and colour,
// the notifications switch, Connect opening the pairing login on the page
// stack, disconnecting, and that an unchanged status builds nothing again.

#include "features/accounts/instagram_account_screen.h"
#include "features/accounts/whatsapp_account_screen.h"
#include "features/accounts/whatsapp_login_screen.h"

#include "data/settings_controller.h"
#include "features/accounts/whatsapp_page_rig.h"
#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_note.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::account_pages {
namespace {

using accounts::StateTone;
using accounts::WhatsAppLoginScreen;
using accounts::WhatsAppScreen;

// Bridge answers are queued before the page opens, because opening it already asks for the status.
// Two statuses must lead to the same introduction: one that says there is no login, and a
// default-built BridgeStatus that carries nothing at all. The introduction and the account view
// exclude each other, so Connect present goes with the state line absent.
TEST(WhatsAppScreen, IntroductionWithConnectWhenNoAccount) {
    for (const BridgeStatus& s : {noLogin(), BridgeStatus{}}) {
        // Each status gets its own rig, so no answer or page from one round reaches the next.
        Rig rig(ChatNetwork::whatsapp);
        rig.bridge.then(s);
        rig.open<WhatsAppScreen>();
        auto* connect = rig.find<QAbstractButton>(QStringLiteral("whatsapp-connect"));
        ASSERT_TRUE(connect);
        EXPECT_TRUE(connect->isEnabled());
        EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-state")));
        EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-connect-error")));
    }
}

// Where no chat service is bound the pages still open: the introduction
// stands, and without a login group there is nothing to connect through.
TEST(WhatsAppScreen, WithoutAChatServiceTheIntroductionHasNoConnect) {
    for (const ChatNetwork network : {ChatNetwork::whatsapp, ChatNetwork::instagram}) {
        SCOPED_TRACE(chatNetworkName(network).toStdString());
        Rig rig(network);
        rig.bridge.then(noLogin());
        // The rig supplies the stack, the clock and the scripted bridge here, while the page reads
        // its providers from the second container below.
        const auto& provider = network == ChatNetwork::whatsapp ? whatsappProvider : instagramProvider;
        // The list has no override for chatServiceProvider, and that gap is the case under test.
        // The bridge still answers "no login", the status that otherwise brings up Connect.
        ProviderContainer bare({
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(rig.clock)),
            provider.overrideWithValue(rig.bridge.controller),
            countriesProvider.overrideWith([](Ref&) { return countriesNow(sampleCountries()); }),
            instagramWebLoginProvider.overrideWithValue(std::shared_ptr<InstagramWebLogin>(rig.web)),
        });
        // The page is built by hand rather than through rig.open, since it has to take its uses
        // from the bare container.
        QWidget* page = nullptr;
        if (network == ChatNetwork::whatsapp) page = new WhatsAppScreen(accounts::whatsappScreenUsesOf(bare));
        else page = new accounts::InstagramScreen(accounts::instagramScreenUsesOf(bare));
        rig.stack.push(page, QStringLiteral("account"));
        rig.stack.show();
        // The fake clock moves by nothing, so the checks below see the page as the status at
        // opening leaves it.
        rig.clock->advance(std::chrono::milliseconds(0));
        rig.settle();
        // The widget names start with the network's name, so the two absence checks mean something
        // only while chatNetworkName gives the same prefix that the pages use.
        const QString prefix = chatNetworkName(network);
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(page->findChild<QWidget*>(prefix + QStringLiteral("-connect")));
        EXPECT_FALSE(page->findChild<QWidget*>(prefix + QStringLiteral("-state")));
    }
}

// Two attempts run on one page. The first start is answered with a phone step and opens the login;
// the second fails and must stay on the account page with an error line.
TEST(WhatsAppScreen, ConnectOpensThePairingLoginAndAFailureShowsItsLine) {
    Rig rig(ChatNetwork::whatsapp);
    rig.bridge.then(noLogin());
    rig.open<WhatsAppScreen>();
    // The start's answer has to be queued before the click, because the click is what asks for it.
    rig.service.logins.whatsappStarts.then(
        {QStringLiteral("L1"), QStringLiteral("fi.mau.whatsapp.login.phone"), QStringLiteral("t1")});
    QTest::mouseClick(rig.find<QAbstractButton>(QStringLiteral("whatsapp-connect")), Qt::LeftButton);
    rig.settle();
    // The QPointer turns null by itself when the login page is deleted. The check after Back
    // relies on this to tell a deleted page from one that is merely hidden.
    QPointer<WhatsAppLoginScreen> login = qobject_cast<WhatsAppLoginScreen*>(rig.stack.top());
    ASSERT_TRUE(login);
    // The stack holds two pages once the account page is open, so the login makes three and going
    // back returns it to two.
    EXPECT_EQ(rig.stack.count(), 3);
    // Leaving the login from the phone entry comes back to the page.
    rig.service.logins.whatsappCancels.then(scripted::None{});
    QTest::mouseClick(login->backButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.stack.count(), 2);
    EXPECT_TRUE(login.isNull()) << "the login page went, and its result with it";
    EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-connect-error")));

    // The same button is pressed again after the first login was abandoned, which also shows that
    // a cancelled attempt leaves Connect usable.
    rig.service.logins.whatsappStarts.fail(ChatError::whatsappLoginsOff);
    QTest::mouseClick(rig.find<QAbstractButton>(QStringLiteral("whatsapp-connect")), Qt::LeftButton);
    rig.settle();
    // The label is looked up only after settling, since it does not exist until the start has
    // failed.
    auto* error = rig.find<QLabel>(QStringLiteral("whatsapp-connect-error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Connecting WhatsApp is not available right now. Please try again later."));
}

// Each row gives the whole account view for one login state. Connected and confirm share their
// text and differ only in tone, so the tone has to be checked apart from the text. Reconnect
// belongs to the ended state alone, and the offline note to phoneOffline alone.
TEST(WhatsAppScreen, AccountViewByLoginState) {
    struct Case {
        BridgeLoginState state;
        QString text;
        StateTone tone;
        bool reconnect;
        bool phoneOfflineNote;
    };
    const std::vector<Case> cases = {
        {BridgeLoginState::connected, QStringLiteral("Connected"), StateTone::success, false, false},
        {BridgeLoginState::confirm, QStringLiteral("Connected"), StateTone::usual, false, false},
        {BridgeLoginState::phoneOffline, QStringLiteral("The phone has been offline for long"), StateTone::danger,
         false, true},
        {BridgeLoginState::connecting, QStringLiteral("Connecting…"), StateTone::usual, false, false},
        {BridgeLoginState::offline, QStringLiteral("No connection to WhatsApp"), StateTone::usual, false, false},
        {BridgeLoginState::ended, QStringLiteral("Unlinked in WhatsApp"), StateTone::danger, true, false},
    };
    for (const Case& c : cases) {
        Rig rig(ChatNetwork::whatsapp);
        rig.bridge.then(withLogin(c.state));
        rig.open<WhatsAppScreen>();
        auto* state = rig.find<InfoRow>(QStringLiteral("whatsapp-state"));
        ASSERT_TRUE(state) << c.text.toStdString();
        EXPECT_EQ(state->valueText(), c.text);
        // The tone is published as a dynamic property holding the enum's integer, so the page and
        // this check must keep casting the same StateTone values.
        EXPECT_EQ(state->property("tone").toInt(), static_cast<int>(c.tone)) << c.text.toStdString();
        // Comparing presence with the expected flag checks both directions: the button must be
        // there for ended and must be missing for the other five states.
        EXPECT_EQ(rig.find(QStringLiteral("whatsapp-reconnect")) != nullptr, c.reconnect) << c.text.toStdString();
        EXPECT_EQ(rig.find(QStringLiteral("whatsapp-phone-offline")) != nullptr, c.phoneOfflineNote)
            << c.text.toStdString();
        // Disconnect and the notifications switch stay in every login state, even after the link
        // has ended, while Connect belongs to the introduction.
        EXPECT_TRUE(rig.find(QStringLiteral("whatsapp-disconnect"))) << c.text.toStdString();
        EXPECT_TRUE(rig.find(QStringLiteral("whatsapp-notifications"))) << c.text.toStdString();
        EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-connect")));
    }
}

// The title falls back to the formatted phone when the name is empty or is the phone number
// itself. In those cases there is no subtitle, as it would show the same number twice. For
// example, "Anna" puts the number in the subtitle, while "+79161234567" becomes the title "+7 916
// 123 45 67" with nothing under it.
TEST(WhatsAppScreen, TitleIsTheNameOrTheFormattedPhone) {
    struct Case {
        QString name;
        QString title;
        // An empty optional means that the header has no subtitle, which is not the same as an
        // empty one.
        std::optional<QString> subtitle;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Anna"), QStringLiteral("Anna"), QStringLiteral("+7 916 123 45 67")},
        {QStringLiteral("+79161234567"), QStringLiteral("+7 916 123 45 67"), std::nullopt},
        {QString(), QStringLiteral("+7 916 123 45 67"), std::nullopt},
    };
    for (const Case& c : cases) {
        Rig rig(ChatNetwork::whatsapp);
        rig.bridge.then(withLogin(BridgeLoginState::connected, c.name));
        rig.open<WhatsAppScreen>();
        auto* header = rig.find<ProfileHeader>(QString());
        // The fallback searches by type on the top page, so the test does not depend on the header
        // having an object name.
        if (!header) header = rig.stack.top()->findChild<ProfileHeader*>();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->options().title, c.title) << c.name.toStdString();
        EXPECT_EQ(header->options().subtitle, c.subtitle) << c.name.toStdString();
    }
}

// Each network's switch stands for the setting the notification centre
// reads: it shows the stored value, writes a flip and follows a change made
// elsewhere, with the double-notification note under it.
TEST(WhatsAppScreen, TheNotificationsSwitchFollowsAndWritesItsNetworksSetting) {
    const struct {
        ChatNetwork network;
        const char* key;
        const char* title;
        // A pointer to the data member reads the stored value and a pointer to the setter writes
        // it, which lets one test body serve both networks.
        bool AppSettings::*setting;
        void (SettingsController::*set)(bool);
        const char* note;
    } cases[] = {
        {ChatNetwork::whatsapp, "whatsapp-notifications", "WhatsApp notifications", &AppSettings::whatsappNotifications,
         &SettingsController::setWhatsAppNotifications, "whatsappDoubleNotifyNote"},
        {ChatNetwork::instagram, "instagram-notifications", "Instagram notifications",
         &AppSettings::instagramNotifications, &SettingsController::setInstagramNotifications,
         "instagramDoubleNotifyNote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Rig rig(c.network);
        rig.bridge.then(withLogin(BridgeLoginState::connected));
        if (c.network == ChatNetwork::whatsapp) rig.open<WhatsAppScreen>();
        else rig.open<accounts::InstagramScreen>();
        const QString key = QString::fromLatin1(c.key);
        auto* row = qobject_cast<SwitchRow*>(rig.find(key));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->title(), QString::fromUtf8(c.title));
        EXPECT_TRUE(row->value()) << "on by default";
        bool noted = false;
        // The expected note comes from the localizations by key, so this check keeps holding when
        // the note is reworded.
        const QString note = AppLocalizations::of(rig.stack.top()).text(c.note);
        // A page may hold several section notes, so the right one is recognised by its text.
        for (auto* n : rig.stack.top()->findChildren<SectionNote*>()) noted = noted || n->text() == note;
        EXPECT_TRUE(noted) << "the double-notification note";

        QTest::mouseClick(row, Qt::LeftButton);
        // The store is read straight after the click with no settling between, so the switch has
        // to write its flip at once.
        EXPECT_FALSE(rig.container->read(settingsProvider).*(c.setting));
        // This write goes through the settings notifier and past the switch, as a change from
        // another page would. The raw pointer is taken because standard smart pointers have no ->*
        // operator.
        auto settings = rig.container->notifier(settingsProvider);
        (settings.get()->*(c.set))(true);
        rig.settle();
        // The row is looked up again because a rebuild may have replaced the one found earlier.
        row = qobject_cast<SwitchRow*>(rig.find(key));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->value()) << "a change made elsewhere shows";
    }
}

TEST(WhatsAppScreen, DisconnectAsksThenWaitsWithASpinner) {
    Rig rig(ChatNetwork::whatsapp);
    // An ended login offers both Disconnect and Reconnect, so the later checks that both are gone
    // have something to prove.
    rig.bridge.then(withLogin(BridgeLoginState::ended));
    auto* page = rig.open<WhatsAppScreen>();
    rig.service.logins.whatsappDisconnects.then(scripted::None{});
    QTest::mouseClick(rig.find<QAbstractButton>(QStringLiteral("whatsapp-disconnect")), Qt::LeftButton);
    rig.settle();
    // The confirmation is looked for in the active modal widget first. If there is none, or it
    // lacks the button, all top-level widgets are searched, so the test does not depend on how the
    // platform reports modality.
    auto* yes = QApplication::activeModalWidget()
                    ? QApplication::activeModalWidget()->findChild<QAbstractButton*>(
                          QStringLiteral("whatsapp-disconnect-confirm"))
                    : nullptr;
    if (!yes)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("whatsapp-disconnect-confirm"))) yes = b;
    ASSERT_TRUE(yes);
    // Calling click() needs no position or mouse event, so it works wherever the dialog was
    // placed.
    yes->click();
    rig.settle();
    // Comparing the whole list checks the login id and also that exactly one request was sent.
    EXPECT_EQ(rig.service.logins.whatsappDisconnected, std::vector<QString>{QStringLiteral("42")});
    // The accepted request does not end the wait. The page stays in the disconnecting state, with
    // its controls taken away, until the bridge reports a status without a login.
    EXPECT_TRUE(page->model().disconnecting());
    auto* state = rig.find<InfoRow>(QStringLiteral("whatsapp-state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->valueText(), QStringLiteral("Disconnecting…"));
    EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-disconnect")));
    EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-reconnect")));
    rig.bridge.always(noLogin());
    // Two seconds on the fake clock are enough for the page to ask for the status again, and the
    // answer brings the introduction back.
    rig.clock->advance(std::chrono::milliseconds(2000));
    rig.settle();
    EXPECT_TRUE(rig.find(QStringLiteral("whatsapp-connect")));
}

TEST(WhatsAppScreen, AnUnchangedStatusBuildsNothingAgain) {
    Rig rig(ChatNetwork::whatsapp);
    rig.bridge.then(withLogin(BridgeLoginState::connected));
    auto* page = rig.open<WhatsAppScreen>();
    // The count is taken after opening, so it does not matter how many builds opening the page
    // needs.
    const int builds = page->builds();
    for (int i = 0; i < 5; ++i) {
        rig.clock->advance(std::chrono::milliseconds(10000));
        rig.settle();
    }
    // One request at opening and at least one in each of the five rounds make six or more. Without
    // this check the equal build count below could simply mean that nothing was asked.
    EXPECT_GE(rig.bridge.asked, 6);
    EXPECT_EQ(page->builds(), builds);
    rig.bridge.always(withLogin(BridgeLoginState::offline));
    rig.clock->advance(std::chrono::milliseconds(10000));
    rig.settle();
    // A changed status must cost exactly one build, so the page neither misses the change nor
    // builds twice for it.
    EXPECT_EQ(page->builds(), builds + 1);
}

TEST(WhatsAppScreen, ALoadFailureShowsOnlyItsNote) {
    Rig rig(ChatNetwork::whatsapp);
    // With the load failed, the page cannot know whether an account is linked, so it must not
    // offer Connect as if there were none.
    rig.bridge.fail(ChatError::whatsappUnavailable);
    rig.open<WhatsAppScreen>();
    EXPECT_FALSE(rig.find(QStringLiteral("whatsapp-connect")));
    bool found = false;
    for (auto* note : rig.stack.top()->findChildren<SectionNote*>())
        found = found || note->text() ==
                             QStringLiteral("The WhatsApp service is temporarily unavailable. Please try again later.");
    EXPECT_TRUE(found);
}

TEST(WhatsAppScreen, WithoutTheLoginGroupNothingConnectsOrDisconnects) {
    // The two statuses cover all three buttons between them: no login would bring Connect, and an
    // ended login would bring Reconnect and Disconnect.
    for (const BridgeStatus& status : {noLogin(), withLogin(BridgeLoginState::ended)}) {
        // Here a chat service is bound but its login group is not built, unlike the earlier case
        // where no service is bound at all.
        NotBuiltChatService service({ChatGroup::networkLogins});
        scripted::Bridge bridge;
        bridge.then(status);
        auto clock = std::make_shared<FakeClock>();
        // The service lives on the stack, so its shared pointer gets a deleter that does nothing.
        // It is declared before the container and therefore outlives it.
        ProviderContainer container({
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(&service, [](ChatService*) {})),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            whatsappProvider.overrideWithValue(bridge.controller),
            countriesProvider.overrideWith([](Ref&) { return countriesNow(sampleCountries()); }),
        });
        // The page is declared after the container, so it is destroyed first, while the providers
        // it uses still exist.
        WhatsAppScreen page(accounts::whatsappScreenUsesOf(container));
        clock->advance(std::chrono::milliseconds(0));
        // There is no rig to settle here, so the event loop is turned by hand. Several passes let
        // events that were posted by other events run too.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("whatsapp-connect")));
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("whatsapp-reconnect")));
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("whatsapp-disconnect")));
    }
}

} // namespace
} // namespace tolm::test::account_pages
