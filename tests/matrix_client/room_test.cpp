// Rooms as the client holds them: names, power, partial state and release,
// immutable objects, members on demand.
#include "client_harness.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tolm::mx;
using namespace tolm::mx::test;
using nlohmann::json;

namespace {

// The underscore matters: the display name test expects "Alice Smith" built from this id alone,
// because the heroes room carries no member event for her.
const QString kAlice = QStringLiteral("@alice_smith:hs.test");
const QString kBobId = QStringLiteral("@bob:hs.test");

// Builds the member state event of a user, with the user id as its state key. Without a sender the
// user acts on their own behalf, as in a join; the invite in the display name test passes Bob as
// sender, since the inviter is read from there.
json member(const QString& user, const char* membership, const char* name = nullptr, const QString& sender = {}) {
    json content = {{"membership", membership}};
    // Without a name the key is left out altogether. A null pointer must not reach the json value,
    // which would try to build a string from it.
    if (name) content["displayname"] = name;
    return stateEvent(QStringLiteral("m.room.member"), user, content, sender.isEmpty() ? user : sender);
}

// Wraps state events into one room's part of a sync answer, with an empty timeline. A single event
// is passed as json::array({...}), because nlohmann may take plain braces around one json value as
// a copy of that value and not as a list of one.
json joinedRoom(json state, json extra = json::object()) {
    json body = {{"state", {{"events", std::move(state)}}}, {"timeline", {{"events", json::array()}}}};
    // Keys of extra replace whole top-level entries and are not merged, so an extra with its own
    // "timeline" would drop the empty one set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    return body;
}

// googletest builds a fresh fixture for each test, so no rooms or logins carry over from one test
// to the next. Tests bring their first answer in with h.deliver and later ones with h.sync.
struct RoomFixture : ::testing::Test {
    ClientHarness h;
    void SetUp() override {
        h.start();
        h.login();
    }
    // Looks the room up in the client at each call. Tests that restart the harness ask again
    // afterwards and do not go on with a room from before.
    RoomPtr room(const char* id) { return h.client->room(QString::fromLatin1(id)); }
};

} // namespace

// One room for each source of a name, so that a wrong order of precedence shows: the named room
// also has an alias, and the alias room has no name.
TEST_F(RoomFixture, DisplayNamesFollowNameAliasHeroesAndInvites) {
    // The expected texts show what is cut: "  Trip  " loses its outer spaces, "#plans:hs.test"
    // loses the sign and the server, and a group is named after its heroes in the order the
    // summary lists them.
    json rooms = {
        {"!named:hs.test", joinedRoom({stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "  Trip  "}}),
                                       stateEvent(QStringLiteral("m.room.canonical_alias"), {}, {{"alias", "#trip:hs.test"}})})},
        {"!alias:hs.test", joinedRoom(json::array({stateEvent(QStringLiteral("m.room.canonical_alias"), {}, {{"alias", "#plans:hs.test"}})}))},
        {"!heroes:hs.test", joinedRoom(json::array({member(kBobId, "join", "Bobby")}),
                                       {{"summary", {{"m.heroes", {kBobId.toStdString(), kAlice.toStdString()}}}}})},
        {"!empty:hs.test", joinedRoom(json::array(), {{"summary", {{"m.heroes", {kMe.toStdString()}}}}})},
    };
    json answer = syncAnswer(QStringLiteral("s1"), rooms);
    // Invites sit beside the joined rooms in the answer and bring a stripped state of their own.
    // Bob is the sender of the user's invite, and his member event there supplies the name
    // "Bobby".
    answer["rooms"]["invite"] = {{"!inv:hs.test", {{"invite_state", {{"events", {
        member(kMe, "invite", nullptr, kBobId), member(kBobId, "join", "Bobby")}}}}}}};
    h.deliver(answer);

    EXPECT_EQ(room("!named:hs.test")->displayName(), QStringLiteral("Trip"));
    EXPECT_EQ(room("!alias:hs.test")->displayName(), QStringLiteral("plans"));
    // Heroes without member state fall back to their id: "@alice_smith" -> "Alice Smith".
    EXPECT_EQ(room("!heroes:hs.test")->displayName(), QStringLiteral("Group with Bobby, Alice Smith"));
    // The only hero is the user, who does not count towards the name, so nobody is left to name
    // the chat after.
    EXPECT_EQ(room("!empty:hs.test")->displayName(), QStringLiteral("Empty chat"));
    EXPECT_EQ(room("!inv:hs.test")->membership(), Membership::invite);
    EXPECT_EQ(room("!inv:hs.test")->displayName(), QStringLiteral("Invited by Bobby"));

    // The app's own texts.
    RoomNameTexts texts;
    // The callback gets the names already resolved, fallback included, and decides only how they
    // are joined.
    texts.groupWith = [](const QStringList& names) { return names.join(QStringLiteral(", ")); };
    texts.emptyChat = QString();
    EXPECT_EQ(room("!heroes:hs.test")->displayName(texts), QStringLiteral("Bobby, Alice Smith"));
    // QString treats null and empty as equal, so this checks that no default text steps in for the
    // app's blank one, not which of the two comes back.
    EXPECT_EQ(room("!empty:hs.test")->displayName(texts), QString());

    // A new name replaces the one read before.
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!named:hs.test", joinedRoom(json::array({stateEvent(
        QStringLiteral("m.room.name"), {}, {{"name", "Holiday"}}, kMe, QStringLiteral("$rename"))}))}}));
    EXPECT_EQ(room("!named:hs.test")->displayName(), QStringLiteral("Holiday"));
}

