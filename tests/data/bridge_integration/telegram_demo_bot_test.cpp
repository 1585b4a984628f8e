// The demo's Telegram bot, which the loopback fake bridge plays, through the
// chat service's bot operations on the real home server: a connected
// account opens and starts the bot's chat, presses every kind of key the
// bridge serves (reading the keys from the timeline as the app does), asks
// for commands and inline results, sends a result, shares its phone, blocks
// and restarts the bot; the requests that reach the bridge and the answers
// and messages that come back are checked, and so are the bridge's
// refusals: another login's chat, a missing route, a bot that never answers.

#include "data/bridge_integration/bridge_account_live.h"
#include "data/bridges/bridge_errors.h"
#include "data/bridges/telegram_bot_routes.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/network_login_ops.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_folder_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/ops/timeline_ops.h"
#include "matrix_client/http_client.h"
#include "support/fake_bridge.h"
#include "support/homeserver.h"
#include "support/run_task.h"
#include "support/service_rig.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>

using nlohmann::json;

namespace tolm::test {
namespace demo_bot_live {

const QString kBot = QStringLiteral("vantor_demo_bot");
// Telegram's number for the bot. It appears again inside the ghost's user id below, which is how a
// message is traced to the bot.
const QString kBotPeer = QStringLiteral("6100000042");
// The closing colon matters: it ends the number, so a ghost whose longer number starts with the
// same digits does not match. The server name after it is left open.
const char* const kBotGhost = "@telegram=_6100000042:";
const std::string kRoutes = "/api/telegram/v3/vantor/";

// How a failed operation ended.
struct Failed {
    // The defaults are what failure() returns when nothing was thrown. An empty tgError means the
    // failure came without a code from Telegram.
    ChatError kind = ChatError::unknown;
    QString tgError;  // Telegram's own code of a refusal
    bool operator==(const Failed&) const = default;
};

class TelegramDemoBotLive : public BridgeAccountLive {
protected:
    TelegramDemoBotLive() : BridgeAccountLive(QStringLiteral("tbot")) {}

    // The account is connected for every test, after the check that the base's SetUp neither
    // skipped nor failed. An empty login id ends the test here, since later checks compare
    // requests against it.
    void SetUp() override {
        BridgeAccountLive::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        account = connect();
        ASSERT_FALSE(account.isEmpty());
    }
    void TearDown() override {
        // The watch's callback writes into this fixture and the feed comes from the service, so
        // both are let go before the base's TearDown runs.
        messagesWatch.cancel();
        messages.reset();
        BridgeAccountLive::TearDown();
    }

    TelegramBotOps& bots() { return rig->service->telegramBots(); }

