// The thinner client features against the real home server: push rules and
// pushers, media, delayed events, search and history, profile fields,
// presence and devices, login tokens and call events.
#include "support/homeserver.h"

#include "matrix_client/api.h"
#include "matrix_client/call_events.h"
#include "matrix_client/delayed_events.h"
#include "matrix_client/devices.h"
#include "matrix_client/http_client.h"
#include "matrix_client/login_token.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/media.h"
#include "matrix_client/presence.h"
#include "matrix_client/profile.h"
#include "matrix_client/push_evaluator.h"
#include "matrix_client/push_rules.h"
#include "matrix_client/pushers.h"
#include "matrix_client/room_history.h"
#include "matrix_client/search.h"
#include "matrix_client/wait.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tolm::mx;
using namespace tolm::test;
using nlohmann::json;
using tolm::mx::test::wait;

namespace {

// Each test gets a new user with a single session and calls the API functions directly, without a
// syncing client. Exact counts of pushers, devices and delayed events rely on that user being new.
class FeaturesLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        localpart = Homeserver::uniqueLocalpart(QStringLiteral("feat"));
        login = hs().loginWithJwt(localpart);
        api = apiFor(login);
    }

    // Gives a separate API object, with its own HTTP client, that acts as the given login. Tests
    // use it to bring in a second user beside the fixture's own.
    std::unique_ptr<MatrixApi> apiFor(const HomeserverLogin& who) {
        auto a = std::make_unique<MatrixApi>(std::make_shared<QtHttpClient>());
        a->setHomeServer(hs().baseUrl());
        a->setAccessToken(who.accessToken);
        return a;
    }

    // A Matrix server treats a repeated transaction id from the same device as a retry and creates
    // no second event, so each send needs a new one.
    static QString txn() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // The events of a room, oldest first, as /messages gives them.
    std::vector<json> history(const QString& roomId) {
        // Only one page is fetched, starting at the room's beginning. With more than 100 events
        // the newest would be missing, which is enough for the small rooms made here.
        MessagesRequest r;
        r.dir = Direction::forward;
        r.limit = 100;
        return wait(roomMessages(*api, roomId, r)).chunk;
    }

    static std::vector<QString> bodies(const std::vector<json>& events) {
        // Other event types, such as the state events that create a room, are dropped and the
        // given order is kept. A message without a body yields an empty string.
        std::vector<QString> out;
        for (const json& e : events)
            if (e.value("type", "") == "m.room.message")
                out.push_back(QString::fromStdString(e["content"].value("body", "")));
        return out;
    }

    // Kept beside the login so that a test can sign the same user in again and get a second
    // device.
    QString localpart;
    HomeserverLogin login;
    std::unique_ptr<MatrixApi> api;
};

QByteArray pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage of a given size has uninitialised pixels, so it is filled before being encoded.
    image.fill(QColor(200, 40, 90));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

