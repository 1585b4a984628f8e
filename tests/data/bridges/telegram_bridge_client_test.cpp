// The Telegram bridge client against a loopback bridge: each route's path,
// login, token and body as the bridge reads them, the answers read
// tolerantly, a missing route told apart from a refusal, every refusal's
// meaning, and transport failures that never show the token.

#include "fake_http_client.h"
#include "fixtures/telegram_bridge_service.h"
#include "wait.h"

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "matrix_client/http_client.h"
#include "base/task_scope.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace tolm::test::telegram_bridge_client_cases {
namespace {

using mx::test::wait;
using nlohmann::json;
using namespace std::chrono_literals;

// The one room the fixture registers with the service. Tests that need a room the bridge does not
// manage use another id, "!other:hs.test".
const QString kRoom = QStringLiteral("!tg:hs.test");
// Passed as the login argument of the calls. It travels in the query as login_id and is no part of
// the JSON body.
const QString kLogin = QStringLiteral("42");

// Runs the real client and the real Qt HTTP client over loopback against a scripted service.
// GoogleTest builds a new fixture for each test, so injected faults, removed routes and the call
// log do not carry over from one test to the next.
class TelegramBridgeClientTest : public ::testing::Test {
protected:
    // Runs after the members are built and before the test body, so the room is known when the
    // first request arrives.
    TelegramBridgeClientTest() { service.addRoom(kRoom); }

    // Token and user are handed over as functions that read the fixture's fields when called. A
    // test can therefore change them under a living client, as the transport test does. The
    // functions hold this, so a client must not outlive the fixture. Each call also makes its own
    // HTTP client, which starts with no open connections.
    TelegramBridgeClient make(std::chrono::milliseconds timeout = TelegramBridgeClient::kTimeout) {
        return TelegramBridgeClient([this] { return token; }, [this] { return userId; },
                                    std::make_shared<mx::QtHttpClient>(), bridge.base(), timeout);
    }
    json lastBody(const QString& route) {
        auto calls = service.callsTo(route);
        return calls.empty() ? json() : calls.back().body;
    }

    // Must stay declared before the bridge: members are built in declaration order, and the bridge
    // is initialised from the service. Destruction runs the other way round, so the bridge goes
    // first.
    TelegramBridgeService service;
    LoopbackTelegramBridge bridge{service};
    // The word SECRET is what the transport test looks for in an error message. It is an optional
    // because the client's token function returns one.
    std::optional<QString> token = QStringLiteral("tok-SECRET");
    QString userId = QStringLiteral("@me:hs.test");
};

// The client goes while its request is out; the answer comes later, an
// accepted one or a refusal: the caller's wait ends cancelled, and nothing
// reads the gone client.
TEST(BridgeClientEndTest, ARequestOutWhenTheClientGoesEndsCancelled) {
    // Both passes answer with the same errcode body and differ only in status, so the end of the
    // wait must not depend on whether the answer was a success.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        auto http = std::make_shared<mx::test::FakeHttpClient>();
        http->onJson("POST", QStringLiteral("/vantor/chat/unread"), {{"errcode", "M_UNKNOWN"}}, status);
        // Set before the call, so that the request is parked instead of answered at once. The
        // pattern covers the unread route scripted above.
        http->hold("POST", QStringLiteral("/vantor/*"));
        auto client = std::make_unique<TelegramBridgeClient>(
            [] { return std::optional<QString>(QStringLiteral("tok")); }, [] { return QStringLiteral("@me:hs.test"); },
            http, QUrl(QStringLiteral("https://bridge.test")));
        bool ended = false;
        bool cancelled = false;
        // The lambda captures nothing and takes the task and both flags as parameters. A coroutine
        // keeps its parameters in its own frame, while captures would live in the closure object,
        // which is destroyed at the end of this statement while the coroutine is still suspended.
        // The two references point to locals of the loop body, which live until the pass is over.
        auto waiter = [](QCoro::Task<bool> ask, bool& end, bool& cancel) -> QCoro::Task<> {
            try {
                co_await std::move(ask);
            } catch (const TaskCancelled&) {
                // Only TaskCancelled sets this flag. Another exception still sets the end flag
                // below, so a failure shows whether the wait hung or ended for a different reason.
                cancel = true;
            } catch (...) {
            }
            end = true;
        }(client->markDialogUnread(kRoom, kLogin, true), ended, cancelled);
        // Waits until the request is really out. Without this the client could be dropped before
        // it had asked anything, and the late answer would not be tested.
        ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() == 1; }, 2000));
        // The order is the point of the test: first the client goes, then the answer is let
        // through. The test keeps its own shared pointer to the HTTP fake, so the fake outlives
        // the client and can still deliver.
        client.reset();
        http->release();
        // Lets the late answer and the waiting coroutine finish before the flags are read.
        EXPECT_TRUE(mx::test::runUntilIdle());
        EXPECT_TRUE(ended) << "the wait never ends";
        EXPECT_TRUE(cancelled);
    }
}

