// The thinner client features over a scripted HTTP client: what each sends
// (paths, queries, bodies in their fixed key order) and how answers and
// error answers come back.
#include "fake_http_client.h"
#include "wait.h"

#include "matrix_client/api.h"
#include "matrix_client/delayed_events.h"
#include "matrix_client/devices.h"
#include "matrix_client/login_token.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/presence.h"
#include "matrix_client/profile.h"
#include "matrix_client/push_rules.h"
#include "matrix_client/pushers.h"
#include "matrix_client/room_history.h"
#include "matrix_client/search.h"

#include <QCoroTask>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <limits>

using namespace tolm::mx;
using tolm::mx::test::FakeHttpClient;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture for each test, so routes and the request log start empty. Inside
// one test they pile up: standing routes stay, and a later one for the same path wins.
struct Features : ::testing::Test {
    // Must stay declared before api, which is built from this pointer; members are initialised in
    // the order of declaration.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    MatrixApi api{http};
    Features() {
        api.setHomeServer(QUrl(QStringLiteral("https://hs.example.org")));
        api.setAccessToken(QStringLiteral("token-xyz"));
    }

    // An exception from the task is not caught here, so it fails the test. Calls below without an
    // EXPECT rely on that as their check.
    template <class T>
    T run(QCoro::Task<T> task) { return tolm::mx::test::wait(std::move(task)); }

    // Gives the error the task ended with, or nothing if it finished; its result is then dropped.
    // Exceptions of other types pass through. Callers assert that there is a value before they
    // read it.
    template <class T>
    std::optional<MatrixException> failure(QCoro::Task<T> task) {
        try {
            tolm::mx::test::wait(std::move(task));
        } catch (const MatrixException& e) {
            return e;
        }
        return std::nullopt;
    }

    // Needs at least one request in the log. The reference points into a vector, so it should be
    // used before the next send, which may move the elements.
    const HttpRequest& last() const { return http->requests.back(); }
    // Stays percent-encoded, so a slash inside an id (%2F) can be told from a path separator.
    static QString path(const HttpRequest& r) { return r.url.path(QUrl::FullyEncoded); }
    // Returns the decoded value, so expectations are written in plain text. A key that is absent
    // gives an empty string.
    static QString query(const HttpRequest& r, const char* key) {
        return QUrlQuery(r.url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    // Parsed objects compare without regard to key order. Tests that care about the order compare
    // the raw body text instead.
    static json body(const HttpRequest& r) { return json::parse(r.body.toStdString()); }
    // The extra members come on top of errcode and error, which are written last and would replace
    // members of the same name.
    static HttpResponse error(int status, const char* code, json extra = json::object()) {
        extra["errcode"] = code;
        extra["error"] = "refused";
        return FakeHttpClient::json(extra, status);
    }
};

} // namespace

TEST_F(Features, PusherBodiesKeepTheirKeyOrder) {
    // Setting and deleting a pusher both post to this path, so one standing route serves the two
    // calls.
    http->onJson("POST", QStringLiteral("/_matrix/client/v3/pushers/set"), json::object());
    Pusher p;
    p.appId = QStringLiteral("com.vantor.chat");
    p.pushkey = QStringLiteral("key-1");
    p.appDisplayName = QStringLiteral("Vantor Chat");
    p.deviceDisplayName = QStringLiteral("Desk");
    p.lang = QStringLiteral("en");
    p.data = Pusher::httpData(QStringLiteral("https://push.example.org/_matrix/push/v1/notify"));
    run(setPusher(api, p));
    // The order is not alphabetical (pushkey comes before app_display_name), so a body built from
    // a key-sorting json object would fail here.
    EXPECT_EQ(last().body.toStdString(),
              R"({"app_id":"com.vantor.chat","pushkey":"key-1","app_display_name":"Vantor Chat",)"
              R"("data":{"format":"event_id_only","url":"https://push.example.org/_matrix/push/v1/notify"},)"
              R"("device_display_name":"Desk","kind":"http","lang":"en","append":false})");
    EXPECT_EQ(last().header("Content-Type"), QByteArray("application/json"));

    // Deletion is a set request with kind null; the app id and pushkey name the pusher, and none
    // of the display fields are sent.
    run(deletePusher(api, QStringLiteral("com.vantor.chat"), QStringLiteral("key-1")));
    EXPECT_EQ(last().body.toStdString(), R"({"app_id":"com.vantor.chat","pushkey":"key-1","kind":null})");
}

TEST_F(Features, PushersAreReadTolerantly) {
    // Three entries: a usable one whose lang has the wrong type, one without a pushkey, and a bare
    // string. The last two must be skipped without failing the whole list.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/pushers"),
                 json{{"pushers",
                       {{{"app_id", "a"}, {"pushkey", "k"}, {"kind", "http"}, {"data", {{"url", "u"}}}, {"lang", 5}},
                        {{"app_id", "no key"}},
                        "junk"}}});
    const auto pushers = run(getPushers(api));
    // A fatal check, because the lines below index the first element.
    ASSERT_EQ(pushers.size(), 1u);
    EXPECT_EQ(pushers[0].pushkey, QStringLiteral("k"));
    // The number 5 is not a language string, so the field reads as empty while the pusher itself
    // is kept.
    EXPECT_EQ(pushers[0].lang, QString());
    EXPECT_EQ(pushers[0].data["url"], "u");
}

