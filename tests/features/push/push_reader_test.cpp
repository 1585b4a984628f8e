/*
 * Runs PushReader, and the background worker that handles a whole push, against scripted HTTP
 * answers and a fake clock. RoutedHttp maps a method and path to an answer and keeps each request,
 * so tests can check what is shown as well as which calls were sent. ReaderRig adds the rooms and
 * names handed over by the app; WorkerRig writes that hand-off to disk and collects notifications
 * and rings. Routes and rooms have to be set before the read, since a request without a route gets
 * a 404, and several tests rely on that 404.
 */
#include "features/push/push_reader.h"

#include "features/push/background_worker.h"
#include "features/notifications/system_notifier.h"

#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tolm::push_reader_cases {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const QString kMe = QStringLiteral("@me:s");
const QString kAnna = QStringLiteral("@anna:s");
const QString kBot = QStringLiteral("@telegrambot:s");
const QString kRoom = QStringLiteral("!r:s");
const QString kEvent = QStringLiteral("$e");
// 2026-01-01 12:00 local, the fake clock's start.
const std::int64_t kNow = QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toMSecsSinceEpoch();

// Answers by "METHOD /decoded/path"; anything else is a 404. A status of -1
// is a cut connection. Every request is kept.
class RoutedHttp final : public mx::HttpClient {
public:
    // The defaults make a success with an empty JSON object, so a route that is merely
    // acknowledged needs no body of its own.
    struct Answer {
        int status = 200;
        std::string body = "{}";
    };
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        // The path is taken in its encoded form and decoded once, so routes can be written with
        // plain ids such as !r:s however the reader escaped them. The query is not part of the
        // key: two requests that differ in their query alone meet the same route.
        const QString key = QString::fromLatin1(request.method) + u' ' +
                            QUrl::fromPercentEncoding(request.url.path(QUrl::FullyEncoded).toLatin1());
        // Recorded before the answer is chosen, so requests that end in a 404 or a cut connection
        // are counted too. requests and keys grow together, and bodyOf() relies on equal positions
        // in both.
        requests.push_back(request);
        keys.push_back(key);
        Answer a{404, R"({"errcode":"M_NOT_FOUND"})"};
        if (const auto it = routes.find(key); it != routes.end()) a = it->second;
        if (a.status < 0) throw mx::MatrixException::network(QStringLiteral("cut"));
        mx::HttpResponse r;
        r.status = a.status;
        r.body = QByteArray::fromStdString(a.body);
        co_return r;
    }
    // A second call for the same key replaces the first answer, which is how a test overrides the
    // member route that a rig sets in its constructor.
    void route(const QString& key, const Json& body, int status = 200) { routes[key] = {status, body.dump()}; }
    // Takes the body as it is, so a test can serve text that is not valid JSON, which route()
    // could not produce.
    void routeRaw(const QString& key, std::string body, int status = 200) { routes[key] = {status, std::move(body)}; }
    int count(const QString& key) const { return int(std::count(keys.begin(), keys.end(), key)); }
    Json bodyOf(const QString& key) const {
        // Walks from the end, so the latest request with this key wins; the decrement inside the
        // condition keeps the unsigned index from going below zero in the body. A body that does
        // not parse gives a discarded value instead of an exception, and a key that was never
        // requested gives null.
        for (std::size_t i = keys.size(); i-- > 0;)
            if (keys[i] == key) return Json::parse(requests[i].body.toStdString(), nullptr, false);
        return nullptr;
    }

    std::map<QString, Answer> routes;
    std::vector<mx::HttpRequest> requests;
    std::vector<QString> keys;
};

// The key includes the method, so the result fits route() and count() directly. The room can be
// changed here, unlike in contextPath() and memberPath(), which stay in kRoom.
QString eventPath(const QString& room = kRoom, const QString& event = kEvent) {
    return QStringLiteral("GET /_matrix/client/v3/rooms/") + room + QStringLiteral("/event/") + event;
}
QString contextPath(const QString& event = kEvent) {
    return QStringLiteral("GET /_matrix/client/v3/rooms/") + kRoom + QStringLiteral("/context/") + event;
}
QString memberPath(const QString& user) {
    return QStringLiteral("GET /_matrix/client/v3/rooms/") + kRoom + QStringLiteral("/state/m.room.member/") + user;
}
QString mutePath(const QString& room = kRoom) {
    return QStringLiteral("GET /_matrix/client/v3/user/") + kMe + QStringLiteral("/rooms/") + room +
           QStringLiteral("/account_data/com.vantor.mute");
}
const QString kSyncPath = QStringLiteral("GET /_matrix/client/v3/sync");
const QString kJoinPath = QStringLiteral("POST /_matrix/client/v3/join/!r:s");
const QString kLeavePath = QStringLiteral("POST /_matrix/client/v3/rooms/!r:s/leave");
const QString kPrivacyPath = QStringLiteral("GET /_matrix/client/v3/user/@me:s/account_data/com.vantor.privacy");
const QString kDirectGet = QStringLiteral("GET /_matrix/client/v3/user/@me:s/account_data/m.direct");
const QString kDirectPut = QStringLiteral("PUT /_matrix/client/v3/user/@me:s/account_data/m.direct");
const QString kMessagesPath = QStringLiteral("GET /_matrix/client/v3/rooms/!r:s/messages");
const QString kJoinedPath = QStringLiteral("GET /_matrix/client/v3/rooms/!r:s/joined_members");

// By default the event is one second old and carries the id that eventPath() asks for. Tests that
// serve several lines in one page have to pass ids of their own.
Json text(const QString& sender, const std::string& body, std::int64_t ts = kNow - 1000,
          const std::string& id = "$e") {
    return {{"type", "m.room.message"},
            {"sender", sender.toStdString()},
            {"event_id", id},
            {"origin_server_ts", ts},
            {"content", {{"msgtype", "m.text"}, {"body", body}}}};
}

// An empty key is the state key of events a room has once, such as its name; member events pass
// the user's id instead.
Json stateEvent(const std::string& type, const Json& content, const std::string& key = "",
                const std::string& sender = "@anna:s") {
    return {{"type", type}, {"state_key", key}, {"sender", sender}, {"content", content}};
}