TEST_F(FeaturesLive, PushRulesAreSetChangedAndEvaluated) {
    const json ring = json::parse(R"(["notify",{"set_tweak":"sound","value":"ring"},{"set_tweak":"highlight","value":false}])");
    wait(putPushRule(*api, PushRuleKind::override_, QStringLiteral("com.vantor.call"), ring,
                     {PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("m.call.invite"))}));
    PushRuleSet rules = wait(getPushRules(*api));
    // This points into the rule set and is valid only until rules is assigned again further down.
    const PushRule* call = rules.find(PushRuleKind::override_, QStringLiteral("com.vantor.call"));
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->enabled);
    // The whole action list is compared, so the false highlight tweak has to survive the round
    // trip as well.
    EXPECT_EQ(call->actions, ring);

    wait(setPushRuleEnabled(*api, PushRuleKind::override_, QStringLiteral("com.vantor.call"), false));
    EXPECT_FALSE(wait(getPushRule(*api, PushRuleKind::override_, QStringLiteral("com.vantor.call")))->enabled);
    // A rule that does not exist gives an empty optional and not an exception.
    EXPECT_FALSE(wait(getPushRule(*api, PushRuleKind::override_, QStringLiteral("com.vantor.none"))).has_value());

    const json loud = json::parse(R"(["notify",{"set_tweak":"sound","value":"default"}])");
    // This is one of the server's predefined rules. It cannot be removed, but its actions can be
    // changed, and the sound set here is the one the evaluator must report below.
    wait(setPushRuleActions(*api, PushRuleKind::underride, QStringLiteral(".m.rule.message"), loud));

    const QString roomId = hs().createRoom(login, json{{"name", "rules"}});
    rules = wait(getPushRules(*api));
    // A new room has no rule of its own, so its mode falls back to notify.
    ASSERT_EQ(roomNotificationMode(rules, roomId), RoomNotificationMode::notify);

    // The server's own rules, evaluated here, agree with what we set.
    const json message = {{"type", "m.room.message"}, {"room_id", roomId.toStdString()},
                          {"sender", "@someone:localhost"}, {"content", {{"msgtype", "m.text"}, {"body", "hi"}}}};
    PushContext context;
    context.userId = login.userId;
    // The count matters: with 2 members the predefined rule for one-to-one rooms would match
    // before .m.rule.message, and the rule id checked below would differ.
    context.memberCount = 3;
    auto match = PushRuleEvaluator(rules).match(message, context);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->ruleId, QStringLiteral(".m.rule.message"));
    EXPECT_EQ(match->actions.sound, QStringLiteral("default"));

    // The order passes through mentionsOnly both before and after dontNotify, so each change has
    // to clear what the previous mode left behind. The message mentions nobody, so only the last
    // step may notify.
    const std::pair<RoomNotificationMode, bool> steps[] = {
        {RoomNotificationMode::mentionsOnly, false},
        {RoomNotificationMode::dontNotify, false},
        {RoomNotificationMode::mentionsOnly, false},
        {RoomNotificationMode::notify, true},
    };
    for (const auto& [mode, notifies] : steps) {
        wait(setRoomNotificationMode(*api, rules, roomId, mode));
        // Each change is worked out from the rule set passed in, so the set is loaded again before
        // the checks and before the next step.
        rules = wait(getPushRules(*api));
        EXPECT_EQ(roomNotificationMode(rules, roomId), mode);
        // Never both kinds at once for the room.
        EXPECT_FALSE(rules.find(PushRuleKind::override_, roomId) && rules.find(PushRuleKind::room, roomId));
        match = PushRuleEvaluator(rules).match(message, context);
        // Even a silenced room must yield a matching rule. Silence is a match whose notify() is
        // false, not the lack of a match.
        ASSERT_TRUE(match);
        EXPECT_EQ(match->notify(), notifies) << match->ruleId.toStdString();
    }

    wait(deletePushRule(*api, PushRuleKind::override_, QStringLiteral("com.vantor.call")));
    // The set is fetched anew, so the deletion is checked against the server and not against the
    // local copy, which still holds the rule.
    EXPECT_FALSE(wait(getPushRules(*api)).find(PushRuleKind::override_, QStringLiteral("com.vantor.call")));
}