TEST_F(Features, PushRuleRequestsEncodeIdsAndKeepBodyOrder) {
    // The star covers kinds, rule ids and the actions and enabled endings, so each PUT of this
    // test lands here.
    http->on("PUT", QStringLiteral("/_matrix/client/v3/pushrules/*"),
             [](const HttpRequest&) { return FakeHttpClient::json(json::object()); });
    // The bare word at the front makes the outer list a JSON array; the list of key and value
    // pairs after it becomes an object.
    run(putPushRule(api, PushRuleKind::override_, QStringLiteral("com.vantor.tg_call"),
                    json{"notify", {{"set_tweak", "sound"}, {"value", "ring"}}},
                    {PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("com.vantor.tg_call")),
                     PushCondition::eventMatch(QStringLiteral("content.state"), QStringLiteral("ringing"))},
                    std::nullopt, PushRulePlacement{QStringLiteral(".m.rule.master"), std::nullopt}));
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/v3/pushrules/global/override/com.vantor.tg_call"));
    // The placement travels in the query, not in the body. The first member set here comes out as
    // before.
    EXPECT_EQ(query(last(), "before"), QStringLiteral(".m.rule.master"));
    // Inside a condition kind comes before key, again an order that sorted objects would not give.
    EXPECT_EQ(last().body.toStdString(),
              R"({"actions":["notify",{"set_tweak":"sound","value":"ring"}],"conditions":[)"
              R"({"kind":"event_match","key":"type","pattern":"com.vantor.tg_call"},)"
              R"({"kind":"event_match","key":"content.state","pattern":"ringing"}]})");

    // Without conditions the key is left out rather than sent empty, and the pattern is sent in
    // its own member.
    run(putPushRule(api, PushRuleKind::content, QStringLiteral("word"), json{"notify"}, {}, QStringLiteral("cake*")));
    EXPECT_EQ(last().body.toStdString(), R"({"actions":["notify"],"pattern":"cake*"})");

    run(putPushRule(api, PushRuleKind::room, QStringLiteral("!a/b:x.org"), json::array()));
    // The slash in the room id has to become %2F; left as it is, it would split the id into two
    // path segments.
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/v3/pushrules/global/room/%21a%2Fb%3Ax.org"));
    // An empty action list is still sent as an array, since here it carries the meaning: the rule
    // matches and does nothing.
    EXPECT_EQ(last().body.toStdString(), R"({"actions":[]})");

    run(setPushRuleActions(api, PushRuleKind::underride, QStringLiteral(".m.rule.message"),
                           json{"notify", {{"set_tweak", "sound"}, {"value", "default"}}}));
    // Changing the actions goes to a path below the rule, so the rule's conditions need not be
    // sent again. The leading dot of a built-in rule id is not encoded.
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/v3/pushrules/global/underride/.m.rule.message/actions"));
    EXPECT_EQ(body(last())["actions"][1]["value"], "default");

    run(setPushRuleEnabled(api, PushRuleKind::override_, QStringLiteral(".m.rule.master"), true));
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/v3/pushrules/global/override/.m.rule.master/enabled"));
    // The extra parentheses are for the preprocessor, which would otherwise take the comma inside
    // the braces as a separator of macro arguments.
    EXPECT_EQ(body(last()), (json{{"enabled", true}}));
}

