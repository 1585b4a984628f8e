// The chat service's bot group against a scripted bridge: a chat-scoped
// request goes for the portal's room under the portal's own login, a chat
// that is no Telegram chat asks nothing (a failure where an answer is
// needed, none where none is an answer), and a bot without a chat goes
// under the account given.

#include "service_fixture.h"

#include "support/failure_of.h"

#include <QUrlQuery>

#include <functional>

namespace tolm::test {
namespace botchats_cases {

using nlohmann::json;

// The two rooms differ in their state: SetUp gives this one Telegram portal state, while kPlain
// holds nothing but the user's own membership, so no portal can be found for it.
const QString kPortal = QStringLiteral("!tg:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
// The trailing slash matters, because asked() and calls() append a bare route name or a star
// directly to this prefix.
const QString kRoutes = QStringLiteral("/api/telegram/v3/vantor/");

TelegramButton keyAt(int row, int column) {
    TelegramButton key;
    key.text = QStringLiteral("Press");
    key.row = row;
    key.column = column;
    return key;
}

class TelegramBotChatsTest : public ServiceFixture {
protected:
    // The chat host is set ahead of start(), and the rooms are fed in last, once the user is
    // logged in, so each test begins with one portal and one ordinary room already known.
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        applyRooms(rooms({joinedRoom(kPortal, telegramPortalState()), joinedRoom(kPlain, json::array({memberEvent(kMe)}))}));
        // The catch-all answers POSTs under the prefix with an empty object. The tests therefore
        // judge what was asked, not what came back.
        http->onJson("POST", kRoutes + QStringLiteral("*"), json::object());
    }
    TelegramBotOps& bots() { return service->telegramBots(); }
    std::vector<mx::HttpRequest> asked(const QString& route) { return http->requestsTo("POST", kRoutes + route); }
    // Counts through the wildcard, so a request that went out on an unexpected route would still
    // show up in the total.
    std::size_t calls() { return http->requestsTo("POST", kRoutes + QStringLiteral("*")).size(); }
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // The login travels in the URL's query, not in the body. A missing login_id reads as an empty
    // string here, so a comparison with a number also proves that the parameter was sent.
    static QString loginOf(const mx::HttpRequest& r) {
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
};

TEST_F(TelegramBotChatsTest, AChatsRequestsGoForThePortalUnderItsOwnLogin) {
    ASSERT_TRUE(service->offers(ChatGroup::telegramBots));
    const TelegramButton key = keyAt(1, 2);
    struct Case {
        const char* route;
        std::function<void()> call;
    };
    // The lambdas capture by reference and run later, in the loop below, so the key has to outlive
    // the table. Each one names kPortal, and the route beside it is where its request must arrive.
    const std::vector<Case> cases = {
        {"bots/callback", [&] { run(bots().telegramBotCallback(kPortal, QStringLiteral("$m"), key)); }},
        {"chat/commands", [&] { run(bots().telegramCommands(kPortal)); }},
        {"bots/inline/send",
         [&] { run(bots().telegramInlineSend(kPortal, QStringLiteral("q1"), QStringLiteral("r1"), std::nullopt)); }},
        {"bots/block", [&] { run(bots().telegramBlockBot(kPortal)); }},
        {"bots/share_contact", [&] { run(bots().telegramShareContact(kPortal)); }},
        {"bots/start",
         [&] {
             // This case passes account 99 and a bot name along with the chat. The loop expects
             // login 42 all the same, and the checks after it expect the name to be left out of
             // the body.
             run(bots().telegramStartBot(QStringLiteral("99"), QStringLiteral("go"), kPortal, QStringLiteral("x")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // Comparing with the count from before the call proves that this call sent exactly one
        // request, even if another row should use the same route.
        const std::size_t before = asked(QString::fromLatin1(c.route)).size();
        c.call();
        const auto requests = asked(QString::fromLatin1(c.route));
        ASSERT_EQ(requests.size(), before + 1);
        // Reading with a default turns a missing room_id into an empty string, which fails the
        // comparison instead of throwing out of the test.
        EXPECT_EQ(bodyOf(requests.back()).value("room_id", ""), kPortal.toStdString());
        // The chat's own login wins over an account named beside it.
        EXPECT_EQ(loginOf(requests.back()), QStringLiteral("42"));
    }
    // Depends on the loop having run: the last request to bots/start is the one from the table's
    // final row.
    const json started = bodyOf(asked(QStringLiteral("bots/start")).back());
    EXPECT_FALSE(started.contains("username"));
    EXPECT_EQ(started.value("param", ""), "go");
}

TEST_F(TelegramBotChatsTest, AChatThatIsNoTelegramChatAsksNothing) {
    const TelegramButton key = keyAt(0, 0);
    // Each entry holds a call not yet made, so that it runs inside its own trace and a failure
    // names the operation concerned.
    const std::vector<std::pair<const char*, std::function<ChatException()>>> failing = {
        {"callback", [&] { return failureOf(bots().telegramBotCallback(kPlain, QStringLiteral("$m"), key)); }},
        {"url auth",
         [&] {
             return failureOf(bots().telegramBotUrlAuth(kPlain, QStringLiteral("$m"), key, std::nullopt, std::nullopt));
         }},
        {"inline query",
         [&] {
             return failureOf(bots().telegramInlineQuery(kPlain, QStringLiteral("gif"), QStringLiteral("cat"),
                                                         std::nullopt));
         }},
        {"block", [&] { return failureOf(bots().telegramBlockBot(kPlain)); }},
        {"start", [&] { return failureOf(bots().telegramStartBot(std::nullopt, std::nullopt, kPlain, std::nullopt)); }},
    };
    for (const auto& [name, call] : failing) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call().error(), ChatError::telegramNoRoute);
    }
    // For these two lookups an empty result is a valid answer, so they report no failure where the
    // calls above do.
    EXPECT_EQ(run(bots().telegramCommands(kPlain)), std::nullopt);
    EXPECT_EQ(run(bots().telegramInlineThumb(kPlain, QStringLiteral("q"), QStringLiteral("r"))), std::nullopt);
    // Taken at the end, so one check covers the failing calls and the two quiet lookups together.
    EXPECT_EQ(calls(), 0u);
}

TEST_F(TelegramBotChatsTest, ABotWithoutAChatGoesUnderTheAccountGiven) {
    // With no room to take a login from, account 77 is used as given, and the bot has to be named
    // by its username instead.
    run(bots().telegramStartBot(QStringLiteral("77"), std::nullopt, std::nullopt, QStringLiteral("demo_bot")));
    run(bots().telegramOpenBot(QStringLiteral("demo_bot"), QStringLiteral("77")));
    for (const QString& route : {QStringLiteral("bots/start"), QStringLiteral("bots/open")}) {
        SCOPED_TRACE(route.toStdString());
        const auto requests = asked(route);
        // Both calls were made before the loop, each to its own route. The exact count also guards
        // front() against an empty list.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(loginOf(requests.front()), QStringLiteral("77"));
        EXPECT_EQ(bodyOf(requests.front()).value("username", ""), "demo_bot");
        EXPECT_FALSE(bodyOf(requests.front()).contains("room_id"));
    }
}

} // namespace botchats_cases
} // namespace tolm::test