TEST_F(FeaturesLive, PusherIsSetListedAndDeleted) {
    Pusher p;
    p.appId = QStringLiteral("com.vantor.chat");
    // The localpart is unique, so the key cannot collide with a pusher left by another test user.
    p.pushkey = QStringLiteral("pushkey-") + localpart;
    p.appDisplayName = QStringLiteral("Vantor Chat");
    p.deviceDisplayName = QStringLiteral("Tolm by Vantor Mac");
    p.lang = QStringLiteral("en");
    // The server calls this address only when a push is due; nothing listens there.
    p.data = Pusher::httpData(QStringLiteral("http://127.0.0.1:9/_matrix/push/v1/notify"));
    wait(setPusher(*api, p));

    auto pushers = wait(getPushers(*api));
    ASSERT_EQ(pushers.size(), 1u);
    EXPECT_EQ(pushers[0].pushkey, p.pushkey);
    EXPECT_EQ(pushers[0].appId, p.appId);
    EXPECT_EQ(pushers[0].data.value("url", ""), "http://127.0.0.1:9/_matrix/push/v1/notify");
    // The test sets only the URL itself, so this pins the format that comes with httpData.
    EXPECT_EQ(pushers[0].data.value("format", ""), "event_id_only");

    // A pusher is identified by app id and pushkey together, so both are needed to delete it.
    wait(deletePusher(*api, p.appId, p.pushkey));
    EXPECT_TRUE(wait(getPushers(*api)).empty());
}

TEST_F(FeaturesLive, MediaIsUploadedAndDownloaded) {
    const MediaConfig config = wait(getMediaConfig(*api));
    // The expected limit is 52428800 bytes. It belongs to the test server's setup, and a change
    // there has to be followed here.
    EXPECT_EQ(config.uploadSize, 50LL * 1024 * 1024);

    // The text ends in bytes outside ASCII, so the comparison below also shows that the data is
    // not converted on the way.
    const QByteArray text = "hello media \xF0\x9F\x99\x82";
    const MxcUri mxc = wait(uploadMedia(*api, text, "text/plain", QStringLiteral("notes.txt")));
    EXPECT_EQ(mxc.serverName, hs().serverName());
    const MediaFile file = wait(downloadMedia(*api, mxc));
    EXPECT_EQ(file.data, text);
    // Only the start is compared, because a server may add a charset parameter to the type.
    EXPECT_TRUE(file.contentType.startsWith("text/plain")) << file.contentType.toStdString();
    EXPECT_EQ(file.fileName, QStringLiteral("notes.txt"));

    const MxcUri picture = wait(uploadMedia(*api, pngBytes(640, 480), "image/png", QStringLiteral("big.png")));
    const MediaFile thumb = wait(downloadThumbnail(*api, picture, 64, 64, ThumbnailMethod::scale));
    QImage small;
    ASSERT_TRUE(small.loadFromData(thumb.data)) << thumb.contentType.toStdString();
    // The bound is the original width and not the requested 64, since a server may answer with a
    // larger thumbnail than asked for.
    EXPECT_LE(small.width(), 640);
    EXPECT_GT(small.width(), 0);

    // Without a token the server refuses authenticated media.
    MatrixApi anonymous(std::make_shared<QtHttpClient>());
    anonymous.setHomeServer(hs().baseUrl());
    // The token is present but was never issued, hence M_UNKNOWN_TOKEN below. A request with no
    // token at all has a different code in Matrix, M_MISSING_TOKEN.
    anonymous.setAccessToken(QStringLiteral("not-a-token"));
    try {
        wait(downloadMedia(anonymous, mxc));
        ADD_FAILURE() << "downloaded without a valid token";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_UNKNOWN_TOKEN"));
    }

    try {
        // The id is unknown but the server name is its own, so the server can answer by itself
        // without asking another one.
        wait(downloadMedia(*api, MxcUri{hs().serverName(), QStringLiteral("NoSuchMedia")}));
        ADD_FAILURE() << "downloaded missing media";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_NOT_FOUND"));
    }
}