    // Connects a Telegram account of a number of its own step by step (the
    // bridge names the login by the number, and the server outlives the
    // test); its login id.
    QString connect() {
        // The upper bound is exclusive, so the number lies between 100000 and 999998 and has six
        // digits in every case: 123456 would give +447700123456. The number is kept in phone
        // because the shared contact card is later compared with it.
        phone = QStringLiteral("+447700%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
        auto& logins = rig->service->networkLogins();
        TelegramStep step = rig->finish(logins.telegramStart(std::nullopt));
        for (const QString& value : {phone, QStringLiteral("12345"), QStringLiteral("demo")})
            step = rig->finish(logins.telegramSubmit(step, value));
        EXPECT_EQ(step.kind, TelegramStepKind::done);
        // This id is what onlyRequestTo later expects as login_id, and what the bot's login
        // address carries as its user.
        return step.userLoginId;
    }

    // Opens the account's chat with the bot, waits until the chat is in the
    // list and watches its messages.
    QString openBotChat() {
        const TelegramBotStart opened = rig->finish(bots().telegramOpenBot(kBot, account));
        EXPECT_EQ(opened.peer, kBotPeer);
        EXPECT_TRUE(opened.room);
        // The EXPECT above does not stop the function, so a missing room becomes an empty string
        // instead of an invalid read of the optional.
        const QString room = opened.room.value_or(QString());
        watch(room);
        return room;
    }
    void watch(const QString& room) {
        // The chat must be in the list before its timeline is watched, because the bridge names
        // the room before a sync has brought it to the service.
        EXPECT_TRUE(rig->until([&] { return chatKnown(room); })) << "the bot's chat never arrived";
        messages = rig->service->timeline().watchMessages(room);
        // Each update replaces the whole list, so shown is the latest state and an edited message
        // appears there in its new form. The feed is held in messages for as long as it is
        // watched.
        messagesWatch = messages->listen([this](const MessageList& list) { shown = list; });
    }
    bool chatKnown(const QString& room) const {
        for (const auto& r : last)
            if (r->id == room) return true;
        return false;
    }

    // The first shown message that pred takes, waiting for it.
    ChatMessagePtr waitFor(const std::function<bool(const ChatMessage&)>& pred, const char* what) {
        ChatMessagePtr found;
        const bool seen = rig->until([&] {
            for (const auto& m : shown)
                if (m && pred(*m)) {
                    found = m;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(seen) << what << " never came";
        return found;
    }
    static bool fromBot(const ChatMessage& m) { return m.senderId.startsWith(QLatin1String(kBotGhost)); }
    ChatMessagePtr welcome() {
        // The inline keyboard is what marks the welcome. The bot's other messages with keys, the
        // menu and the settings, carry a reply keyboard, for which inlineKeyboard is false.
        return waitFor([](const ChatMessage& m) { return fromBot(m) && m.markup && m.markup->inlineKeyboard; },
                       "the bot's welcome");
    }
    static TelegramButton keyAt(const ChatMessage& m, int row, int column) {
        // The row is checked before it is used to look at the column. A keyboard of another shape
        // thus ends the test with an exception instead of a read past the end.
        if (!m.markup || row >= int(m.markup->rows.size()) || column >= int(m.markup->rows[size_t(row)].size()))
            throw std::runtime_error("no such key shown");
        return m.markup->rows[size_t(row)][size_t(column)];
    }

    template <class T>
    Failed failure(QCoro::Task<T> task) {
        // Turns an expected failure into a value that can be compared. The refusal comes first so
        // that its code is kept; the second handler returns an empty code, as for botButtonGone or
        // telegramNoRoute.
        try {
            rig->finish(std::move(task));
        } catch (const TelegramRefusal& e) {
            return {e.error(), e.code()};
        } catch (const ChatException& e) {
            return {e.error(), {}};
        }
        ADD_FAILURE() << "did not fail";
        return {};
    }

    // The requests to one bot route after seq.
    json requestsTo(const std::string& route, qint64 seq) const {
        json out = json::array();
        // The path must match in full, so a request to bots/start is not mistaken for one to
        // another bots route, and requests that other parts of the service make in the meantime
        // are left out.
        for (const json& r : fake->requests(seq))
            if (r["path"] == kRoutes + route) out.push_back(r);
        return out;
    }
    // The one request to a route after seq, with its login checked.
    json onlyRequestTo(const std::string& route, qint64 seq) const {
        const json sent = requestsTo(route, seq);
        EXPECT_EQ(sent.size(), 1u) << route;
        // The size check above does not stop the function, so an empty result is caught here
        // before its first element is read. The caller's comparison then fails on an empty object.
        if (sent.empty()) return json::object();
        // Many operations are called without a login. This check shows that the service still
        // named the right account in the query, as its second pair.
        EXPECT_EQ(sent[0]["query"].at(1), json::array({"login_id", account.toStdString()})) << route;
        return sent[0];
    }

    QString phone;
    QString account;
    std::shared_ptr<MessageListFeed> messages;
    Subscription messagesWatch;
    MessageList shown;
};

TEST_F(TelegramDemoBotLive, TheBotsChatIsOpenedThenStartedAndItsCallbackKeysAnswer) {
    qint64 seq = fake->lastRequest();
    const QString room = openBotChat();
    EXPECT_EQ(onlyRequestTo("bots/open", seq)["body"], json({{"username", "vantor_demo_bot"}}));

    seq = fake->lastRequest();
    // No login is passed, only the room. The helper below finds the account's id in the request,
    // so the service has filled it in.
    EXPECT_EQ(rig->finish(bots().telegramStartBot(std::nullopt, QStringLiteral("from-test"), room, std::nullopt)),
              (TelegramBotStart{kBotPeer, room}));
    EXPECT_EQ(onlyRequestTo("bots/start", seq)["body"],
              json({{"room_id", room.toStdString()}, {"param", "from-test"}}));
    // The start parameter comes back twice: in the user's own command message and in the text of
    // the bot's welcome.
    waitFor([](const ChatMessage& m) { return m.isMine && m.text == QLatin1String("/start from-test"); },
            "the start command as the user's message");
    const ChatMessagePtr hello = welcome();
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->text.contains(QLatin1String("from-test"))) << hello->text.toStdString();
    ASSERT_EQ(hello->markup->rows.size(), 4u);
    using K = TelegramButtonKind;
    // The grid mirrors the keyboard by row and column, and the positions used with keyAt below
    // follow from it: the link is at (1, 0), the login key at (1, 1) and the web app at (3, 0).
    const std::vector<std::vector<K>> kinds = {{K::callback, K::callback}, {K::url, K::login},
                                               {K::copy, K::switchInline}, {K::webApp, K::callback}};
    for (size_t r = 0; r < kinds.size(); ++r) {
        // Fatal, because the inner loop indexes the shown row by the expected size.
        ASSERT_EQ(hello->markup->rows[r].size(), kinds[r].size()) << r;
        for (size_t c = 0; c < kinds[r].size(); ++c) EXPECT_EQ(hello->markup->rows[r][c].kind, kinds[r][c]) << r << c;
    }
    EXPECT_EQ(keyAt(*hello, 1, 0).url, QStringLiteral("https://example.org"));
    EXPECT_EQ(keyAt(*hello, 2, 0).copyText, QStringLiteral("VANTOR-DEMO-2026"));
    EXPECT_TRUE(keyAt(*hello, 2, 1).sameChat);

    // The counter key: the bot answers and edits its own message, whose new keyboard arrives.
    const QString eventId = hello->id;
    // A new mark, so that the press is the one callback request counted below.
    seq = fake->lastRequest();
    EXPECT_EQ(rig->finish(bots().telegramBotCallback(room, eventId, keyAt(*hello, 0, 0))),
              (BotCallbackAnswer{QStringLiteral("Pressed 1 time"), false, std::nullopt}));
    EXPECT_EQ(onlyRequestTo("bots/callback", seq)["body"],
              json({{"room_id", room.toStdString()}, {"event_id", eventId.toStdString()}, {"row", 0}, {"col", 0}}));
    // The edit has no message of its own to wait for. The old message is looked up by its id until
    // the first key's label has changed, with the empty keyboard ruled out before it is indexed.
    const ChatMessagePtr edited = waitFor(
        [&](const ChatMessage& m) {
            return m.id == eventId && m.markup && !m.markup->rows.empty()
                   && m.markup->rows[0][0].text == QLatin1String("Pressed 1 time");
        },
        "the edited keyboard");
    ASSERT_TRUE(edited);
    EXPECT_TRUE(edited->editedAt);
    EXPECT_EQ(edited->markup->rows.size(), 4u) << "the edit keeps the other keys";
    // The next press counts on from the edited keyboard.
    EXPECT_EQ(rig->finish(bots().telegramBotCallback(room, eventId, keyAt(*edited, 0, 0))).text,
              QStringLiteral("Pressed 2 times"));
    // Two presses at once count twice.
    const auto pressTwice = [](TelegramBotOps& ops, QString chat, QString event,
                               TelegramButton key) -> QCoro::Task<std::set<QString>> {
        // A QCoro task starts running when it is called, so both presses are under way before
        // either is awaited. Awaiting the first before making the second would press one after the
        // other.
        auto first = ops.telegramBotCallback(chat, event, key);
        auto second = ops.telegramBotCallback(chat, event, key);
        // Either press may be counted first, so the answers are compared without order. A set also
        // exposes a lost count: two answers of "Pressed 3 times" would merge into one entry.
        std::set<QString> answers;
        answers.insert((co_await std::move(first)).text.value_or(QString()));
        answers.insert((co_await std::move(second)).text.value_or(QString()));
        co_return answers;
    };
    EXPECT_EQ(rig->finish(pressTwice(bots(), room, eventId, keyAt(*edited, 0, 0))),
              (std::set<QString>{QStringLiteral("Pressed 3 times"), QStringLiteral("Pressed 4 times")}));
    // Both edits have to arrive, and the label settles at the higher count, which starts from the
    // two earlier presses: 2 + 2 = 4.
    waitFor(
        [&](const ChatMessage& m) {
            return m.id == eventId && m.markup && m.markup->rows[0][0].text == QLatin1String("Pressed 4 times");
        },
        "the keyboard after both presses");

    // The key is taken from the first keyboard although the message has been edited since. That
    // works because the request names the message and the place, and the edit left this key where
    // it was.
    EXPECT_EQ(rig->finish(bots().telegramBotCallback(room, eventId, keyAt(*hello, 0, 1))),
              (BotCallbackAnswer{QStringLiteral("This is an alert from the demo bot."), true, std::nullopt}));

    // Keys the callback route does not serve, and keys that are not there.
    TelegramButton beyond = keyAt(*hello, 0, 0);
    beyond.row = 7;
    TelegramButton besideRow = keyAt(*hello, 0, 0);
    besideRow.column = 2;
    // Two groups of refusals: a place or message where no key is found ends as botButtonGone
    // without a code, while a key that exists but is of a kind the route does not serve is refused
    // with Telegram's code.
    const struct {
        const char* what;
        QString event;
        TelegramButton key;
        Failed expected;
    } refusals[] = {
        {"a row past the keyboard", eventId, beyond, {ChatError::botButtonGone, {}}},
        {"a column past the row", eventId, besideRow, {ChatError::botButtonGone, {}}},
        {"a message without keys", QStringLiteral("$not-in-this-room"), keyAt(*hello, 0, 0),
         {ChatError::botButtonGone, {}}},
        {"a link key", eventId, keyAt(*hello, 1, 0),
         {ChatError::telegramRefused, QStringLiteral("BUTTON_TYPE_INVALID")}},
        {"a web app key", eventId, keyAt(*hello, 3, 0),
         {ChatError::telegramRefused, QStringLiteral("BUTTON_TYPE_INVALID")}},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(failure(bots().telegramBotCallback(room, c.event, c.key)), c.expected) << c.what;
}

TEST_F(TelegramDemoBotLive, TheLoginKeyAsksThenGivesTheAddressAndThePlainAddressIsConfirmed) {
    const QString room = openBotChat();
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    const ChatMessagePtr hello = welcome();
    ASSERT_TRUE(hello);
    const TelegramButton login = keyAt(*hello, 1, 1);
    ASSERT_EQ(login.kind, TelegramButtonKind::login);

    qint64 seq = fake->lastRequest();
    // Neither choice is given, so the request holds only the key's place and the bridge answers
    // with a question: the domain, the bot's name and whether it also asks for write access.
    EXPECT_EQ(rig->finish(bots().telegramBotUrlAuth(room, hello->id, login, std::nullopt, std::nullopt)),
              BotUrlAuth(BotUrlAsk{QStringLiteral("example.org"), QStringLiteral("Vantor Demo Bot"), true}));
    EXPECT_EQ(onlyRequestTo("bots/url_auth", seq)["body"],
              json({{"room_id", room.toStdString()}, {"event_id", hello->id.toStdString()}, {"row", 1}, {"col", 1}}));
    seq = fake->lastRequest();
    // Agreeing to both gives an address that names the account and carries write=1. The body must
    // hold confirm as well, which the caller does not pass under that name.
    EXPECT_EQ(rig->finish(bots().telegramBotUrlAuth(room, hello->id, login, true, true)),
              BotUrlAuth(BotUrlOpen{QStringLiteral("https://example.org/login?user=") + account +
                                    QStringLiteral("&write=1")}));
    const json confirmed = onlyRequestTo("bots/url_auth", seq)["body"];
    EXPECT_EQ(confirmed["confirm"], true);
    EXPECT_EQ(confirmed["write"], true);
    // A false first choice is an answer, unlike the missing one above: it returns an address
    // straight away, without the user and write parts.
    EXPECT_EQ(rig->finish(bots().telegramBotUrlAuth(room, hello->id, login, false, std::nullopt)),
              BotUrlAuth(BotUrlOpen{QStringLiteral("https://example.org/login")}))
        << "declined: the plain address";

    seq = fake->lastRequest();
    // The plain address takes two requests inside one call. The bridge first answers 400, then the
    // call repeats with confirm true and login false, so that opening the address does not log the
    // user in.
    EXPECT_EQ(rig->finish(bots().telegramBotPlainUrl(room, hello->id, login)),
              QStringLiteral("https://example.org/login"));
    const json asks = requestsTo("bots/url_auth", seq);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0]["status"], 400);
    EXPECT_EQ(asks[1]["body"]["login"], false);
    EXPECT_EQ(asks[1]["body"]["confirm"], true);

    // The key at (0, 0) exists, so the failure is about its kind and not its place.
    EXPECT_EQ(failure(bots().telegramBotUrlAuth(room, hello->id, keyAt(*hello, 0, 0), std::nullopt, std::nullopt)),
              (Failed{ChatError::telegramRefused, QStringLiteral("BUTTON_TYPE_INVALID")}))
        << "a callback key has no login address";
}

TEST_F(TelegramDemoBotLive, CommandsAreListedAndCommandsSentAsTextAreAnswered) {
    const QString room = openBotChat();
    const qint64 seq = fake->lastRequest();
    // None would mean that the bridge lacks the route. A list, even an empty one, is an answer, so
    // the optional is checked before the size.
    const auto listed = rig->finish(bots().telegramCommands(room));
    EXPECT_EQ(onlyRequestTo("chat/commands", seq)["body"], json({{"room_id", room.toStdString()}}));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    const ChatBot& bot = (*listed)[0];
    EXPECT_EQ(bot.peer, kBotPeer);
    EXPECT_EQ(bot.username, kBot);
    EXPECT_EQ(bot.name, QStringLiteral("Vantor Demo Bot"));
    // The names are collected in the order they arrive, so the comparison below checks the order
    // of the commands and not just their presence.
    std::vector<QString> names;
    for (const BotCommand& c : bot.commands) {
        names.push_back(c.command);
        EXPECT_FALSE(c.description.isEmpty()) << c.command.toStdString();
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("start"), QStringLiteral("help"), QStringLiteral("menu"),
                                           QStringLiteral("settings")}));