// The user is both state key and sender, as for someone who joined by themselves. Without a
// picture avatar_url is left out altogether, not set to an empty string.
Json memberEvent(const std::string& user, const std::string& name, const std::string& avatar = "") {
    Json content = {{"membership", "join"}, {"displayname", name}};
    if (!avatar.empty()) content["avatar_url"] = avatar;
    return stateEvent("m.room.member", content, user, user);
}

// The tests look for these values again in the traffic: the token in the authorization header and
// the device id in the party_id of a call acknowledgement.
PushSession session() {
    return {QUrl(QStringLiteral("https://s")), kMe, QStringLiteral("DEV"), QStringLiteral("token")};
}

// The usual starting point for a room the app handed over; tests copy it and change what they
// need. telegram stays unset, so messages from it count as the own network.
PushRoom knownGroup() {
    PushRoom room;
    room.title = QStringLiteral("Team");
    room.named = true;
    room.post = true;
    room.avatar = QStringLiteral("mxc://s/team");
    room.ownPicture = true;
    return room;
}

// read() builds a new PushReader from the present rooms and names each time, so both must be
// filled before the call. With rooms left empty, kRoom is a room the reader has to look up on the
// server.
struct ReaderRig {
    std::shared_ptr<RoutedHttp> http = std::make_shared<RoutedHttp>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    PushRooms rooms;
    PushNames names;

    ReaderRig() { http->route(memberPath(kAnna), {{"membership", "join"}, {"displayname", "Anna"}}); }
    std::vector<IncomingMessage> read(const QString& event = kEvent) {
        PushReader reader(http, names, rooms, session(), clock);
        return test::run(reader.read(kRoom, event));
    }
};

TEST(PushReaderTest, OnlyNewsFromOthersIsAnnounced) {
    struct Case {
        const char* what;
        Json event;
        bool shown;
    };
    Json edit = text(kAnna, "fixed");
    // An edit and a reply both use m.relates_to. The rel_type m.replace is what marks the edit and
    // hides it, while m.in_reply_to leaves the message as news.
    edit["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$old"}};
    Json redacted = text(kAnna, "");
    // The redacted message still has a sender, a time and a content object; redacted_because under
    // unsigned is the sign that it was withdrawn.
    redacted["unsigned"] = {{"redacted_because", Json::object()}};
    Json reply = text(kAnna, "answer");
    reply["content"]["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$old"}}}};
    Json noTime = text(kAnna, "hi");
    noTime.erase("origin_server_ts");
    Json textContent = text(kAnna, "hi");
    textContent["content"] = "not an object";
    const std::vector<Case> cases = {
        {"a message from Anna", text(kAnna, "hi"), true},
        {"a reply from Anna", reply, true},
        {"a sticker", {{"type", "m.sticker"}, {"sender", "@anna:s"}, {"event_id", "$e"}, {"origin_server_ts", kNow},
                       {"content", {{"body", "cat"}, {"url", "mxc://s/st"}}}}, true},
        {"my own message", text(kMe, "mine"), false},
        {"an edit", edit, false},
        {"a redacted message", redacted, false},
        {"a reaction", {{"type", "m.reaction"}, {"sender", "@anna:s"}, {"event_id", "$e"}, {"origin_server_ts", kNow},
                        {"content", {{"m.relates_to", {{"rel_type", "m.annotation"}, {"key", "👍"}}}}}}, false},
        {"a state event", stateEvent("m.room.topic", {{"topic", "x"}}), false},
        {"no time", noTime, false},
        {"content that is no object", textContent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        // The room is handed over, so title and posting rights need no lookup and the result hangs
        // on the event alone.
        rig.rooms = {{kRoom, knownGroup()}};
        rig.http->route(eventPath(), c.event);
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), c.shown ? 1u : 0u);
    }
}

TEST(PushReaderTest, AMessageOfAKnownRoomCarriesTheRoomsFacts) {
    ReaderRig rig;
    rig.rooms = {{kRoom, knownGroup()}};
    rig.http->route(eventPath(), text(kAnna, "hello there", kNow - 5000));
    // Replaces the rig's answer for Anna, so the name and picture checked below prove that the
    // sender comes from the member fetch, while title and room picture come from knownGroup().
    rig.http->route(memberPath(kAnna), {{"displayname", "Anna K"}, {"avatar_url", "mxc://s/anna"}});
    const auto messages = rig.read();
    ASSERT_EQ(messages.size(), 1u);
    const IncomingMessage& m = messages[0];
    EXPECT_EQ(m.chatId, kRoom);
    EXPECT_EQ(m.title, QStringLiteral("Team"));
    EXPECT_EQ(m.text, QStringLiteral("hello there"));
    EXPECT_EQ(m.senderId, kAnna);
    EXPECT_EQ(m.senderName, QStringLiteral("Anna K"));
    EXPECT_EQ(m.senderAvatar, QStringLiteral("mxc://s/anna"));
    EXPECT_EQ(m.chatAvatar, QStringLiteral("mxc://s/team"));
    EXPECT_TRUE(m.canReply);
    // PushController waits for a push after a message with this flag set. A message that was
    // itself read because of a push must not start such a wait.
    EXPECT_FALSE(m.expectsPush);
    EXPECT_EQ(m.network, ChatNetwork::vantor);
    // The time is that of the event, five seconds back, not the moment of reading.
    EXPECT_EQ(m.time.toMSecsSinceEpoch(), kNow - 5000);
    // Every request carries the token in its header only.
    for (const mx::HttpRequest& r : rig.http->requests) {
        EXPECT_EQ(r.header("authorization"), QByteArray("Bearer token"));
        EXPECT_FALSE(r.url.toString().contains(QStringLiteral("token")));
    }
}