TEST_F(FeaturesLive, DelayedEventIsScheduledListedSentAndCancelled) {
    const QString roomId = hs().createRoom(login, json{{"name", "later"}});
    // The delay is far longer than the test runs, so neither event goes out by itself and each
    // change below comes from an explicit action.
    const auto hour = std::chrono::hours(1);
    const QString first = wait(sendDelayedEvent(*api, roomId, QStringLiteral("m.room.message"),
                                                json{{"msgtype", "m.text"}, {"body", "first later"}}, hour, txn()));
    const QString second = wait(sendDelayedEvent(*api, roomId, QStringLiteral("m.room.message"),
                                                 json{{"msgtype", "m.text"}, {"body", "second later"}}, hour, txn()));
    EXPECT_NE(first, second);

    auto listed = wait(listDelayedEvents(*api));
    // Both entries belong to this new user, so an exact count is possible.
    ASSERT_EQ(listed.size(), 2u);
    for (const DelayedEvent& e : listed) {
        EXPECT_EQ(e.roomId, roomId);
        EXPECT_EQ(e.type, QStringLiteral("m.room.message"));
        EXPECT_EQ(e.delay, 3600000);
        // One hour is 3600000 ms. The check asks for more than 3500000 ms still to go, which
        // leaves about 100 seconds for the calls since scheduling.
        EXPECT_GT(e.sendTime(), QDateTime::currentMSecsSinceEpoch() + 3500000);
    }
    // While an event is pending, the room's history must not show it.
    EXPECT_TRUE(bodies(history(roomId)).empty());

    // A restart begins the delay again but keeps the id valid, as the send right after it uses the
    // same one.
    wait(updateDelayedEvent(*api, first, DelayedEventAction::restart));
    wait(updateDelayedEvent(*api, first, DelayedEventAction::send));
    wait(updateDelayedEvent(*api, second, DelayedEventAction::cancel));
    EXPECT_TRUE(wait(listDelayedEvents(*api)).empty());
    // The second event was cancelled, so only the first may appear, and just once.
    EXPECT_EQ(bodies(history(roomId)), std::vector<QString>{QStringLiteral("first later")});

    // A delay id that is gone is the server's M_NOT_FOUND.
    try {
        wait(updateDelayedEvent(*api, second, DelayedEventAction::send));
        ADD_FAILURE() << "sent a cancelled event";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_NOT_FOUND"));
    }
}

TEST_F(FeaturesLive, SearchContextAndEventAtTime) {
    const QString roomId = hs().createRoom(login, json{{"name", "history"}});
    // Taken before the first send, as a lower bound for the time the server gives that event.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString a = hs().sendText(login, roomId, QStringLiteral("apples are red"));
    const QString b = hs().sendText(login, roomId, QStringLiteral("bananas are yellow"));
    const QString c = hs().sendText(login, roomId, QStringLiteral("cherries are red too"));

    EventSearch search;
    search.term = QStringLiteral("bananas");
    // The search is limited to this room, so matches from elsewhere cannot change the counts.
    search.filter = json{{"limit", 20}, {"rooms", {roomId.toStdString()}}};
    EventSearchPage page = wait(searchRoomEvents(*api, search));
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(QString::fromStdString(page.events[0].value("event_id", "")), b);
    EXPECT_EQ(page.count, 1);

    search.term = QStringLiteral("red");
    page = wait(searchRoomEvents(*api, search));
    // The word occurs in the first and third messages but not in the one about bananas, which
    // makes two hits.
    ASSERT_EQ(page.events.size(), 2u);
    EXPECT_EQ(QString::fromStdString(page.events[0].value("event_id", "")), c); // newest first

    MessagesRequest onlyMessages;
    // Three messages with a limit of 2 make two pages: the newest two, then the remaining one. The
    // type filter keeps the room's state events from taking up places in a page.
    onlyMessages.limit = 2;
    onlyMessages.filter = json{{"types", {"m.room.message"}}};
    const MessagesPage newest = wait(roomMessages(*api, roomId, onlyMessages));
    EXPECT_EQ(bodies(newest.chunk), (std::vector<QString>{QStringLiteral("cherries are red too"),
                                                          QStringLiteral("bananas are yellow")}));
    // The end token is optional and marks where the next page begins, so it has to be there before
    // it is passed on as from.
    ASSERT_TRUE(newest.end);
    onlyMessages.from = newest.end;
    EXPECT_EQ(bodies(wait(roomMessages(*api, roomId, onlyMessages)).chunk),
              std::vector<QString>{QStringLiteral("apples are red")});

    // The middle message is the anchor, so one message lies on each side. Without the type filter,
    // the events that set up the room would also appear before it.
    const EventContext context = wait(eventContext(*api, roomId, b, 5, json{{"types", {"m.room.message"}}}));
    EXPECT_EQ(QString::fromStdString(context.event.value("event_id", "")), b);
    ASSERT_EQ(context.eventsAfter.size(), 1u);
    EXPECT_EQ(QString::fromStdString(context.eventsAfter[0].value("event_id", "")), c);
    EXPECT_EQ(bodies(context.eventsBefore), std::vector<QString>{QStringLiteral("apples are red")});

    const json event = wait(roomEvent(*api, roomId, a));
    const qint64 aTime = event.value("origin_server_ts", qint64(0));
    // The two times come from the test's clock and the server's, so a difference of up to 5000 ms
    // is allowed.
    EXPECT_GE(aTime, before - 5000);
    // Searching forward from the exact time of the first message must give that message, as the
    // starting point itself is included.
    const auto at = wait(timestampToEvent(*api, roomId, aTime, Direction::forward));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->eventId, a);
    EXPECT_EQ(at->originServerTs, aTime);
    // No event exists an hour ahead. The answer is then an empty optional and not an exception.
    EXPECT_FALSE(wait(timestampToEvent(*api, roomId, QDateTime::currentMSecsSinceEpoch() + 3600000)).has_value());

    const auto rooms = wait(joinedRooms(*api));
    EXPECT_NE(std::find(rooms.begin(), rooms.end(), roomId), rooms.end());
}