    // A command typed in the chat goes through the home server; the bot answers there.
    rig->finish(rig->service->timeline().sendText(room, QStringLiteral("/help")));
    const ChatMessagePtr help =
        waitFor([](const ChatMessage& m) { return fromBot(m) && m.text.startsWith(QLatin1String("My commands:")); },
                "the answer to /help");
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->text.contains(QLatin1String("/settings")));

    rig->finish(rig->service->timeline().sendText(room, QStringLiteral("/menu@vantor_demo_bot")));
    // A keyboard that is not inline is the mark to wait for. No earlier message of the bot in this
    // test has one, as the chat was opened here without a menu being asked for.
    const ChatMessagePtr menu = waitFor(
        [](const ChatMessage& m) { return fromBot(m) && m.markup && !m.markup->inlineKeyboard; }, "the menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->markup->rows.size(), 12u) << "more rows than fit";
    EXPECT_EQ(keyAt(*menu, 0, 0).kind, TelegramButtonKind::requestContact);
    EXPECT_EQ(menu->markup->placeholder, QStringLiteral("Pick a key below"));
    EXPECT_FALSE(menu->markup->oneTime);

    // A plain text key of the menu is sent as text and answered too.
    rig->finish(rig->service->timeline().sendText(room, keyAt(*menu, 2, 0).text));
    waitFor([](const ChatMessage& m) { return fromBot(m) && m.text.startsWith(QLatin1String("Sunny")); },
            "the answer to a menu key");

    // The settings come with a keyboard for one answer; a key of the menu takes the keyboard away.
    rig->finish(rig->service->timeline().sendText(room, QStringLiteral("/settings")));
    // The oneTime flag separates this keyboard from the menu, which is still in the list and was
    // checked to have it false.
    const ChatMessagePtr settings = waitFor(
        [](const ChatMessage& m) { return fromBot(m) && m.markup && m.markup->oneTime; }, "the settings keyboard");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->markup->rows.size(), 2u);
    EXPECT_EQ(keyAt(*settings, 0, 1).text, QStringLiteral("Русский"));
    // The key comes from the earlier menu, although the settings keyboard is the later one. The
    // bot goes by the text alone, and its answer carries markup whose remove flag tells the client
    // to take the keyboard away.
    rig->finish(rig->service->timeline().sendText(room, keyAt(*menu, 10, 0).text));
    waitFor([](const ChatMessage& m) { return fromBot(m) && m.markup && m.markup->remove; },
            "the answer that removes the keyboard");
}

TEST_F(TelegramDemoBotLive, InlineResultsComeInPagesWithPicturesAndASentResultIsTheUsersViaTheBot) {
    const QString room = openBotChat();
    qint64 seq = fake->lastRequest();
    // An empty query is valid and lists the results from the start. No offset is given, and the
    // body checked below has no offset field at all.
    const InlineResults first = rig->finish(bots().telegramInlineQuery(room, kBot, QString(), std::nullopt));
    EXPECT_EQ(onlyRequestTo("bots/inline/query", seq)["body"],
              json({{"room_id", room.toStdString()}, {"bot", "vantor_demo_bot"}, {"query", ""}}));
    ASSERT_EQ(first.results.size(), 3u);
    EXPECT_EQ(first.nextOffset, QStringLiteral("3"));
    EXPECT_TRUE(first.gallery);
    EXPECT_EQ(first.placeholder, QStringLiteral("Search colours"));
    ASSERT_TRUE(first.switchRow);
    EXPECT_EQ(first.switchRow->param, QStringLiteral("inline"));
    // Every result has a picture and a known width, which is what a gallery needs to lay out its
    // cells before the pictures load.
    for (const InlineResult& r : first.results) {
        EXPECT_TRUE(r.thumb) << r.id.toStdString();
        EXPECT_EQ(r.width, 320);
    }
    // The same query with the first page's offset gives the three remaining results, six in all,
    // and no further offset.
    const InlineResults second = rig->finish(bots().telegramInlineQuery(room, kBot, QString(), first.nextOffset));
    ASSERT_EQ(second.results.size(), 3u);
    EXPECT_EQ(second.results[0].title, QStringLiteral("Green"));
    EXPECT_FALSE(second.nextOffset) << "the last page";
    // The query filters the results: "bl" leaves one of the six, and it is Blue.
    const InlineResults narrowed =
        rig->finish(bots().telegramInlineQuery(room, kBot, QStringLiteral("bl"), std::nullopt));
    ASSERT_EQ(narrowed.results.size(), 1u);
    EXPECT_EQ(narrowed.results[0].title, QStringLiteral("Blue"));

    seq = fake->lastRequest();
    // The picture is asked for by query id and result id, and the request count below shows that
    // this took one download.
    const auto thumb = rig->finish(bots().telegramInlineThumb(room, first.queryId, first.results[1].id));
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->startsWith("\x89PNG"));
    EXPECT_EQ(requestsTo("bots/inline/" + first.queryId.toStdString() + "/" + first.results[1].id.toStdString() +
                             "/thumb",
                         seq)
                  .size(),
              1u);

