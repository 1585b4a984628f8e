// The Telegram bridge's call rings in the chat service: which events of a
// sync answer ring (only the contact's ghost, in a joined Telegram direct
// chat, with a well-formed ring), and who the contact of such a chat is.

#include "service_fixture.h"

#include "data/matrix/telegram_calls.h"

#include <QDateTime>

#include <vector>

namespace tolm::test {
namespace {

using nlohmann::json;

const QString kDm = QStringLiteral("!tg-ivan:hs.test");
// This room is built without the direct-chat mark and with two ghosts, so there is no single
// contact to name.
const QString kGroup = QStringLiteral("!tg-group:hs.test");
const QString kSelf = QStringLiteral("!tg-self:hs.test");
const QString kService = QStringLiteral("!tg-777000:hs.test");
const QString kChannelDm = QStringLiteral("!tg-channel:hs.test");
const QString kForged = QStringLiteral("!forged:hs.test");
const QString kPlain = QStringLiteral("!plain:hs.test");
const QString kInvited = QStringLiteral("!tg-invited:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kIvan = QStringLiteral("@telegram=_501:hs.test");
const QString kOlga = QStringLiteral("@telegram=_502:hs.test");
// The number 42 is also the fi.mau.receiver that portal() writes, which is what makes this ghost
// the user's own puppet and not a contact.
const QString kOwnGhost = QStringLiteral("@telegram=_42:hs.test");
const QString kServiceGhost = QStringLiteral("@telegram=_777000:hs.test");
const QString kChannelGhost = QStringLiteral("@telegram=_channel-9:hs.test");
const QString kBob = QStringLiteral("@bob:hs.test");
// In milliseconds, as origin_server_ts and QDateTime::fromMSecsSinceEpoch take it.
constexpr qint64 kEventTs = 1'700'000'000'000;

// A portal room of the Telegram bridge: made by its bot, with its m.bridge state.
json portal(const QString& portalId, bool direct, const std::vector<QString>& ghosts, const QString& creator = kBot) {
    // The receiver is the same for all the portals here: the user's Telegram account 42. The
    // portal id tells them apart, for example user:501 for a person and chat:7 for a group.
    json bridge = {{"protocol", {{"id", "telegram"}}},
                   {"channel", {{"id", portalId.toStdString()}, {"fi.mau.receiver", "42"}}}};
    // Set for direct chats only. A group portal lacks the key altogether instead of carrying
    // another value.
    if (direct) bridge["com.beeper.room_type"] = "dm";
    // The creator is the sender of the bridge state as well as of the room itself. Passing
    // somebody other than the bot gives a room with the same content but a different origin.
    json state = json::array({stateEvent(QStringLiteral("m.room.create"), {}, {{"room_version", "10"}}, creator),
                              stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"), bridge, creator),
                              stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Ivan Petrov"}}, creator),
                              stateEvent(QStringLiteral("m.room.avatar"), {}, {{"url", "mxc://hs.test/ivan"}}, creator),
                              memberEvent(kMe)});
    for (const QString& g : ghosts) state.push_back(memberEvent(g));
    return state;
}

// The counter gives each call a fresh event id, which matters because an event rings only once.
// Two calls with the same content are two events; to send the same event again, a test must keep
// the returned object.
json ringEvent(const QString& sender, json content, qint64 ts = kEventTs) {
    static int n = 0;
    return {{"type", "com.vantor.tg_call"},
            {"event_id", "$ring" + std::to_string(++n)},
            {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"content", std::move(content)}};
}

// The id is a JSON number here, while TelegramCallRing carries it as a string, so 42 is expected
// back as "42". The table below also sends ids as strings.
json ringing(qint64 callId = 42) { return {{"call_id", callId}, {"state", "ringing"}}; }

// Rooms are applied first and the listener is attached afterwards. A test then feeds a sync
// answer, and the listener collects in rings whatever that answer made ring.
class TelegramCallsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        json plainDirect = json::array({memberEvent(kMe), memberEvent(kBob)});
        // Each room departs from the direct chat with Ivan in one respect that should keep it from
        // ringing: its kind, whose ghost it holds, who made it, or having no bridge state at all.
        applyRooms(rooms({joinedRoom(kDm, portal(QStringLiteral("user:501"), true, {kIvan})),
                          joinedRoom(kGroup, portal(QStringLiteral("chat:7"), false, {kIvan, kOlga})),
                          joinedRoom(kSelf, portal(QStringLiteral("user:42"), true, {kOwnGhost})),
                          joinedRoom(kService, portal(QStringLiteral("user:777000"), true, {kServiceGhost})),
                          joinedRoom(kChannelDm, portal(QStringLiteral("channel:9"), true, {kChannelGhost})),
                          // Anyone may put m.bridge state into a room of their own.
                          joinedRoom(kForged, portal(QStringLiteral("user:501"), true, {kIvan}, kBob)),
                          joinedRoom(kPlain, plainDirect)}));
        // An invitation brings its state under invite_state and not as joined state. It looks like
        // a direct portal in other respects, so only the missing join sets it apart.
        json invite = {{"invite", {{kInvited.toStdString(),
                                    {{"invite_state", {{"events", portal(QStringLiteral("user:503"), true, {})}}}}}}}};
        applyRooms(invite);
        // The lambda writes to the fixture's own list through this, and the subscription is kept
        // in a member so that it lasts beyond SetUp.
        heard = calls().telegramCallRings().listen([this](const TelegramCallRing& r) { rings.push_back(r); });
    }