TEST_F(FeaturesLive, ProfileFieldsIncludingCustomOnes) {
    const QString field = QStringLiteral("com.vantor.about");
    EXPECT_FALSE(wait(getProfileField(*api, login.userId, field)).has_value());

    wait(setProfileField(*api, login.userId, field, "about me"));
    EXPECT_EQ(wait(getProfileField(*api, login.userId, field)), json("about me"));
    // A brace list of plain strings becomes a JSON array, so this covers a field whose value is
    // not a single string.
    const json photos = {"mxc://localhost/a", "mxc://localhost/b"};
    wait(setProfileField(*api, login.userId, QStringLiteral("com.vantor.photos"), photos));
    wait(setDisplayName(*api, login.userId, QStringLiteral("Feature Tester")));

    // The single call returns everything set above: the display name has its own member, while
    // custom fields are found through field(), which gives null for an unknown name.
    const Profile profile = wait(getProfile(*api, login.userId));
    EXPECT_EQ(profile.displayName, QStringLiteral("Feature Tester"));
    ASSERT_NE(profile.field(field), nullptr);
    EXPECT_EQ(*profile.field(field), "about me");
    ASSERT_NE(profile.field(QStringLiteral("com.vantor.photos")), nullptr);
    EXPECT_EQ(*profile.field(QStringLiteral("com.vantor.photos")), photos);

    // Another user reads the same fields.
    const auto other = apiFor(hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("reader"))));
    EXPECT_EQ(wait(getProfileField(*other, login.userId, field)), json("about me"));

    wait(deleteProfileField(*api, login.userId, field));
    // A deleted field reads the same as one never set.
    EXPECT_FALSE(wait(getProfileField(*api, login.userId, field)).has_value());

    // Nobody writes someone else's profile.
    try {
        // The request names the first user but carries the reader's token, so the refusal rests on
        // who is asking and not on the field.
        wait(setProfileField(*other, login.userId, field, "mine now"));
        ADD_FAILURE() << "wrote another user's profile";
    } catch (const MatrixException& e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_FORBIDDEN"));
    }
}

