// The chat service's Telegram mutes, Telegram member pages and the bridges'
// whoami, against a scripted server: each goes to its bridge route for a
// portal (a forum topic through its forum) under the portal's login, and
// nothing is asked for any other chat.

#include "service_fixture.h"

#include "data/bridges/bridge_status.h"
#include "support/failure_of.h"

#include <QUrlQuery>

namespace tolm::test {
namespace portal_routes {

using nlohmann::json;

// The fixture signs in and applies a sync with four rooms: a portal, a forum space, one topic of
// that forum and a plain room. The tests then call the service's telegramGroups() and read the
// recorded requests to see which room, topic and login were derived from the rooms' bridge state.
// Where nothing may be sent, they compare the number of bridge calls before and after, because a
// quiet return alone would not prove it.
const QString kPortalRoom = QStringLiteral("!tg:hs.test");
const QString kSpaceRoom = QStringLiteral("!forum:hs.test");
const QString kTopicRoom = QStringLiteral("!topic:hs.test");
const QString kPlainRoom = QStringLiteral("!plain:hs.test");
const QString kBridgeBot = QStringLiteral("@telegrambot:hs.test");
const QString kVantorRoutes = QStringLiteral("/api/telegram/v3/vantor/");

// Builds the state that makes a room a portal: an m.bridge event whose channel holds the portal id
// and the receiver. The receiver is what the tests later expect as login_id in the request. The
// bot is the sender of both the create and the bridge event.
json bridgedState(const QString& portalId, const char* receiver, bool space = false) {
    json create = {{"room_version", "10"}};
    // In Matrix the type in m.room.create is what makes a room a space. Only the forum room is
    // built with it.
    if (space) create["type"] = "m.space";
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, create, kBridgeBot),
                        stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                   {{"protocol", {{"id", "telegram"}}},
                                    {"channel", {{"id", portalId.toStdString()}, {"fi.mau.receiver", receiver}}}},
                                   kBridgeBot),
                        memberEvent(kMe)});
}

class PortalRoutesTest : public ServiceFixture {
protected:
    void SetUp() override {
        chatHost = QUrl(QStringLiteral("https://chat.test"));
        start();
        login();
        // The forum is "channel:100:-1" and the topic "channel:100:5". The shared 100 ties them
        // together, and the last part gives topic 5. Their receivers differ, 42 and 43, so a
        // request shows whose login was used.
        applyRooms(rooms({joinedRoom(kPortalRoom, bridgedState(QStringLiteral("chat:7"), "42")),
                          joinedRoom(kSpaceRoom, bridgedState(QStringLiteral("channel:100:-1"), "42", true)),
                          joinedRoom(kTopicRoom, bridgedState(QStringLiteral("channel:100:5"), "43")),
                          joinedRoom(kPlainRoom, json::array({memberEvent(kMe)}))}));
        // A standing empty answer for every route below this path, so a test scripts only the
        // replies it cares about. The whoami routes lie outside it and need their own.
        http->onJson("POST", kVantorRoutes + QStringLiteral("*"), json::object());
    }
    // Returns every such request since the test began, so callers take back() for the latest.
    std::vector<mx::HttpRequest> asked(const QString& route) {
        return http->requestsTo("POST", kVantorRoutes + route);
    }
    // Counts over all routes under the prefix, so a request sent to the wrong one is noticed as
    // well.
    std::size_t bridgeCalls() { return http->requestsTo("POST", kVantorRoutes + QStringLiteral("*")).size(); }
    // json::parse() throws on an empty or broken body, so a request without JSON fails the test
    // rather than comparing as null.
    static json bodyOf(const mx::HttpRequest& r) { return json::parse(r.body.toStdString()); }
    static QString loginOf(const mx::HttpRequest& r) {
        // Gives an empty string when login_id is absent from the query.
        return QUrlQuery(r.url).queryItemValue(QStringLiteral("login_id"));
    }
};