    // The result goes into the chat as the user's own picture, sent via the bot.
    seq = fake->lastRequest();
    // The second result of the first page has the id c1, as the body shows. With no message to
    // answer, the request carries just the room, the query and the result.
    rig->finish(bots().telegramInlineSend(room, first.queryId, first.results[1].id, std::nullopt));
    EXPECT_EQ(onlyRequestTo("bots/inline/send", seq)["body"],
              json({{"room_id", room.toStdString()}, {"query_id", first.queryId.toStdString()}, {"result", "c1"}}));
    // Both conditions are needed: isMine alone would match any message of the user, and viaBot is
    // what marks a result that was sent through the bot.
    const ChatMessagePtr sent =
        waitFor([](const ChatMessage& m) { return m.isMine && m.viaBot; }, "the sent result");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->viaBot, kBot);
    EXPECT_EQ(sent->kind, MessageKind::image);
    // A result sent as a reply answers that message.
    const QString firstSent = sent->id;
    // The result comes from the second page, so it must go with that page's queryId. The event id
    // passed last makes the message a reply, and the wait below finds it by that link, since the
    // first result also matches isMine and viaBot.
    rig->finish(bots().telegramInlineSend(room, second.queryId, second.results[2].id, firstSent));
    const ChatMessagePtr reply = waitFor(
        [&](const ChatMessage& m) { return m.isMine && m.viaBot && m.replyTo && m.replyTo->eventId == firstSent; },
        "the result sent as a reply");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MessageKind::image);

    // An unknown query and a wrong result differ: the first is inlineGone, as a client sees when
    // results are too old, and the second, under a valid query, is a refusal with a code.
    EXPECT_EQ(failure(bots().telegramInlineSend(room, QStringLiteral("vd-0000"), QStringLiteral("c0"), std::nullopt)),
              (Failed{ChatError::inlineGone, {}}));
    EXPECT_EQ(failure(bots().telegramInlineSend(room, first.queryId, QStringLiteral("c5"), std::nullopt)),
              (Failed{ChatError::telegramRefused, QStringLiteral("RESULT_ID_INVALID")}))
        << "a result of another page";
}