TEST_F(FeaturesLive, LoginTokenSignsInAnotherSession) {
    const LoginToken token = wait(generateLoginToken(*api));
    ASSERT_FALSE(token.token.isEmpty());
    // The lifetime is optional, so its presence is checked before it is read.
    ASSERT_TRUE(token.expiresIn);
    EXPECT_GT(token.expiresIn->count(), 0);

    // The raw request is used because the second attempt below is meant to be refused, and its
    // status has to be read from the reply.
    const RawReply reply = hs().request("POST", QStringLiteral("/_matrix/client/v3/login"), {},
                                        json{{"type", "m.login.token"}, {"token", token.token.toStdString()}});
    ASSERT_EQ(reply.status, 200);
    const json answer = reply.json();
    EXPECT_EQ(QString::fromStdString(answer.value("user_id", "")), login.userId);
    // The user is the same but the device differs, so the token opened a new session and did not
    // reuse the existing one.
    EXPECT_NE(QString::fromStdString(answer.value("device_id", "")), login.deviceId);

    // A token works once.
    const RawReply again = hs().request("POST", QStringLiteral("/_matrix/client/v3/login"), {},
                                        json{{"type", "m.login.token"}, {"token", token.token.toStdString()}});
    EXPECT_EQ(again.status, 403);
}

TEST_F(FeaturesLive, PresenceDevicesAndDirectory) {
    wait(setPresence(*api, login.userId, QStringLiteral("online"), QStringLiteral("testing")));
    const Presence presence = wait(getPresence(*api, login.userId));
    EXPECT_TRUE(presence.online());
    EXPECT_EQ(presence.statusMsg, QStringLiteral("testing"));

    auto devices = wait(getDevices(*api));
    // The login in SetUp is the user's only one so far, which gives exactly one device.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].deviceId, login.deviceId);
    wait(renameDevice(*api, login.deviceId, QStringLiteral("Renamed desk")));
    EXPECT_EQ(wait(getDevice(*api, login.deviceId)).displayName, QStringLiteral("Renamed desk"));

    // A second session of the same user shows up and goes again.
    const HomeserverLogin second = hs().loginWithJwt(localpart);
    devices = wait(getDevices(*api));
    EXPECT_EQ(devices.size(), 2u);
    // Either outcome passes. If the server deletes at once, one device remains; if it first asks
    // for authentication, the flag turns false and both must still be listed.
    bool deleted = true;
    try {
        wait(deleteDevice(*api, second.deviceId));
    } catch (const MatrixException& e) {
        // The server may ask for a stage of user-interactive authentication.
        deleted = false;
        EXPECT_TRUE(e.needsAuthentication()) << e.what();
        // The session value in the error body is what a client sends back to continue the
        // authentication, so it has to be kept.
        EXPECT_TRUE(e.raw().contains("session"));
    }
    EXPECT_EQ(wait(getDevices(*api)).size(), deleted ? 1u : 2u);

    const QString name = Homeserver::uniqueLocalpart(QStringLiteral("findme"));
    const HomeserverLogin findMe = hs().loginWithJwt(name);
    // The temporary API object lives until the end of this statement, so the call has to be waited
    // for within it.
    wait(setDisplayName(*apiFor(findMe), findMe.userId, QStringLiteral("Findable Person")));
    // The search uses the unique localpart and not the display name, which other runs may share,
    // so the first hit can be tied to this user.
    const DirectoryPage page = wait(searchUserDirectory(*api, name, 10));
    ASSERT_FALSE(page.results.empty());
    EXPECT_EQ(page.results[0].userId, findMe.userId);
    EXPECT_EQ(page.results[0].displayName, QStringLiteral("Findable Person"));
}