TEST_F(RoomFixture, PowerLevelsDecideWhatTheUserMayDo) {
    // The user has 50 here. Each threshold lies below, at or above that number, so both answers
    // and the equal case are covered.
    json levels = {{"users", {{kMe.toStdString(), 50}, {kBobId.toStdString(), 100}}},
                   {"events", {{"m.room.name", 100}, {"m.reaction", 60}}},
                   {"events_default", 10}, {"state_default", 50}, {"redact", 50}, {"kick", 75}};
    h.deliver(syncAnswer(QStringLiteral("s1"),
                         {{"!p:hs.test", joinedRoom(json::array({stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kBobId)}))},
                          {"!none:hs.test", joinedRoom(json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kMe)}))}}));
    auto r = room("!p:hs.test");
    EXPECT_EQ(r->ownPowerLevel(), 50);
    EXPECT_EQ(r->powerLevelOf(kBobId), 100);
    // Bob and the user are the only ones listed and there is no users_default, so anyone else
    // falls back to 0.
    EXPECT_EQ(r->powerLevelOf(QStringLiteral("@nobody:hs.test")), 0);
    // Messages are not listed under events, so events_default applies: 50 is enough for 10. A
    // reaction has its own entry of 60, which beats that default and is out of reach.
    EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.room.message")));
    EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.reaction")));
    // The second argument asks about a state event, which makes state_default the fallback: the
    // topic is unlisted and needs 50, and an equal level is enough. The room name has its own
    // entry of 100.
    EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.room.topic"), true));
    EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.room.name"), true));
    EXPECT_TRUE(r->canRedact());
    EXPECT_FALSE(r->canKick());
    // Without power levels the creator holds 100.
    EXPECT_EQ(room("!none:hs.test")->ownPowerLevel(), 100);
}