// Runs a table of calls one after another on a single client and compares what the service
// recorded for each with the expected body, query and header.
TEST_F(TelegramBridgeClientTest, EachRouteSendsItsBodyWithTheLoginTheTokenAndTheUser) {
    // The click and report calls below name this ad. For an id it was not given, the service's
    // answer ends in SponsoredGone, so the ad has to be known first.
    service.addSponsored(QStringLiteral("$ad"));
    // member() fails when the answer has no mxid starting with "@", so the service is given a
    // usable one for the chat/member case.
    service.setMember({{"mxid", "@telegram_5:hs.test"}, {"name", " Ann "}});
    auto client = make();
    // A peer reference with one of its three values set. Only that one is sent: this becomes
    // {"peer": "5"}, while the reference with just an mxid in the add case becomes {"mxid":
    // "@b:hs.test"}.
    const TelegramPeerRef ann{QStringLiteral("5"), std::nullopt, std::nullopt};
    // A whole number of seconds, because dates go out as Unix seconds: this one appears in the
    // bodies as 1800000000.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000);
    struct Case {
        const char* route;
        // Holds the call back until the loop runs it, so that the requests can be counted before
        // and after. It captures locals by reference and must run inside this test.
        std::function<void()> call;
        // The whole expected body, compared for equality, so an extra key fails as much as a
        // missing one. Absent optional values are left out and not sent as null: a mute without an
        // end has no "until". The exception is setAdmin without rights, which sends "rights": null
        // and drops the rank it was given.
        json body;
    };
    // The order matters for the scheduled routes: the first send creates the message that the
    // service numbers 101, which the edit and the send-now then name. Some inputs are normalised
    // on the way. An offset of -3 goes out as 0, the query " ann " as "ann", and a blank query not
    // at all. A message for when the peer is online has date 0 and when_online true, and its empty
    // text and "<i></i>" are not sent beside the media.
    const std::vector<Case> cases = {
        {"chat/unread", [&] { EXPECT_TRUE(wait(client.markDialogUnread(kRoom, kLogin, true))); },
         {{"room_id", "!tg:hs.test"}, {"unread", true}}},
        {"chat/clear", [&] { wait(client.clearChat(kRoom, kLogin, false)); },
         {{"room_id", "!tg:hs.test"}, {"for_all", false}}},
        {"chat/draft", [&] { EXPECT_TRUE(wait(client.saveDraft(kRoom, kLogin, QStringLiteral("$r"), QStringLiteral("hi"), 5000))); },
         {{"room_id", "!tg:hs.test"}, {"text", "hi"}, {"reply_to", "$r"}, {"ts", 5000}}},
        {"sponsored/click", [&] { EXPECT_TRUE(wait(client.sponsoredClick(kRoom, QStringLiteral("$ad"), kLogin))); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$ad"}}},
        {"sponsored/report", [&] { wait(client.sponsoredReport(kRoom, QStringLiteral("$ad"), kLogin, QStringLiteral("a1"))); },
         {{"room_id", "!tg:hs.test"}, {"event_id", "$ad"}, {"option", "a1"}}},
        {"scheduled/send",
         [&] { EXPECT_TRUE(wait(client.scheduleSend(kRoom, {false, at}, kLogin, QStringLiteral("<b>x</b>"), QStringLiteral("$r"), QStringLiteral("x")))); },
         {{"room_id", "!tg:hs.test"}, {"date", 1800000000}, {"text", "x"}, {"html", "<b>x</b>"}, {"reply_to", "$r"}}},
        {"scheduled/send",
         [&] { wait(client.scheduleSend(kRoom, {true, std::nullopt}, kLogin, QStringLiteral("<i></i>"), std::nullopt, QString(), json{{"mxc", "mxc://a/b"}})); },
         {{"room_id", "!tg:hs.test"}, {"date", 0}, {"when_online", true}, {"media", {{"mxc", "mxc://a/b"}}}}},
        {"scheduled/list", [&] { wait(client.scheduledList(kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}}},
        {"scheduled/edit", [&] { wait(client.scheduledEdit(kRoom, 101, kLogin, QStringLiteral("y"), QStringLiteral("<b>y</b>"), at)); },
         {{"room_id", "!tg:hs.test"}, {"id", 101}, {"date", 1800000000}, {"text", "y"}, {"html", "<b>y</b>"}}},
        {"scheduled/now", [&] { wait(client.scheduledNow(kRoom, {101}, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"ids", {101}}}},
        {"chat/contact",
         [&] { wait(client.sendContact(kRoom, SharedContact{QStringLiteral("Ann"), {}, QStringLiteral("+1 555"), {}, {}}, kLogin, std::nullopt)); },
         {{"room_id", "!tg:hs.test"}, {"first_name", "Ann"}, {"phone", "+1 555"}}},
        {"chat/info", [&] { wait(client.chatInfo(kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}}},
        {"chat/members/add", [&] { wait(client.addMembers(kRoom, {ann, {std::nullopt, QStringLiteral("@b:hs.test"), std::nullopt}}, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"members", {{{"peer", "5"}}, {{"mxid", "@b:hs.test"}}}}}},
        {"chat/members/remove", [&] { wait(client.removeMember(kRoom, ann, true, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"member", {{"peer", "5"}}}, {"ban", true}}},
        {"chat/members/restrict",
         [&] { wait(client.restrictMember(kRoom, ann, {TelegramMemberRight::send, TelegramMemberRight::pin}, at, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"member", {{"peer", "5"}}},
          {"rights", {{"send", true}, {"media", false}, {"stickers", false}, {"polls", false}, {"links", false},
                      {"invite", false}, {"pin", true}, {"change_info", false}, {"topics", false}}},
          {"until", 1800000000}}},
        {"chat/admins/set",
         [&] { wait(client.setAdmin(kRoom, ann, TelegramAdminRights{TelegramAdminRight::deleteMessages, TelegramAdminRight::changeInfo}, QStringLiteral("boss"), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"member", {{"peer", "5"}}},
          {"rights", {{"change_info", true}, {"delete", true}}}, {"rank", "boss"}}},
        {"chat/admins/set", [&] { wait(client.setAdmin(kRoom, ann, std::nullopt, QStringLiteral("boss"), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"member", {{"peer", "5"}}}, {"rights", nullptr}}},
        {"chat/permissions", [&] { wait(client.setPermissions(kRoom, allMemberRights(), 30s, kLogin)); },
         {{"room_id", "!tg:hs.test"},
          {"rights", {{"send", true}, {"media", true}, {"stickers", true}, {"polls", true}, {"links", true},
                      {"invite", true}, {"pin", true}, {"change_info", true}, {"topics", true}}},
          {"slow_mode", 30}}},
        {"chat/edit", [&] { wait(client.editChat(kRoom, QString(), std::nullopt, kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"about", ""}}},
        {"chat/link", [&] { wait(client.revokeLink(kRoom, kLogin)); }, {{"room_id", "!tg:hs.test"}, {"action", "new"}}},
        {"chat/member", [&] { wait(client.member(kRoom, ann, kLogin)); }, {{"room_id", "!tg:hs.test"}, {"peer", {{"peer", "5"}}}}},
        {"chat/mute", [&] { EXPECT_TRUE(wait(client.muteChat(kRoom, true, at, std::nullopt, kLogin))); },
         {{"room_id", "!tg:hs.test"}, {"muted", true}, {"until", 1800000000}}},
        {"chat/mute", [&] { EXPECT_TRUE(wait(client.muteChat(kRoom, true, std::nullopt, 7, kLogin))); },
         {{"room_id", "!tg:hs.test"}, {"muted", true}, {"topic", 7}}},
        // An unmute has no end.
        {"chat/mute", [&] { EXPECT_TRUE(wait(client.muteChat(kRoom, false, at, std::nullopt, kLogin))); },
         {{"room_id", "!tg:hs.test"}, {"muted", false}}},
        {"chat/members", [&] { wait(client.chatMembers(kRoom, 200, TelegramMemberFilter::restricted, 400, QStringLiteral(" ann "), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"limit", 200}, {"filter", "restricted"}, {"offset", 400}, {"query", "ann"}}},
        {"chat/members", [&] { wait(client.chatMembers(kRoom, 50, TelegramMemberFilter::all, -3, QStringLiteral("  "), kLogin)); },
         {{"room_id", "!tg:hs.test"}, {"limit", 50}, {"filter", "all"}, {"offset", 0}}},
    };
    for (const auto& c : cases) {
        // Several cases share a route, such as the three mutes, so the count is taken before each
        // call. Exactly one more afterwards also shows that the client did not send the request
        // twice.
        const auto before = service.callsTo(QString::fromLatin1(c.route)).size();
        c.call();
        const auto calls = service.callsTo(QString::fromLatin1(c.route));
        ASSERT_EQ(calls.size(), before + 1) << c.route;
        // The newest entry on this route, which the count above has just proved to belong to this
        // case.
        const auto& call = calls.back();
        EXPECT_EQ(call.body, c.body) << c.route << "\n" << call.body.dump();
        // User and login are checked in the query and the token in the header. The body comparison
        // above already rules them out as extra keys there.
        EXPECT_EQ(call.query.queryItemValue(QStringLiteral("login_id")), kLogin) << c.route;
        EXPECT_EQ(call.query.queryItemValue(QStringLiteral("user_id")), userId) << c.route;
        EXPECT_EQ(call.authorization, QByteArray("Bearer tok-SECRET")) << c.route;
    }

    // Without a login the bridge takes its default one.
    wait(client.markDialogUnread(kRoom, std::nullopt, false));
    // The parameter must be absent altogether, which is different from a login_id with an empty
    // value.
    EXPECT_FALSE(service.callsTo(QStringLiteral("chat/unread")).back().query.hasQueryItem(QStringLiteral("login_id")));
}

// These calls have a result that means "the bridge cannot do this": false for the yes or no calls
// and nullopt for those that return a value. The test takes the routes away and expects these
// results instead of an exception.
TEST_F(TelegramBridgeClientTest, AMissingRouteIsNotAFailureWhereTheRouteIsOnlyAMirror) {
    auto client = make();
    // Removing the routes leaves the bridge running and reachable, so what is tested is the
    // bridge's answer for an unknown path and not a failed connection.
    for (const char* route : {"chat/unread", "chat/clear", "chat/draft", "sponsored/click", "sponsored/report",
                              "chat/info", "chat/link", "chat/member", "chat/mute", "chat/members"})
        service.removeRoute(QString::fromLatin1(route));
    const TelegramPeerRef ann{QStringLiteral("5"), std::nullopt, std::nullopt};
    EXPECT_FALSE(wait(client.markDialogUnread(kRoom, kLogin, true)));
    EXPECT_EQ(wait(client.clearChat(kRoom, kLogin, true)), std::nullopt);
    EXPECT_FALSE(wait(client.saveDraft(kRoom, kLogin, std::nullopt, QStringLiteral("x"), 1)));
    EXPECT_FALSE(wait(client.sponsoredClick(kRoom, QStringLiteral("$ad"), kLogin)));
    EXPECT_EQ(wait(client.sponsoredReport(kRoom, QStringLiteral("$ad"), kLogin, std::nullopt)), std::nullopt);
    EXPECT_EQ(wait(client.chatInfo(kRoom, kLogin)), std::nullopt);
    // Reading the link and revoking it use the same route; revoking sends the action "new".
    // Removing chat/link therefore takes both away.
    EXPECT_EQ(wait(client.chatLink(kRoom, kLogin)), std::nullopt);
    EXPECT_EQ(wait(client.member(kRoom, ann, kLogin)), std::nullopt);
    EXPECT_FALSE(wait(client.muteChat(kRoom, true, std::nullopt, std::nullopt, kLogin)));
    EXPECT_EQ(wait(client.chatMembers(kRoom, 50, TelegramMemberFilter::all, 0, std::nullopt, kLogin)), std::nullopt);

    // A room the bridge does not manage reads the same for management routes.
    EXPECT_EQ(wait(make().chatInfo(QStringLiteral("!other:hs.test"), kLogin)), std::nullopt);
    // chat/members was removed above, so this call would read as a missing route for the known
    // room as well; the room id does not change the result.
    EXPECT_EQ(wait(make().chatMembers(QStringLiteral("!other:hs.test"), 50, TelegramMemberFilter::all, 0, {}, kLogin)),
              std::nullopt);

    // A client without an address has no routes at all and asks nothing.
    const auto asked = service.calls().size();
    // Built with the two functions only, without an HTTP client, address or timeout.
    TelegramBridgeClient none([this] { return token; }, [this] { return userId; });
    EXPECT_FALSE(none.hasRoutes());
    EXPECT_FALSE(wait(none.markDialogUnread(kRoom, kLogin, true)));
    EXPECT_EQ(wait(none.clearChat(kRoom, kLogin, true)), std::nullopt);
    // Scheduling has no quiet result. Where the mirror calls give false or nullopt, this one
    // throws telegramNoRoute, so a caller cannot take a bridge without the route for an empty
    // list.
    EXPECT_EQ(failureOf(none.scheduledList(kRoom, kLogin)).error(), ChatError::telegramNoRoute);
    // Compared with the count taken just before the client was built, which proves that none of
    // the calls above reached the service.
    EXPECT_EQ(service.calls().size(), asked);
}

// Sends the same refusal through two routes, a member removal and a scheduled send-now, and
// compares the error each makes of it.
TEST_F(TelegramBridgeClientTest, RefusalsReadByTheirStatusAndCode) {
    struct Case {
        const char* name;
        int status;
        json body;
        // The error expected from the management route. It equals the scheduled one in all but two
        // rows. A 404 with VANTOR.NOT_SCHEDULED is telegramNoAccount here and scheduledGone there,
        // and a 413 is unknown here and fileTooLarge there.
        ChatError manage;
        ChatError scheduledRoute;
    };
    // Status and code are read together. A 404 without a code means no route, but with
    // VANTOR.NOT_SCHEDULED it does not. A bare 403 is notAllowed, and with VANTOR.NO_RIGHT it is
    // telegramNoRight. For VANTOR.TG_REFUSED the tg_error decides: USERNAME_OCCUPIED and
    // USERNAME_INVALID have errors of their own, and TOPIC_NOT_MODIFIED stays the general
    // telegramRefused.
    const std::vector<Case> cases = {
        {"no route", 404, json::object(), ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"unrecognised", 404, {{"errcode", "M_UNRECOGNIZED"}}, ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"method", 405, json::object(), ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"not built", 501, json::object(), ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"not a chat", 404, {{"errcode", "VANTOR.NOT_A_CHAT"}}, ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"not a poll", 404, {{"errcode", "VANTOR.NOT_A_POLL"}}, ChatError::telegramNoRoute, ChatError::telegramNoRoute},
        {"gone", 404, {{"errcode", "VANTOR.NOT_SCHEDULED"}}, ChatError::telegramNoAccount, ChatError::scheduledGone},
        {"too large", 413, json::object(), ChatError::unknown, ChatError::fileTooLarge},
        {"refused", 400, {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "TOPIC_NOT_MODIFIED"}},
         ChatError::telegramRefused, ChatError::telegramRefused},
        {"name taken", 400, {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "USERNAME_OCCUPIED"}},
         ChatError::telegramUsernameTaken, ChatError::telegramUsernameTaken},
        {"name invalid", 400, {{"errcode", "VANTOR.TG_REFUSED"}, {"tg_error", "USERNAME_INVALID"}},
         ChatError::telegramUsernameInvalid, ChatError::telegramUsernameInvalid},
        {"flood", 429, {{"retry_after_ms", 1500}}, ChatError::telegramFlood, ChatError::telegramFlood},
        {"token", 401, json::object(), ChatError::signInRejected, ChatError::signInRejected},
        {"no right", 403, {{"errcode", "VANTOR.NO_RIGHT"}}, ChatError::telegramNoRight, ChatError::telegramNoRight},
        {"forbidden", 403, json::object(), ChatError::notAllowed, ChatError::notAllowed},
        {"down", 502, json::object(), ChatError::telegramUnavailable, ChatError::telegramUnavailable},
        {"teapot", 418, {{"errcode", "X"}}, ChatError::unknown, ChatError::unknown},
    };
    auto client = make();
    const TelegramPeerRef ann{QStringLiteral("5"), std::nullopt, std::nullopt};
    for (const auto& c : cases) {
        // An injected fault answers one request on its route and is then used up, so each call
        // needs its own injection directly before it.
        service.inject(QStringLiteral("chat/members/remove"), c.status, c.body);
        const ChatException manage = failureOf(client.removeMember(kRoom, ann, false, kLogin));
        EXPECT_EQ(manage.error(), c.manage) << c.name;
        // Stops the test here when there is no message, because the next line reads through the
        // optional.
        ASSERT_TRUE(manage.message()) << c.name;
        // The message starts with the bridge's name and the raw status, for example "telegram:
        // HTTP 413". Where the error is only unknown, this still tells what the bridge answered.
        EXPECT_TRUE(manage.message()->startsWith(QStringLiteral("telegram: HTTP %1").arg(c.status))) << c.name;

        service.inject(QStringLiteral("scheduled/now"), c.status, c.body);
        EXPECT_EQ(failureOf(client.scheduledNow(kRoom, {1}, kLogin)).error(), c.scheduledRoute) << c.name;
    }

    // Telegram's own code travels with its refusal, and a flood its wait.
    BridgeRefused refused;
    // The refusal is built by hand and given straight to throwManageFailure, because the check
    // needs the exception's own type: code() is read from TelegramRefusal.
    refused.status = 400;
    refused.errcode = QStringLiteral("VANTOR.TG_REFUSED");
    refused.body = {{"tg_error", "SCHEDULE_TOO_MUCH"}};
    try {
        throwManageFailure(refused);
    } catch (const TelegramRefusal& e) {
        EXPECT_EQ(e.code(), QStringLiteral("SCHEDULE_TOO_MUCH"));
    } catch (...) {
        ADD_FAILURE() << "not a Telegram refusal";
    }
    // The wait is given by the bridge in milliseconds, and the caller gets it unchanged: 1500 in
    // the body is 1500ms in retryAfter().
    service.inject(QStringLiteral("chat/edit"), 429, {{"retry_after_ms", 1500}});
    EXPECT_EQ(failureOf(client.editChat(kRoom, QStringLiteral("a"), std::nullopt, kLogin)).retryAfter(),
              std::optional<std::chrono::milliseconds>(1500ms));
    // Nothing is injected here, since the flood above used up its fault. The service itself
    // refuses the name "taken_name".
    EXPECT_EQ(failureOf(client.editChat(kRoom, std::nullopt, QStringLiteral("taken_name"), kLogin)).error(),
              ChatError::telegramUsernameTaken);
}

// The other half of the missing-route test: here the routes exist and refuse, and the same calls
// must throw instead of giving false or nullopt.
TEST_F(TelegramBridgeClientTest, MirrorsTellARefusalFromAMissingRoute) {
    auto client = make();
    // 404 with a code of the bridge's own is a real refusal for the clear
    // route, a missing route for the others.
    service.inject(QStringLiteral("chat/clear"), 404, {{"errcode", "VANTOR.NOT_A_CHAT"}});
    // The error is named telegramNoRoute, yet it is thrown. With the route really gone, clearChat
    // returns nullopt, so a caller can tell the two apart by whether an exception arrives.
    EXPECT_EQ(failureOf(client.clearChat(kRoom, kLogin, true)).error(), ChatError::telegramNoRoute);
    service.inject(QStringLiteral("chat/unread"), 500);
    // False would say that the bridge has no such route. A bridge that is merely failing has to
    // throw, or a passing outage would look like a missing feature.
    EXPECT_EQ(failureOf(client.markDialogUnread(kRoom, kLogin, true)).error(), ChatError::telegramUnavailable);
    service.inject(QStringLiteral("chat/draft"), 403);
    EXPECT_EQ(failureOf(client.saveDraft(kRoom, kLogin, std::nullopt, QStringLiteral("x"), 1)).error(),
              ChatError::notAllowed);

    // An ad the bridge no longer knows.
    EXPECT_THROW(wait(client.sponsoredClick(kRoom, QStringLiteral("$old"), kLogin)), SponsoredGone);
    // The service was given no ad in this test, so any event id is unknown to it. wait() passes
    // the task's exception on, which lets EXPECT_THROW see its type.
    EXPECT_THROW(wait(client.sponsoredReport(kRoom, QStringLiteral("$old"), kLogin, std::nullopt)), SponsoredGone);
    service.inject(QStringLiteral("sponsored/report"), 403);
    // A 403 is an ordinary result for a report: it comes back as a value without options. The
    // draft call above turns the same status into a notAllowed exception.
    EXPECT_EQ(wait(client.sponsoredReport(kRoom, QStringLiteral("$old"), kLogin, std::nullopt)),
              std::optional<SponsoredReport>(SponsoredReport{false, true, {}}));
}

// Feeds successful answers with odd or missing values and checks which are replaced by a default,
// which are skipped and which fail the whole call.
TEST_F(TelegramBridgeClientTest, AnswersAreReadTolerantly) {
    service.addSponsored(QStringLiteral("$ad"));
    auto client = make();
    // The clear time is rounded; anything but a positive number is 0.
    EXPECT_EQ(wait(client.clearChat(kRoom, kLogin, true)), std::optional<std::int64_t>(1700000000124));
    struct Clear {
        json answer;
        std::int64_t ts;
    };
    // The result holds a value in each case, and 0 stands for "cleared, time unknown". A negative
    // number, the text "9" and an answer that is no object all give 0, while 7 is kept. This keeps
    // a clear that worked apart from nullopt, which means there is no route.
    for (const auto& c : std::vector<Clear>{{{{"ts", -5}}, 0}, {{{"ts", "9"}}, 0}, {json::array(), 0}, {{{"ts", 7}}, 7}}) {
        service.inject(QStringLiteral("chat/clear"), 200, c.answer);
        EXPECT_EQ(wait(client.clearChat(kRoom, kLogin, true)), std::optional<std::int64_t>(c.ts)) << c.answer.dump();
    }

    // Report options that are not objects are skipped.
    const auto report = wait(client.sponsoredReport(kRoom, QStringLiteral("$ad"), kLogin, std::nullopt));
    // The result is empty when the route is missing, so it is checked before it is read.
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->done);
    EXPECT_EQ(report->options, (std::vector<SponsoredReportOption>{{QStringLiteral("a1"), QStringLiteral("Not relevant")},
                                                                 {QStringLiteral("a2"), QStringLiteral("Misleading")}}));

    // Links and members: an answer without what was asked is unknown.
    EXPECT_EQ(wait(client.chatLink(kRoom, kLogin)), std::optional<QString>(QStringLiteral("https://t.me/+first")));
    service.inject(QStringLiteral("chat/link"), 200, {{"link", ""}});
    // An empty link in a 200 answer is an error and not nullopt: the route is there, but the
    // answer lacks the one thing asked for.
    EXPECT_EQ(failureOf(client.chatLink(kRoom, kLogin)).error(), ChatError::unknown);
    // The same rule for a member: an mxid that does not start with "@" is no user id, and without
    // one there is no member to return.
    service.inject(QStringLiteral("chat/member"), 200, {{"mxid", "no-at"}});
    const ChatException noMember = failureOf(client.member(kRoom, TelegramPeerRef{QStringLiteral("5"), {}, {}}, kLogin));
    EXPECT_EQ(noMember.error(), ChatError::unknown);
    EXPECT_EQ(noMember.message(), std::optional<QString>(QStringLiteral("telegram: no member")));

    // Four entries give three results. " Bob " is trimmed, the bare "x" is skipped, the name 5
    // becomes empty while its reason is kept, and the reason "?" becomes other. An entry with an
    // unreadable name still counts, so the caller knows that somebody was not added.
    service.setMissed({{"missed", json::array({{{"name", " Bob "}, {"why", "privacy"}}, "x",
                                              {{"name", 5}, {"why", "limit"}}, {{"why", "?"}}})}});
    EXPECT_EQ(wait(client.addMembers(kRoom, {TelegramPeerRef{QStringLiteral("5"), {}, {}}}, kLogin)),
              (std::vector<TelegramMissed>{{QStringLiteral("Bob"), TelegramMissedWhy::privacy},
                                           {QString(), TelegramMissedWhy::limit},
                                           {QString(), TelegramMissedWhy::other}}));
}

// Follows two messages through list, edit, send-now and delete, where each step builds on the
// state the service was left in by the step before.
TEST_F(TelegramBridgeClientTest, ScheduledMessagesLiveOnTheBridge) {
    auto client = make();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000);
    // Asserted because the later steps rely on the ids: the first message gets 101 and the second
    // 102.
    ASSERT_TRUE(wait(client.scheduleSend(kRoom, {false, at}, kLogin, std::nullopt, std::nullopt, QStringLiteral("one"))));
    // Scheduled for when the peer comes online, so it has no date. In the list below it must come
    // back without a time and not as the year 1970.
    ASSERT_TRUE(wait(client.scheduleSend(kRoom, {true, std::nullopt}, kLogin, std::nullopt, std::nullopt, QStringLiteral("two"))));
    auto list = wait(client.scheduledList(kRoom, kLogin));
    EXPECT_EQ(list.chat, std::optional<QString>(QStringLiteral("-1001")));
    // Guards the indexing below; with fewer messages the test has to stop here.
    ASSERT_EQ(list.messages.size(), 2u);
    EXPECT_EQ(list.messages[0].id, QStringLiteral("101"));
    EXPECT_EQ(list.messages[0].time, std::optional<QDateTime>(at));
    EXPECT_EQ(list.messages[1].time, std::nullopt) << "waits for the peer to come online";

    wait(client.scheduledEdit(kRoom, 101, kLogin, QStringLiteral("uno"), std::nullopt, std::nullopt));
    // Read from the service's own store and not from another list call, so it shows that the edit
    // arrived at the bridge.
    EXPECT_EQ(service.scheduled(kRoom).at(101)["text"], "uno");
    wait(client.scheduledNow(kRoom, {101}, kLogin));
    EXPECT_EQ(service.sentNow(), std::vector<std::int64_t>{101});
    // 101 has just been sent and is no longer waiting, while 102 still is. One id that is gone is
    // enough to refuse the whole request, so 102 must still be there afterwards.
    EXPECT_EQ(failureOf(client.scheduledDelete(kRoom, {101, 102}, kLogin)).error(), ChatError::scheduledGone);
    EXPECT_EQ(service.scheduled(kRoom).size(), 1u) << "a refused delete removes nothing";
    // The same delete with only the id that still exists goes through and leaves the room without
    // scheduled messages.
    wait(client.scheduledDelete(kRoom, {102}, kLogin));
    EXPECT_TRUE(service.scheduled(kRoom).empty());
}

// Calls the parser directly, without a request, so the answer can hold shapes that the service
// would not produce by itself.
TEST_F(TelegramBridgeClientTest, TheScheduledListKeepsOnlyReadableMessages) {
    // Of the eight entries 1, 2 and 7 are kept. Entry 2 has a date of -1, but when_online is true,
    // so it needs none. The others fall out: "3" is a text id, 4 has date 0, 5 a fractional date,
    // 6 has "yes" where a boolean is needed and no date, and the last is no object.
    const json answer = {
        {"chat", "-100x"},
        {"messages", json::array({
            {{"id", 1}, {"date", 1800000000}, {"text", "a"}, {"html", ""}},
            {{"id", 2}, {"when_online", true}, {"date", -1}, {"text", 5}, {"html", "<b>b</b>"}},
            {{"id", "3"}, {"date", 1800000000}},
            {{"id", 4}, {"date", 0}},
            {{"id", 5}, {"date", 1.5}},
            {{"id", 6}, {"when_online", "yes"}},
            {{"id", 7}, {"date", 1800000000}, {"media", {{"kind", "photo"}}}},
            "nothing",
        })},
    };
    const auto list = parseScheduledList(answer);
    // One bad character makes the whole value unusable; it is not cut down to "-100". The messages
    // are still read.
    EXPECT_EQ(list.chat, std::nullopt) << "not a chat id";
    ASSERT_EQ(list.messages.size(), 3u);
    EXPECT_EQ(list.messages[0].id, QStringLiteral("1"));
    // An empty html counts as none, so a caller can rely on a present value having content.
    EXPECT_EQ(list.messages[0].html, std::nullopt);
    EXPECT_EQ(list.messages[1].id, QStringLiteral("2"));
    // The text 5 is no string and becomes empty, without costing the message its place in the
    // list. Qt treats null and empty strings as equal here, so this checks only that there is no
    // text.
    EXPECT_EQ(list.messages[1].text, QString());
    EXPECT_EQ(list.messages[1].html, std::optional<QString>(QStringLiteral("<b>b</b>")));
    EXPECT_EQ(list.messages[2].media, std::optional<json>(json{{"kind", "photo"}}));
    // A messages value of the wrong type gives an empty list and no exception.
    EXPECT_TRUE(parseScheduledList({{"messages", "x"}}).messages.empty());
    EXPECT_EQ(parseScheduledList({{"chat", "-100\n"}}).chat, std::nullopt) << "a line break is no part of an id";
    EXPECT_EQ(parseScheduledList({{"chat", "-100"}}).chat, QStringLiteral("-100"));
}

// Covers two parsers that work without a request: one for the chat's info, the other for a single
// member's profile.
TEST_F(TelegramBridgeClientTest, ChatInfoAndProfilesAreReadTolerantly) {
    // Good and odd values are mixed in one object, to show that a bad one costs only itself. A
    // negative online count and a blank about text become none, while the member count of 1200
    // beside them is kept.
    const json info = {{"kind", "supergroup"}, {"members", 1200}, {"online", -3}, {"about", "  "},
                       {"username", "club"}, {"slow_mode", 30}, {"role", "admin"}, {"rank", "boss"},
                       {"can", {{"pin", true}, {"invite", true}, {"delete", true}, {"send", "yes"}}},
                       {"permissions", {{"send", true}, {"change_info", true}, {"pin", 1}}},
                       {"members_hidden", true}, {"manage", true}};
    const auto read = telegramChatInfoOf(info);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, TelegramChatKind::supergroup);
    EXPECT_EQ(read->memberCount, std::optional<std::int64_t>(1200));
    EXPECT_EQ(read->onlineCount, std::nullopt);
    EXPECT_EQ(read->about, std::nullopt);
    EXPECT_EQ(read->username, std::optional<QString>(QStringLiteral("club")));
    EXPECT_EQ(read->slowMode, 30s);
    EXPECT_EQ(read->role, TelegramMemberRole::admin);
    // The answer has "invite" but no key for the link, and still both invite and inviteLink are
    // set: the one right grants both.
    EXPECT_TRUE(read->can.pin && read->can.invite && read->can.inviteLink && read->can.deleteMessages);
    // The text "yes" is not the boolean true. Rights are granted only by a real true, so an odd
    // value cannot add one.
    EXPECT_FALSE(read->can.send);
    // "pin" is the number 1 in the answer and is left out for the same reason, which leaves two
    // rights of the three named.
    EXPECT_EQ(read->permissions, (std::optional<TelegramMemberRights>(
                                     {TelegramMemberRight::send, TelegramMemberRight::changeInfo})));
    EXPECT_TRUE(read->membersHidden && read->manage);
    // The answer has no key for this, and a missing flag reads as false.
    EXPECT_FALSE(read->own);
    EXPECT_EQ(telegramChatInfoOf(json::array()), std::nullopt);
    // An object with an unknown kind is still a chat and is read as a plain group. Only an answer
    // that is no object, as above, gives nothing.
    EXPECT_EQ(telegramChatInfoOf({{"kind", "planet"}})->kind, TelegramChatKind::group);

    struct Profile {
        json value;
        // Empty when the value is no member at all; otherwise the profile with its defaults filled
        // in.
        std::optional<TelegramMemberProfile> read;
    };
    // Only the mxid decides whether there is a profile: missing or without "@", the value is
    // rejected. The other fields are optional. The name 5 becomes empty, an avatar that is not an
    // mxc address is dropped, an empty room becomes none, and " Ann " and " !r:hs " are trimmed.
    const std::vector<Profile> profiles = {
        {{{"mxid", "@a:hs"}, {"name", " Ann "}, {"avatar", "mxc://x/y"}, {"room", " !r:hs "}},
         TelegramMemberProfile{QStringLiteral("@a:hs"), QStringLiteral("Ann"), QStringLiteral("mxc://x/y"), QStringLiteral("!r:hs")}},
        {{{"mxid", "@a:hs"}, {"name", 5}, {"avatar", "https://x"}, {"room", ""}},
         TelegramMemberProfile{QStringLiteral("@a:hs"), QString(), std::nullopt, std::nullopt}},
        {{{"mxid", "a:hs"}}, std::nullopt},
        {{{"name", "Ann"}}, std::nullopt},
        {json("@a:hs"), std::nullopt},
    };
    for (const auto& p : profiles) EXPECT_EQ(TelegramMemberProfile::tryParse(p.value), p.read) << p.value.dump();
}

// Takes the failures below the bridge's own refusals in turn: a late answer, a cut connection, a
// garbled body, and calls that are stopped before a request is made.
TEST_F(TelegramBridgeClientTest, TransportFailuresNeverShowTheToken) {
    // Late: the client's "unavailable" kind.
    service.inject({QStringLiteral("chat/info"), 200, json::object(), false, 1500ms});
    // The answer is held back for 1500ms and this client waits only 300ms, so its timeout comes
    // first. The default timeout is not used here, as it would decide how long the test runs.
    const ChatException late = failureOf(make(300ms).chatInfo(kRoom, kLogin));
    EXPECT_EQ(late.error(), ChatError::telegramUnavailable);
    // The full text is compared, so neither the address nor the token can be part of it.
    EXPECT_EQ(late.message(), std::optional<QString>(QStringLiteral("telegram: timeout")));

    // Cut: network. The HTTP client sends once more on a cut connection, so both go unanswered.
    service.inject({QStringLiteral("chat/info"), 0, json::object(), true});
    service.inject({QStringLiteral("chat/info"), 0, json::object(), true});
    const ChatException cut = failureOf(make().chatInfo(kRoom, kLogin));
    // Removes a cut that was not used up, so that it cannot hit the next request, which is meant
    // to get the garbled body.
    service.clearFaults();
    // A cut connection is a network error, while the late answer above was telegramUnavailable.
    EXPECT_EQ(cut.error(), ChatError::network);
    EXPECT_FALSE(cut.message()->contains(QStringLiteral("SECRET")));

    // Not JSON.
    service.inject({QStringLiteral("chat/info"), 200, json::object(), false, 0ms, QByteArray("<html>")});
    // This client is kept to the end of the test. The fixture's token and user change under it,
    // which works because it asks for them through its functions.
    auto client = make();
    const ChatException garbled = failureOf(client.chatInfo(kRoom, kLogin));
    EXPECT_EQ(garbled.error(), ChatError::unknown);
    // The status was 200, so the failure comes from the body alone. The message does not repeat
    // the bytes received.
    EXPECT_EQ(garbled.message(), std::optional<QString>(QStringLiteral("telegram: not JSON")));

    // Signed out, or no user: nothing is asked.
    const auto asked = service.calls().size();
    // The optional still holds a value, but an empty one: an empty token has to count as signed
    // out too.
    token = QString();
    EXPECT_EQ(failureOf(client.chatInfo(kRoom, kLogin)).error(), ChatError::signInRejected);
    // The token is put back before the user is cleared, so the next failure can only come from the
    // missing user.
    token = QStringLiteral("tok-SECRET");
    userId.clear();
    EXPECT_EQ(failureOf(client.chatInfo(kRoom, kLogin)).error(), ChatError::signInRejected);
    EXPECT_EQ(service.calls().size(), asked);

    // An ended client asks nothing either.
    userId = QStringLiteral("@me:hs.test");
    // Token and user are both valid again at this point. The network error below is therefore due
    // to close() and not to one of the checks before it.
    client.close();
    EXPECT_EQ(failureOf(client.chatInfo(kRoom, kLogin)).error(), ChatError::network);
    EXPECT_EQ(service.calls().size(), asked);
}

// Compares whole member pages with expected values, first the good ones and then lists with odd,
// missing or unusable entries.
TEST_F(TelegramBridgeClientTest, MemberPagesAreReadTolerantly) {
    auto client = make();
    // Sets the service's answer and fetches it in one step, so each case goes over HTTP and
    // through the client's own parsing.
    const auto page = [&](json answer) {
        service.setMembers(std::move(answer));
        return wait(client.chatMembers(kRoom, 50, TelegramMemberFilter::all, 0, std::nullopt, kLogin));
    };
    // The member expected from annJson below. It has no promoter, although the JSON names one,
    // because the role is not admin.
    TelegramMember ann;
    ann.peer = QStringLiteral("5");
    ann.mxid = QStringLiteral("@telegram_5:hs.test");
    ann.name = QStringLiteral("Ann");
    ann.username = QStringLiteral("ann");
    ann.avatar = QStringLiteral("mxc://hs.test/a");
    ann.status = TelegramMemberStatus::lastWeek;
    ann.lastSeen = QDateTime::fromSecsSinceEpoch(1700000000);
    ann.role = TelegramMemberRole::restricted;
    ann.memberRights = TelegramMemberRights{TelegramMemberRight::send};
    ann.until = QDateTime::fromSecsSinceEpoch(1800000000);
    TelegramMember boss;
    // Larger than 9223372036854775807, the largest signed 64-bit number, so this id survives only
    // if it is kept as text from end to end.
    boss.peer = QStringLiteral("12345678901234567890");
    boss.role = TelegramMemberRole::admin;
    boss.rank = QStringLiteral("boss");
    boss.adminRights = TelegramAdminRights{TelegramAdminRight::ban, TelegramAdminRight::pin};
    boss.promotedBy = QStringLiteral("Carl");
    TelegramMember plainAdmin;
    plainAdmin.peer = QStringLiteral("6");
    plainAdmin.role = TelegramMemberRole::admin;
    // Present but empty: an admin for whom no rights were listed. This is not the same as having
    // no admin rights value, as with the members who are no admins.
    plainAdmin.adminRights = TelegramAdminRights{};
    // What is left of oddJson below: the peer and the bot flag. The rest stays at its default.
    TelegramMember bare;
    bare.peer = QStringLiteral("9");
    bare.bot = true;

    // The false "pin" must not show up: ann's expected rights hold only "send".
    const json annJson = {{"peer", "5"}, {"mxid", "@telegram_5:hs.test"}, {"name", "Ann"}, {"username", "ann"},
                          {"avatar", "mxc://hs.test/a"}, {"status", "last_week"}, {"last_online", 1700000000},
                          {"role", "restricted"}, {"rights", {{"send", true}, {"pin", false}}}, {"until", 1800000000},
                          {"promoted_by", "Carl"}};
    // An admin's member rights and end are not read; a member's admin rights and promoter neither.
    const json bossJson = {{"peer", "12345678901234567890"}, {"role", "admin"}, {"rank", "boss"},
                           {"admin_rights", {{"ban", true}, {"pin", true}, {"post", false}, {"x", true}}},
                           {"rights", {{"send", true}}}, {"until", 1800000000}, {"promoted_by", "  Carl "}};
    // The number 9 is accepted as a peer and becomes the text "9". The unknown role "king" leaves
    // the default role, so the admin rights beside it are not read. The mxid has no "@", the
    // avatar is no mxc address, and the remaining values are blank, unknown or of the wrong type.
    const json oddJson = {{"peer", 9}, {"mxid", "telegram_9"}, {"bot", true}, {"avatar", "https://x/a.png"},
                          {"status", "soon"}, {"role", "king"}, {"rank", "  "}, {"username", ""}, {"last_online", -4},
                          {"admin_rights", {{"ban", true}}}, {"name", 7}, {"promoted_by", 3}};
    struct Case {
        const char* name;
        json answer;
        TelegramMembers expected;
    };
    // A missing or unusable total is replaced by the number of members read, not by the number of
    // entries. Six entries with one usable member and a total of -1 give 1. A valid total stands
    // even without a list, so {"total": 3} gives no members and 3. In the last row the inner
    // braces form an object and not an array, which makes it a list that cannot be read.
    const std::vector<Case> cases = {
        {"full", {{"members", {annJson, bossJson}}, {"total", 900}}, {{ann, boss}, 900}},
        {"odd values take their defaults", {{"members", {oddJson}}}, {{bare}, 1}},
        {"a blank or odd promoter is none",
         {{"members", {{{"peer", "6"}, {"role", "admin"}, {"promoted_by", "  "}},
                       {{"peer", "6"}, {"role", "admin"}, {"promoted_by", 3}}}}},
         {{plainAdmin, plainAdmin}, 2}},
        {"entries without a peer are skipped",
         {{"members", json::array({"x", 5, {{"name", "no peer"}}, {{"peer", ""}}, {{"peer", 1.5}}, annJson})},
          {"total", -1}},
         {{ann}, 1}},
        {"a total that is not a count", {{"members", {annJson}}, {"total", "12"}}, {{ann}, 1}},
        {"no list", {{"total", 3}}, {{}, 3}},
        {"a list that is not one", {{"members", {{"peer", "5"}}}}, {{}, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(page(c.answer), std::optional<TelegramMembers>(c.expected)) << c.name;

    // Odd values inside the page are tolerated, but the answer itself must be an object. An array
    // is an error, so it cannot pass for an empty page.
    service.inject(QStringLiteral("chat/members"), 200, json::array());
    const ChatException notObject = failureOf(client.chatMembers(kRoom, 50, TelegramMemberFilter::all, 0, {}, kLogin));
    EXPECT_EQ(notObject.error(), ChatError::unknown);
    EXPECT_EQ(notObject.message(), std::optional<QString>(QStringLiteral("telegram: not an object")));

    // Refusals other than a missing route reach the caller.
    for (const auto& [status, kind] : std::vector<std::pair<int, ChatError>>{
             {403, ChatError::notAllowed}, {502, ChatError::telegramUnavailable}, {404, ChatError::telegramNoAccount}}) {
        // The code matters for the 404: with a code of the bridge's own it is telegramNoAccount
        // and thrown, while the removed route in the earlier test gave nullopt.
        service.inject(QStringLiteral("chat/members"), status, {{"errcode", "VANTOR.ELSE"}});
        EXPECT_EQ(failureOf(client.chatMembers(kRoom, 50, TelegramMemberFilter::all, 0, {}, kLogin)).error(), kind)
            << status;
    }
}

// Checks both outcomes of a mute that was not carried out, false and an exception, and then that
// the refusals left no trace on the service.
TEST_F(TelegramBridgeClientTest, MuteRefusalsReachTheCaller) {
    auto client = make();
    // Missing routes are told apart from the bridge's own refusals.
    struct Case {
        int status;
        json body;
        std::optional<ChatError> error;  // none: a missing route, false
    };
    // The first three statuses, 404, 405 and 501, come without a code and mean that the route does
    // not exist. The other three come from a bridge that has the route and will not or cannot
    // serve it now.
    const std::vector<Case> cases = {
        {404, json::object(), std::nullopt},
        {405, json::object(), std::nullopt},
        {501, json::object(), std::nullopt},
        {403, {{"errcode", "VANTOR.NO_RIGHT"}}, ChatError::telegramNoRight},
        {429, {{"retry_after_ms", 10}}, ChatError::telegramFlood},
        {503, json::object(), ChatError::telegramUnavailable},
    };
    for (const auto& c : cases) {
        service.inject(QStringLiteral("chat/mute"), c.status, c.body);
        if (!c.error) {
            EXPECT_FALSE(wait(client.muteChat(kRoom, true, std::nullopt, std::nullopt, kLogin))) << c.status;
            // Needed because the check below reads the expected error, which these rows do not
            // have.
            continue;
        }
        EXPECT_EQ(failureOf(client.muteChat(kRoom, true, std::nullopt, std::nullopt, kLogin)).error(), *c.error)
            << c.status;
    }
    // The injected answers replaced the service's own handling, so after six attempts no mute has
    // been stored.
    EXPECT_EQ(service.mute(kRoom), std::nullopt);
    EXPECT_TRUE(wait(client.muteChat(kRoom, false, std::nullopt, std::nullopt, kLogin)));
    // The stored value is the request's body. It has neither "until" nor "topic", since no end and
    // no topic were given.
    EXPECT_EQ(service.mute(kRoom), std::optional<json>(json{{"room_id", "!tg:hs.test"}, {"muted", false}}));
}

// Gives the service one login list after another and compares the whole status made from it,
// including the order and the flag for an incomplete list.
TEST_F(TelegramBridgeClientTest, WhoamiListsTheLoginsInIdOrder) {
    auto client = make();
    struct Case {
        const char* name;
        json answer;
        std::vector<BridgeLogin> logins;
        bool unread = false;  // the list cannot tell which logins ended
    };
    // Ids that are numbers sort by value: 9, 10, 100, where text order would give 10, 100, 9. An
    // entry's own name wins over the one in its profile, so "a" is "Ay" and not "no". Skipped
    // entries or a missing list set the unread flag, because a login that is absent may then still
    // exist.
    const std::vector<Case> cases = {
        {"number order, not text order",
         json::parse(R"({"logins": [{"id": "10", "name": "Ten"}, {"id": "9", "name": "Nine"}, {"id": "100"}]})"),
         {{QStringLiteral("9"), QStringLiteral("Nine")}, {QStringLiteral("10"), QStringLiteral("Ten")},
          {QStringLiteral("100"), QString()}}},
        {"names from the profile; entries without a text id skipped",
         json::parse(R"({"logins": [{"id": "b", "profile": {"name": "Bee"}}, {"id": 5}, "x", {"id": ""},
                                    {"id": "a", "name": "Ay", "profile": {"name": "no"}}]})"),
         {{QStringLiteral("a"), QStringLiteral("Ay")}, {QStringLiteral("b"), QStringLiteral("Bee")}}, true},
        {"no logins", json::parse(R"({"network": "telegram"})"), {}, true},
        {"not an object", json::array(), {}, true},
    };
    for (const auto& c : cases) {
        service.setWhoami(c.answer);
        // The first value is true because the bridge answered, even where the list is empty. This
        // differs from the empty status that the next test expects for some refusals.
        BridgeStatus want{true, c.logins};
        want.loginsUnread = c.unread;
        EXPECT_EQ(wait(client.status()), want) << c.name;
    }
    // Whoami carries the user and the token like the other routes, but it is no POST with a body,
    // so the query and the header are what there is to check.
    const auto call = service.callsTo(QStringLiteral("whoami")).back();
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("user_id")), userId);
    EXPECT_EQ(call.authorization, QByteArray("Bearer tok-SECRET"));
}

// Gives three clients the same refusals from the same loopback bridge, to show which errors they
// share and which are named after their own service.
TEST_F(TelegramBridgeClientTest, WhoamiRefusalsOfEachBridge) {
    struct Case {
        int status;
        json body;
        // No error means that status() returns normally, with a status equal to a default-built
        // one.
        std::optional<ChatError> telegram;  // none: the empty status
        std::optional<ChatError> whatsapp;
        std::optional<ChatError> instagram;
    };
    // A 403 depends on its code: M_FORBIDDEN gives the empty status, another code the service's
    // own not-allowed error. A 429 is rateLimited for the three of them, whereas Telegram's
    // management routes read it as telegramFlood. A 401 is a rejected sign-in everywhere, and a
    // 502 is each service's own unavailable error.
    const std::vector<Case> cases = {
        {404, {{"errcode", "M_NOT_FOUND"}}, std::nullopt, std::nullopt, std::nullopt},
        {403, {{"errcode", "M_FORBIDDEN"}}, std::nullopt, std::nullopt, std::nullopt},
        {403, {{"errcode", "X"}}, ChatError::telegramNotAllowed, ChatError::whatsappNotAllowed,
         ChatError::instagramNotAllowed},
        {401, json::object(), ChatError::signInRejected, ChatError::signInRejected, ChatError::signInRejected},
        {429, json::object(), ChatError::rateLimited, ChatError::rateLimited, ChatError::rateLimited},
        {502, json::object(), ChatError::telegramUnavailable, ChatError::whatsappUnavailable,
         ChatError::instagramUnavailable},
        {400, json::object(), ChatError::unknown, ChatError::unknown, ChatError::unknown},
    };
    auto telegram = make();
    // Points at the same loopback address as the Telegram client. The service answers whoami alike
    // for each, so differences in the errors come from the clients.
    WhatsAppBridgeClient whatsapp([this] { return token; }, [this] { return userId; },
                                  std::make_shared<mx::QtHttpClient>(), bridge.base());
    InstagramBridgeClient instagram([this] { return token; }, [this] { return userId; },
                                    std::make_shared<mx::QtHttpClient>(), bridge.base());
    // Takes the task by value and moves it on, as a task can be awaited only once. It either
    // compares the returned status or reads the failure, depending on whether an error is
    // expected.
    const auto check = [&](const char* bridgeName, QCoro::Task<BridgeStatus> task, std::optional<ChatError> expected,
                           int status) {
        if (!expected) {
            EXPECT_EQ(wait(std::move(task)), BridgeStatus{}) << bridgeName << " " << status;
            // Leaves before the failure checks, which need both an exception and an expected
            // error.
            return;
        }
        const ChatException e = failureOf(std::move(task));
        EXPECT_EQ(e.error(), *expected) << bridgeName << " " << status;
        // The prefix is each bridge's own name, for example "whatsapp: HTTP 502". The message is
        // tested for presence before it is read.
        EXPECT_TRUE(e.message() && e.message()->startsWith(QStringLiteral("%1: HTTP %2").arg(QLatin1String(bridgeName)).arg(status)))
            << bridgeName << " " << status;
    };
    for (const auto& c : cases) {
        // Injected again before each client, since the one before has used the fault up. It also
        // has to come before status() is called, which may start the request at once.
        service.inject(QStringLiteral("whoami"), c.status, c.body);
        check("telegram", telegram.status(), c.telegram, c.status);
        service.inject(QStringLiteral("whoami"), c.status, c.body);
        check("whatsapp", whatsapp.status(), c.whatsapp, c.status);
        service.inject(QStringLiteral("whoami"), c.status, c.body);
        check("instagram", instagram.status(), c.instagram, c.status);
    }

    // A client without an address cannot ask: the controller notes a failure.
    WhatsAppBridgeClient none([this] { return token; }, [this] { return userId; });
    // An error, where the Telegram mirror calls without an address quietly return false or
    // nullopt: a status nobody could ask for must not look like a bridge without logins.
    EXPECT_EQ(failureOf(none.status()).error(), ChatError::network);
    // A cut connection. The HTTP stack asks a GET again when a kept-alive
    // connection is cut, and the cases above left up to six of them open:
    // every try is cut.
    for (int i = 0; i < 8; ++i) service.inject({QStringLiteral("whoami"), 0, json::object(), true});
    EXPECT_EQ(failureOf(telegram.status()).error(), ChatError::network);
    // Eight cuts were queued to cover every possible try, so some may be left over; they are
    // dropped here.
    service.clearFaults();
}

} // namespace
} // namespace tolm::test::telegram_bridge_client_cases