TEST(PushReaderTest, BadAnswersShowNothingAndNeverThrow) {
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"broken JSON", 200, "{\"type\": "},
        {"a list", 200, "[1,2]"},
        {"a server error", 500, "{}"},
        {"forbidden", 403, R"({"errcode":"M_FORBIDDEN"})"},
        {"a cut connection", -1, ""},
        {"empty", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        rig.rooms = {{kRoom, knownGroup()}};
        // The sync gets the same bad answer, because an event that cannot be read sends the reader
        // on to look for an invitation there. An exception from either step would fail the test,
        // as nothing here catches it.
        rig.http->routeRaw(eventPath(), c.body, c.status);
        rig.http->routeRaw(kSyncPath, c.body, c.status);
        EXPECT_TRUE(rig.read().empty());
        EXPECT_EQ(rig.http->count(kJoinPath), 0);
    }
}

TEST(PushReaderTest, AMutedRoomIsQuietUnlessTheUserIsMentioned) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> until;
        int muteStatus;
        bool mention;
        bool shown;
    };
    // until is in milliseconds since the epoch: kNow + 3600000 is still ahead and silences the
    // room, kNow - 1000 has passed and does not. A mute that cannot be read counts as no mute, so
    // a server error does not swallow a message. A mention gets through a running mute.
    const std::vector<Case> cases = {
        {"no mute", std::nullopt, 404, false, true},
        {"muted for an hour", kNow + 3600000, 200, false, false},
        {"muted for an hour, mentioned", kNow + 3600000, 200, true, true},
        {"a mute that has run out", kNow - 1000, 200, false, true},
        {"the mute cannot be read", std::nullopt, 500, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        rig.rooms = {{kRoom, knownGroup()}};
        Json event = text(kAnna, "hey");
        if (c.mention) event["content"]["m.mentions"] = {{"user_ids", {"@me:s"}}};
        rig.http->route(eventPath(), event);
        rig.http->route(mutePath(), c.until ? Json{{"until", *c.until}} : Json::object(), c.muteStatus);
        EXPECT_EQ(rig.read().size(), c.shown ? 1u : 0u);
    }
}

TEST(PushReaderTest, AForumsMuteSilencesItsTopics) {
    ReaderRig rig;
    PushRoom topic = knownGroup();
    topic.telegram = PushTelegramRoom{ChatNetwork::telegram, std::nullopt, std::nullopt, false,
                                      QStringLiteral("!forum:s"), 42};
    rig.rooms = {{kRoom, topic}};
    rig.http->route(eventPath(), text(kAnna, "in a topic"));
    // The mute is routed for the forum alone. The topic's own mute path would answer 404, so the
    // silence can come only from the forum's id in the topic's hand-off.
    rig.http->route(mutePath(QStringLiteral("!forum:s")), {{"until", kNow + 60000}});
    EXPECT_TRUE(rig.read().empty());
}

// Two checks apply to a bridged room beyond the usual ones: its start time and the user's own
// ghost. The start is kNow - 50000, so a line at kNow - 100000 is dropped as older and one at kNow
// - 1000 is shown. A line from the own ghost is the user's own writing on the other network and is
// no news.
TEST(PushReaderTest, BridgedRoomsDropOldLinesAndOwnGhostLines) {
    struct Case {
        const char* what;
        Json event;
        bool shown;
    };
    const QString ghost = QStringLiteral("@telegram=_555:s");
    const std::vector<Case> cases = {
        {"a new line", text(QStringLiteral("@telegram=_777:s"), "hi", kNow - 1000), true},
        {"older than the portal", text(QStringLiteral("@telegram=_777:s"), "old", kNow - 100000), false},
        {"from the own ghost", text(ghost, "mine elsewhere", kNow - 1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        PushRoom room = knownGroup();
        room.telegram = PushTelegramRoom{ChatNetwork::telegram, ghost, kNow - 50000, false, std::nullopt, std::nullopt};
        rig.rooms = {{kRoom, room}};
        rig.http->route(eventPath(), c.event);
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(messages[0].network, ChatNetwork::telegram);
        }
    }
}

// ---- rooms the hand-off does not know ----

struct UnknownRoomCase {
    const char* what;
    Json state;
    Json direct;  // m.direct, null: none
    Json joined;  // joined_members, null: none
    QString title;
};

// The title falls back in steps: the room's name, its alias, the direct partner, then the joined
// members. An alias that does not begin with # is passed over, which leads that case to Bob. In
// the member case six people remain without the user; the first five are kept, so Fay is left out,
// and D with an empty display name is named after the id @d:s.
TEST(PushReaderTest, AnUnknownRoomsTitleComesFromItsState) {
    const Json create = stateEvent("m.room.create", {{"room_version", "10"}}, "", "@anna:s");
    const std::vector<UnknownRoomCase> cases = {
        {"its name", {create, stateEvent("m.room.name", {{"name", "Garden"}}),
                      stateEvent("m.room.canonical_alias", {{"alias", "#plants:s"}})},
         nullptr, nullptr, QStringLiteral("Garden")},
        {"its alias without # and server", {create, stateEvent("m.room.canonical_alias", {{"alias", "#plants:s"}})},
         nullptr, nullptr, QStringLiteral("plants")},
        {"an alias without #", {create, stateEvent("m.room.canonical_alias", {{"alias", "plants:s"}})}, nullptr,
         {{"joined", {{"@me:s", Json::object()}, {"@bob:s", {{"display_name", "Bob"}}}}}}, QStringLiteral("Bob")},
        {"the direct partner's member name", {create, memberEvent("@anna:s", "Anna Noted")},
         {{"@anna:s", {"!r:s"}}}, nullptr, QStringLiteral("Anna Noted")},
        {"up to five members, sorted",
         Json::array({create}),
         nullptr,
         {{"joined",
           {{"@me:s", {{"display_name", "Me"}}},
            {"@f:s", {{"display_name", "Fay"}}},
            {"@b:s", {{"display_name", "Bea"}}},
            {"@e:s", {{"display_name", "Eve"}}},
            {"@a:s", {{"display_name", "Ann"}}},
            {"@d:s", {{"display_name", ""}}},
            {"@c:s", {{"display_name", "Cid"}}}}}},
         QStringLiteral("Ann, Bea, Cid, D, Eve")},
        {"no members answer", Json::array({create}), nullptr, nullptr, QString()},
    };
    for (const UnknownRoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        rig.http->route(eventPath(), text(kAnna, "hi"));
        rig.http->route(contextPath(), {{"state", c.state}});
        // A null leaves the route out, so the reader gets a 404 for it, which is not the same as
        // an empty map.
        if (!c.direct.is_null()) rig.http->route(kDirectGet, c.direct);
        if (!c.joined.is_null()) rig.http->route(kJoinedPath, c.joined);
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), 1u);
        // A missing title and an empty one are treated alike here, so the case without a members
        // answer accepts either.
        EXPECT_EQ(messages[0].title.value_or(QString()), c.title);
    }
}