// The chat list asks every room whether it is a space (or marked at its
// creation), its name and what the user may do: those few fields are read
// out of the events once, so a thousand rooms keep no parsed tree of their
// create, name and power-level events; a new event of those is read again.
TEST_F(RoomFixture, TheListsQuestionsKeepNoTreesOfTheStateTheyRead) {
    // Bob is missing from the users on purpose: he gets his level as creator of a version 12 room.
    // events_default is missing too, so a plain message needs 0.
    const json levels = {{"users", {{kMe.toStdString(), 50}}}, {"events", {{"m.reaction", 60}}}, {"redact", 40}, {"kick", 75}};
    h.deliver(syncAnswer(QStringLiteral("s1"),
                         {{"!s:hs.test", joinedRoom({stateEvent(QStringLiteral("m.room.create"), {},
                                                                {{"type", "m.space"}, {"room_version", "12"},
                                                                 {"org.example.on", true}, {"org.example.off", false},
                                                                 {"org.example.text", "true"}}, kBobId),
                                                     stateEvent(QStringLiteral("m.room.name"), {}, {{"name", " Space "}}, kBobId),
                                                     stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kBobId)})}}));
    auto r = room("!s:hs.test");
    // These are the event objects the room itself holds, so asking them later whether they hold a
    // tree shows what the questions in between left behind.
    const auto create = r->getState(QStringLiteral("m.room.create"));
    const auto name = r->getState(QStringLiteral("m.room.name"));
    const auto power = r->getState(QStringLiteral("m.room.power_levels"));
    ASSERT_TRUE(create && name && power);
    // Fetching an event must not parse it. Without this check a tree made by getState could be
    // mistaken for one made by the questions below.
    ASSERT_FALSE(create->holdsTree() || name->holdsTree() || power->holdsTree());

    // The first round reads the fields out of the events and the second asks for them again; both
    // have to give the same answers.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(r->isSpace());
        EXPECT_TRUE(r->creationFlag("org.example.on"));
        EXPECT_FALSE(r->creationFlag("org.example.off"));
        // Only a real boolean true counts as a flag. The text "true" does not, and neither does a
        // key that is absent.
        EXPECT_FALSE(r->creationFlag("org.example.text"));
        EXPECT_FALSE(r->creationFlag("org.example.absent"));
        EXPECT_EQ(r->name(), QStringLiteral("Space"));
        EXPECT_EQ(r->ownPowerLevel(), 50);
        // The creator of a version 12 room stands above all numbers, which is expressed as the
        // largest int.
        EXPECT_EQ(r->powerLevelOf(kBobId), std::numeric_limits<int>::max());
        EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.room.message")));
        EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.reaction")));
        EXPECT_TRUE(r->canRedact());
        EXPECT_FALSE(r->canKick());
    }
    EXPECT_FALSE(create->holdsTree());
    EXPECT_FALSE(name->holdsTree());
    EXPECT_FALSE(power->holdsTree());

    // New power levels are read again, not answered from the old ones.
    const json raised = {{"users", {{kMe.toStdString(), 70}}}, {"events", {{"m.reaction", 60}}}, {"redact", 80}};
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!s:hs.test", joinedRoom(json::array({stateEvent(
        QStringLiteral("m.room.power_levels"), {}, raised, kBobId, QStringLiteral("$raise"))}))}}));
    EXPECT_EQ(r->ownPowerLevel(), 70);
    EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.reaction")));
    EXPECT_FALSE(r->canRedact());
}

