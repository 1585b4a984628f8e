// The Telegram bot routes against a scripted bridge: each route's path,
// login and body as the bridge reads them, the answers read as the screens
// may trust them, malformed answers refused with their own texts, the bot
// table's kinds, and ids and parameters that never reach the bridge unless
// they are safe.

#include "fake_http_client.h"

#include "data/bridges/telegram_bot_routes.h"
#include "data/bridges/telegram_bridge_client.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace tolm::test {
namespace {

using nlohmann::json;

const QString kRoom = QStringLiteral("!tg:hs.test");
const QString kEvent = QStringLiteral("$msg");
const QString kLogin = QStringLiteral("42");
// The path all bot routes share; a star after it stands for any route in the fake client.
const QString kRoutes = QStringLiteral("/vantor/");

// A button is named to the bridge by its place, so row and column are what the tests vary; the
// text is not part of any body expected below.
TelegramButton keyAt(int row, int column) {
    TelegramButton key;
    key.text = QStringLiteral("Press");
    key.row = row;
    key.column = column;
    return key;
}

class TelegramBotRoutesTest : public ::testing::Test {
protected:
    // The client is given its token, its user and its address, with the fake in place of the
    // network. Any route without a scripted answer gets an empty object with status 200, so a test
    // scripts just the answers it cares about.
    TelegramBotRoutesTest()
        : http(std::make_shared<mx::test::FakeHttpClient>()),
          client([] { return std::optional<QString>(QStringLiteral("tok")); },
                 [] { return QStringLiteral("@me:hs.test"); }, http, QUrl(QStringLiteral("https://bridge.test"))) {
        http->onJson("POST", kRoutes + QStringLiteral("*"), json::object());
    }
    // The requests made to one route so far, oldest first, so back() is the latest.
    std::vector<mx::HttpRequest> asked(const QString& route) const {
        return http->requestsTo("POST", kRoutes + route);
    }
    // Counts requests to every route, for tests that must prove nothing was sent anywhere.
    std::size_t calls() const { return http->requestsTo("POST", kRoutes + QStringLiteral("*")).size(); }
    // Throws when the body is not JSON, which fails the test.
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // The login travels in the address and not in the body; it reads as an empty string when it is
    // missing.
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
    // Scripts an answer that is played once, ahead of the constructor's empty object. Several for
    // one route are played in the order they were added.
    void answer(const QString& route, json body, int status = 200) const {
        http->onceJson("POST", kRoutes + route, std::move(body), status);
    }