TEST(PushReaderTest, SavedNamesNameThePartner) {
    ReaderRig rig;
    // The name the user saved beats the member name Anna from the room state, both as the title
    // and as the sender. The room is direct because m.direct lists it under Anna.
    rig.names = {{kAnna, QStringLiteral("Aunt Anna")}};
    rig.http->route(eventPath(), text(kAnna, "hi"));
    rig.http->route(contextPath(), {{"state", {stateEvent("m.room.create", Json::object()), memberEvent("@anna:s", "Anna")}}});
    rig.http->route(kDirectGet, {{"@anna:s", {"!r:s"}}});
    const auto messages = rig.read();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("Aunt Anna"));
    EXPECT_EQ(messages[0].senderName, QStringLiteral("Aunt Anna"));
    EXPECT_TRUE(messages[0].isDirect);
}

TEST(PushReaderTest, PostingFollowsThePowerLevels) {
    struct Case {
        const char* what;
        std::string creator;
        std::string version;
        Json levels;
        bool post;
    };
    // The user's level comes from users, else users_default, and is compared with the level
    // m.room.message needs, else events_default. A level of 10 against 10 is enough, 0 against 50
    // is not. In a version 12 room the creator stands above the numbers, so 0 against 100 may
    // still post; in version 11 the same entry of 0 counts and posting is refused.
    const std::vector<Case> cases = {
        {"50 given, 50 needed", "@anna:s", "10", {{"users", {{"@me:s", 50}}}, {"events", {{"m.room.message", 50}}}}, true},
        {"0 given, 50 needed", "@anna:s", "10", {{"events_default", 50}}, false},
        {"users_default meets it", "@anna:s", "10", {{"users_default", 10}, {"events_default", 10}}, true},
        {"no levels at all", "@anna:s", "10", nullptr, true},
        {"a creator of a version 12 room", "@me:s", "12", {{"users", {{"@me:s", 0}}}, {"events_default", 100}}, true},
        {"a creator of a version 11 room", "@me:s", "11", {{"users", {{"@me:s", 0}}}, {"events_default", 100}}, false},
        {"the creator by default holds 100", "@me:s", "10", {{"events_default", 100}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        Json state = {stateEvent("m.room.create", {{"room_version", c.version}}, "", c.creator),
                      stateEvent("m.room.name", {{"name", "Room"}})};
        // Null means that no power level event exists at all, which is a different case from an
        // event with empty content.
        if (!c.levels.is_null()) state.push_back(stateEvent("m.room.power_levels", c.levels));
        rig.http->route(eventPath(), text(kAnna, "hi"));
        rig.http->route(contextPath(), {{"state", state}});
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].canReply, c.post);
    }
}

// A room of the own network where members may not post notifies as a channel.
TEST(PushReaderTest, AnOwnRoomWhereOnlyAdminsPostIsAChannel) {
    struct Case {
        const char* what;
        Json levels;
        bool channel;
    };
    // What counts is the level members have by default against the level a message needs. 0
    // against 50 makes a channel, whether the 50 stands in events_default or for m.room.message
    // alone, while 50 against 50 does not. Without a power level event members may post.
    const std::vector<Case> cases = {
        {"members may not post", {{"events_default", 50}}, true},
        {"messages alone held back", {{"events", {{"m.room.message", 50}}}}, true},
        {"members post", {{"events_default", 0}}, false},
        {"members stand as high", {{"users_default", 50}, {"events_default", 50}}, false},
        {"no levels at all", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        Json state = {stateEvent("m.room.create", {{"room_version", "10"}}, "", "@anna:s"),
                      stateEvent("m.room.name", {{"name", "News"}})};
        if (!c.levels.is_null()) state.push_back(stateEvent("m.room.power_levels", c.levels));
        rig.http->route(eventPath(), text(kAnna, "hi"));
        rig.http->route(contextPath(), {{"state", state}});
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].isBroadcast, c.channel);
    }
}

TEST(PushReaderTest, ABridgedRoomIsReadOnlyWhenTheBotMadeIt) {
    struct Case {
        const char* what;
        std::string creator;
        std::string markSender;
        bool bridged;
    };
    // The room's creator and the sender of the bridge mark both have to be the bot. A mark alone
    // is not enough, since another member could have sent it; such a room is treated as one of the
    // own network.
    const std::vector<Case> cases = {
        {"made and marked by the bot", "@telegrambot:s", "@telegrambot:s", true},
        {"marked by someone else", "@telegrambot:s", "@anna:s", false},
        {"made by someone else", "@anna:s", "@telegrambot:s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        const Json mark = {{"protocol", {{"id", "telegram"}}},
                           {"channel", {{"id", "chat:12"}, {"fi.mau.receiver", "555"}}}};
        rig.http->route(eventPath(), text(QStringLiteral("@telegram=_9:s"), "hi"));
        rig.http->route(contextPath(), {{"state",
                                         {stateEvent("m.room.create", Json::object(), "", c.creator),
                                          stateEvent("m.room.name", {{"name", "Chat"}}),
                                          stateEvent("m.bridge", mark, "telegram", c.markSender)}}});
        const auto messages = rig.read();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].network, c.bridged ? ChatNetwork::telegram : ChatNetwork::vantor);
    }
}

// ---- invitations ----

Json ownInvite(const std::string& sender, bool direct) {
    Json content = {{"membership", "invite"}};
    // Left out for a group invitation rather than sent as false, so the reader has to take a
    // missing flag as not direct.
    if (direct) content["is_direct"] = true;
    // Carries neither an event id nor a time, like the stripped state in an invitation. Tests that
    // serve it as the pushed event add the event_id themselves.
    return {{"type", "m.room.member"}, {"state_key", "@me:s"}, {"sender", sender}, {"content", content}};
}