// A restart reads those fields out of the stored events on the store's
// thread, before the rooms are in place: the answers are the same as read
// on demand, the state events still keep no tree, the last event's preview
// tree is made there, and newer events are read again, not answered from it.
TEST_F(RoomFixture, ARestartReadsTheListsQuestionsAheadAndNewStateStillCounts) {
    const json levels = {{"users", {{kMe.toStdString(), 50}, {kBobId.toStdString(), 90}}},
                         {"events", {{"m.reaction", 60}}}, {"redact", 40}, {"kick", 75}};
    // Bob is named as a hero because member events of heroes are loaded together with the room
    // after a restart; the checks on his event and name below need it in memory.
    json space = joinedRoom({stateEvent(QStringLiteral("m.room.create"), {}, {{"type", "m.space"}, {"org.example.on", true}}, kBobId),
                             stateEvent(QStringLiteral("m.room.name"), {}, {{"name", " Space "}}, kBobId),
                             stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kBobId),
                             member(kMe, "join", "Me"), member(kBobId, "join", "Bobby")},
                            {{"summary", {{"m.heroes", {kBobId.toStdString()}}}}});
    space["timeline"]["events"] = {{{"type", "m.room.message"}, {"event_id", "$last"}, {"sender", kBobId.toStdString()},
                                    {"origin_server_ts", 1000}, {"content", {{"msgtype", "m.text"}, {"body", "hi"}}}}};
    // The counterpart room has no type, no name and no power levels, so it shows what the fields
    // read ahead answer when the events behind them are absent or bare.
    json plain = joinedRoom(json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kMe)}));
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!s:hs.test", space}, {"!p:hs.test", plain}}));
    // From here on the answers come from what the store kept of the delivered sync, not from the
    // objects built while it was applied.
    h.restart();

    auto r = room("!s:hs.test");
    ASSERT_TRUE(r);
    const auto create = r->getState(QStringLiteral("m.room.create"));
    const auto name = r->getState(QStringLiteral("m.room.name"));
    const auto power = r->getState(QStringLiteral("m.room.power_levels"));
    const auto bob = r->getState(QStringLiteral("m.room.member"), kBobId);
    ASSERT_TRUE(create && name && power && bob);
    ASSERT_TRUE(r->lastEvent());
    EXPECT_EQ(r->lastEvent()->eventId(), QStringLiteral("$last"));
    // The last event is meant to hold a tree, in contrast to the state events checked further
    // down.
    EXPECT_TRUE(r->lastEvent()->holdsTree());
    EXPECT_TRUE(r->isSpace());
    EXPECT_TRUE(r->creationFlag("org.example.on"));
    EXPECT_EQ(r->name(), QStringLiteral("Space"));
    EXPECT_EQ(r->ownPowerLevel(), 50);
    EXPECT_EQ(r->powerLevelOf(kBobId), 90);
    EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.reaction")));
    EXPECT_TRUE(r->canRedact());
    EXPECT_FALSE(r->canKick());
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Bobby"));
    // Asked after the questions, so it covers both the reading ahead at the start and the answers
    // given since.
    EXPECT_FALSE(create->holdsTree() || name->holdsTree() || power->holdsTree() || bob->holdsTree());
    EXPECT_FALSE(room("!p:hs.test")->isSpace());
    EXPECT_EQ(room("!p:hs.test")->ownPowerLevel(), 100) << "without power levels the creator holds 100";

    const json raised = {{"users", {{kMe.toStdString(), 70}}}, {"events", {{"m.reaction", 60}}}, {"redact", 80}};
    // One answer replaces three kinds of events whose fields were read ahead. Each has a new event
    // id and a changed value, so a field still served from the restart shows up by its old value.
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!s:hs.test", joinedRoom({
        stateEvent(QStringLiteral("m.room.power_levels"), {}, raised, kBobId, QStringLiteral("$raise")),
        stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Renamed"}}, kBobId, QStringLiteral("$rename")),
        stateEvent(QStringLiteral("m.room.member"), kBobId, {{"membership", "join"}, {"displayname", "Robert"}}, kBobId,
                   QStringLiteral("$bob2"))})}}));
    EXPECT_EQ(r->ownPowerLevel(), 70);
    EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.reaction")));
    EXPECT_FALSE(r->canRedact());
    EXPECT_EQ(r->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Robert"));
}

// A synced room is read ahead on the store's thread as a restart's are: in
// place, its last event's preview tree is made already, the list's questions
// answer as read on demand and its state events keep no tree; an answer that
// changes a room's state is read again.
TEST_F(RoomFixture, ASyncedRoomArrivesReadAheadAsARestartsDo) {
    const json levels = {{"users", {{kMe.toStdString(), 50}, {kBobId.toStdString(), 90}}}, {"kick", 75}};
    // No heroes are needed here: without a restart the whole state delivered is still in memory,
    // Bob's member event included.
    json space = joinedRoom({stateEvent(QStringLiteral("m.room.create"), {}, {{"type", "m.space"}, {"org.example.on", true}}, kBobId),
                             stateEvent(QStringLiteral("m.room.name"), {}, {{"name", " Space "}}, kBobId),
                             stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kBobId),
                             member(kMe, "join", "Me"), member(kBobId, "join", "Bobby")});
    space["timeline"]["events"] = {{{"type", "m.room.message"}, {"event_id", "$last"}, {"sender", kBobId.toStdString()},
                                    {"origin_server_ts", 1000}, {"content", {{"msgtype", "m.text"}, {"body", "hi"}}}}};
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!s:hs.test", space}}));

    auto r = room("!s:hs.test");
    ASSERT_TRUE(r && r->lastEvent());
    // Checked before the test asks the room anything else, so a tree made on demand by a later
    // question cannot make this pass.
    EXPECT_TRUE(r->lastEvent()->holdsTree()) << "made with the answer, not by the list on the UI thread";
    const auto create = r->getState(QStringLiteral("m.room.create"));
    const auto name = r->getState(QStringLiteral("m.room.name"));
    const auto power = r->getState(QStringLiteral("m.room.power_levels"));
    const auto bob = r->getState(QStringLiteral("m.room.member"), kBobId);
    ASSERT_TRUE(create && name && power && bob);
    EXPECT_TRUE(r->isSpace());
    EXPECT_TRUE(r->creationFlag("org.example.on"));
    EXPECT_EQ(r->name(), QStringLiteral("Space"));
    EXPECT_EQ(r->ownPowerLevel(), 50);
    EXPECT_EQ(r->powerLevelOf(kBobId), 90);
    EXPECT_FALSE(r->canKick());
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Bobby"));
    EXPECT_FALSE(create->holdsTree() || name->holdsTree() || power->holdsTree() || bob->holdsTree());

    // The create event is left out and the timeline is empty. Fields of the three replaced events
    // must be read anew, while what came from the create event and the last message must survive
    // the update.
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!s:hs.test", joinedRoom({
        stateEvent(QStringLiteral("m.room.power_levels"), {}, {{"users", {{kMe.toStdString(), 80}}}, {"kick", 75}}, kBobId,
                   QStringLiteral("$raise")),
        stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Renamed"}}, kBobId, QStringLiteral("$rename")),
        stateEvent(QStringLiteral("m.room.member"), kBobId, {{"membership", "join"}, {"displayname", "Robert"}}, kBobId,
                   QStringLiteral("$bob2"))})}}));
    EXPECT_EQ(r->ownPowerLevel(), 80);
    // Kicking still needs 75; it is the user's own level that rose from 50 to 80.
    EXPECT_TRUE(r->canKick());
    EXPECT_EQ(r->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Robert"));
    EXPECT_TRUE(r->isSpace()) << "a create event held from before still counts";
    EXPECT_EQ(r->lastEvent()->eventId(), QStringLiteral("$last"));
}

