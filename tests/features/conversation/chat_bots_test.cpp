// The bots of an open chat as the message list meets them: what a press of
// each kind of key does, how the bot's answer is shown, the keys in flight,
// the chats whose bridge lacks the bot routes, and inline queries typed
// into a field or saved as another chat's draft.

#include "features/conversation/chat_bots.h"

#include "bot_fakes.h"
#include "data/drafts_controller.h"
#include "data/preference_stores.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::chat_bots_cases {
namespace {

using namespace bot_fakes;

// Keeps the draft document in memory. The loaded and the saved text are the same field, so a save
// replaces what initial() gives back.
class BotDraftStore final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    // Waits for nothing, so a draft saved by a test can be read back straight away.
    QCoro::Task<void> save(QString document) override {
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

// Runs a real ChatBots over fake routes, a fake opener and scripted answers. Its callbacks only
// write into the members below, and the tests compare those lists and counters after each press.
class ChatBotsTest : public ::testing::Test {
protected:
    ChatBotsTest() {
        // Lets the host count as shown, so that notes and dialogs work on it, without a window
        // appearing on the display.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(400, 600);
        host.show();
        drafts->start(QStringLiteral("@me:vantor.example"));
        make();
    }
    // ChatBots goes first, so nothing can add a note while the queue is emptied. The emptying has
    // to happen here, in the destructor's body, while the host widget still exists.
    ~ChatBotsTest() override {
        bots_.reset();
        SnackHost* snacks = SnackHost::of(&host);
        while (snacks->current()) snacks->next();
    }
    // Replaces the ChatBots under test. The old one is dropped first, or two of them would listen
    // to the same off set and both would count repaints. The members off and writing are read
    // while the uses are filled, so a test that changes them must call this again. The chat,
    // storedName and picked are read through this at call time and can be changed freely.
    void make() {
        bots_.reset();
        ChatBots::Uses uses;
        uses.requests.bots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
        uses.requests.telegram = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
        uses.requests.linkOpener = opener;
        uses.requests.botUsername = [this](const QString&) { return storedName; };
        uses.requests.questions = answers.questions();
        uses.off = off;
        uses.summary = [this] { return chat; };
        // With writing false the function stays empty, which is how a chat without a field to type
        // into is described.
        if (writing) uses.writeInField = [this](const QString& text) { written << text; };
        // Reads the chat each time, and a null chat counts as one that cannot be written in.
        uses.canWrite = [this] { return chat && chat->canSend; };
        uses.keysChanged = [this] { ++repaints; };
        // Returns a copy of picked, where nullopt stands for a picker closed without a choice. The
        // count lets a test prove that the picker was not shown at all.
        uses.pickChat = [this]() -> QCoro::Task<std::optional<ForwardChoice>> {
            ++picks;
            std::optional<ForwardChoice> choice = picked;
            co_return choice;
        };
        uses.drafts = drafts;
        uses.clock = clock;
        uses.openChat = [this](const QString& id, const QString& title) { opened << id + QLatin1Char(' ') + title; };
        uses.alert = [this](QString text) -> QCoro::Task<void> {
            alerts << text;
            co_return;
        };
        bots_ = std::make_unique<ChatBots>(std::move(uses), &host);
    }
    // Runs the loop until idle after the press, so answers that are ready have been handled on
    // return. A callback held back by routes.holdCallbacks is still in flight at that point.
    void press(const TelegramButton& key, ChatMessagePtr message = botMessage()) {
        bots_->press(*message, key);
        test::runUntilIdle();
    }
    // nullopt when no note is showing, which the tests use to check that a failure stayed silent.
    std::optional<QString> snack() { return SnackHost::of(&host)->current(); }
    void clearSnacks() {
        SnackHost* snacks = SnackHost::of(&host);
        while (snacks->current()) snacks->next();
    }

    // The two fakes come before the service built from them, since members are built in this order
    // and destroyed in reverse.
    FakeBotRoutes routes;
    FakeTelegramBridge telegram;
    std::shared_ptr<BotService> service = std::make_shared<BotService>(routes, telegram);
    std::shared_ptr<FakeLinkOpener> opener = std::make_shared<FakeLinkOpener>();
    // Shared rather than owned by one ChatBots, so chats marked in it stay marked when make()
    // builds the next one.
    std::shared_ptr<TelegramBotsOff> off = std::make_shared<TelegramBotsOff>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    // Must stay above the controller, which is constructed from it and would otherwise receive an
    // object not yet built.
    BotDraftStore store;
    std::shared_ptr<DraftsController> drafts = std::make_shared<DraftsController>(store);
    FakeAnswers answers;
    std::optional<QString> storedName;
    bool writing = true;
    QStringList written, alerts, opened;
    int repaints = 0;
    int picks = 0;
    std::optional<ForwardChoice> picked;
    QWidget host;
    ChatSummaryPtr chat = telegramChat();
    std::unique_ptr<ChatBots> bots_;
};

// Each kind must lead to one outcome and leave the others untouched: a bridge call, a link
// question, a login question, a copy or the sheet. The same url and copyText are set on every key,
// so the row proves that the kind decides and not which field happens to be filled.
TEST_F(ChatBotsTest, APressGoesByTheKeysKind) {
    struct Case {
        const char* name;
        TelegramButtonKind kind;
        QStringList routes;     // what the bridge was asked
        int linkQuestions;
        int sheets;
        std::size_t logins;
        bool copied;
    };
    // Apart from the first four rows, the kinds all end in the sheet and ask the bridge nothing.
    const Case cases[] = {
        {"callback", TelegramButtonKind::callback, {QStringLiteral("callback")}, 0, 0, 0, false},
        {"url", TelegramButtonKind::url, {}, 1, 0, 0, false},
        {"login", TelegramButtonKind::login, {QStringLiteral("urlAuth")}, 0, 0, 1, false},
        {"copy", TelegramButtonKind::copy, {}, 0, 0, 0, true},
        {"web app", TelegramButtonKind::webApp, {}, 0, 1, 0, false},
        {"game", TelegramButtonKind::game, {}, 0, 1, 0, false},
        {"buy", TelegramButtonKind::buy, {}, 0, 1, 0, false},
        {"other", TelegramButtonKind::other, {}, 0, 1, 0, false},
        {"contact request", TelegramButtonKind::requestContact, {}, 0, 1, 0, false},
        {"location request", TelegramButtonKind::requestLocation, {}, 0, 1, 0, false},
        {"poll request", TelegramButtonKind::requestPoll, {}, 0, 1, 0, false},
        {"peer request", TelegramButtonKind::requestPeer, {}, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One ChatBots serves all the rows, so every recorder is cleared first. Without this the
        // second row would still count the callback of the first.
        routes.asked.clear();
        answers.linksAsked.clear();
        answers.loginsAsked.clear();
        answers.sheets = 0;
        // The login row needs something to ask the user about. With no answer set for it, the flow
        // ends after that one question, so the bridge sees a single "urlAuth".
        routes.urlAuth = {BotUrlAsk{QStringLiteral("shop.example"), QString(), false}};
        answers.urlAuth.reset();
        // Puts a known other text in place before each press. Otherwise the row after "copy" would
        // still find PROMO-2026 on the clipboard and look as if it had copied it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        TelegramButton key = keyOf(c.kind);
        key.url = QStringLiteral("https://shop.example/item");
        key.copyText = QStringLiteral("PROMO-2026");
        press(key);
        EXPECT_EQ(routes.routes(), c.routes);
        EXPECT_EQ(answers.linksAsked.size(), std::size_t(c.linkQuestions));
        if (c.linkQuestions) {
            EXPECT_EQ(answers.linksAsked[0], QStringLiteral("https://shop.example/item"));
        }
        EXPECT_EQ(answers.sheets, c.sheets);
        EXPECT_EQ(answers.loginsAsked.size(), c.logins);
        EXPECT_EQ(QGuiApplication::clipboard()->text() == QStringLiteral("PROMO-2026"), c.copied);
        if (c.copied) {
            EXPECT_EQ(snack(), QStringLiteral("Text copied to clipboard."));
        }
        clearSnacks();
        // Holds for the kinds that never reach the bridge as well: no key may be left looking
        // busy.
        EXPECT_TRUE(bots_->inFlight().empty());
    }
}

// The message id and the two numbers 3 and 5 must reach the route unchanged and in this order,
// together with the chat's id. They are the bridge's own naming of the key, so nothing here may
// renumber or clean them.
TEST_F(ChatBotsTest, TheCallbackNamesTheKeyAsTheBridgeGaveIt) {
    press(keyOf(TelegramButtonKind::callback, 3, 5), botMessage(QStringLiteral("$menu")));
    ASSERT_EQ(routes.asked.size(), 1u);
    EXPECT_EQ(routes.asked[0], (Asked{QStringLiteral("callback"), chat->id, QStringLiteral("$menu"), 3, 5, {}, {}}));
}

// The parts of an answer have an order of precedence. A url is taken first and hides the text,
// even with the alert flag set. Without a url the flag decides between a dialog and a note, and an
// empty answer shows nothing.
TEST_F(ChatBotsTest, TheAnswerShowsAsALinkQuestionADialogOrANote) {
    struct Case {
        const char* name;
        BotCallbackAnswer answer;
        QStringList links;
        QStringList alerts;
        std::optional<QString> note;
    };
    const Case cases[] = {
        {"a url wins over an alert",
         BotCallbackAnswer{QStringLiteral("Go there"), true, QStringLiteral("https://shop.example/pay")},
         {QStringLiteral("https://shop.example/pay")}, {}, std::nullopt},
        {"alert", BotCallbackAnswer{QStringLiteral("Out of stock"), true, std::nullopt}, {},
         {QStringLiteral("Out of stock")}, std::nullopt},
        {"note", BotCallbackAnswer{QStringLiteral("Added to cart"), false, std::nullopt}, {}, {},
         QStringLiteral("Added to cart")},
        {"nothing", BotCallbackAnswer{}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A note from an earlier row would still be showing and would be taken for this row's
        // answer.
        clearSnacks();
        answers.linksAsked.clear();
        alerts.clear();
        routes.callbackAnswer = c.answer;
        press(keyOf(TelegramButtonKind::callback));
        EXPECT_EQ(answers.linksAsked, c.links);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(snack(), c.note);
    }
}

// The answer must be visible at once, not queued behind the note that is already up. The key
// checked at the end is what tells a bot's answer from other notes.
TEST_F(ChatBotsTest, ANoteReplacesTheOneShowing) {
    showSnack(&host, QStringLiteral("Earlier"));
    routes.callbackAnswer = BotCallbackAnswer{QStringLiteral("Added to cart"), false, std::nullopt};
    press(keyOf(TelegramButtonKind::callback));
    EXPECT_EQ(snack(), QStringLiteral("Added to cart"));
    EXPECT_EQ(SnackHost::of(&host)->currentKey(), QStringLiteral("bot-answer"));
}

// Every failure must release the key, but the rest differs. A missing route switches the chat's
// keys off without a word, a timeout or a gone key passes silently, and the other failures show a
// note.
TEST_F(ChatBotsTest, CallbackFailuresEndTheKeysWaitAndShowOnlyWhatTheUserCanAct_on) {
    struct Case {
        const char* name;
        ChatException error;
        // Whether a note appears, whatever its wording.
        bool told;
        // Whether the chat lands in the off set and loses its keys.
        bool off;
    };
    const Case cases[] = {
        {"no route", ChatException(ChatError::telegramNoRoute), false, true},
        {"the bot did not answer in time", ChatException(ChatError::botTimeout), false, false},
        {"the key is gone", ChatException(ChatError::botButtonGone), false, false},
        {"network", ChatException(ChatError::network), true, false},
        {"an answer that is not JSON", ChatException(ChatError::unknown, QStringLiteral("telegram: not JSON")), true,
         false},
        {"flood", ChatException(ChatError::telegramFlood, std::nullopt, std::chrono::seconds(30)), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSnacks();
        // The first row marks this chat as off, and such a chat takes no presses. Without a fresh
        // set and a new ChatBots the rows after it would never reach the bridge.
        off = std::make_shared<TelegramBotsOff>();
        make();
        routes.callbackFailure = std::make_exception_ptr(c.error);
        const int before = repaints;
        press(keyOf(TelegramButtonKind::callback));
        EXPECT_TRUE(bots_->inFlight().empty());
        EXPECT_EQ(snack().has_value(), c.told);
        EXPECT_EQ(off->has(chat->id), c.off);
        EXPECT_EQ(bots_->keysShown(), !c.off);
        // A lower bound, because losing the keys may bring a repaint of its own on top of the two
        // for the busy state.
        EXPECT_GE(repaints - before, 2) << "busy on, then off";
        EXPECT_TRUE(alerts.isEmpty());
        EXPECT_TRUE(answers.linksAsked.isEmpty());
    }
}

// With answers held back, the steps count what was sent: one after the first press, still one
// after the same key again, two after another key of the same message. Releasing the answers must
// then clear both waits.
TEST_F(ChatBotsTest, AKeyInFlightIsBusyAndASecondPressSendsNothing) {
    routes.holdCallbacks = true;
    routes.callbackAnswer = BotCallbackAnswer{QStringLiteral("Done"), false, std::nullopt};
    const ChatMessagePtr message = botMessage();
    const TelegramButton key = keyOf(TelegramButtonKind::callback, 0, 1);
    const TelegramButton other = keyOf(TelegramButtonKind::callback, 1, 0);
    // The identity of a press joins the message id and the key, so the wait belongs to one key of
    // one message.
    const QString pressed = botPressKey(message->id, key);
    press(key, message);
    EXPECT_TRUE(bots_->busy(pressed));
    EXPECT_FALSE(bots_->busy(botPressKey(message->id, other)));
    press(key, message);
    EXPECT_EQ(routes.asked.size(), 1u) << "the running key is not sent again";
    press(other, message);
    EXPECT_EQ(routes.asked.size(), 2u) << "another key runs beside it";
    EXPECT_EQ(bots_->inFlight().size(), 2u);
    // Releases the held calls, and the loop has to run afterwards for their answers to be handled.
    routes.answerHeld();
    test::runUntilIdle();
    EXPECT_FALSE(bots_->busy(pressed));
    EXPECT_TRUE(bots_->inFlight().empty());
    EXPECT_EQ(snack(), QStringLiteral("Done"));
}

// The alert flag is set, so a late answer would open a dialog if it were still handled. Dropping
// ChatBots while its call is pending checks that the resumed call neither shows anything nor
// touches the destroyed object.
TEST_F(ChatBotsTest, AnAnswerAfterTheChatClosedShowsNothing) {
    routes.holdCallbacks = true;
    routes.callbackAnswer = BotCallbackAnswer{QStringLiteral("Late"), true, std::nullopt};
    press(keyOf(TelegramButtonKind::callback));
    bots_.reset();
    routes.answerHeld();
    test::runUntilIdle();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(snack().has_value());
}

// Three ChatBots share one off set, and only the first gets a press. The failure must reach the
// second view of the same chat through the set, while the view of another chat stays as it was.
TEST_F(ChatBotsTest, AChatWithoutBotRoutesLosesItsKeysForTheRunAndOthersKeepTheirs) {
    ChatSummaryPtr other = telegramChat(false, QStringLiteral("!other:vantor.example"));
    // This one is only asked whether it shows keys, so the set and the chat are enough and the
    // other uses stay empty.
    ChatBots::Uses uses;
    uses.off = off;
    uses.summary = [other] { return other; };
    ChatBots otherBots(std::move(uses), &host);
    // The same chat open a second time (the pane beside the list) hears it too.
    int sameRepaints = 0;
    ChatBots::Uses same;
    same.off = off;
    same.summary = [this] { return chat; };
    same.keysChanged = [&sameRepaints] { ++sameRepaints; };
    ChatBots sameBots(std::move(same), &host);
    routes.callbackFailure = std::make_exception_ptr(ChatException(ChatError::telegramNoRoute));
    press(keyOf(TelegramButtonKind::callback));
    EXPECT_FALSE(bots_->keysShown());
    EXPECT_TRUE(otherBots.keysShown());
    EXPECT_FALSE(sameBots.keysShown());
    // Exactly one: this view had no key in flight, so its only reason to repaint is that the keys
    // went.
    EXPECT_EQ(sameRepaints, 1);
    // A chat opened again in the same run stays without keys, and takes no presses.
    make();
    EXPECT_FALSE(bots_->keysShown());
    routes.asked.clear();
    press(keyOf(TelegramButtonKind::callback));
    EXPECT_TRUE(routes.asked.empty());
    EXPECT_FALSE(snack().has_value());
}

// keysShown() looks at the chat as it is now, so it turns false for a null chat with no call in
// between. The repaint needs summaryChanged(), and it comes once for each announced change, first
// when the keys go and then when they return.
TEST_F(ChatBotsTest, OnlyTelegramChatsShowKeys) {
    auto plain = std::make_shared<ChatSummary>(*chat);
    plain->network = ChatNetwork::vantor;
    chat = plain;
    int before = repaints;
    bots_->summaryChanged();
    EXPECT_EQ(repaints - before, 1) << "the list repaints when the keys go";
    EXPECT_FALSE(bots_->keysShown());
    press(keyOf(TelegramButtonKind::callback));
    EXPECT_TRUE(routes.asked.empty());
    chat = nullptr;
    EXPECT_FALSE(bots_->keysShown());
    chat = telegramChat();
    before = repaints;
    bots_->summaryChanged();
    EXPECT_TRUE(bots_->keysShown());
    EXPECT_EQ(repaints - before, 1) << "the list repaints when the keys come";
}

// The address falls back in steps. A usable user name gives a t.me link, and two letters are
// enough for that. A hyphen makes the name unusable, so "shop-bot" is treated like no name and
// leads to the partner's id, 777. A chat that is not direct has no partner to point to and gets
// the bare address.
TEST_F(ChatBotsTest, TheTelegramOnlySheetLeadsToTheChatsPageElseThePartnerElseTheBareAddress) {
    struct Case {
        const char* name;
        std::optional<QString> username;
        bool direct;
        const char* address;
    };
    const Case cases[] = {
        {"a user name", QStringLiteral("shop_bot"), true, "https://t.me/shop_bot"},
        {"a two-letter name", QStringLiteral("ab"), true, "https://t.me/ab"},
        {"a name with a hyphen", QStringLiteral("shop-bot"), true, "tg://user?id=777"},
        {"no name", std::nullopt, true, "tg://user?id=777"},
        {"no name, no partner", std::nullopt, false, "https://t.me/"},
    };
    // Makes the scripted sheet answer that the user wants to go on to Telegram, without which no
    // address would be opened.
    answers.telegramOnly = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener->opened.clear();
        chat = telegramChat(c.direct);
        // Starts from an empty info for each row, so only the user name under test is known.
        telegram.info = TelegramChatInfo{};
        telegram.info->username = c.username;
        press(keyOf(TelegramButtonKind::game));
        ASSERT_EQ(opener->opened.size(), 1u);
        EXPECT_EQ(opener->opened[0], QUrl(QString::fromLatin1(c.address)));
    }
}

// The sheet counter is not reset between the presses. It rises to 1 for the missing route and has
// to stay at 1 for the gone key.
TEST_F(ChatBotsTest, ALoginOnlyTelegramServesShowsTheSheet) {
    routes.urlAuthFailure = std::make_exception_ptr(ChatException(ChatError::telegramNoRoute));
    press(keyOf(TelegramButtonKind::login));
    EXPECT_EQ(answers.sheets, 1);
    routes.urlAuthFailure = std::make_exception_ptr(ChatException(ChatError::botButtonGone));
    press(keyOf(TelegramButtonKind::login));
    EXPECT_EQ(answers.sheets, 1) << "a gone key is dealt with, silently";
    EXPECT_FALSE(snack().has_value());
}

// ---- inline queries from a key

TEST_F(ChatBotsTest, ASameChatKeyTypesTheQueryIntoTheField) {
    // The bot's name is looked for in what is stored first and then in the message's via bot. The
    // text is "@", the name, a blank and the query, so an empty query still leaves "@shop_bot "
    // ready for typing. With no name there is nothing to address, and the sheet comes instead.
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> via;
        QString query;
        QStringList written;
        int sheets;
    };
    const Case cases[] = {
        {"stored name", QStringLiteral("shop_bot"), std::nullopt, QStringLiteral("shoes"),
         {QStringLiteral("@shop_bot shoes")}, 0},
        {"empty query keeps the blank", QStringLiteral("shop_bot"), std::nullopt, QString(),
         {QStringLiteral("@shop_bot ")}, 0},
        {"the via bot", std::nullopt, QStringLiteral("gif"), QStringLiteral("cats"), {QStringLiteral("@gif cats")}, 0},
        {"no name", std::nullopt, std::nullopt, QStringLiteral("x"), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written.clear();
        answers.sheets = 0;
        storedName = c.stored;
        TelegramButton key = keyOf(TelegramButtonKind::switchInline);
        key.query = c.query;
        key.sameChat = true;
        auto message = std::make_shared<ChatMessage>(*botMessage());
        message->viaBot = c.via;
        // The sender is an ordinary user here, so no bot can be found through the sender and the
        // last row really ends without a name.
        message->senderId = QStringLiteral("@anna:vantor.example");
        press(key, message);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(answers.sheets, c.sheets);
        EXPECT_EQ(picks, 0);
    }
}

// Neither a stored name nor a via bot is set, so the group's bots have to be fetched through the
// "commands" route. The matching bot is second in the list, which shows that the peer 777 is
// compared and the first entry is not simply taken.
TEST_F(ChatBotsTest, TheBotsNameComesFromTheGroupsBotsByTheSendersPeer) {
    routes.bots = std::vector<ChatBot>{ChatBot{QStringLiteral("555"), QStringLiteral("Other"), QStringLiteral("other_bot")},
                                       ChatBot{QStringLiteral("777"), QStringLiteral("Shop"), QStringLiteral("shop_bot")}};
    TelegramButton key = keyOf(TelegramButtonKind::switchInline);
    key.query = QStringLiteral("red");
    key.sameChat = true;
    press(key);
    EXPECT_EQ(written, QStringList{QStringLiteral("@shop_bot red")});
    EXPECT_TRUE(routes.routes().contains(QStringLiteral("commands")));
}

// The name is known, so the missing field is the only thing that can lead to the sheet.
TEST_F(ChatBotsTest, ASameChatKeyWhereTheUserMayNotWriteShowsTheSheet) {
    writing = false;
    // Needed because the field callback is filled in only when the uses are built.
    make();
    storedName = QStringLiteral("shop_bot");
    TelegramButton key = keyOf(TelegramButtonKind::switchInline);
    key.sameChat = true;
    press(key);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(answers.sheets, 1);
}

// Since sameChat is left unset, the picker is asked. The query must end up as the target's draft
// and not in the open field, and the draft takes its time from the fake clock, so the two can be
// compared exactly.
TEST_F(ChatBotsTest, AKeyForAnotherChatSavesItsDraftAndOpensIt) {
    storedName = QStringLiteral("shop_bot");
    auto target = std::make_shared<ChatSummary>(*telegramChat(false, QStringLiteral("!friends:vantor.example")));
    target->title = QStringLiteral("Friends");
    picked = ForwardChoice{{target}, QString(), false};
    TelegramButton key = keyOf(TelegramButtonKind::switchInline);
    key.query = QStringLiteral("boots");
    press(key);
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(written.isEmpty());
    const std::optional<ChatDraft> draft = drafts->of(target->id);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->text, QStringLiteral("@shop_bot boots"));
    EXPECT_EQ(draft->replyTo, std::nullopt);
    EXPECT_EQ(draft->time, clock->now());
    EXPECT_EQ(opened, QStringList{QStringLiteral("!friends:vantor.example Friends")});
}

// Choosing the open chat works like a key for the same chat: the text goes into the field, with no
// draft and no opening. The second press picks nothing, so the count of written texts stays at 1.
TEST_F(ChatBotsTest, PickingThisChatTypesIntoTheFieldAndPickingNoneDoesNothing) {
    storedName = QStringLiteral("shop_bot");
    TelegramButton key = keyOf(TelegramButtonKind::switchInline);
    key.query = QStringLiteral("hat");
    picked = ForwardChoice{{chat}, QString(), false};
    press(key);
    EXPECT_EQ(written, QStringList{QStringLiteral("@shop_bot hat")});
    EXPECT_FALSE(drafts->of(chat->id).has_value());
    picked.reset();
    press(key);
    EXPECT_EQ(written.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

// The listener hears the current set on subscribing and then each real change. That makes 1 for
// the start, 1 for "!a", 0 for the repeated "!a" and 1 for "!b", 3 in all.
TEST(TelegramBotsOffSet, AddsEachChatOnceAsANewSet) {
    TelegramBotsOff off;
    int told = 0;
    Subscription sub = off.chats().listen([&told](const std::set<QString>&) { ++told; });
    EXPECT_EQ(told, 1) << "the empty set at once";
    off.add(QStringLiteral("!a"));
    off.add(QStringLiteral("!a"));
    off.add(QStringLiteral("!b"));
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(off.has(QStringLiteral("!a")));
    EXPECT_TRUE(off.has(QStringLiteral("!b")));
    EXPECT_FALSE(off.has(QStringLiteral("!c")));
}

TEST(BotAlert, ShowsTheTextWithOneOk) {
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    bool done = false;
    // The parent and the flag are passed as parameters and not captured. A coroutine keeps its
    // parameters, but captures live in the lambda object, which may be gone by the time the alert
    // ends and the coroutine resumes.
    auto showing = [](QWidget* parent, bool& end) -> QCoro::Task<void> {
        auto alert = showBotAlert(parent, QStringLiteral("Out of stock"));
        co_await std::move(alert);
        end = true;
    }(&host, done);
    // The coroutine is waiting for the user at this point, so the dialog must already be a child
    // of the host.
    auto* dialog = host.findChild<ThemedDialog*>(QStringLiteral("bot-alert"));
    ASSERT_NE(dialog, nullptr);
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("bot-alert-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Out of stock"));
    auto* ok = dialog->findChild<DialogButton*>(QStringLiteral("bot-alert-ok"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Gives the waiting coroutine the chance to resume after the click, since only then is the
    // flag set.
    test::runUntilIdle();
    EXPECT_TRUE(done);
}

} // namespace
} // namespace tolm::chat_bots_cases