// The creator is given apart from the sender, because a person may invite into a room that a
// bridge made. The invitation sits under rooms.invite, where a sync lists rooms not yet joined.
Json inviteSync(const std::string& sender, bool direct, const std::string& creator) {
    Json events = {stateEvent("m.room.create", Json::object(), "", creator), stateEvent("m.room.name", {{"name", "G"}}),
                   ownInvite(sender, direct)};
    return {{"rooms", {{"invite", {{"!r:s", {{"invite_state", {{"events", events}}}}}}}}}};
}

TEST(PushReaderTest, AnInvitationFollowsTheGroupInvitePrivacy) {
    struct Case {
        const char* what;
        std::string sender;
        bool direct;
        std::string creator;
        Json privacy;  // null: 404
        Json direct_;  // m.direct
        bool joined;
        bool declined;
    };
    const Json nobody = {{"group_invites", "nobody"}};
    const Json contacts = {{"group_invites", "contacts"}};
    // The setting nobody turns away an ordinary user's group, but not a direct invitation, nor one
    // from the bridge bot or the service's own bot. For contacts, a person is known when m.direct
    // has a chat with them, so Anna passes with !dm:s and fails with an empty map. An ordinary
    // user's invitation into a room made by the bridge bot is declined even with no privacy
    // setting stored.
    const std::vector<Case> cases = {
        {"nobody: an ordinary user's group", "@anna:s", false, "@anna:s", nobody, nullptr, false, true},
        {"nobody: the bridge bot's group", "@telegrambot:s", false, "@telegrambot:s", nobody, nullptr, true, false},
        {"nobody: the service's own bot", "@vantor=bot:s", false, "@vantor=bot:s", nobody, nullptr, true, false},
        {"nobody: a direct invitation", "@anna:s", true, "@anna:s", nobody, nullptr, true, false},
        {"everybody by a 404", "@anna:s", false, "@anna:s", nullptr, nullptr, true, false},
        {"contacts: a stranger", "@anna:s", false, "@anna:s", contacts, Json::object(), false, true},
        {"contacts: someone with a chat", "@anna:s", false, "@anna:s", contacts, {{"@anna:s", {"!dm:s"}}}, true, false},
        {"into a room a bridge made", "@anna:s", false, "@telegrambot:s", nullptr, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        // The pushed event cannot be read: the invite state gives the invitation.
        rig.http->route(kSyncPath, inviteSync(c.sender, c.direct, c.creator));
        if (!c.privacy.is_null()) rig.http->route(kPrivacyPath, c.privacy);
        if (!c.direct_.is_null()) rig.http->route(kDirectGet, c.direct_);
        // Both the join and the leave are routed in each case, so the counts below show the
        // reader's choice and not which call happened to succeed.
        rig.http->route(kJoinPath, {{"room_id", "!r:s"}});
        rig.http->route(kLeavePath, Json::object());
        rig.http->route(kDirectPut, Json::object());
        // Newest first: the welcome line is newer than the user's own invitation, so exactly one
        // message is left to announce after joining.
        rig.http->route(kMessagesPath, {{"chunk", {text(kAnna, "welcome", kNow - 10, "$w"), ownInvite(c.sender, c.direct)}}});
        rig.http->route(contextPath(QStringLiteral("$w")), {{"state", {stateEvent("m.room.name", {{"name", "G"}})}}});
        const auto messages = rig.read();
        EXPECT_EQ(rig.http->count(kJoinPath), c.joined ? 1 : 0);
        EXPECT_EQ(rig.http->count(kLeavePath), c.declined ? 1 : 0);
        EXPECT_EQ(messages.size(), c.joined ? 1u : 0u);
    }
}

TEST(PushReaderTest, APrivacyThatCannotBeReadLeavesTheInvitationPending) {
    ReaderRig rig;
    rig.http->route(kSyncPath, inviteSync("@anna:s", false, "@anna:s"));
    // A 404 here would mean that no setting is stored and everybody may invite. A 500 leaves the
    // setting unknown, so the reader neither joins nor declines, as either might go against the
    // user's choice. The counts would also catch a call without a route, since each request is
    // kept.
    rig.http->route(kPrivacyPath, Json::object(), 500);
    EXPECT_TRUE(rig.read().empty());
    EXPECT_EQ(rig.http->count(kJoinPath), 0);
    EXPECT_EQ(rig.http->count(kLeavePath), 0);
}

TEST(PushReaderTest, ADirectInvitationJoinsTheInvitersListOnce) {
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "already listed" : "new");
        ReaderRig rig;
        Json invite = ownInvite("@anna:s", true);
        invite["event_id"] = "$e";
        // The pushed event is readable here and brings the room's state along under unsigned, so
        // this invitation needs no answer from the sync, for which no route is set.
        invite["unsigned"] = {{"invite_room_state", {stateEvent("m.room.create", Json::object(), "", "@anna:s")}}};
        rig.http->route(eventPath(), invite);
        rig.http->route(kDirectGet, listed ? Json{{"@anna:s", {"!r:s"}}, {"@bob:s", {"!b:s"}}}
                                           : Json{{"@bob:s", {"!b:s"}}});
        rig.http->route(kDirectPut, Json::object());
        rig.http->route(kJoinPath, Json::object());
        rig.http->route(kMessagesPath, {{"chunk", Json::array()}});
        rig.read();
        EXPECT_EQ(rig.http->count(kJoinPath), 1);
        // When the room is already listed under Anna there is nothing to add, and the map is not
        // sent again.
        EXPECT_EQ(rig.http->count(kDirectPut), listed ? 0 : 1);
        if (!listed) {
            // m.direct is one map for the whole account and a PUT replaces it. The body must
            // therefore hold Bob's entry as well as the new one, or his chat would no longer count
            // as direct.
            const Json expected = {{"@anna:s", {"!r:s"}}, {"@bob:s", {"!b:s"}}};
            EXPECT_EQ(rig.http->bodyOf(kDirectPut), expected);
        }
    }
}