// The senders' names every row shows are read out of their member events
// once; the events keep no tree, and a rename is read again.
TEST_F(RoomFixture, MembersAreReadOutOnceAndAgainWhenTheyChange) {
    h.deliver(syncAnswer(QStringLiteral("s1"),
                         {{"!m:hs.test", joinedRoom(json::array({stateEvent(QStringLiteral("m.room.member"), kBobId,
                                                                {{"membership", "join"}, {"displayname", "Bobby"},
                                                                 {"avatar_url", "mxc://hs.test/b"}}, kBobId)}))}}));
    auto r = room("!m:hs.test");
    // The second round must give the same member as the first, with all fields filled.
    for (int round = 0; round < 2; ++round) {
        auto m = r->member(kBobId);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->displayName, QStringLiteral("Bobby"));
        EXPECT_EQ(m->avatarUrl, QStringLiteral("mxc://hs.test/b"));
        EXPECT_EQ(m->membership, Membership::join);
        // The member points at the very event the room holds as state, not at another one with
        // equal content.
        EXPECT_EQ(m->event, r->getState(QStringLiteral("m.room.member"), kBobId));
    }
    EXPECT_FALSE(r->getState(QStringLiteral("m.room.member"), kBobId)->holdsTree());
    // A user without a member event yields no member at all, not an empty one.
    EXPECT_FALSE(r->member(QStringLiteral("@nobody:hs.test")));

    // The new event takes the old one's place as a whole. It has no avatar_url, so the avatar must
    // be gone and not carried over, while a member who left can still be asked for by name.
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!m:hs.test", joinedRoom(json::array({stateEvent(
        QStringLiteral("m.room.member"), kBobId, {{"membership", "leave"}, {"displayname", "Robert"}}, kBobId,
        QStringLiteral("$left"))}))}}));
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Robert"));
    EXPECT_EQ(r->member(kBobId)->membership, Membership::leave);
    EXPECT_TRUE(r->member(kBobId)->avatarUrl.isEmpty());
}