TEST_F(TelegramDemoBotLive, ThePhoneIsSharedTheBotBlockedAndAStartUnblocksIt) {
    const QString room = openBotChat();
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    // The return value is dropped; waiting for the welcome makes sure that the bot's answer to the
    // start has arrived before the next steps.
    welcome();

    qint64 seq = fake->lastRequest();
    rig->finish(bots().telegramShareContact(room));
    EXPECT_EQ(onlyRequestTo("bots/share_contact", seq)["body"], json({{"room_id", room.toStdString()}}));
    const ChatMessagePtr card = waitFor([](const ChatMessage& m) { return m.isMine && m.contact; }, "the own card");
    ASSERT_TRUE(card);
    // The card holds the random number this account was connected with and the account's own id,
    // so it cannot come from another run.
    EXPECT_EQ(card->contact->phone, phone);
    EXPECT_EQ(card->contact->peer, account);
    // The bot repeats the number in its reply, which shows that the contact reached the bot and
    // not just the room.
    waitFor([this](const ChatMessage& m) { return fromBot(m) && m.text.contains(phone); }, "the bot's thanks");

    seq = fake->lastRequest();
    rig->finish(bots().telegramBlockBot(room));
    EXPECT_EQ(onlyRequestTo("bots/block", seq)["body"], json({{"room_id", room.toStdString()}, {"blocked", true}}));
    // The block is proved by its effect: the same call that succeeded above is now refused.
    EXPECT_EQ(failure(bots().telegramShareContact(room)),
              (Failed{ChatError::telegramRefused, QStringLiteral("YOU_BLOCKED_USER")}));

    // There is no separate unblock. The start lifts the block, and the share after it goes through
    // again.
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    rig->finish(bots().telegramShareContact(room));

    const auto photo = rig->finish(bots().telegramBotPhoto(kBotPeer, account));
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->startsWith("\x89PNG"));
}