TEST_F(PortalRoutesTest, AMuteGoesToTheBridgeForPortalsOnly) {
    auto& telegram = service->telegramGroups();
    // Whole seconds since the epoch. The request must carry the same 1800000000, not a value in
    // milliseconds.
    const QDateTime until = QDateTime::fromSecsSinceEpoch(1800000000);
    struct Case {
        const char* name;
        QString chat;
        bool muted;
        std::optional<QDateTime> until;
        std::optional<json> body;  // none: the bridge is not asked
        QString login;
    };
    // In the topic row room_id is the forum's room and the topic number travels beside it, while
    // the login stays 43 from the topic's own state. The forum itself sends no topic key. The last
    // two rows expect no request, and their login is not looked at.
    const std::vector<Case> cases = {
        {"a portal until a time", kPortalRoom, true, until,
         json{{"room_id", "!tg:hs.test"}, {"muted", true}, {"until", 1800000000}}, QStringLiteral("42")},
        {"a portal unmuted", kPortalRoom, false, std::nullopt, json{{"room_id", "!tg:hs.test"}, {"muted", false}},
         QStringLiteral("42")},
        {"a topic through its forum, under the topic's login", kTopicRoom, true, std::nullopt,
         json{{"room_id", "!forum:hs.test"}, {"muted", true}, {"topic", 5}}, QStringLiteral("43")},
        {"the forum itself", kSpaceRoom, true, std::nullopt, json{{"room_id", "!forum:hs.test"}, {"muted", true}},
         QStringLiteral("42")},
        {"not a portal", kPlainRoom, true, until, std::nullopt, {}},
        {"not a known chat", QStringLiteral("!nowhere:hs.test"), true, until, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // Taken afresh for each row, since the recorded requests add up over the loop.
        const auto before = bridgeCalls();
        // Also run for chats that are not portals: the call must end normally there instead of
        // reporting a failure.
        wait(telegram.telegramMuteChat(c.chat, c.muted, c.until));
        if (!c.body) {
            EXPECT_EQ(bridgeCalls(), before) << c.name;
            continue;
        }
        // Exactly one request may go out. The assertion also guards the back() calls below, which
        // need a list that is not empty.
        ASSERT_EQ(bridgeCalls(), before + 1) << c.name;
        EXPECT_EQ(bodyOf(asked(QStringLiteral("chat/mute")).back()), *c.body) << c.name;
        EXPECT_EQ(loginOf(asked(QStringLiteral("chat/mute")).back()), c.login) << c.name;
    }

    // A bridge without the route is no failure; its refusals are.
    http->onceJson("POST", kVantorRoutes + QStringLiteral("chat/mute"), {{"errcode", "M_UNRECOGNIZED"}}, 404);
    // The 404 with M_UNRECOGNIZED has to be swallowed, so this call just has to complete.
    wait(telegram.telegramMuteChat(kPortalRoom, true, std::nullopt));
    http->onceJson("POST", kVantorRoutes + QStringLiteral("chat/mute"), json::object(), 502);
    EXPECT_EQ(failureOf(telegram.telegramMuteChat(kPortalRoom, true, std::nullopt)).error(),
              ChatError::telegramUnavailable);
}

TEST_F(PortalRoutesTest, APortalsMembersComeFromTheBridge) {
    auto& telegram = service->telegramGroups();
    // The entry without a peer is dropped, yet the total stays at the bridge's 40: it counts all
    // members there, not those on this page.
    http->onceJson("POST", kVantorRoutes + QStringLiteral("chat/members"),
                   {{"members", {{{"peer", "5"}, {"name", "Ann"}, {"role", "admin"}}, {{"name", "no peer"}}}},
                    {"total", 40}});
    const auto page = wait(telegram.telegramChatMembers(kPortalRoom, 200, TelegramMemberFilter::admins, 200,
                                                        QStringLiteral("an"), std::nullopt));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 40);
    ASSERT_EQ(page->members.size(), 1u);
    EXPECT_EQ(page->members[0].peer, QStringLiteral("5"));
    EXPECT_EQ(page->members[0].role, TelegramMemberRole::admin);
    const auto call = asked(QStringLiteral("chat/members")).back();
    // The whole body is compared, so the filter must go out by its name and no further key may
    // slip in.
    EXPECT_EQ(bodyOf(call), (json{{"room_id", "!tg:hs.test"}, {"limit", 200}, {"filter", "admins"}, {"offset", 200},
                                  {"query", "an"}}));
    EXPECT_EQ(loginOf(call), QStringLiteral("42"));

    // The account given wins over the portal's login.
    wait(telegram.telegramChatMembers(kPortalRoom, 50, TelegramMemberFilter::all, 0, {}, QStringLiteral("77")));
    // Only the login is of interest here; the reply is the fixture's standing empty object.
    EXPECT_EQ(loginOf(asked(QStringLiteral("chat/members")).back()), QStringLiteral("77"));

    // Not a chat of the bridge, or no route: none; other refusals reach the caller.
    struct Case {
        int status;
        json body;
        // None means the call must return an empty optional, not throw.
        std::optional<ChatError> error;
    };
    const std::vector<Case> cases = {
        {404, {{"errcode", "VANTOR.NOT_A_CHAT"}}, std::nullopt},
        {404, {{"errcode", "M_UNRECOGNIZED"}}, std::nullopt},
        {501, json::object(), std::nullopt},
        {403, json::object(), ChatError::notAllowed},
        {429, {{"retry_after_ms", 5}}, ChatError::telegramFlood},
    };
    for (const auto& c : cases) {
        http->onceJson("POST", kVantorRoutes + QStringLiteral("chat/members"), c.body, c.status);
        // The task is handed to one of the two helpers below, so each row makes a single call
        // against its single scripted reply.
        auto ask = telegram.telegramChatMembers(kPortalRoom, 50, TelegramMemberFilter::all, 0, {}, {});
        if (!c.error) {
            EXPECT_EQ(wait(std::move(ask)), std::nullopt) << c.status;
            continue;
        }
        EXPECT_EQ(failureOf(std::move(ask)).error(), *c.error) << c.status;
    }

    // A chat that is neither a portal nor an own group: none, nothing asked.
    const auto before = bridgeCalls();
    // The result is the same none that a missing route gives. Only the unchanged count below shows
    // that the bridge was not asked.
    EXPECT_EQ(wait(telegram.telegramChatMembers(kPlainRoom, 50, TelegramMemberFilter::all, 0, {}, {})), std::nullopt);
    EXPECT_EQ(bridgeCalls(), before);
}