TEST_F(RoomFixture, PowerLevelsPastIntAreHeldAtItsEndsNotWrapped) {
    // Matrix allows levels up to 2^53; cut to 32 bits, 2^32 read as 0 and
    // 2^31 as a large negative level.
    json levels = {{"users", {{kMe.toStdString(), 50}, {kBobId.toStdString(), 2147483648LL},
                              {kAlice.toStdString(), -4294967196LL}}},
                   {"events", {{"m.room.tombstone", 4294967296LL}, {"m.room.topic", 1e300}}},
                   {"users_default", 9007199254740991LL}, {"events_default", 0}, {"state_default", 50}};
    h.deliver(syncAnswer(QStringLiteral("s1"),
                         {{"!p:hs.test", joinedRoom(json::array({stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kBobId)}))}}));
    auto r = room("!p:hs.test");
    EXPECT_EQ(r->powerLevelOf(kBobId), std::numeric_limits<int>::max());
    EXPECT_EQ(r->powerLevelOf(kAlice), std::numeric_limits<int>::min());
    EXPECT_EQ(r->powerLevelOf(QStringLiteral("@nobody:hs.test")), std::numeric_limits<int>::max());
    // The user has 50 and the required level is held at the largest int, so the answer stays no.
    // The room name is unlisted and needs just state_default, which 50 meets; the huge entries
    // beside it do not spoil that.
    EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.room.tombstone"), true));
    EXPECT_FALSE(r->canSendEvent(QStringLiteral("m.room.topic"), true));
    EXPECT_TRUE(r->canSendEvent(QStringLiteral("m.room.name"), true));
}

TEST_F(RoomFixture, CreatorsOfVersion12RoomsStandAboveEveryLevel) {
    // From version 12 on the creators are not listed in the power levels.
    struct Case {
        const char* name;
        json create;
        QString user;
        int level;
    };
    // Neither the user nor Alice is listed, so a row that does not make them a creator ends at
    // users_default, 0. The 100 a creator holds without power levels does not apply, because these
    // rooms have them.
    const json levels = {{"users", {{kBobId.toStdString(), 100}}}, {"users_default", 0}};
    // The version must be the text "12": the number 12 and "org.example.12" do not count.
    // Additional creators must be a list, so a bare id gives Alice nothing.
    const std::vector<Case> cases = {
        {"creator of 12", {{"room_version", "12"}}, kMe, std::numeric_limits<int>::max()},
        {"additional creator", {{"room_version", "12"}, {"additional_creators", {kAlice.toStdString()}}}, kAlice, std::numeric_limits<int>::max()},
        {"creator of 11", {{"room_version", "11"}}, kMe, 0},
        {"version not a text", {{"room_version", 12}}, kMe, 0},
        {"version of another kind", {{"room_version", "org.example.12"}}, kMe, 0},
        {"creators not a list", {{"room_version", "12"}, {"additional_creators", kAlice.toStdString()}}, kAlice, 0},
    };
    json join = json::object();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Rooms are numbered from 1, and the number also goes into the event ids, so no two rooms
        // of the answer share an event. The lookup below has to count the same way.
        const QString n = QString::number(i + 1);
        join["!v" + n.toStdString() + ":hs.test"] =
            joinedRoom({stateEvent(QStringLiteral("m.room.create"), {}, cases[i].create, kMe, QStringLiteral("$c") + n),
                        stateEvent(QStringLiteral("m.room.power_levels"), {}, levels, kMe, QStringLiteral("$p") + n)});
    }
    h.deliver(syncAnswer(QStringLiteral("s1"), join));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto r = h.client->room(QStringLiteral("!v%1:hs.test").arg(i + 1));
        ASSERT_TRUE(r) << cases[i].name;
        EXPECT_EQ(r->powerLevelOf(cases[i].user), cases[i].level) << cases[i].name;
    }
    EXPECT_EQ(room("!v1:hs.test")->powerLevelOf(kBobId), 100) << "the others keep their levels";
}

TEST_F(RoomFixture, StateIsPartialAfterARestartAndLoadsInFullOnDemand) {
    // Each piece stands for a different treatment after the restart: the create event and the
    // user's own member come back with the room, Bob does as a hero, and the topic and Alice wait
    // for the full load.
    json state = {stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kBobId),
                  stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "Plans"}}),
                  member(kMe, "join"), member(kBobId, "join", "Bobby"), member(kAlice, "join")};
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!r:hs.test", joinedRoom(state, {{"summary", {{"m.heroes", {kBobId.toStdString()}}}}})}}));
    h.restart();
    auto r = room("!r:hs.test");
    ASSERT_TRUE(r);
    // Partial means that a missing event says nothing about the room: the topic and Alice are in
    // the store, yet the room answers as if it had neither.
    EXPECT_TRUE(r->isPartial());
    EXPECT_TRUE(r->getState(QStringLiteral("m.room.create")));
    EXPECT_FALSE(r->getState(QStringLiteral("m.room.topic")));
    EXPECT_TRUE(r->member(kMe));
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Bobby")); // a hero is loaded with the room
    EXPECT_FALSE(r->member(kAlice));

    wait(r->loadFullState());
    EXPECT_FALSE(r->isPartial());
    EXPECT_EQ(r->topic(), QStringLiteral("Plans"));
    // The user, Bob and Alice: the full load adds what was missing without counting twice the two
    // members already held.
    EXPECT_EQ(r->memberStateCount(), 3);

    // The list names the members to keep. Being a hero does not protect Bob here, so only one
    // member event remains, and the room counts as partial again.
    r->releaseState({kMe});
    EXPECT_TRUE(r->isPartial());
    EXPECT_EQ(r->memberStateCount(), 1);
    EXPECT_FALSE(r->getState(QStringLiteral("m.room.topic")));
    EXPECT_TRUE(r->getState(QStringLiteral("m.room.create"))); // important state stays
}