TEST_F(TelegramDemoBotLive, TheBotChatsInfoTellsTheBotAndFollowsItsStartAndBlock) {
    const QString room = openBotChat();
    const auto info = rig->finish(rig->service->telegramGroups().telegramChatInfo(room, account));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, TelegramChatKind::bot);
    EXPECT_EQ(info->username, kBot);
    ASSERT_TRUE(info->about);
    EXPECT_FALSE(info->about->isEmpty());

    // The bot object inside the chat info, as the bridge sends it.
    const auto botOf = [&] {
        // Asks the bridge's route directly, since the bot object is not read from the client's
        // chat info here. The query names the user and the login in the place where the client's
        // own requests have them.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("user_id"), userId);
        query.addQueryItem(QStringLiteral("login_id"), account);
        const RawReply reply = fake->request("POST", QStringLiteral("/api/telegram/v3/vantor/chat/info"), query,
                                             json({{"room_id", room.toStdString()}}), rig->accessToken());
        EXPECT_EQ(reply.status, 200) << reply.describe().toStdString();
        // An answer without a bot gives an empty object, so the comparisons below fail on it
        // instead of throwing here.
        return reply.json().value("bot", json::object());
    };
    // Read before any start, so that started is still false. The object is fetched again after
    // every change below, because this copy does not follow the bridge.
    json bot = botOf();
    EXPECT_EQ(bot["username"], "vantor_demo_bot");
    EXPECT_EQ(bot["menu"], json({{"kind", "commands"}}));
    EXPECT_EQ(bot["inline"], true);
    EXPECT_EQ(bot["description_photo"], true);
    EXPECT_EQ(bot["commands"].size(), 4u);
    EXPECT_TRUE(bot["privacy_url"].get<std::string>().starts_with("https://"));
    EXPECT_EQ(bot["started"], false) << "opened, not started";
    EXPECT_EQ(bot["blocked"], false);

    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    EXPECT_EQ(botOf()["started"], true);
    rig->finish(bots().telegramBlockBot(room));
    EXPECT_EQ(botOf()["blocked"], true);
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    EXPECT_EQ(botOf()["blocked"], false) << "a start unblocks the bot";

    // A bot is not among the account's contacts, which its folders include.
    const TelegramFolders folders = rig->finish(rig->service->telegramFolderLists().telegramFolders(account));
    // The portals list the contact's chat under the kind "dm". The loop keeps the last match, and
    // the comparison below also fails if the bot's room were taken for it.
    QString direct;
    for (const json& p : fake->portalsOf(userId))
        if (p["kind"] == "dm") direct = QString::fromStdString(p["room_id"].get<std::string>());
    EXPECT_EQ(folders.contacts, std::vector<QString>{direct});
}