TEST_F(PortalRoutesTest, EachBridgeIsAskedWhoTheUserIs) {
    auto& telegram = service->telegramGroups();
    // The logins are sent with 10 before 9, so that keeping the order of the answer would fail the
    // comparison below.
    http->onJson("GET", QStringLiteral("/api/telegram/v3/whoami"),
                 {{"logins", {{{"id", "10"}, {"name", "Work"}}, {{"id", "9"}, {"name", "Home"}}}}});
    http->onJson("GET", QStringLiteral("/api/whatsapp/v3/whoami"), {{"errcode", "M_NOT_FOUND"}}, 404);
    http->onJson("GET", QStringLiteral("/api/instagram/v3/whoami"), json::object(), 503);

    // Expects 9 (Home) before 10 (Work). Comparing the ids as plain text would put "10" first.
    EXPECT_EQ(wait(telegram.bridgeStatus(ChatNetwork::telegram)),
              (BridgeStatus{true, {{QStringLiteral("9"), QStringLiteral("Home")}, {QStringLiteral("10"), QStringLiteral("Work")}}}));
    // The 404 reads as a status with nothing in it, while the 503 below is thrown with the kind of
    // its own network.
    EXPECT_EQ(wait(telegram.bridgeStatus(ChatNetwork::whatsapp)), BridgeStatus{});
    EXPECT_EQ(failureOf(telegram.bridgeStatus(ChatNetwork::instagram)).error(), ChatError::instagramUnavailable);
    const auto asked = http->requestsTo("GET", QStringLiteral("/api/telegram/v3/whoami"));
    ASSERT_EQ(asked.size(), 1u);
    // Decoded fully, because a Matrix user id contains characters that may be percent-encoded in
    // the URL.
    EXPECT_EQ(QUrlQuery(asked[0].url).queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded), kMe);

    // The own network has no bridge to ask.
    EXPECT_EQ(wait(telegram.bridgeStatus(ChatNetwork::vantor)), BridgeStatus{});
}

} // namespace portal_routes
} // namespace tolm::test