TEST_F(RoomFixture, AMemberIsLoadedFromTheStoreOrTheServerOnDemand) {
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!r:hs.test", joinedRoom({member(kMe, "join"), member(kAlice, "join", "Al")})}}));
    // After the restart Alice is known only to the store, as she is no hero, so asking for her has
    // something to load.
    h.restart();
    auto r = room("!r:hs.test");
    // Collects the updates the client announces, which shows that a member fetched on demand is
    // applied to the room like other state and not just handed to the caller.
    std::vector<RoomStateUpdate> applied;
    auto sub = h.client->roomStates().listen([&](const RoomStateUpdate& u) { applied.push_back(u); });
    // From the store.
    auto alice = wait(r->requestMember(kAlice));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->displayName, QStringLiteral("Al"));
    // Stops the test if nothing was announced, since the next line reads the first entry.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].roomId, QStringLiteral("!r:hs.test"));
    // From the server, with the user id encoded in the path.
    h.http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/%21r%3Ahs.test/state/m.room.member/%40bob%3Ahs.test"),
                     {{"membership", "join"}, {"displayname", "Bobby"}});
    auto bob = wait(r->requestMember(kBobId));
    ASSERT_TRUE(bob);
    EXPECT_EQ(r->memberDisplayName(kBobId), QStringLiteral("Bobby"));
    // Not a member: none, and nothing applied.
    h.http->onceJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"),
                     {{"errcode", "M_NOT_FOUND"}, {"error", "Event not found."}}, 404);
    // A 404 with M_NOT_FOUND is an ordinary answer here: the request finishes with no member and
    // does not fail.
    auto nobody = wait(r->requestMember(QStringLiteral("@nobody:hs.test")));
    EXPECT_FALSE(nobody);
    // Two updates in all, one for Alice and one for Bob; the lookup of the unknown user added
    // none.
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(RoomFixture, UnchangedObjectsStayTheSameAndChangedOnesAreReplaced) {
    json body = joinedRoom(json::array({stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "A"}})}));
    body["account_data"]["events"] = {{{"type", "m.tag"}, {"content", {{"tags", json::object()}}}},
                                      {{"type", "com.vantor.mute"}, {"content", json::object()}}};
    body["ephemeral"]["events"] = {{{"type", "m.typing"}, {"content", {{"user_ids", json::array()}}}}};
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!r:hs.test", body}}));
    auto r = room("!r:hs.test");
    // These handles are compared again after the second answer. Equal handles mean the room still
    // holds the same object, so code that keeps one can tell by comparison whether anything
    // changed.
    const auto tag = r->accountData(QStringLiteral("m.tag"));
    const auto mute = r->accountData(QStringLiteral("com.vantor.mute"));
    const auto typing = r->ephemeral(QStringLiteral("m.typing"));
    const auto name = r->getState(QStringLiteral("m.room.name"));
    // The second answer has no state, timeline or ephemeral part for the room, and its account
    // data names one type. What an answer leaves out must stay untouched, including the other
    // account data.
    h.sync(syncAnswer(QStringLiteral("s2"),
                      {{"!r:hs.test", {{"account_data", {{"events", {{{"type", "com.vantor.mute"}, {"content", {{"until", 5}}}}}}}}}}}));
    EXPECT_EQ(r->accountData(QStringLiteral("m.tag")), tag);
    EXPECT_EQ(r->ephemeral(QStringLiteral("m.typing")), typing);
    EXPECT_EQ(r->getState(QStringLiteral("m.room.name")), name);
    // The new content comes in a new object. The old one is not edited in place, so whoever still
    // holds it keeps seeing the old content.
    EXPECT_NE(r->accountData(QStringLiteral("com.vantor.mute")), mute);
    EXPECT_EQ(r->accountData(QStringLiteral("com.vantor.mute"))->content()["until"], 5);
}