TEST_F(TelegramDemoBotLive, ABotStartedByNameOpensItsChatOnce) {
    qint64 seq = fake->lastRequest();
    // With no room known, the bot is named by its username and the login must be passed. The body
    // then has username in place of room_id, and the bridge answers with the room.
    const TelegramBotStart started =
        rig->finish(bots().telegramStartBot(account, QStringLiteral("by-name"), std::nullopt, kBot));
    EXPECT_EQ(onlyRequestTo("bots/start", seq)["body"], json({{"username", "vantor_demo_bot"}, {"param", "by-name"}}));
    ASSERT_TRUE(started.room);
    EXPECT_EQ(started.peer, kBotPeer);
    watch(*started.room);
    const ChatMessagePtr hello = welcome();
    ASSERT_TRUE(hello);
    EXPECT_TRUE(hello->text.contains(QLatin1String("by-name")));
    // The name is written with a leading @ and capitals, and still leads to the same peer and
    // room. Comparing the whole value shows that no second chat was made.
    EXPECT_EQ(rig->finish(bots().telegramOpenBot(QStringLiteral("@Vantor_Demo_Bot"), account)), started)
        << "the same chat, found again";
}

TEST_F(TelegramDemoBotLive, ChatsOfAnotherLoginOrWithoutTheBotAreRefused) {
    const QString room = openBotChat();
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    const ChatMessagePtr hello = welcome();
    ASSERT_TRUE(hello);
    const json portals = fake->portalsOf(userId);
    QString group;
    for (const json& p : portals)
        if (p["kind"] == "group") group = QString::fromStdString(p["room_id"].get<std::string>());
    ASSERT_FALSE(group.isEmpty());
    // The group is found through the fake, but the service must have it from a sync as well before
    // the operations are asked about it.
    ASSERT_TRUE(rig->until([&] { return chatKnown(group); }));

    // In a chat without the bot: no bots, no bot to block, the bot's key not there.
    EXPECT_EQ(rig->finish(bots().telegramCommands(group)), std::vector<ChatBot>{});
    EXPECT_EQ(failure(bots().telegramBlockBot(group)), (Failed{ChatError::telegramNotABot, {}}));
    // The event id is real but belongs to the bot's chat, so in the group there is no such key.
    EXPECT_EQ(failure(bots().telegramBotCallback(group, hello->id, keyAt(*hello, 0, 0))),
              (Failed{ChatError::botButtonGone, {}}));
    // Inline bots answer in any chat of the login.
    EXPECT_EQ(rig->finish(bots().telegramInlineQuery(group, kBot, QStringLiteral("r"), std::nullopt)).results.size(),
              1u);

    // Asked as another login of the user, the bot's chat is none of its chats.
    json logins = json::array();
    // The known logins are put into the new list first, with their full records, so that the
    // account stays connected when the second login is added.
    for (const json& known : fake->logins(QStringLiteral("telegram"), userId)["logins"])
        logins.push_back({{"id", known["id"]}, {"raw", known}});
    logins.push_back({{"id", "900000001"}});
    fake->setLogins(QStringLiteral("telegram"), userId, logins);
    // A client of its own, used with the free route functions, which take the login as an
    // argument. The second login can then be named for a room that belongs to the first.
    const TelegramBridgeClient other(
        [t = rig->accessToken()] { return std::optional<QString>(t); }, [u = userId] { return u; },
        std::make_shared<mx::QtHttpClient>(), fake->bridgeBase(QStringLiteral("telegram")), std::chrono::seconds(20));
    const QString second = QStringLiteral("900000001");
    EXPECT_EQ(failure(telegramBotCallback(other, room, hello->id, keyAt(*hello, 0, 0), second)),
              (Failed{ChatError::telegramNoRoute, {}}));
    // The same refusal shows in two ways: the commands come back as none, while the callback and
    // the contact share fail with telegramNoRoute.
    EXPECT_EQ(rig->finish(telegramCommands(other, room, second)), std::nullopt);
    EXPECT_EQ(failure(telegramShareContact(other, room, second)), (Failed{ChatError::telegramNoRoute, {}}));
}