TEST_F(FeaturesLive, CallEventsReachThePeer) {
    const HomeserverLogin peer = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("peer")));
    const QString roomId = hs().createRoom(login, json{{"is_direct", true}, {"invite", {peer.userId.toStdString()}}});
    // The peer joins before the call events are sent, so they belong to a room whose timeline the
    // peer's sync delivers.
    hs().join(peer, roomId);

    // This is only a stub of a session description. The server passes it on as text, and the line
    // breaks must arrive unchanged for the comparison below.
    const SessionDescription offer{QStringLiteral("offer"), QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n")};
    wait(sendCallEvent(*api, roomId, QString::fromLatin1(call_type::invite),
                       callInviteContent(QStringLiteral("call-1"), QStringLiteral("party-a"), offer, 90000, peer.userId),
                       txn()));
    wait(sendCallEvent(*api, roomId, QString::fromLatin1(call_type::candidates),
                       callCandidatesContent(QStringLiteral("call-1"), QStringLiteral("party-a"),
                                             {{QStringLiteral("candidate:0 1 UDP 1 127.0.0.1 9 typ host"),
                                               QStringLiteral("0"), 0}}),
                       txn()));
    const auto peerApi = apiFor(peer);
    // The rejection carries the same call id but another party id: the first ties the three events
    // together, the second tells the two ends apart.
    wait(sendCallEvent(*peerApi, roomId, QString::fromLatin1(call_type::reject),
                       callRejectContent(QStringLiteral("call-1"), QStringLiteral("party-b")), txn()));

    QUrlQuery query;
    // With no since token this is a first sync, and a timeout of 0 asks for an answer at once.
    query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("0"));
    const json sync = hs().call("GET", QStringLiteral("/_matrix/client/v3/sync"), std::nullopt, peer.accessToken, query);
    const auto signals = callSignalsOfSync(sync);
    // The sync also holds the events that set up the room. Only the three call events may remain,
    // in the order they were sent.
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[0].type, QStringLiteral("m.call.invite"));
    EXPECT_EQ(signals[0].sender, login.userId);
    EXPECT_EQ(signals[0].roomId, roomId);
    EXPECT_EQ(signals[0].invitee, peer.userId);
    ASSERT_TRUE(signals[0].description);
    EXPECT_EQ(signals[0].description->sdp, offer.sdp);
    ASSERT_EQ(signals[1].candidates.size(), 1u);
    EXPECT_EQ(signals[1].candidates[0].sdpMLineIndex, 0);
    EXPECT_EQ(signals[2].type, QStringLiteral("m.call.reject"));
    EXPECT_EQ(signals[2].sender, peer.userId);
    EXPECT_EQ(signals[2].partyId, QStringLiteral("party-b"));
}

TEST_F(FeaturesLive, UrlPreviewOfALocalPage) {
    // A one-page web server on loopback, the only address the test server may preview.
    QTcpServer web;
    // No port is given, so the system picks a free one, which serverPort() supplies for the URL
    // below.
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    QObject::connect(&web, &QTcpServer::newConnection, &web, [&web] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket* socket = web.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // A request may arrive in pieces and raise readyRead more than once. The property
                // makes sure the page is written only for the first piece.
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                // The title element and og:title differ, so the check below shows that the preview
                // takes the latter.
                const QByteArray page =
                    "<html><head><title>Plain title</title>"
                    "<meta property=\"og:title\" content=\"Preview Title\">"
                    "<meta property=\"og:description\" content=\"A page to preview\">"
                    "</head><body>hi</body></html>";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                // The socket closes only after the pending data has been written, so the page is
                // not cut off.
                socket->disconnectFromHost();
            });
            // Sockets are owned by the server object and would otherwise stay until the test ends.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/page?x=1").arg(web.serverPort());
    // The small web server runs on this thread, so it can serve the page only while wait() keeps
    // the event loop going.
    const json preview = wait(previewUrl(*api, url));
    EXPECT_EQ(preview.value("og:title", ""), "Preview Title");
    EXPECT_EQ(preview.value("og:description", ""), "A page to preview");
}