TEST_F(RoomFixture, LogoutWipesTheAccount) {
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!r:hs.test", joinedRoom(json::array({member(kMe, "join")}))}}));
    // Has to be registered before logout is called, because the client posts to this path on its
    // way out.
    h.http->onJson("POST", QStringLiteral("/_matrix/client/v3/logout"), json::object());
    wait(h.client->logout());
    EXPECT_EQ(h.client->loginState(), LoginState::loggedOut);
    EXPECT_FALSE(h.client->hasAccessToken());
    EXPECT_TRUE(h.client->rooms().empty());
    // The token is kept apart from the rooms, in the secrets under a key that ends in the user id,
    // so its removal is checked separately.
    EXPECT_EQ(wait(h.secrets->read(QStringLiteral("access-token/") + kMe)), std::nullopt);
    // Starting again shows that the stored account is gone too. If only the memory had been
    // cleared, the client would come back with its user and rooms.
    h.restart();
    EXPECT_FALSE(h.client->isLogged());
    EXPECT_TRUE(h.client->rooms().empty());
    EXPECT_TRUE(h.client->userId().isEmpty());
}

// Readers keyed by the state version (the chat list's portal and service
// line readings) trust that an unchanged version means unchanged state.
TEST_F(RoomFixture, TheStateVersionFollowsEveryChangeOfTheStateHeld) {
    json state = {stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kBobId, QStringLiteral("$create")),
                  stateEvent(QStringLiteral("m.room.topic"), {}, {{"topic", "Plans"}}),
                  member(kMe, "join"), member(kBobId, "join", "Bobby")};
    // Both rooms get the same events with the same ids, so only the version can tell them apart. A
    // reader that caches by version alone would otherwise mix up the two rooms.
    h.deliver(syncAnswer(QStringLiteral("s1"), {{"!a:hs.test", joinedRoom(state)}, {"!b:hs.test", joinedRoom(state)}}));
    auto a = room("!a:hs.test");
    auto b = room("!b:hs.test");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->stateVersion(), b->stateVersion()) << "the same state in two rooms";
    ASSERT_TRUE(a->createEvent());
    EXPECT_EQ(a->createEvent(), a->getState(QStringLiteral("m.room.create")));

    // Versions are compared here only for being equal or different; nothing relies on one being
    // larger than another.
    const auto before = a->stateVersion();
    const json hi = message(QStringLiteral("$m1"), kBobId, QStringLiteral("hi"), 5000);
    h.sync(syncAnswer(QStringLiteral("s2"), {{"!a:hs.test", {{"timeline", {{"events", {hi}}}}}}}));
    EXPECT_EQ(a->stateVersion(), before) << "a message changes no state";

    h.sync(syncAnswer(QStringLiteral("s3"), {{"!a:hs.test", joinedRoom(json::array({member(kBobId, "join", "Robert")}))}}));
    const auto renamed = a->stateVersion();
    EXPECT_NE(renamed, before) << "a member's new name";
    EXPECT_EQ(a->memberDisplayName(kBobId), QStringLiteral("Robert"));

    // Drops the topic and Bob's member event. No event changed, yet a reader would now get other
    // answers, so the version has to move as well.
    a->releaseState({kMe});
    EXPECT_NE(a->stateVersion(), renamed) << "state let go";
    // The shortcut to the create event must still lead to the object held as state after the
    // release, which keeps that event.
    EXPECT_EQ(a->createEvent(), a->getState(QStringLiteral("m.room.create")));

    h.restart();
    auto again = room("!a:hs.test");
    ASSERT_TRUE(again && again->createEvent());
    EXPECT_EQ(again->createEvent()->eventId(), QStringLiteral("$create")) << "read back from the store";
    // The room now holds what the store gave back, so a reading cached under the version from
    // before the restart must not match it.
    EXPECT_NE(again->stateVersion(), renamed);
}