TEST_F(TelegramDemoBotLive, AMissingRouteIsNoneOrNoRouteAndAnUnansweredKeyTimesOut) {
    const QString room = openBotChat();
    rig->finish(bots().telegramStartBot(std::nullopt, std::nullopt, room, std::nullopt));
    const ChatMessagePtr hello = welcome();
    ASSERT_TRUE(hello);

    // One rule for each of the four routes, and each is used up by the one call to that route
    // below. The bot's chat is started before this, so that a keyboard is there to press.
    for (const char* route : {"chat/commands", "bots/callback", "bots/url_auth", "bots/inline/query"})
        fake->inject({{"path", kRoutes + route}, {"status", 404}, {"errcode", "M_UNRECOGNIZED"}});
    EXPECT_EQ(rig->finish(bots().telegramCommands(room)), std::nullopt);
    EXPECT_EQ(failure(bots().telegramBotCallback(room, hello->id, keyAt(*hello, 0, 0))),
              (Failed{ChatError::telegramNoRoute, {}}));
    // Where the callback and the inline query fail, the plain address comes back as none, so a
    // caller has to handle an empty optional and not an exception.
    EXPECT_EQ(rig->finish(bots().telegramBotPlainUrl(room, hello->id, keyAt(*hello, 1, 1))), std::nullopt);
    EXPECT_EQ(failure(bots().telegramInlineQuery(room, kBot, QString(), std::nullopt)),
              (Failed{ChatError::telegramNoRoute, {}}));

    // The bridge waits for the bot's answer a bounded time, then gives up.
    fake->configure({{"bot_wait_ms", 400}});
    const qint64 seq = fake->lastRequest();
    const TelegramButton ignored = keyAt(*hello, 3, 1);
    // Confirms that (3, 1) is the key the bot leaves unanswered. If the keyboard changed, the
    // check would fail here and not as a puzzling missing timeout.
    EXPECT_EQ(ignored.text, QStringLiteral("A key the bot ignores"));
    EXPECT_EQ(failure(bots().telegramBotCallback(room, hello->id, ignored)), (Failed{ChatError::botTimeout, {}}));
    // The helper also expects a single request, so a press that timed out is not repeated by the
    // client, which could press the key twice.
    const json pressed = onlyRequestTo("bots/callback", seq);
    EXPECT_EQ(pressed["status"], 504);
    EXPECT_EQ(pressed["body"]["row"], 3);
}

} // namespace demo_bot_live
} // namespace tolm::test
