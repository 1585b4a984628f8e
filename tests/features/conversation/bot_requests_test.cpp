// The requests a bot key starts: the login address with its question (the
// own identity goes only after the user agreed, and only as the bridge
// names the site), the reply-keyboard keys that are not plain text, and
// sharing the own phone only after the user confirmed; the login question
// itself and its rows.

#include "features/conversation/bot_requests.h"

#include "bot_fakes.h"
#include "data/bridges/bridge_errors.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/snack_bar.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::bot_requests_cases {
namespace {

using namespace bot_fakes;

// Runs BotRequests against fakes for the bridge, the link opener and the user's answers. A test
// sets what the fakes will say, starts a request, and then reads what was asked, opened or shown
// in the snack bar.
class BotRequestsTest : public ::testing::Test {
protected:
    BotRequestsTest() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(400, 600);
        host.show();
        BotRequests::Uses uses;
        uses.bots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
        uses.telegram = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        uses.linkOpener = opener;
        // Reads the member at each call and keeps no copy, so a test can change the stored name
        // after the requests are built.
        uses.botUsername = [this](const QString&) { return storedName; };
        uses.questions = answers.questions();
        requests = std::make_unique<BotRequests>(std::move(uses), &host);
    }
    ~BotRequestsTest() override {
        // The requests go first because they were given the host and a callback into this fixture.
        // Only then are the snacks still showing or waiting taken down, while the host is alive.
        requests.reset();
        SnackHost* snacks = SnackHost::of(&host);
        while (snacks->current()) snacks->next();
    }
    std::optional<QString> snack() { return SnackHost::of(&host)->current(); }
    // Presses the login key at row 1, column 2 and runs the task to its end. True means the press
    // was dealt with, even if nothing opened; false leaves it to the caller.
    bool login() {
        return test::run(requests->pressLoginButton(chat, message, keyOf(TelegramButtonKind::login, 1, 2)));
    }

    FakeBotRoutes bots;
    FakeTelegramBridge telegram;
    // Built from the two fakes above it, so they have to stay declared before it.
    std::shared_ptr<BotService> service = std::make_shared<BotService>(bots, telegram);
    std::shared_ptr<FakeLinkOpener> opener = std::make_shared<FakeLinkOpener>();
    FakeAnswers answers;
    std::optional<QString> storedName;
    QWidget host;
    ChatSummaryPtr chat = telegramChat(true);
    ChatMessagePtr message = botMessage();
    std::unique_ptr<BotRequests> requests;
};

TEST_F(BotRequestsTest, ALoginAddressToOpenAsksBeforeOpening) {
    // Both answers run on one fixture, so the recorded questions and openings are cleared each
    // round.
    for (const bool agreed : {true, false}) {
        SCOPED_TRACE(agreed);
        answers.openLink = agreed;
        answers.linksAsked.clear();
        opener->opened.clear();
        // The fake bridge's answers are a list, used in order. A single BotUrlOpen means the site
        // needs no login, so an address comes back at once.
        bots.urlAuth = {BotUrlOpen{QStringLiteral("https://shop.example/in")}};
        // Declining still counts as dealt with: the result is true in both rounds and only the
        // opener's list differs.
        EXPECT_TRUE(login());
        EXPECT_EQ(answers.linksAsked, QStringList{QStringLiteral("https://shop.example/in")});
        EXPECT_EQ(opener->opened.size(), agreed ? 1u : 0u);
        EXPECT_TRUE(answers.loginsAsked.empty()) << "no login question for a plain address";
    }
}