TEST(PushReaderTest, AnUnreadableDirectMapIsNeverOverwritten) {
    ReaderRig rig;
    Json invite = ownInvite("@anna:s", true);
    invite["event_id"] = "$e";
    invite["unsigned"] = {{"invite_room_state", {stateEvent("m.room.create", Json::object(), "", "@anna:s")}}};
    rig.http->route(eventPath(), invite);
    // The old map is unknown after this answer. Sending a map with the new room alone would erase
    // the other entries, so the reader must do without the PUT.
    rig.http->route(kDirectGet, Json::object(), 502);
    rig.http->route(kJoinPath, Json::object());
    EXPECT_TRUE(rig.read().empty());
    EXPECT_EQ(rig.http->count(kDirectPut), 0);
}

// The page is cut at the user's own invitation, which removes "before". Of the newer lines "mine"
// is dropped as the user's own, leaving five, four, three and two. The three newest are kept and
// turned round, so they are announced as three, four, five.
TEST(PushReaderTest, AfterJoiningTheThreeNewestLinesAreAnnouncedOldestFirst) {
    ReaderRig rig;
    rig.http->route(kSyncPath, inviteSync("@anna:s", false, "@anna:s"));
    rig.http->route(kJoinPath, Json::object());
    Json invite = ownInvite("@anna:s", false);
    invite["event_id"] = "$e";
    // Newest first, as a backwards page comes.
    rig.http->route(kMessagesPath,
                    {{"chunk",
                      {text(kAnna, "five", kNow - 1, "$5"), text(kMe, "mine", kNow - 2, "$m"),
                       text(kAnna, "four", kNow - 3, "$4"), text(kAnna, "three", kNow - 4, "$3"),
                       text(kAnna, "two", kNow - 5, "$2"), invite, text(kAnna, "before", kNow - 9, "$0")}},
                     {"state", {memberEvent("@anna:s", "Anna Page")}}});
    // The room's state is routed for $5, the newest announced line, and for no other event. The
    // title G shows that the lookup uses this id and not the pushed one.
    rig.http->route(contextPath(QStringLiteral("$5")), {{"state", {stateEvent("m.room.name", {{"name", "G"}})}}});
    const auto messages = rig.read();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, QStringLiteral("three"));
    EXPECT_EQ(messages[1].text, QStringLiteral("four"));
    EXPECT_EQ(messages[2].text, QStringLiteral("five"));
    // The member event in the page's state gives this name. The rig's member route would have
    // answered "Anna", so the page is preferred to a separate fetch.
    EXPECT_EQ(messages[2].senderName, QStringLiteral("Anna Page"));
    EXPECT_EQ(messages[2].title, QStringLiteral("G"));
}

TEST(PushReaderTest, AnInviteAlreadyJoinedShowsNothing) {
    ReaderRig rig;
    Json invite = ownInvite("@anna:s", false);
    invite["event_id"] = "$e";
    rig.http->route(eventPath(), invite);
    // The user's present membership is join, so the invitation was already accepted, perhaps on
    // another device. It is neither accepted again nor shown.
    rig.http->route(memberPath(kMe), {{"membership", "join"}});
    EXPECT_TRUE(rig.read().empty());
    EXPECT_EQ(rig.http->count(kJoinPath), 0);
}

// The filters are compared as text, so key order and missing spaces matter. In the invite filter
// "rooms" and "timeline" stand before "state", an order that a JSON object with sorted keys would
// not keep. The limit of 0 and the empty type lists ask the sync to leave out everything but the
// room's invitation.
TEST(PushReaderTest, FiltersAreCompactInTheirOrder) {
    EXPECT_EQ(PushReader::memberFilter(), R"({"lazy_load_members":true})");
    EXPECT_EQ(PushReader::inviteFilter(kRoom),
              R"({"room":{"rooms":["!r:s"],"timeline":{"limit":0},"state":{"types":[]},"ephemeral":{"types":[]},)"
              R"("account_data":{"types":[]}},"presence":{"types":[]},"account_data":{"types":[]}})");
}

// ---- calls ----

Json callEvent(const Json& content, std::int64_t ts = kNow - 1000, const std::string& sender = "@anna:s") {
    return {{"type", "m.call.invite"}, {"sender", sender}, {"event_id", "$e"}, {"origin_server_ts", ts}, {"content", content}};
}