    // Shared with the client, so the tests read the very requests it sent.
    std::shared_ptr<mx::test::FakeHttpClient> http;
    TelegramBridgeClient client;
};

TEST_F(TelegramBotRoutesTest, EachRouteSendsItsBodyUnderTheLogin) {
    const TelegramButton key = keyAt(2, 1);
    struct Case {
        const char* route;
        std::function<void()> call;
        json body;
    };
    // Bodies are compared whole, so a field too many fails as surely as one missing. That is why
    // each optional argument has a case with it and one without: confirm and write, offset and
    // reply_to appear when given and are left out otherwise. An empty query is still sent as an
    // empty string. When a start has both a room and a username, the room alone goes out.
    const std::vector<Case> cases = {
        {"bots/callback", [&] { run(telegramBotCallback(client, kRoom, kEvent, key, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$msg"}, {"row", 2}, {"col", 1}}},
        {"chat/commands", [&] { run(telegramCommands(client, kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}}},
        {"bots/url_auth",
         [&] {
             // Scripted inside the call because this route throws when the answer holds no
             // address, and the default empty object has none.
             answer(QStringLiteral("bots/url_auth"), {{"url", "https://site.example"}});
             run(telegramBotUrlAuth(client, kRoom, kEvent, key, kLogin));
         },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$msg"}, {"row", 2}, {"col", 1}}},
        {"bots/url_auth",
         [&] {
             answer(QStringLiteral("bots/url_auth"), {{"url", "https://site.example"}});
             run(telegramBotUrlAuth(client, kRoom, kEvent, key, kLogin, true, false));
         },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$msg"}, {"row", 2}, {"col", 1}, {"confirm", true}, {"write", false}}},
        {"bots/url_auth", [&] { run(telegramBotPlainUrl(client, kRoom, kEvent, key, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$msg"}, {"row", 2}, {"col", 1}, {"login", false}}},
        {"bots/inline/query",
         [&] {
             // An inline query needs a query_id in its answer, so the default will not do here
             // either.
             answer(QStringLiteral("bots/inline/query"), {{"query_id", "q"}});
             run(telegramInlineQuery(client, kRoom, QStringLiteral("gif"), QStringLiteral("cats"), kLogin));
         },
         {{"room_id", "!tg:hs.test"}, {"bot", "gif"}, {"query", "cats"}}},
        {"bots/inline/query",
         [&] {
             answer(QStringLiteral("bots/inline/query"), {{"query_id", "q"}});
             run(telegramInlineQuery(client, kRoom, QStringLiteral("gif"), QString(), kLogin, QStringLiteral("20")));
         },
         {{"room_id", "!tg:hs.test"}, {"bot", "gif"}, {"query", ""}, {"offset", "20"}}},
        {"bots/inline/send",
         [&] { run(telegramInlineSend(client, kRoom, QStringLiteral("q"), QStringLiteral("r1"), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"query_id", "q"}, {"result", "r1"}}},
        {"bots/inline/send",
         [&] {
             run(telegramInlineSend(client, kRoom, QStringLiteral("q"), QStringLiteral("r1"), kLogin, QStringLiteral("$r")));
         },
         {{"room_id", "!tg:hs.test"}, {"query_id", "q"}, {"result", "r1"}, {"reply_to", "$r"}}},
        {"bots/open", [&] { run(telegramOpenBot(client, QStringLiteral("quiz_bot"), kLogin)); },
         {{"username", "quiz_bot"}}},
        {"bots/start",
         [&] { run(telegramStartBot(client, kLogin, QStringLiteral("ref-1"), kRoom, QStringLiteral("quiz_bot"))); },
         {{"room_id", "!tg:hs.test"}, {"param", "ref-1"}}},
        {"bots/start", [&] { run(telegramStartBot(client, kLogin, std::nullopt, std::nullopt, QStringLiteral("quiz_bot"))); },
         {{"username", "quiz_bot"}}},
        {"bots/block", [&] { run(telegramBlockBot(client, kRoom, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"blocked", true}}},
        {"bots/share_contact", [&] { run(telegramShareContact(client, kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Several cases use the same route, so the new request is found by the growth of the list
        // and not by its size.
        const auto before = asked(QString::fromUtf8(c.route)).size();
        c.call();
        const auto sent = asked(QString::fromUtf8(c.route));
        // Must stop the test here: back() below needs a request to look at.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(bodyOf(sent.back()), c.body);
        EXPECT_EQ(loginOf(sent.back()), kLogin);
        // The user is named in the address as well, ahead of the login.
        EXPECT_EQ(QUrlQuery(sent.back().url).queryItems().front().first, QStringLiteral("user_id"));
    }
}

TEST_F(TelegramBotRoutesTest, TheAnswersAreReadAsTheScreensTrustThem) {
    // The javascript address is dropped without spoiling the rest: the text and the alert flag
    // still arrive.
    answer(QStringLiteral("bots/callback"), {{"text", "Correct!"}, {"alert", true}, {"url", "javascript:x"}});
    EXPECT_EQ(run(telegramBotCallback(client, kRoom, kEvent, keyAt(0, 0), kLogin)),
              (BotCallbackAnswer{QStringLiteral("Correct!"), true, std::nullopt}));

    // The command comes back in lower case, Start as start, and its missing description as an
    // empty string.
    answer(QStringLiteral("chat/commands"),
           {{"bots", {{{"peer", "9"}, {"username", "quiz_bot"}, {"commands", {{{"command", "Start"}}}}}}}});
    const auto bots = run(telegramCommands(client, kRoom, kLogin));
    ASSERT_TRUE(bots);
    ASSERT_EQ(bots->size(), 1u);
    EXPECT_EQ((*bots)[0].commands, (std::vector<BotCommand>{{QStringLiteral("start"), QString()}}));

    // A bridge that wants the user's consent answers with ask in place of url, and the result then
    // holds the question rather than an address.
    answer(QStringLiteral("bots/url_auth"), {{"ask", {{"domain", "site.example"}, {"bot", "Quiz"}, {"write", true}}}});
    EXPECT_EQ(run(telegramBotUrlAuth(client, kRoom, kEvent, keyAt(0, 0), kLogin)),
              BotUrlAuth(BotUrlAsk{QStringLiteral("site.example"), QStringLiteral("Quiz"), true}));

    answer(QStringLiteral("bots/inline/query"), {{"query_id", "q7"}, {"results", {{{"id", "r1"}, {"thumb", true}}}}});
    const InlineResults page =
        run(telegramInlineQuery(client, kRoom, QStringLiteral("gif"), QStringLiteral("cats"), kLogin));
    EXPECT_EQ(page.queryId, QStringLiteral("q7"));
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_TRUE(page.results[0].thumb);

    // The id arrives as a JSON number too large for 32 bits and is kept as text, digit for digit.
    answer(QStringLiteral("bots/open"), {{"id", 6100000001LL}, {"room", "!bot:hs.test"}});
    EXPECT_EQ(run(telegramOpenBot(client, QStringLiteral("quiz_bot"), kLogin)),
              (TelegramBotStart{QStringLiteral("6100000001"), QStringLiteral("!bot:hs.test")}));
    // A start that went through is not turned into a failure by an odd answer: an array gives an
    // empty result.
    answer(QStringLiteral("bots/start"), json::array({1}));
    EXPECT_EQ(run(telegramStartBot(client, kLogin, std::nullopt, kRoom, std::nullopt)), TelegramBotStart{});
}

// Every case here is answered with status 200, so the failure comes from reading the body. That is
// why the kind is unknown and the text tells what was missing.
TEST_F(TelegramBotRoutesTest, UnreadableAnswersFailWithTheirOwnTexts) {
    struct Case {
        const char* route;
        json body;
        std::function<ChatException()> call;
        const char* text;
    };
    // The refused bodies are an address that is not a web one, a query_id of 65 characters, and
    // JSON of the wrong type, an array or a bare string where an object is needed.
    const std::vector<Case> cases = {
        {"bots/url_auth", {{"url", "tg://resolve?domain=x"}},
         [&] { return failureOf(telegramBotUrlAuth(client, kRoom, kEvent, keyAt(0, 0), kLogin)); },
         "telegram: no address"},
        {"bots/url_auth", json::array(),
         [&] { return failureOf(telegramBotUrlAuth(client, kRoom, kEvent, keyAt(0, 0), kLogin)); },
         "telegram: no address"},
        {"bots/inline/query", {{"query_id", std::string(65, 'q')}},
         [&] { return failureOf(telegramInlineQuery(client, kRoom, QStringLiteral("gif"), QString(), kLogin)); },
         "telegram: no results"},
        {"bots/inline/query", json("q"),
         [&] { return failureOf(telegramInlineQuery(client, kRoom, QStringLiteral("gif"), QString(), kLogin)); },
         "telegram: no results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        answer(QString::fromUtf8(c.route), c.body);
        const ChatException e = c.call();
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
    }
    // A callback answer without anything to show is no failure.
    answer(QStringLiteral("bots/callback"), json("done"));
    // Nothing is lost when a button press has no text, alert or address to give, so the result
    // equals a default one.
    EXPECT_EQ(run(telegramBotCallback(client, kRoom, kEvent, keyAt(0, 0), kLogin)), BotCallbackAnswer{});
}

// The errcode is looked at as well as the status, so one status leads to many kinds. A 404 is a
// gone button with NOT_A_BUTTON, a missing account with M_NOT_FOUND and a missing route with no
// code at all. A 403 is notAllowed when bare but telegramUnavailable with DOUBLE_PUPPET_REQUIRED.
TEST_F(TelegramBotRoutesTest, RefusalsGoByTheBotTableThenTheManagementOne) {
    struct Case {
        int status;
        json body;
        ChatError kind;
    };
    // A missing route has several faces, all read alike: 404 with M_UNRECOGNIZED, with NOT_A_CHAT
    // or with nothing, and a bare 405 or 501. Callers that do without the route depend on this one
    // kind.
    const std::vector<Case> cases = {
        {504, json::object(), ChatError::botTimeout},
        {404, {{"errcode", "VANTOR.NOT_A_BUTTON"}}, ChatError::botButtonGone},
        {404, {{"errcode", "VANTOR.NOT_A_BOT"}}, ChatError::telegramNotABot},
        {400, {{"errcode", "VANTOR.BOT_NOT_INLINE"}}, ChatError::botNotInline},
        {404, {{"errcode", "VANTOR.INLINE_GONE"}}, ChatError::inlineGone},
        {403, {{"errcode", "VANTOR.DOUBLE_PUPPET_REQUIRED"}}, ChatError::telegramUnavailable},
        {403, {{"errcode", "VANTOR.BAD_LOGIN_TOKEN"}}, ChatError::telegramUnavailable},
        {404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoRoute},
        {404, json::object(), ChatError::telegramNoRoute},
        {405, json::object(), ChatError::telegramNoRoute},
        {501, json::object(), ChatError::telegramNoRoute},
        {404, {{"errcode", "VANTOR.NOT_A_CHAT"}}, ChatError::telegramNoRoute},
        {404, {{"errcode", "M_NOT_FOUND"}}, ChatError::telegramNoAccount},
        {400, {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "URL_AUTH_NEEDS_TELEGRAM"}}, ChatError::telegramRefused},
        {403, json::object(), ChatError::notAllowed},
        {401, json::object(), ChatError::signInRejected},
        {429, {{"retry_after_ms", 3000}}, ChatError::telegramFlood},
        {502, json::object(), ChatError::telegramUnavailable},
        {400, {{"errcode", "M_BAD_JSON"}}, ChatError::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump() + " " + std::to_string(c.status));
        answer(QStringLiteral("bots/callback"), c.body, c.status);
        const ChatException e = failureOf(telegramBotCallback(client, kRoom, kEvent, keyAt(0, 0), kLogin));
        EXPECT_EQ(e.error(), c.kind);
        // Without an errcode the expected start still ends in a space, as in "telegram: HTTP 504
        // ", so the text must keep that space.
        const QString errcode = QString::fromStdString(c.body.value("errcode", std::string()));
        const QString text = e.message().value_or(QString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("telegram: HTTP %1 %2").arg(c.status).arg(errcode)))
            << text.toStdString();
        // The access token must not leak into a message that may be shown or logged. The search
        // minds case, so the errcode BAD_LOGIN_TOKEN does not trip it.
        EXPECT_FALSE(text.contains(QStringLiteral("tok")));
    }
    // Telegram's own code travels with its refusal, and the wait with a flood.
    answer(QStringLiteral("bots/url_auth"), {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "URL_AUTH_NEEDS_TELEGRAM"}},
           400);
    // Caught here as TelegramRefusal, the type that carries code(), since the failures held
    // elsewhere in these tests are plain ChatException values.
    try {
        run(telegramBotUrlAuth(client, kRoom, kEvent, keyAt(0, 0), kLogin));
        ADD_FAILURE() << "no refusal";
    } catch (const TelegramRefusal& e) {
        EXPECT_EQ(e.code(), QStringLiteral("URL_AUTH_NEEDS_TELEGRAM"));
    }
    answer(QStringLiteral("bots/inline/send"), {{"retry_after_ms", 3000}}, 429);
    // The 3000 in retry_after_ms is read as milliseconds, so the caller knows how long to hold
    // back.
    const ChatException flood =
        failureOf(telegramInlineSend(client, kRoom, QStringLiteral("q"), QStringLiteral("r"), kLogin));
    EXPECT_EQ(flood.retryAfter(), std::chrono::milliseconds(3000));
}

// The two answers tried here need the bot table: a 504 has to be a bot that was too slow, and a
// 404 with NOT_A_BOT has to differ from the bare 404 that means no route. A new route that reads
// its refusals in another way would fail on one of them.
TEST_F(TelegramBotRoutesTest, EveryRouteReadsItsRefusalsByTheBotTable) {
    const std::vector<std::pair<const char*, std::function<ChatException()>>> routes = {
        {"bots/url_auth", [&] { return failureOf(telegramBotUrlAuth(client, kRoom, kEvent, keyAt(0, 0), kLogin)); }},
        {"bots/inline/query",
         [&] { return failureOf(telegramInlineQuery(client, kRoom, QStringLiteral("g"), QString(), kLogin)); }},
        {"bots/inline/send",
         [&] { return failureOf(telegramInlineSend(client, kRoom, QStringLiteral("q"), QStringLiteral("r"), kLogin)); }},
        {"bots/open", [&] { return failureOf(telegramOpenBot(client, QStringLiteral("quiz_bot"), kLogin)); }},
        {"bots/start", [&] { return failureOf(telegramStartBot(client, kLogin, std::nullopt, kRoom, std::nullopt)); }},
        {"bots/block", [&] { return failureOf(telegramBlockBot(client, kRoom, kLogin)); }},
        {"bots/share_contact", [&] { return failureOf(telegramShareContact(client, kRoom, kLogin)); }},
        {"chat/commands", [&] { return failureOf(telegramCommands(client, kRoom, kLogin)); }},
    };
    for (const auto& [route, call] : routes) {
        SCOPED_TRACE(route);
        // Each scripted answer is used up by the call after it, so the 504 is gone before the 404
        // is played.
        answer(QString::fromUtf8(route), json::object(), 504);
        EXPECT_EQ(call().error(), ChatError::botTimeout);
        answer(QString::fromUtf8(route), {{"errcode", "VANTOR.NOT_A_BOT"}}, 404);
        EXPECT_EQ(call().error(), ChatError::telegramNotABot);
    }
}

// No value means the bridge cannot tell, while an empty list means it looked and found no bots.
// The cases are answers the table above reads as telegramNoRoute; another failure, such as a 504,
// still throws.
TEST_F(TelegramBotRoutesTest, CommandsOfAChatTheBridgeLacksAreNone) {
    struct Case {
        int status;
        json body;
    };
    const std::vector<Case> cases = {
        {404, {{"errcode", "VANTOR.NOT_A_CHAT"}}},
        {404, {{"errcode", "M_UNRECOGNIZED"}}},
        {404, json::object()},
        {405, json::object()},
        {501, json::object()},
    };
    for (const auto& c : cases) {
        answer(QStringLiteral("chat/commands"), c.body, c.status);
        EXPECT_EQ(run(telegramCommands(client, kRoom, kLogin)), std::nullopt) << c.status;
    }
    // An answer without the list is no bots, not none.
    answer(QStringLiteral("chat/commands"), json::array());
    // An array is not the object expected, yet the route did answer, so the result is an empty
    // list.
    EXPECT_EQ(run(telegramCommands(client, kRoom, kLogin)), std::vector<ChatBot>{});
}

// The first request asks with login false. If the bridge refuses it with M_INVALID_PARAM, the same
// request goes out once more with confirm added. Having no address is a normal outcome here and
// gives no value, where telegramBotUrlAuth would throw.
TEST_F(TelegramBotRoutesTest, ThePlainAddressIsAskedAgainConfirmedOnlyWhenTheBridgeWantsIt) {
    const auto urlAuth = QStringLiteral("bots/url_auth");
    struct Case {
        const char* name;
        std::vector<std::pair<int, json>> answers;  // played in order
        std::optional<QString> url;
        // How many requests the call may make in all, so a needless second ask fails the case.
        std::size_t asks;
    };
    // A missing route gives no value on the first ask and on the second alike: the last case is
    // refused with a 400, asks again and meets a 501.
    const std::vector<Case> cases = {
        {"an address at once", {{200, {{"url", "https://site.example/a"}}}}, QStringLiteral("https://site.example/a"), 1},
        {"an ask is no address", {{200, {{"ask", {{"domain", "site.example"}}}}}}, std::nullopt, 1},
        {"no address", {{200, json::object()}}, std::nullopt, 1},
        {"an unusable address", {{200, {{"url", "tg://resolve?domain=x"}}}}, std::nullopt, 1},
        {"no route", {{404, {{"errcode", "M_UNRECOGNIZED"}}}}, std::nullopt, 1},
        {"confirmed after a bad param",
         {{400, {{"errcode", "M_INVALID_PARAM"}}}, {200, {{"url", "https://site.example/b"}}}},
         QStringLiteral("https://site.example/b"),
         2},
        {"no route on the second ask", {{400, {{"errcode", "M_INVALID_PARAM"}}}, {501, json::object()}}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All answers are lined up before the call, as the second ask follows within the same
        // call. One left unused would be played to the next case.
        for (const auto& [status, body] : c.answers) answer(urlAuth, body, status);
        const auto before = asked(urlAuth).size();
        EXPECT_EQ(run(telegramBotPlainUrl(client, kRoom, kEvent, keyAt(1, 0), kLogin)), c.url);
        const auto sent = asked(urlAuth);
        ASSERT_EQ(sent.size(), before + c.asks);
        if (c.asks == 2) {
            // The second body repeats the first in full, login false included, and adds confirm.
            EXPECT_EQ(bodyOf(sent.back()), (json{{"room_id", "!tg:hs.test"}, {"event_id", "$msg"}, {"row", 1},
                                                 {"col", 0}, {"login", false}, {"confirm", true}}));
        }
    }
    // A second bad param, and other refusals, reach the caller.
    answer(urlAuth, {{"errcode", "M_INVALID_PARAM"}}, 400);
    answer(urlAuth, {{"errcode", "M_INVALID_PARAM"}}, 400);
    EXPECT_EQ(failureOf(telegramBotPlainUrl(client, kRoom, kEvent, keyAt(1, 0), kLogin)).error(), ChatError::unknown);
    // Another errcode is passed on after the first ask, so one answer is enough.
    answer(urlAuth, {{"errcode", "VANTOR.NOT_A_BUTTON"}}, 404);
    EXPECT_EQ(failureOf(telegramBotPlainUrl(client, kRoom, kEvent, keyAt(1, 0), kLogin)).error(),
              ChatError::botButtonGone);
}

TEST_F(TelegramBotRoutesTest, AStartSendsOnlyASafeParameterAndNeedsABot) {
    struct Case {
        std::optional<QString> param;
        std::optional<QString> chat;
        std::optional<QString> username;
        // The username is expected just where no usable room is given, and the parameter just
        // where it passed the check.
        std::optional<json> body;  // none: nothing is sent
    };
    // A bad parameter is left out and the start still goes ahead: one with & and =, one of 65
    // characters and an empty one all vanish from the body, while ok_1 is sent. An empty room
    // counts as none, so the username takes its place. With neither room nor username there is no
    // bot to start.
    const std::vector<Case> cases = {
        {QStringLiteral("a&b=c"), kRoom, std::nullopt, json{{"room_id", "!tg:hs.test"}}},
        {QString(65, QLatin1Char('p')), std::nullopt, QStringLiteral("quiz_bot"), json{{"username", "quiz_bot"}}},
        {QString(), std::nullopt, QStringLiteral("quiz_bot"), json{{"username", "quiz_bot"}}},
        {QStringLiteral("ok_1"), QString(), QStringLiteral("quiz_bot"), json{{"username", "quiz_bot"}, {"param", "ok_1"}}},
        {QStringLiteral("ok"), std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("ok"), QString(), QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Taken before the task is made, because a QCoro task runs up to its first wait at once
        // and may send its request right there.
        const auto before = calls();
        auto start = telegramStartBot(client, kLogin, c.param, c.chat, c.username);
        if (!c.body) {
            // The task is moved since it cannot be copied, and awaiting it is what brings out the
            // failure.
            const ChatException e = failureOf(std::move(start));
            EXPECT_EQ(e.message(), QStringLiteral("telegram: no bot"));
            // The refusal is made locally: no route at all was called.
            EXPECT_EQ(calls(), before);
            continue;
        }
        run(std::move(start));
        ASSERT_EQ(calls(), before + 1);
        EXPECT_EQ(bodyOf(asked(QStringLiteral("bots/start")).back()), *c.body);
    }
}

TEST_F(TelegramBotRoutesTest, AClientWithoutABridgeHasNoBotRoutes) {
    // An empty address means there is no bridge. The client shares the fixture's fake, so a
    // request sent by mistake would show up in calls().
    TelegramBridgeClient none([] { return std::optional<QString>(QStringLiteral("tok")); },
                              [] { return QStringLiteral("@me:hs.test"); }, http, QUrl());
    EXPECT_EQ(failureOf(telegramBotCallback(none, kRoom, kEvent, keyAt(0, 0), kLogin)).error(),
              ChatError::telegramNoRoute);
    // These two turn a missing route into no value, just as they do when a bridge answers 404, so
    // their callers need no special case for a client without one.
    EXPECT_EQ(run(telegramCommands(none, kRoom, kLogin)), std::nullopt);
    EXPECT_EQ(run(telegramBotPlainUrl(none, kRoom, kEvent, keyAt(0, 0), kLogin)), std::nullopt);
    EXPECT_EQ(calls(), 0u);
}

} // namespace
} // namespace tolm::test