    matrix_service::TelegramCalls& calls() { return parts().telegramCalls; }

    // The rings one answer with these events in room gives.
    std::vector<TelegramCallRing> ringsOf(const QString& room, json events) {
        // Emptied first, so the result holds the rings of this one answer and nothing from an
        // earlier call in the same test.
        rings.clear();
        // Only a timeline is sent. The room's state is what SetUp applied, and the contact is
        // judged by that.
        json answer = {{"join", {{room.toStdString(), {{"timeline", {{"events", std::move(events)}}}}}}}};
        // The events go in as a server's sync answer and not through applyRooms, since events
        // applied that way do not ring.
        sync(syncAnswer(std::move(answer)));
        return rings;
    }

    Subscription heard;
    std::vector<TelegramCallRing> rings;
};

TEST_F(TelegramCallsTest, TheContactOfAJoinedTelegramDirectChatIsItsGhost) {
    const auto peer = calls().telegramCallPeer(kDm);
    ASSERT_TRUE(peer.has_value());
    // The whole value is compared: room, ghost, and the name and avatar that portal() put into the
    // room's state.
    EXPECT_EQ(*peer, (TelegramCallPeer{kDm, kIvan, QStringLiteral("Ivan Petrov"), QStringLiteral("mxc://hs.test/ivan")}));

    // The forged room is the closest to a real one. It has the same portal id, mark and ghost as
    // the chat with Ivan, and differs only in that Bob and not the bot sent its state.
    const struct {
        const char* what;
        QString room;
    } none[] = {
        {"a Telegram group", kGroup},
        {"the user's own account", kSelf},
        {"Telegram's service account", kService},
        {"a channel's ghost", kChannelDm},
        {"a room that only claims to be a portal", kForged},
        {"a room of the own network", kPlain},
        {"an invitation not yet joined", kInvited},
        {"a room the client does not know", QStringLiteral("!nowhere:hs.test")},
    };
    for (const auto& c : none) EXPECT_EQ(calls().telegramCallPeer(c.room), std::nullopt) << c.what;
}

TEST_F(TelegramCallsTest, RingsAreReadFromTheContactsEventsOnly) {
    // Thirty seconds before the event, that is 1699999970000, so a reader that ignored the date
    // and took the event's time would give a visibly different ring.
    const qint64 started = kEventTs - 30'000;
    // An empty ring means that the event must be passed over. The long call id, 9007199254740993,
    // is one above two to the 53rd power; a double would round it to 9007199254740992, so the
    // expected string shows that no digit was lost on the way.
    const struct Case {
        const char* what;
        QString room;
        json event;
        std::optional<TelegramCallRing> ring;
    } cases[] = {
        {"a ringing call without a date takes the event's time", kDm, ringEvent(kIvan, ringing()),
         TelegramCallRing{kDm, QStringLiteral("42"), true, false, QDateTime::fromMSecsSinceEpoch(kEventTs), {}}},
        {"a dated video call keeps its date", kDm,
         ringEvent(kIvan, {{"call_id", "9007199254740993"}, {"state", "ringing"}, {"date", started}, {"video", true}}),
         TelegramCallRing{kDm, QStringLiteral("9007199254740993"), true, true,
                          QDateTime::fromMSecsSinceEpoch(started), {}}},
        {"an end with its reason", kDm, ringEvent(kIvan, {{"call_id", 42}, {"state", "ended"}, {"reason", "missed"}}),
         TelegramCallRing{kDm, QStringLiteral("42"), false, false, QDateTime::fromMSecsSinceEpoch(kEventTs),
                          QStringLiteral("missed")}},
        // How old a ring is, is the notices' to judge: the reader keeps its time.
        {"a stale ring keeps its old event time", kDm, ringEvent(kIvan, ringing(), 5000),
         TelegramCallRing{kDm, QStringLiteral("42"), true, false, QDateTime::fromMSecsSinceEpoch(5000), {}}},
        {"no call id", kDm, ringEvent(kIvan, {{"state", "ringing"}}), std::nullopt},
        {"a call id that is no number", kDm, ringEvent(kIvan, {{"call_id", "4x2"}, {"state", "ringing"}}),
         std::nullopt},
        {"another state", kDm, ringEvent(kIvan, {{"call_id", 42}, {"state", "accepted"}}), std::nullopt},
        {"a content that is no object", kDm, ringEvent(kIvan, json::array({42})), std::nullopt},
        {"sent by the bridge's bot", kDm, ringEvent(kBot, ringing()), std::nullopt},
        {"sent by the user", kDm, ringEvent(kMe, ringing()), std::nullopt},
        {"sent by the user's own puppet", kDm, ringEvent(kOwnGhost, ringing()), std::nullopt},
        {"sent by another ghost", kDm, ringEvent(kOlga, ringing()), std::nullopt},
        {"in a Telegram group", kGroup, ringEvent(kIvan, ringing()), std::nullopt},
        {"in the chat with Telegram's service account", kService, ringEvent(kServiceGhost, ringing()), std::nullopt},
        {"in a room that only claims to be a portal", kForged, ringEvent(kIvan, ringing()), std::nullopt},
        {"in a room of the own network", kPlain, ringEvent(kBob, ringing()), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Many rows use call id 42 in the same room, but ringEvent gave each its own event id, so
        // no row is silenced as a repeat of an earlier one.
        const std::vector<TelegramCallRing> got = ringsOf(c.room, json::array({c.event}));
        // Rows without a ring end here, which keeps the code below from reading an element or an
        // optional that is not there.
        if (!c.ring) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], *c.ring);
    }
}