TEST_F(BotRequestsTest, TheLoginQuestionNamesTheSiteAndTheOwnLoginAndDecidesWhatTheBridgeIsToldNext) {
    // One row is one way through the login question: the user's choice, the bridge's further
    // answers, and the calls and openings expected from them. A choice of nullopt stands for a
    // dismissed question.
    struct Case {
        const char* name;
        std::optional<UrlAuthChoice> choice;
        bool asksWrite;
        std::vector<BotUrlAuth> after;   // the bridge's answer to the confirmed ask
        std::optional<QString> plain;
        QStringList routes;              // what the bridge was asked, in order
        std::optional<bool> confirmed;   // the confirm flag of the last login ask
        std::optional<bool> write;
        std::vector<QUrl> opened;
    };
    const QUrl site(QStringLiteral("https://shop.example/logged-in"));
    const QUrl plain(QStringLiteral("https://shop.example/plain"));
    // UrlAuthChoice holds the login flag first and the write flag second. In the row of the bot
    // that did not ask, the user's answer claims {true, true}, yet write goes out as false because
    // the bridge never requested it. Without login the plain address is fetched instead, and it is
    // opened only if its scheme is allowed.
    const Case cases[] = {
        {"dismissed", std::nullopt, true, {}, {}, {QStringLiteral("urlAuth")}, std::nullopt, std::nullopt, {}},
        {"login with write", UrlAuthChoice{true, true}, true, {BotUrlOpen{site.toString()}}, {},
         {QStringLiteral("urlAuth"), QStringLiteral("urlAuth")}, true, true, {site}},
        {"login without write", UrlAuthChoice{true, false}, true, {BotUrlOpen{site.toString()}}, {},
         {QStringLiteral("urlAuth"), QStringLiteral("urlAuth")}, true, false, {site}},
        {"write flag of a bot that did not ask", UrlAuthChoice{true, true}, false, {BotUrlOpen{site.toString()}}, {},
         {QStringLiteral("urlAuth"), QStringLiteral("urlAuth")}, true, false, {site}},
        {"a second question opens nothing", UrlAuthChoice{true, false}, true,
         {BotUrlAsk{QStringLiteral("shop.example"), QStringLiteral("ShopBot"), false}}, {},
         {QStringLiteral("urlAuth"), QStringLiteral("urlAuth")}, true, false, {}},
        {"without login: the plain address", UrlAuthChoice{false, false}, true, {}, plain.toString(),
         {QStringLiteral("urlAuth"), QStringLiteral("plainUrl")}, std::nullopt, std::nullopt, {plain}},
        {"without login and no plain address", UrlAuthChoice{false, false}, true, {}, std::nullopt,
         {QStringLiteral("urlAuth"), QStringLiteral("plainUrl")}, std::nullopt, std::nullopt, {}},
        {"a plain address of another scheme stays shut", UrlAuthChoice{false, false}, true, {},
         QStringLiteral("javascript:alert(1)"), {QStringLiteral("urlAuth"), QStringLiteral("plainUrl")},
         std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bots.asked.clear();
        opener->opened.clear();
        answers.loginsAsked.clear();
        answers.linksAsked.clear();
        bots.urlAuth = {BotUrlAsk{QStringLiteral("shop.example"), QStringLiteral("ShopBot"), c.asksWrite}};
        // The question is the first answer in the list and these follow it, so they serve the
        // confirmed ask. Rows without a second urlAuth call leave the list at one entry.
        for (const BotUrlAuth& a : c.after) bots.urlAuth.push_back(a);
        bots.plainUrl = c.plain;
        answers.urlAuth = c.choice;
        // Every row counts as dealt with, including the dismissed one and those that end without
        // an address to open.
        EXPECT_TRUE(login());
        // Exactly one question per press: when the bridge answers the confirmed ask with another
        // question, the request ends there and the user is not asked again.
        ASSERT_EQ(answers.loginsAsked.size(), 1u);
        EXPECT_EQ(answers.loginsAsked[0].first.domain, QStringLiteral("shop.example"));
        EXPECT_EQ(answers.loginsAsked[0].second, QStringLiteral("Anna")) << "the chat's own login by its receiver";
        EXPECT_EQ(bots.routes(), c.routes);
        ASSERT_FALSE(bots.asked.empty());
        // The first ask never carries the identity: it only learns what the site wants.
        EXPECT_EQ(bots.asked[0].confirm, std::nullopt);
        EXPECT_EQ(bots.asked[0].write, std::nullopt);
        // The key is named to the bridge by message id, row and column, the same place login()
        // pressed.
        EXPECT_EQ(bots.asked[0].eventId, message->id);
        EXPECT_EQ(bots.asked[0].row, 1);
        EXPECT_EQ(bots.asked[0].column, 2);
        // The flags are compared only if a second urlAuth call was made. In the dismissed row the
        // last call is also the first, and after plainUrl there is no confirmed ask, so the
        // nullopt in those rows is not checked here.
        if (bots.asked.back().route == QStringLiteral("urlAuth") && bots.asked.size() > 1) {
            EXPECT_EQ(bots.asked.back().confirm, c.confirmed);
            EXPECT_EQ(bots.asked.back().write, c.write);
        }
        // The whole list is compared, so an extra opening fails just like a missing one.
        EXPECT_EQ(opener->opened, c.opened);
        EXPECT_TRUE(answers.linksAsked.empty()) << "after the login question no second question";
    }
}

TEST_F(BotRequestsTest, LoginFailuresTellWhatOnlyTelegramServesAndShowTheRest) {
    // dealt is the result of the press, where false tells the caller to take another way. told
    // says whether the user saw a snack.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool dealt;
        bool told;
    };
    // Two rows carry the same exception type and differ only in the code: URL_AUTH_NEEDS_TELEGRAM
    // is handed back silently like a missing route, while BOT_INVALID is shown. A key that is gone
    // is dealt with but stays quiet.
    const Case cases[] = {
        {"no route", std::make_exception_ptr(ChatException(ChatError::telegramNoRoute)), false, false},
        {"needs Telegram",
         std::make_exception_ptr(TelegramRefusal(QStringLiteral("URL_AUTH_NEEDS_TELEGRAM"), QStringLiteral("tg"))),
         false, false},
        {"another refusal",
         std::make_exception_ptr(TelegramRefusal(QStringLiteral("BOT_INVALID"), QStringLiteral("tg"))), true, true},
        {"the key is gone", std::make_exception_ptr(ChatException(ChatError::botButtonGone)), true, false},
        {"network", std::make_exception_ptr(ChatException(ChatError::network)), true, true},
        {"not an answer", std::make_exception_ptr(ChatException(ChatError::unknown, QStringLiteral("telegram: no address"))),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host keeps its snacks from row to row. Without emptying it, the snack of "another
        // refusal" would still be there when the next row expects none.
        SnackHost* snacks = SnackHost::of(&host);
        while (snacks->current()) snacks->next();
        bots.urlAuthFailure = c.failure;
        EXPECT_EQ(login(), c.dealt);
        EXPECT_EQ(snack().has_value(), c.told);
        EXPECT_TRUE(opener->opened.empty());
    }
}

TEST_F(BotRequestsTest, AReplyKeyThatIsNotPlainTextGoesByItsKind) {
    // Each row names a key kind and which of three ways it must take: the caller's poll screen,
    // the sheet, or the question about sharing the phone.
    struct Case {
        const char* name;
        TelegramButtonKind kind;
        bool withPoll;
        int polls;
        int sheets;
        std::size_t shareAsks;
    };
    // Exactly one of the three counters is 1 in each row. A poll key falls back to the sheet when
    // the caller has no poll screen, the same end as location, peer and web app keys.
    const Case cases[] = {
        {"contact", TelegramButtonKind::requestContact, true, 0, 0, 1},
        {"poll with a poll screen", TelegramButtonKind::requestPoll, true, 1, 0, 0},
        {"poll without one", TelegramButtonKind::requestPoll, false, 0, 1, 0},
        {"location", TelegramButtonKind::requestLocation, true, 0, 1, 0},
        {"peer", TelegramButtonKind::requestPeer, true, 0, 1, 0},
        {"web app", TelegramButtonKind::webApp, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.sheets = 0;
        answers.phonesAsked.clear();
        // The user declines, so the contact key ends at the question and nothing goes to the
        // bridge.
        answers.shareContact = false;
        int polls = 0;
        // Stays an empty function when the row has no poll screen; pressBotKey() has to notice
        // that and not call it.
        std::function<void()> onPoll;
        if (c.withPoll) onPoll = [&polls] { ++polls; };
        test::run(requests->pressBotKey(chat, keyOf(c.kind), onPoll));
        EXPECT_EQ(polls, c.polls);
        EXPECT_EQ(answers.sheets, c.sheets);
        EXPECT_EQ(answers.phonesAsked.size(), c.shareAsks);
    }
}

TEST_F(BotRequestsTest, TheTelegramPageIsTheBotsNameElseThePartnersLink) {
    struct Case {
        std::optional<QString> stored;
        const char* page;
    };
    // An empty stored name counts as no name. Both then lead to the address with the partner's id,
    // since a t.me link without a name would point nowhere useful.
    const Case cases[] = {
        {QStringLiteral("shop_bot"), "https://t.me/shop_bot"},
        {QString(), "tg://user?id=777"},
        {std::nullopt, "tg://user?id=777"},
    };
    for (const Case& c : cases) {
        storedName = c.stored;
        EXPECT_EQ(requests->telegramPage(*chat), QUrl(QString::fromLatin1(c.page)));
    }
}

TEST_F(BotRequestsTest, ThePhoneGoesOnlyAfterTheUserConfirmed) {
    // asked is what the question was given, where nullopt means it was put without a number.
    // shared says whether the bridge was called afterwards.
    struct Case {
        const char* name;
        QString phone;  // as the bridge lists it; empty: unknown
        bool confirmed;
        std::optional<QString> asked;
        bool shared;
    };
    // An empty phone reaches the question as nullopt, not as an empty text. Confirming still
    // shares: an unknown number changes the wording and not the outcome.
    const Case cases[] = {
        {"declined", QStringLiteral("79001234567"), false, QStringLiteral("79001234567"), false},
        {"confirmed", QStringLiteral("79001234567"), true, QStringLiteral("79001234567"), true},
        {"no phone known", QString(), true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bots.asked.clear();
        answers.phonesAsked.clear();
        // The same requests object serves all rows, so the number has to be taken from the
        // bridge's current status and not from an earlier read.
        telegram.status.logins[0].phone = c.phone;
        answers.shareContact = c.confirmed;
        test::run(requests->shareBotContact(chat));
        ASSERT_EQ(answers.phonesAsked.size(), 1u);
        EXPECT_EQ(answers.phonesAsked[0], c.asked);
        // After a refusal the list of calls must be empty: the bridge is not contacted at all, not
        // merely asked without a number.
        EXPECT_EQ(bots.routes(), c.shared ? QStringList{QStringLiteral("share")} : QStringList{});
        if (c.shared) {
            EXPECT_EQ(bots.asked[0].chatId, chat->id);
        }
    }
}

TEST_F(BotRequestsTest, TheOwnLoginIsTheChatsReceiverElseTheOnlyOne) {
    // The login that matches the chat's receiver stands second, so taking simply the first entry
    // would give "1" and fail.
    telegram.status.logins = {BridgeLogin{QStringLiteral("41"), QStringLiteral("Other"), QStringLiteral("1")},
                              BridgeLogin{QStringLiteral("42"), QStringLiteral("Anna"), QStringLiteral("2")}};
    test::run(requests->shareBotContact(chat));
    // Neither id matches now, and with two candidates none may be picked, because that could offer
    // the number of the wrong account.
    telegram.status.logins = {BridgeLogin{QStringLiteral("41"), QStringLiteral("Other"), QStringLiteral("1")},
                              BridgeLogin{QStringLiteral("43"), QStringLiteral("Third"), QStringLiteral("3")}};
    test::run(requests->shareBotContact(chat));
    // This login does not match the receiver either, but as the only one it is taken.
    telegram.status.logins = {BridgeLogin{QStringLiteral("41"), QStringLiteral("Only"), QStringLiteral("4")}};
    test::run(requests->shareBotContact(chat));
    // The questions of all three calls are collected without clearing, so the index below is the
    // order of the calls.
    ASSERT_EQ(answers.phonesAsked.size(), 3u);
    EXPECT_EQ(answers.phonesAsked[0], QStringLiteral("2"));
    EXPECT_EQ(answers.phonesAsked[1], std::nullopt) << "two other logins: nobody's phone";
    EXPECT_EQ(answers.phonesAsked[2], QStringLiteral("4"));
}

TEST_F(BotRequestsTest, SharingFailuresByKind) {
    struct Case {
        const char* name;
        ChatError error;
        int sheets;
        bool told;
    };
    // A missing route brings up the sheet here, whereas a login press reports it to its caller by
    // returning false. A key that is gone stays quiet in both.
    const Case cases[] = {
        {"no route", ChatError::telegramNoRoute, 1, false},
        {"the key is gone", ChatError::botButtonGone, 0, false},
        {"network", ChatError::network, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnackHost* snacks = SnackHost::of(&host);
        while (snacks->current()) snacks->next();
        answers.sheets = 0;
        // The failure comes up only once the bridge is called, and that needs the user's yes. This
        // test does not set shareContact, so it relies on FakeAnswers agreeing from the start.
        bots.shareFailure = std::make_exception_ptr(ChatException(c.error));
        test::run(requests->shareBotContact(chat));
        EXPECT_EQ(answers.sheets, c.sheets);
        EXPECT_EQ(snack().has_value(), c.told);
    }
}

TEST_F(BotRequestsTest, ABotAddressOfAnotherSchemeIsNeitherAskedNorOpened) {
    // Four ways to be unfit: two schemes that are not allowed, a text with no scheme at all, and
    // an https address without a host.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "not an address", "https://"}) {
        SCOPED_TRACE(address);
        test::run(requests->openBotLink(QString::fromLatin1(address)));
    }
    // Checked once after the loop, since the lists only grow: one entry from any of the four would
    // show.
    EXPECT_TRUE(answers.linksAsked.isEmpty());
    EXPECT_TRUE(opener->opened.empty());
    // A tg address does pass, which also proves that the empty lists above are not due to an
    // opener that never gets called.
    test::run(requests->openBotLink(QStringLiteral("tg://resolve?domain=shop_bot")));
    EXPECT_EQ(opener->opened.size(), 1u);
}

TEST_F(BotRequestsTest, AnAddressTheSystemRefusesIsTold) {
    // The opener now reports failure, so the address passes the checks and the question and fails
    // only at the last step.
    opener->answer = false;
    test::run(requests->openBotLink(QStringLiteral("https://shop.example")));
    EXPECT_EQ(snack(), QStringLiteral("Could not open the link"));
}

TEST(BotPhone, APlusGoesInFrontUnlessThereIsOne) {
    // The phone as listed by the bridge has no plus; a number that already has one must not get a
    // second.
    EXPECT_EQ(shownBotPhone(QStringLiteral("79001234567")), QStringLiteral("+79001234567"));
    EXPECT_EQ(shownBotPhone(QStringLiteral("+79001234567")), QStringLiteral("+79001234567"));
}

// ---- the login question

class UrlAuthDialogTest : public ::testing::Test {
protected:
    UrlAuthDialogTest() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
    }
    QWidget host;
};

TEST_F(UrlAuthDialogTest, NamesTheSiteTheLoginAndTheBot) {
    // The last flag says that the bot asks to write, and this is what makes the write row exist.
    // Both rows start ticked, so pressing open straight away grants both.
    UrlAuthDialog dialog(BotUrlAsk{QStringLiteral("shop.example"), QStringLiteral("ShopBot"), true},
                         QStringLiteral("Anna"), &host);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("bot-login-dialog"));
    ASSERT_NE(dialog.loginRow(), nullptr);
    ASSERT_NE(dialog.writeRow(), nullptr);
    EXPECT_EQ(dialog.loginRow()->text(), QStringLiteral("Log in to shop.example as Anna"));
    EXPECT_EQ(dialog.writeRow()->text(), QStringLiteral("Allow ShopBot to send me messages"));
    EXPECT_TRUE(dialog.loginRow()->isChecked());
    EXPECT_TRUE(dialog.writeRow()->isChecked());
    bool asked = false;
    // The question's label is not reached through an accessor, so all labels are searched for the
    // exact text.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        asked = asked || label->text() == QStringLiteral("Do you want to open shop.example?");
    EXPECT_TRUE(asked);
}

TEST_F(UrlAuthDialogTest, TheWriteRowFollowsTheLoginRowOffAndStaysOffWhenItComesBack) {
    UrlAuthDialog dialog(BotUrlAsk{QStringLiteral("shop.example"), QStringLiteral("ShopBot"), true},
                         QStringLiteral("Anna"), &host);
    dialog.open();
    // Writing depends on logging in: switching the login row off clears the write row and also
    // disables it.
    QTest::mouseClick(dialog.loginRow(), Qt::LeftButton);
    EXPECT_FALSE(dialog.loginRow()->isChecked());
    EXPECT_FALSE(dialog.writeRow()->isChecked());
    EXPECT_FALSE(dialog.writeRow()->isEnabled());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(dialog.writeRow()->graphicsEffect());
    // The effect is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
    QTest::mouseClick(dialog.writeRow(), Qt::LeftButton);
    EXPECT_FALSE(dialog.writeRow()->isChecked()) << "a greyed row ignores taps";
    QTest::mouseClick(dialog.loginRow(), Qt::LeftButton);
    EXPECT_TRUE(dialog.loginRow()->isChecked());
    // Ticking login again only makes the row usable. The permission to write needs a click of its
    // own and does not come back unnoticed.
    EXPECT_FALSE(dialog.writeRow()->isChecked());
    EXPECT_TRUE(dialog.writeRow()->isEnabled());
    QTest::mouseClick(dialog.writeRow(), Qt::LeftButton);
    EXPECT_TRUE(dialog.writeRow()->isChecked());
}

TEST_F(UrlAuthDialogTest, OpenGivesTheFlagsAndCancelGivesNothing) {
    struct Case {
        const char* name;
        bool asksWrite;
        bool untickLogin;
        const char* button;
        std::optional<UrlAuthChoice> choice;
    };
    // In the second row the write row starts ticked, but unticking login clears it, so the result
    // is {false, false}. If the bot did not ask to write, that flag is false. Cancel gives no
    // choice at all, which differs from opening without login.
    const Case cases[] = {
        {"open with both", true, false, "bot-login-open", UrlAuthChoice{true, true}},
        {"open without login", true, true, "bot-login-open", UrlAuthChoice{false, false}},
        {"open, write not asked", false, false, "bot-login-open", UrlAuthChoice{true, false}},
        {"cancel", true, false, "bot-login-cancel", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UrlAuthDialog dialog(BotUrlAsk{QStringLiteral("shop.example"), QStringLiteral("ShopBot"), c.asksWrite},
                             QStringLiteral("Anna"), &host);
        // The row is absent, not merely hidden, when the bot did not ask, so callers have to
        // expect a null pointer.
        EXPECT_EQ(dialog.writeRow() != nullptr, c.asksWrite);
        dialog.open();
        if (c.untickLogin) QTest::mouseClick(dialog.loginRow(), Qt::LeftButton);
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Read after the button has closed the dialog. It lives on the stack, so closing must
        // neither delete it nor drop the choice.
        EXPECT_EQ(dialog.choice(), c.choice);
    }
}

TEST_F(UrlAuthDialogTest, TheShareQuestionNamesThePhoneOnlyWhenKnown) {
    struct Case {
        std::optional<QString> phone;
        QString body;
    };
    const QString first = QStringLiteral(
        "The bot will know your phone number. This can be useful for integration with other services.");
    // The bridge's number gets its plus in the text. Without a number the whole second paragraph
    // is left out, so no gap remains.
    const Case cases[] = {
        {QStringLiteral("79001234567"), first + QStringLiteral("\n\nThe number +79001234567 will be sent.")},
        {std::nullopt, first},
    };
    for (const Case& c : cases) {
        std::optional<bool> answer;
        // The lambda captures nothing and takes all it needs as parameters, which are kept in the
        // coroutine's frame. It can therefore go on after the temporary lambda object is gone. The
        // result is written through a reference to the local above.
        auto asking = [](QWidget* parent, std::optional<QString> phone, std::optional<bool>& out) -> QCoro::Task<void> {
            auto question = askShareContact(parent, std::move(phone));
            out = co_await std::move(question);
        }(&host, c.phone, answer);
        // A QCoro task starts running at the call and stops at its first real wait, so the dialog
        // is already a child of the host here.
        auto* dialog = host.findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Share your phone number?"));
        EXPECT_EQ(dialog->body()->text(), c.body);
        EXPECT_EQ(dialog->actionButton()->objectName(), QStringLiteral("bot-share-contact"));
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        // The click only settles the question; the waiting task has to run to its end before the
        // answer is written.
        test::run(std::move(asking));
        EXPECT_EQ(answer, true);
        // Lets the closed dialog's remaining work finish before the next round, whose findChild()
        // searches by type alone and could otherwise meet the old one.
        test::runUntilIdle();
    }
}

} // namespace
} // namespace tolm::bot_requests_cases