TEST_F(Features, MissingPushRuleIsNoneOtherErrorsPassOn) {
    // One-shot answers are used up by one request each, so the same path can answer 404 now and
    // 429 in the next step.
    http->once("GET", QStringLiteral("/_matrix/client/v3/pushrules/global/override/x"),
               [](const HttpRequest&) { return error(404, "M_NOT_FOUND"); });
    EXPECT_FALSE(run(getPushRule(api, PushRuleKind::override_, QStringLiteral("x"))).has_value());

    http->once("GET", QStringLiteral("/_matrix/client/v3/pushrules/global/override/x"),
               [](const HttpRequest&) { return error(429, "M_LIMIT_EXCEEDED", {{"retry_after_ms", 1500}}); });
    // Unlike the 404, a rate limit says nothing about whether the rule exists, so it must reach
    // the caller with its delay: 1500 in the answer becomes 1500 ms.
    const auto e = failure(getPushRule(api, PushRuleKind::override_, QStringLiteral("x")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errcode(), QStringLiteral("M_LIMIT_EXCEEDED"));
    EXPECT_EQ(e->retryAfter(), std::chrono::milliseconds(1500));

    // The trailing slash is part of the path, and the pattern has no star, so a request without
    // the slash would not match.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/pushrules/"),
                 json{{"global", {{"room", {{{"rule_id", "!r:x"}, {"actions", json::array()}}}}}}});
    const PushRuleSet rules = run(getPushRules(api));
    // A rule of the room kind with no actions silences ordinary messages but leaves mentions to
    // other rules, hence mentionsOnly.
    EXPECT_EQ(roomNotificationMode(rules, QStringLiteral("!r:x")), RoomNotificationMode::mentionsOnly);
}