TEST_F(TelegramCallsTest, AnAnswerRingsInTheOrderOfItsEventsBesideOtherMessages) {
    // Of the four events, the text message and the bot's ring for call 2 fall away. What is left
    // is call 1 starting and then ending, in that order. Both carry the same call id and both must
    // be told, so repeats are judged by event and not by call.
    const std::vector<TelegramCallRing> got =
        ringsOf(kDm, json::array({message(QStringLiteral("$hi"), kIvan, QStringLiteral("hi"), kEventTs),
                                  ringEvent(kIvan, ringing(1)), ringEvent(kBot, ringing(2)),
                                  ringEvent(kIvan, {{"call_id", 1}, {"state", "ended"}})}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].callId, QStringLiteral("1"));
    EXPECT_TRUE(got[0].ringing);
    EXPECT_EQ(got[1].callId, QStringLiteral("1"));
    EXPECT_FALSE(got[1].ringing);
}

TEST_F(TelegramCallsTest, AnEventRingsOnceHoweverOftenTheServerBringsIt) {
    // Kept in a variable because its event id must stay the same each time it is sent.
    const json ring = ringEvent(kIvan, ringing(5));
    ASSERT_EQ(ringsOf(kDm, json::array({ring})).size(), 1u);
    EXPECT_TRUE(ringsOf(kDm, json::array({ring})).empty()) << "a window that brings the ring again";
    // Rings the app feeds itself are no news from the bridge.
    rings.clear();
    // The event is new, sent by the contact and well formed, so the way it comes in is the only
    // reason for it not to ring.
    applyRooms({{"join", {{kDm.toStdString(), {{"timeline", {{"events", json::array({ringEvent(kIvan, ringing(6))})}}}}}}}});
    EXPECT_TRUE(rings.empty());
    // An id told long ago may come again once many newer ones were told.
    json many = json::array();
    // Fresh events with call ids from 100 upwards, exactly as many as the service remembers.
    // Together they push the first ring's id out of its memory.
    for (std::size_t i = 0; i < matrix_service::TelegramCalls::toldLimit; ++i)
        many.push_back(ringEvent(kIvan, ringing(qint64(100 + i))));
    // All of them must ring even though they arrive in a single answer. Only then is it certain
    // that the memory was filled and that the next line tests a forgotten id.
    EXPECT_EQ(ringsOf(kDm, many).size(), matrix_service::TelegramCalls::toldLimit);
    EXPECT_EQ(ringsOf(kDm, json::array({ring})).size(), 1u);
}

TEST_F(TelegramCallsTest, AChatRingsOnceTheUserJoinedItAndNoMoreOnceTheyLeft) {
    // The join, the room's state and the ring come in one answer. The state has to be taken in
    // before the ring is judged, because until then the room was only an invitation and had no
    // contact. ringsOf would not do here, as it sends a timeline alone.
    json joined = {{"join", {{kInvited.toStdString(),
                              {{"state", {{"events", portal(QStringLiteral("user:503"), true,
                                                            {QStringLiteral("@telegram=_503:hs.test")})}}},
                               {"timeline", {{"events", json::array({ringEvent(QStringLiteral("@telegram=_503:hs.test"),
                                                                                ringing(7))})}}}}}}}};
    rings.clear();
    sync(syncAnswer(std::move(joined)));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].roomId, kInvited);
    EXPECT_EQ(rings[0].callId, QStringLiteral("7"));

    // The ring follows the user's own leave event in the same timeline. Its sender and content
    // would have rung a moment earlier, so it is the leaving that silences it.
    json left = {{"leave", {{kDm.toStdString(),
                             {{"timeline", {{"events", json::array({memberEvent(kMe, QStringLiteral("leave")),
                                                                    ringEvent(kIvan, ringing(8))})}}}}}}}};
    rings.clear();
    sync(syncAnswer(std::move(left)));
    EXPECT_TRUE(rings.empty());
    // The contact goes with the membership, although the first test finds one for this very room
    // while the user is joined.
    EXPECT_EQ(calls().telegramCallPeer(kDm), std::nullopt);
}

} // namespace
} // namespace tolm::test