TEST(PushReaderTest, ACallInviteRingsWhileItsLifetimeLasts) {
    struct Case {
        const char* what;
        Json event;
        std::optional<std::chrono::milliseconds> left;
    };
    Json aged = callEvent({{"call_id", "c1"}, {"lifetime", 30000}});
    // The timestamp says one second but the server's age says 29, and the age wins: 30000 - 29000
    // leaves 1000 ms. This keeps a clock that differs from the server's from stretching the ring.
    aged["unsigned"] = {{"age", 29000}};
    // The time left is the lifetime minus the age. An event one second old with 30000 ms leaves
    // 29000 ms, and without a lifetime 60000 ms is assumed, leaving 59000 ms. At an age of 31000
    // ms nothing is left and there is no call. An invitee has to be the user, and a conf_id marks
    // a group call, which does not ring.
    const std::vector<Case> cases = {
        {"a fresh call", callEvent({{"call_id", "c1"}, {"lifetime", 30000}}), 29000ms},
        {"no lifetime: a minute", callEvent({{"call_id", "c1"}}), 59000ms},
        {"the age the server gives", aged, 1000ms},
        {"run out", callEvent({{"call_id", "c1"}, {"lifetime", 30000}}, kNow - 31000), std::nullopt},
        {"for another invitee", callEvent({{"call_id", "c1"}, {"invitee", "@bob:s"}}), std::nullopt},
        {"for me by name", callEvent({{"call_id", "c1"}, {"invitee", "@me:s"}}), 59000ms},
        {"a group call", callEvent({{"call_id", "c1"}, {"conf_id", "g"}}), std::nullopt},
        {"no call id", callEvent({{"lifetime", 30000}}), std::nullopt},
        {"my own call", callEvent({{"call_id", "c1"}}, kNow - 1000, "@me:s"), std::nullopt},
        {"a message", text(kAnna, "hi"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        rig.http->route(eventPath(), c.event);
        // Names and rooms are empty, so the caller's name checked below can come only from the
        // member route the rig set for Anna.
        PushReader reader(rig.http, {}, {}, session(), rig.clock);
        const auto call = test::run(reader.callInvite(kRoom, kEvent));
        ASSERT_EQ(call.has_value(), c.left.has_value());
        // Both sides are empty here after the check above, and reading either value would be
        // undefined.
        if (!call) continue;
        EXPECT_EQ(call->lifetime, *c.left);
        EXPECT_EQ(call->callId, QStringLiteral("c1"));
        EXPECT_EQ(call->name, QStringLiteral("Anna"));
        EXPECT_EQ(call->sender, kAnna);
    }
}

TEST(PushReaderTest, ARingingCallIsAcknowledgedToTheCaller) {
    ReaderRig rig;
    PushReader reader(rig.http, {}, {}, session(), rig.clock);
    PushCall call;
    call.callId = QStringLiteral("c1");
    call.roomId = kRoom;
    // No route is set, so the server answers 404, and the acknowledgement must still end without
    // throwing. A failed receipt must not stop the ringing.
    test::run(reader.acknowledgeCall(call));
    ASSERT_EQ(rig.http->keys.size(), 1u);
    // The transaction id is made of the call id and the clock's time in milliseconds, so the
    // expected key can be written out because the fake clock stands still.
    const QString expected = QStringLiteral("PUT /_matrix/client/v3/rooms/!r:s/send/com.vantor.call.ringing/ring-c1-") +
                             QString::number(kNow);
    EXPECT_EQ(rig.http->keys[0], expected);
    EXPECT_EQ(rig.http->requests[0].body, QByteArray(R"({"call_id":"c1","party_id":"push-DEV","version":"1"})"));
}

TEST(PushReaderTest, ATelegramRingRingsOnlyFromThePartnerWhileFresh) {
    const QString partner = QStringLiteral("@telegram=_42:s");
    struct Case {
        const char* what;
        QString sender;
        Json content;
        std::int64_t ts;
        bool rings;
    };
    // A ring lasts 90 seconds from its timestamp: one second old leaves 89000 ms, 91 seconds old
    // leaves none. The call id may be a number or text, and both give tg:99. The sender has to be
    // the partner's ghost as a whole; _channel-42 holds the same number 42 and still does not
    // count.
    const std::vector<Case> cases = {
        {"a fresh ring", partner, {{"call_id", 99}, {"state", "ringing"}, {"video", true}}, kNow - 1000, true},
        {"a ring id as text", partner, {{"call_id", "99"}, {"state", "ringing"}}, kNow - 1000, true},
        {"older than 90 s", partner, {{"call_id", 99}, {"state", "ringing"}}, kNow - 91000, false},
        {"an ended call", partner, {{"call_id", 99}, {"state", "ended"}}, kNow - 1000, false},
        {"Telegram's service account", QStringLiteral("@telegram=_777000:s"), {{"call_id", 99}, {"state", "ringing"}},
         kNow - 1000, false},
        {"someone other than the partner", QStringLiteral("@telegram=_43:s"), {{"call_id", 99}, {"state", "ringing"}},
         kNow - 1000, false},
        {"a channel ghost", QStringLiteral("@telegram=_channel-42:s"), {{"call_id", 99}, {"state", "ringing"}},
         kNow - 1000, false},
        {"not a ghost", kAnna, {{"call_id", 99}, {"state", "ringing"}}, kNow - 1000, false},
        {"no call id", partner, {{"state", "ringing"}}, kNow - 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderRig rig;
        PushRoom dm;
        // The title doubles as the caller's name when no member name can be read. Direct, partner
        // and telegram are filled together, because the ring is accepted only in a known direct
        // Telegram chat.
        dm.title = QStringLiteral("Telegram Friend");
        dm.direct = true;
        dm.partner = partner;
        dm.telegram = PushTelegramRoom{ChatNetwork::telegram, QStringLiteral("@telegram=_555:s"), std::nullopt, true,
                                       std::nullopt, std::nullopt};
        rig.http->route(eventPath(), {{"type", "com.vantor.tg_call"}, {"sender", c.sender.toStdString()},
                                      {"event_id", "$e"}, {"origin_server_ts", c.ts}, {"content", c.content}});
        PushReader reader(rig.http, {}, {{kRoom, dm}}, session(), rig.clock);
        const auto ring = test::run(reader.telegramCallRing(kRoom, kEvent));
        ASSERT_EQ(ring.has_value(), c.rings);
        if (!ring) continue;
        EXPECT_EQ(ring->id, QStringLiteral("tg:99"));
        // Taken from the own ghost in the hand-off, @telegram=_555:s, and not from the event,
        // which names no account.
        EXPECT_EQ(ring->account, QStringLiteral("555"));
        EXPECT_EQ(ring->lifetime, 89000ms);
        // The member fetch 404s: the room's title names the caller.
        EXPECT_EQ(ring->name, QStringLiteral("Telegram Friend"));
    }
}

// The hand-off alone settles both calls: kRoom is known but has no Telegram part, and !other:s is
// not known at all. The reader returns before any request, so other rooms cost no traffic.
TEST(PushReaderTest, ATelegramRingOutsideAKnownTelegramDirectChatAsksNothing) {
    ReaderRig rig;
    PushReader reader(rig.http, {}, {{kRoom, knownGroup()}}, session(), rig.clock);
    EXPECT_FALSE(test::run(reader.telegramCallRing(kRoom, kEvent)).has_value());
    EXPECT_FALSE(test::run(reader.telegramCallRing(QStringLiteral("!other:s"), kEvent)).has_value());
    EXPECT_TRUE(rig.http->requests.empty());
}

TEST(PushReaderTest, PictureAddressesMustBeMxcWithAHost) {
    EXPECT_EQ(pushPictureRef(Json("mxc://s/abc")), QStringLiteral("mxc://s/abc"));
    EXPECT_FALSE(pushPictureRef(Json("https://s/abc")).has_value());
    EXPECT_FALSE(pushPictureRef(Json("mxc:///abc")).has_value());
    EXPECT_FALSE(pushPictureRef(Json(12)).has_value());
    EXPECT_FALSE(pushPictureRef(Json("not a uri at all")).has_value());
}

// ---- the background worker ----

class KeepingNotifier final : public SystemNotifier {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> show(ChatNotification n) override {
        shown.push_back(n);
        co_return;
    }
    QCoro::Task<void> cancel(QString) override { co_return; }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<bool> isAllowed() override { co_return true; }
    EventStream<QString>& taps() override { return taps_; }
    std::vector<ChatNotification> shown;

private:
    EventStream<QString> taps_;
};

// The temporary folder belongs to the rig, not to a worker, so several workers made by one rig see
// the same files.
struct WorkerRig {
    test::TempDir dir;
    std::shared_ptr<RoutedHttp> http = std::make_shared<RoutedHttp>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<KeepingNotifier> notifier = std::make_shared<KeepingNotifier>();
    std::vector<BackgroundRing> rings;

    WorkerRig() { http->route(memberPath(kAnna), {{"displayname", "Anna"}}); }
    // Returns a new worker each time, as if each push started from nothing. What carries over
    // between two of them is the folder and the rig's fakes.
    BackgroundWorker worker(bool canRing = false) {
        BackgroundWorker w;
        w.places = AppPlaces::at(dir.path() + QStringLiteral("/support"), dir.path() + QStringLiteral("/cache"));
        w.http = http;
        w.clock = clock;
        // The factory captures the notifier itself rather than the rig, and returns the same one
        // on each call, so notifications from several workers end up in one list.
        w.notifier = [n = notifier](std::shared_ptr<NotificationAvatars>) { return n; };
        // Left unset, ring tells the worker that there is no call system. When set, the callback
        // captures this, so the rig has to outlive the worker.
        if (canRing)
            w.ring = [this](BackgroundRing ring) -> QCoro::Task<void> {
                rings.push_back(std::move(ring));
                co_return;
            };
        return w;
    }
    void handOff() {
        // This has to be the push folder below the support path given in worker(); written
        // elsewhere, the files would not be found and the worker would act as if nothing had been
        // handed over.
        FilePushHandoff handoff(dir.path() + QStringLiteral("/support/push"));
        test::run(handoff.writeSession(session()));
        test::run(handoff.writeRooms({{kRoom, knownGroup()}}));
        test::run(handoff.writeNames({}));
    }
};

TEST(BackgroundWorkerTest, APushedMessageIsShownOnce) {
    WorkerRig rig;
    rig.handOff();
    rig.http->route(eventPath(), text(kAnna, "from the background"));
    const nlohmann::json push = {{"room_id", "!r:s"}, {"event_id", "$e"}};
    // The two pushes go to two separate workers, so knowing $e the second time cannot come from
    // memory inside the first one; it has to be kept under the shared folder.
    test::run(runBackgroundPush(push, rig.worker()));
    ASSERT_EQ(rig.notifier->shown.size(), 1u);
    EXPECT_EQ(rig.notifier->shown[0].roomId, kRoom);
    // The memory the app shares knows the event: a second push shows nothing new.
    test::run(runBackgroundPush(push, rig.worker()));
    EXPECT_EQ(rig.notifier->shown.size(), 1u);
}

TEST(BackgroundWorkerTest, BadPushesShowNothingAndAskNothing) {
    struct Case {
        const char* what;
        nlohmann::json data;
        bool handedOff;
    };
    // Each case fails before the first request. A slash in the event id matters because the id
    // becomes part of the request path, where "$a/../b" could lead to another address. Data that
    // is no object, null included, must end quietly rather than throw.
    const std::vector<Case> cases = {
        {"no hand-off files", {{"room_id", "!r:s"}, {"event_id", "$e"}}, false},
        {"an event id with a slash", {{"room_id", "!r:s"}, {"event_id", "$a/../b"}}, true},
        {"a room id that is a number", {{"room_id", 12}, {"event_id", "$e"}}, true},
        {"no event id", {{"room_id", "!r:s"}}, true},
        {"not an object", nlohmann::json::array({"!r:s", "$e"}), true},
        {"null", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkerRig rig;
        if (c.handedOff) rig.handOff();
        // The event is routed and would be shown if a case got through, so an empty list of
        // notifications is not merely the effect of a missing answer.
        rig.http->route(eventPath(), text(kAnna, "hi"));
        test::run(runBackgroundPush(c.data, rig.worker()));
        EXPECT_TRUE(rig.notifier->shown.empty());
        EXPECT_TRUE(rig.http->requests.empty());
    }
}

TEST(BackgroundWorkerTest, ACallInviteRingsAndShowsNoMessage) {
    WorkerRig rig;
    rig.handOff();
    rig.http->route(eventPath(), callEvent({{"call_id", "c7"}, {"lifetime", 30000}}));
    test::run(runBackgroundPush({{"room_id", "!r:s"}, {"event_id", "$e"}}, rig.worker(true)));
    ASSERT_EQ(rig.rings.size(), 1u);
    EXPECT_EQ(rig.rings[0].call.callId, QStringLiteral("c7"));
    // The ring carries the caller and the session's token besides the call, so whoever handles it
    // can reach the server without reading the hand-off.
    EXPECT_EQ(rig.rings[0].server.callerId, kAnna);
    EXPECT_EQ(rig.rings[0].server.token, QStringLiteral("token"));
    EXPECT_TRUE(rig.notifier->shown.empty());
    // Matched by a part of the key, since the full key ends in a transaction id. Exactly one
    // receipt is expected for one ring.
    EXPECT_EQ(std::count_if(rig.http->keys.begin(), rig.http->keys.end(),
                            [](const QString& k) { return k.contains(QStringLiteral("com.vantor.call.ringing")); }),
              1);
}

TEST(BackgroundWorkerTest, WithoutACallSystemACallInviteShowsNothing) {
    WorkerRig rig;
    rig.handOff();
    rig.http->route(eventPath(), callEvent({{"call_id", "c7"}}));
    // Without a ring callback the invite is dropped altogether: it does not turn into an ordinary
    // message notification either.
    test::run(runBackgroundPush({{"room_id", "!r:s"}, {"event_id", "$e"}}, rig.worker(false)));
    EXPECT_TRUE(rig.rings.empty());
    EXPECT_TRUE(rig.notifier->shown.empty());
}

} // namespace tolm::push_reader_cases