TEST_F(Features, RoomNotificationModeReplacesTheRuleOfTheOtherKind) {
    http->on("PUT", QStringLiteral("/_matrix/client/v3/pushrules/*"),
             [](const HttpRequest&) { return FakeHttpClient::json(json::object()); });
    http->on("DELETE", QStringLiteral("/_matrix/client/v3/pushrules/*"),
             [](const HttpRequest&) { return FakeHttpClient::json(json::object()); });
    const QString room = QStringLiteral("!r:x.org");
    PushRuleSet muted;
    // The dereference relies on fromJson accepting a rule that has just an id and actions.
    muted.override_.push_back(*PushRule::fromJson(json{{"rule_id", "!r:x.org"}, {"actions", json::array()}}));

    // Lists the requests since the last call as method and path, then clears the log. Section 6
    // starts at the rule kind: the leading slash gives an empty section 0, and _matrix, client,
    // v3, pushrules and global are 1 to 5.
    auto trail = [&] {
        QStringList out;
        for (const auto& r : http->requests)
            out << QString::fromLatin1(r.method) + QLatin1Char(' ') + path(r).section(QLatin1Char('/'), 6);
        http->requests.clear();
        return out.join(QLatin1String(", "));
    };

    // The old override goes before the room rule is put; while it stayed, it would go on muting
    // the room.
    run(setRoomNotificationMode(api, muted, room, RoomNotificationMode::mentionsOnly));
    EXPECT_EQ(trail(), QStringLiteral("DELETE override/%21r%3Ax.org, PUT room/%21r%3Ax.org"));

    // With no rules known there is nothing to delete, and no GET appears in the trail: the
    // decision rests on the rule set passed in.
    run(setRoomNotificationMode(api, PushRuleSet{}, room, RoomNotificationMode::dontNotify));
    EXPECT_EQ(trail(), QStringLiteral("PUT override/%21r%3Ax.org"));

    PushRuleSet mentionsOnly;
    // The same rule serves as a room rule here. The list it stands in decides its kind, not its
    // content.
    mentionsOnly.room.push_back(muted.override_.front());
    run(setRoomNotificationMode(api, mentionsOnly, room, RoomNotificationMode::dontNotify));
    // Has to be read before trail(), which empties the log that last() looks into. The keys are
    // alphabetical because the body was parsed and dumped again.
    EXPECT_EQ(body(last()).dump(),
              R"({"actions":[],"conditions":[{"key":"room_id","kind":"event_match","pattern":"!r:x.org"}]})");
    EXPECT_EQ(trail(), QStringLiteral("DELETE room/%21r%3Ax.org, PUT override/%21r%3Ax.org"));

    // The notify mode is the absence of both rules, so a single DELETE and no PUT is expected.
    run(setRoomNotificationMode(api, muted, room, RoomNotificationMode::notify));
    EXPECT_EQ(trail(), QStringLiteral("DELETE override/%21r%3Ax.org"));

    // A rule another device already removed is no failure; other errors are.
    http->once("DELETE", QStringLiteral("/_matrix/client/v3/pushrules/*"),
               [](const HttpRequest&) { return error(404, "M_NOT_FOUND"); });
    // No expectation follows because a 404 that came out as an exception would fail the test by
    // itself.
    run(setRoomNotificationMode(api, muted, room, RoomNotificationMode::notify));
    http->once("DELETE", QStringLiteral("/_matrix/client/v3/pushrules/*"),
               [](const HttpRequest&) { return error(403, "M_FORBIDDEN"); });
    // The preceding call was not followed by trail(), so its DELETE must be dropped from the log
    // before the next comparison.
    http->requests.clear();
    const auto e = failure(setRoomNotificationMode(api, muted, room, RoomNotificationMode::mentionsOnly));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errcode(), QStringLiteral("M_FORBIDDEN"));
    EXPECT_EQ(trail(), QStringLiteral("DELETE override/%21r%3Ax.org")); // no room rule after a failed delete
}

TEST_F(Features, ProfileFieldsReadWriteAndMissingField) {
    const QString me = QStringLiteral("@me:x.org");
    // Patterns are compared with the encoded path, so the user id is written with %40 and %3A.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org/com.vantor.about"),
                 json{{"com.vantor.about", "hi there"}});
    EXPECT_EQ(run(getProfileField(api, me, QStringLiteral("com.vantor.about"))), json("hi there"));

    // Takes precedence over the standing route above for one request; after that the standing
    // answer would be back.
    http->once("GET", QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org/com.vantor.about"),
               [](const HttpRequest&) { return error(404, "M_NOT_FOUND"); });
    EXPECT_FALSE(run(getProfileField(api, me, QStringLiteral("com.vantor.about"))).has_value());

    http->once("GET", QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org/com.vantor.about"),
               [](const HttpRequest&) { return error(403, "M_FORBIDDEN"); });
    const auto e = failure(getProfileField(api, me, QStringLiteral("com.vantor.about")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errcode(), QStringLiteral("M_FORBIDDEN"));

    // A field the answer leaves out counts as missing too.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org/displayname"), json::object());
    EXPECT_FALSE(run(getProfileField(api, me, QStringLiteral("displayname"))).has_value());

    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/profile/*"), json::object());
    // Two plain strings in braces make an array, not a key with a value, so the field's value is a
    // list.
    run(setProfileField(api, me, QStringLiteral("com.vantor.photos"), json{"mxc://x.org/a", "mxc://x.org/b"}));
    EXPECT_EQ(body(last()), (json{{"com.vantor.photos", {"mxc://x.org/a", "mxc://x.org/b"}}}));
    // The display name is written as an ordinary profile field, through the same PUT route.
    run(setDisplayName(api, me, QStringLiteral("Me")));
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org/displayname"));

    // An exact pattern, so it does not catch the requests for single fields below this path.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/profile/%40me%3Ax.org"),
                 json{{"displayname", "Me"}, {"avatar_url", 7}, {"com.vantor.about", "x"}});
    const Profile p = run(getProfile(api, me));
    EXPECT_EQ(p.displayName, QStringLiteral("Me"));
    // The number 7 is no URL and counts as missing, while the rest of the profile is still read.
    EXPECT_FALSE(p.avatarUrl.has_value());
    ASSERT_TRUE(p.field(QStringLiteral("com.vantor.about")));
}

TEST_F(Features, PresenceAndDevices) {
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/presence/%40u%3Ax.org/status"),
                 json{{"presence", "unavailable"}, {"last_active_ago", 4200}, {"currently_active", false}});
    const Presence p = run(getPresence(api, QStringLiteral("@u:x.org")));
    EXPECT_EQ(p.presence, QStringLiteral("unavailable"));
    EXPECT_EQ(p.lastActiveAgo, 4200);
    // Unavailable is a known state but does not count as online.
    EXPECT_FALSE(p.online());
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/presence/*"), json::object());
    run(setPresence(api, QStringLiteral("@u:x.org"), QStringLiteral("offline")));
    EXPECT_EQ(body(last()), (json{{"presence", "offline"}}));

    // Gives the sender together with the presence from the content; an event of another type, as
    // in the last check, gives nothing.
    const auto ev = presenceEvent(json{{"type", "m.presence"}, {"sender", "@u:x.org"}, {"content", {{"presence", "online"}}}});
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->first, QStringLiteral("@u:x.org"));
    EXPECT_TRUE(ev->second.online());
    EXPECT_FALSE(presenceEvent(json{{"type", "m.typing"}}));

    // The second device has no id and is dropped. The time stamp is in milliseconds and too large
    // for 32 bits, so a narrower field would show up here.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/devices"),
                 json{{"devices", {{{"device_id", "A"}, {"display_name", "Desk"}, {"last_seen_ts", 1700000000000LL}},
                                   {{"display_name", "no id"}}}}});
    const auto devices = run(getDevices(api));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lastSeenTs, 1700000000000LL);

    // Deleting a device asks for authentication first; the caller answers it.
    http->once("DELETE", QStringLiteral("/_matrix/client/v3/devices/A"), [](const HttpRequest&) {
        // A 401 with flows and a session, and without an errcode, is the server's request for
        // authentication rather than a final refusal.
        return FakeHttpClient::json(json{{"flows", {{{"stages", {"m.login.password"}}}}}, {"session", "s1"}}, 401);
    });
    const auto e = failure(deleteDevice(api, QStringLiteral("A")));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->needsAuthentication());
    // The session has to survive in the raw answer, because the caller sends it back with the
    // second attempt.
    EXPECT_EQ(e->raw()["session"], "s1");
    // The one-shot 401 is used up by now, so the repeated request reaches this standing success.
    http->onJson("DELETE", QStringLiteral("/_matrix/client/v3/devices/A"), json::object());
    run(deleteDevice(api, QStringLiteral("A"), json{{"type", "m.login.password"}, {"session", "s1"}}));
    EXPECT_EQ(body(last())["auth"]["session"], "s1");
}

TEST_F(Features, DelayedEventsSendListAndUpdate) {
    http->onJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/%21r%3Ax.org/send/m.room.message/t1"),
                 json{{"delay_id", "d1"}});
    EXPECT_EQ(run(sendDelayedEvent(api, QStringLiteral("!r:x.org"), QStringLiteral("m.room.message"),
                                   json{{"msgtype", "m.text"}, {"body", "later"}}, std::chrono::milliseconds(1500),
                                   QStringLiteral("t1"))),
              QStringLiteral("d1"));
    // The delay goes into the query as a plain count of milliseconds; the body remains the event
    // content.
    EXPECT_EQ(query(last(), "org.matrix.msc4140.delay"), QStringLiteral("1500"));

    // A server that sends at once (no delay id) did not schedule anything.
    http->onceJson("PUT", QStringLiteral("/_matrix/client/v3/rooms/*"), json{{"event_id", "$now"}});
    const auto notDelayed = failure(sendDelayedEvent(api, QStringLiteral("!r:x.org"), QStringLiteral("m.room.message"),
                                                     json::object(), std::chrono::seconds(1), QStringLiteral("t2")));
    ASSERT_TRUE(notDelayed);
    // The HTTP status was 200, so the failure comes from reading the answer: without a delay_id
    // the caller would have nothing to cancel or restart.
    EXPECT_EQ(notDelayed->kind(), MatrixException::Kind::malformed);

    // The second entry lacks a room id and must be skipped. The same list is served again further
    // down under another key.
    const json listed = {{"delayed_events",
                          {{{"delay_id", "d1"}, {"room_id", "!r:x.org"}, {"type", "m.room.message"},
                            {"delay", 60000}, {"running_since", 1000}, {"content", {{"body", "later"}}}},
                           {{"delay_id", "no room"}}}}};
    http->onJson("GET", QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events"), listed);
    auto events = run(listDelayedEvents(api));
    ASSERT_EQ(events.size(), 1u);
    // The send time is the start plus the delay: 1000 + 60000 = 61000.
    EXPECT_EQ(events[0].sendTime(), 61000);
    // A send time past the end of the range is held there, never wrapped.
    const auto late = DelayedEvent::fromJson(
        json{{"delay_id", "d"}, {"room_id", "!r:x.org"}, {"delay", 60000}, {"running_since", std::numeric_limits<qint64>::max()}});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->sendTime(), std::numeric_limits<qint64>::max());
    // The lower end is checked too: a delay of -1 added to the smallest value would overflow
    // downwards.
    const auto early = DelayedEvent::fromJson(
        json{{"delay_id", "d"}, {"room_id", "!r:x.org"}, {"delay", -1}, {"running_since", std::numeric_limits<qint64>::min()}});
    ASSERT_TRUE(early);
    EXPECT_EQ(early->sendTime(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(events[0].content["body"], "later");

    // An older server knows only the /scheduled form.
    http->once("GET", QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events"),
               [](const HttpRequest&) { return error(404, "M_UNRECOGNIZED"); });
    http->onJson("GET", QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events/scheduled"),
                 json{{"scheduled", listed["delayed_events"]}});
    // This call makes two requests: the first gets the 404, the second asks the longer path, where
    // the list is found under scheduled.
    events = run(listDelayedEvents(api));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events/scheduled"));

    // No answer at all is not a missing route.
    http->requests.clear();
    http->onceError("GET", QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events"),
                    MatrixException::network(QStringLiteral("Connection refused")));
    const auto offline = failure(listDelayedEvents(api));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->kind(), MatrixException::Kind::network);
    // A single request shows that the fallback path was not tried after a network error; the log
    // was cleared above for this count.
    EXPECT_EQ(http->requests.size(), 1u);

    http->onJson("POST", QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events/*"), json::object());
    const std::pair<DelayedEventAction, const char*> actions[] = {
        {DelayedEventAction::cancel, "cancel"}, {DelayedEventAction::send, "send"}, {DelayedEventAction::restart, "restart"}};
    for (const auto& [action, name] : actions) {
        // The action travels in the body, so the path is the same for all three. The slash in the
        // id checks the encoding once more.
        run(updateDelayedEvent(api, QStringLiteral("d/1"), action));
        EXPECT_EQ(path(last()), QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events/d%2F1"));
        EXPECT_EQ(body(last()), (json{{"action", name}}));
    }
}

TEST_F(Features, SearchHistoryAndDirectory) {
    // The second result has a rank but no event and is dropped, yet the count stays 7: it is the
    // server's total, not the number of events on this page.
    http->onJson("POST", QStringLiteral("/_matrix/client/v3/search"),
                 json{{"search_categories",
                       {{"room_events",
                         {{"results", {{{"rank", 1.0}, {"result", {{"event_id", "$a"}, {"type", "m.room.message"}}}},
                                       {{"rank", 0.5}}}},
                          {"count", 7},
                          {"next_batch", "nb2"},
                          {"highlights", {"cake"}}}}}}});
    EventSearch s;
    s.term = QStringLiteral("cake");
    s.filter = json{{"limit", 20}, {"rooms", {"!r:x.org"}}};
    s.nextBatch = QStringLiteral("nb1");
    const EventSearchPage page = run(searchRoomEvents(api, s));
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0]["event_id"], "$a");
    EXPECT_EQ(page.count, 7);
    EXPECT_EQ(page.nextBatch, QStringLiteral("nb2"));
    // The paging token belongs in the query; the body comparison that follows shows it is not
    // repeated there.
    EXPECT_EQ(query(last(), "next_batch"), QStringLiteral("nb1"));
    // The test sets just the term and the filter, so keys and order_by are the defaults the client
    // fills in.
    EXPECT_EQ(body(last()), json::parse(R"({"search_categories":{"room_events":{"search_term":"cake",
        "keys":["content.body"],"order_by":"recent","filter":{"limit":20,"rooms":["!r:x.org"]}}}})"));

    // The answer has a start but no end token, which is how the server says that there is nothing
    // older to fetch.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21r%3Ax.org/messages"),
                 json{{"chunk", {{{"event_id", "$1"}}}}, {"start", "s"}});
    MessagesRequest m;
    m.limit = 30;
    m.from = QStringLiteral("tok");
    m.filter = json{{"senders", {"@b:x.org"}}, {"types", {"m.room.message", "m.sticker"}}};
    const MessagesPage msgs = run(roomMessages(api, QStringLiteral("!r:x.org"), m));
    EXPECT_EQ(msgs.chunk.size(), 1u);
    EXPECT_FALSE(msgs.end.has_value()); // history ends here
    // No direction was set in the request, so this is the default: backwards through the history.
    EXPECT_EQ(query(last(), "dir"), QStringLiteral("b"));
    EXPECT_EQ(query(last(), "limit"), QStringLiteral("30"));
    // The filter is JSON text inside a query value. It is parsed again so that key order and
    // escaping don't matter.
    EXPECT_EQ(json::parse(query(last(), "filter").toStdString()), m.filter);

    // The dollar sign of the event id is encoded as %24. The answer has no events_before, which
    // must not make the call fail.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21r%3Ax.org/context/%24e"),
                 json{{"event", {{"event_id", "$e"}}}, {"events_after", {{{"event_id", "$f"}}}}, {"end", "z"}});
    const EventContext ctx = run(eventContext(api, QStringLiteral("!r:x.org"), QStringLiteral("$e"), 20,
                                              json{{"types", {"m.room.message"}}}));
    EXPECT_EQ(ctx.event["event_id"], "$e");
    ASSERT_EQ(ctx.eventsAfter.size(), 1u);
    EXPECT_EQ(query(last(), "limit"), QStringLiteral("20"));

    http->once("GET", QStringLiteral("/_matrix/client/v1/rooms/%21r%3Ax.org/timestamp_to_event"),
               [](const HttpRequest&) { return error(404, "M_NOT_FOUND"); });
    // No event near that time is an ordinary outcome, so the 404 gives an empty result; the 403
    // below must still come out as an error.
    EXPECT_FALSE(run(timestampToEvent(api, QStringLiteral("!r:x.org"), 1234)).has_value());
    EXPECT_EQ(query(last(), "ts"), QStringLiteral("1234"));
    // The call names no direction, so it searches forwards; accordingly the event found later has
    // time 1300 for the 1234 asked.
    EXPECT_EQ(query(last(), "dir"), QStringLiteral("f"));
    http->once("GET", QStringLiteral("/_matrix/client/v1/rooms/%21r%3Ax.org/timestamp_to_event"),
               [](const HttpRequest&) { return error(403, "M_FORBIDDEN"); });
    EXPECT_TRUE(failure(timestampToEvent(api, QStringLiteral("!r:x.org"), 1234)));
    http->onJson("GET", QStringLiteral("/_matrix/client/v1/rooms/%21r%3Ax.org/timestamp_to_event"),
                 json{{"event_id", "$t"}, {"origin_server_ts", 1300}});
    EXPECT_EQ(run(timestampToEvent(api, QStringLiteral("!r:x.org"), 1234))->eventId, QStringLiteral("$t"));

    // The 5 between the room ids is not a string and is skipped, with the order of the others
    // kept.
    http->onJson("GET", QStringLiteral("/_matrix/client/v3/joined_rooms"), json{{"joined_rooms", {"!a:x", 5, "!b:x"}}});
    EXPECT_EQ(run(joinedRooms(api)), (std::vector<QString>{QStringLiteral("!a:x"), QStringLiteral("!b:x")}));

    // An entry without a user_id can't be addressed and is dropped; the limited flag is read
    // independently of that.
    http->onJson("POST", QStringLiteral("/_matrix/client/v3/user_directory/search"),
                 json{{"limited", true}, {"results", {{{"user_id", "@a:x"}, {"display_name", "A"}}, {{"display_name", "no id"}}}}});
    const DirectoryPage dir = run(searchUserDirectory(api, QStringLiteral("a")));
    EXPECT_TRUE(dir.limited);
    ASSERT_EQ(dir.results.size(), 1u);
    // No limit was passed, so the body has no member for it.
    EXPECT_EQ(body(last()), (json{{"search_term", "a"}}));
}

TEST_F(Features, LoginTokenAndItsErrors) {
    // A one-shot route, because the same path gives three different answers in this test.
    http->onceJson("POST", QStringLiteral("/_matrix/client/v1/login/get_token"),
                   json{{"login_token", "lt"}, {"expires_in_ms", 120000}});
    const LoginToken t = run(generateLoginToken(api));
    EXPECT_EQ(t.token, QStringLiteral("lt"));
    EXPECT_EQ(t.expiresIn, std::chrono::milliseconds(120000));
    // The request has nothing to say but still sends an empty JSON object rather than an empty
    // body.
    EXPECT_EQ(body(last()), json::object());

    http->onceJson("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), json::object());
    const auto noToken = failure(generateLoginToken(api));
    ASSERT_TRUE(noToken);
    // A success without login_token must end as an error, or the caller would go on with an empty
    // token.
    EXPECT_EQ(noToken->kind(), MatrixException::Kind::malformed);

    http->once("POST", QStringLiteral("/_matrix/client/v1/login/get_token"), [](const HttpRequest&) {
        // Even an empty list of flows, together with the session, is enough for the 401 to be read
        // as a request for authentication.
        return FakeHttpClient::json(json{{"flows", json::array()}, {"session", "s"}}, 401);
    });
    const auto uia = failure(generateLoginToken(api));
    ASSERT_TRUE(uia);
    EXPECT_TRUE(uia->needsAuthentication());
}
