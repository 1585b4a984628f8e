// The live details of a chat: when a record comes and when none does, the
// members as shown (functional members, invites, order), rights read from
// power levels of any shape, and bursts and no-op changes.

#include "service_fixture.h"
#include "support/told.h"

#include "data/matrix/details_watch.h"

namespace tolm::test::details_cases {
namespace {

using nlohmann::json;

// The tests share these ids, but the fixture is set up anew for every test, so a room known in one
// test is unknown in the next. The one home server in the ids matters nowhere here; the roles come
// from the events sent.
const QString kRoom = QStringLiteral("!details:hs.test");
const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kAnna = QStringLiteral("@anna:hs.test");
const QString kBoris = QStringLiteral("@boris:hs.test");
const QString kVera = QStringLiteral("@vera:hs.test");
const QString kGone = QStringLiteral("@gone:hs.test");

// A Telegram group portal: made by the bridge's bot, with its bridge state.
json portal() {
    // Both events are sent by the bot, and neither is a member event. A test that wants the bot or
    // the user in the member list has to push those memberships itself.
    return json::array({stateEvent(QStringLiteral("m.room.create"), {}, json::object(), kBot),
                        stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                                   {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", "channel:42"}}}}, kBot)});
}

// Member content with nothing but a display name, to be passed as the last argument of
// memberEvent.
json named(const QString& name) {
    return {{"displayname", name.toStdString()}};
}

// A test applies room state, calls watch(), waits on `seen` for a number of emissions and then
// reads the newest one through last(). Where it expects no emission it calls settle() first,
// because an absence can't be waited for.
class DetailsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        // Any GET below the rooms path is answered with an empty chunk, so loading members adds
        // nobody and the lists the tests check come from the applied room state alone.
        http->onJson("GET", QStringLiteral("/_matrix/client/v3/rooms/*"), {{"chunk", json::array()}});
    }

    // Listens to the chat's details and keeps every value emitted.
    void watch(const QString& chatId = kRoom) {
        // A second call replaces the feed and the subscription but leaves `seen` as it is, so a
        // test that watches several rooms has to clear `seen` itself.
        feed = service->groups().watchChatDetails(chatId);
        sub = feed->listen(seen.listener());
    }
    // Lets queued rebuilds run.
    void settle() {
        EXPECT_TRUE(runUntilIdle());
    }
    // The EXPECT lines report a failure but don't return, and the dereference follows regardless.
    // Callers must first have waited for an emission that holds a record.
    const ChatDetails& last() {
        EXPECT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back().has_value());
        return *seen.back();
    }
    // The ids keep the order of the record, so comparing the result with a vector checks the order
    // as well as who is in it.
    std::vector<QString> memberIds() {
        std::vector<QString> out;
        for (const auto& m : last().members) out.push_back(m.userId);
        return out;
    }

    FeedPtr<std::optional<ChatDetails>> feed;
    Subscription sub;
    Told<std::optional<ChatDetails>> seen;
};

// The watch starts before the room exists, and the same feed has to pick the room up later,
// without a second call to watch().
TEST_F(DetailsTest, AnUnknownChatGivesOneNoneThenTheRecordWhenJoined) {
    watch();
    settle();
    // An exact count after settle() shows that the none came once and wasn't repeated by a later
    // rebuild.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value());

    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe), stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Team"}})}))}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(last().title, QStringLiteral("Team"));
    EXPECT_EQ(last().ownUserId, kMe);
    EXPECT_TRUE(core().isHeld(kRoom)) << "the room is held while the feed lives";
    // The subscription object is still alive here, so the hold on the room is shown to hang on the
    // feed and not on the listener.
    feed.reset();
    EXPECT_FALSE(core().isHeld(kRoom)) << "and let go when it goes";
}

// An invite arrives in its own section with its state under invite_state. It is applied before the
// watch, so the none here comes for a room the client has been told about, unlike the unknown room
// above.
TEST_F(DetailsTest, AnInviteOnlyChatGivesNone) {
    json invite = {{"invite", {{kRoom.toStdString(), {{"invite_state", {{"events", json::array({memberEvent(kMe, QStringLiteral("invite"))})}}}}}}}};
    applyRooms(invite);
    watch();
    settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value());
}

TEST_F(DetailsTest, LeavingElsewhereGivesOneNone) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    watch();
    ASSERT_TRUE(seen.waitForAny());
    ASSERT_TRUE(seen.back().has_value());
    // The room moves to the leave section with an empty body. The section alone has to end the
    // record, since no member event says that the user left.
    applyRooms({{"leave", {{kRoom.toStdString(), json::object()}}}});
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_FALSE(seen.back().has_value());
    // waitFor(2) returns once the second value is there; the extra settle() gives a repeated none
    // the chance to show up before the count is checked.
    settle();
    EXPECT_EQ(seen.size(), 2u) << "none is emitted once";
}

// The events are sent in an order that differs from the expected one, so a list left in order of
// arrival would fail.
TEST_F(DetailsTest, MembersAreShownByRoleAndNameWithoutServiceAccounts) {
    json state = portal();
    for (auto e : json::array({
        stateEvent(QStringLiteral("m.room.power_levels"), {},
                   {{"users", {{kMe.toStdString(), 100}, {kVera.toStdString(), 50}}}, {"kick", 50}}),
        memberEvent(kMe, QStringLiteral("join"), named(QStringLiteral("Me"))),
        memberEvent(kAnna, QStringLiteral("join"), named(QStringLiteral("zoe"))),
        memberEvent(kBoris, QStringLiteral("invite"), named(QStringLiteral("Adam"))),
        memberEvent(kVera, QStringLiteral("join"), named(QStringLiteral("Vera"))),
        memberEvent(kGone, QStringLiteral("leave")),
        memberEvent(QStringLiteral("@banned:hs.test"), QStringLiteral("ban")),
        memberEvent(kBot),
        stateEvent(QStringLiteral("io.element.functional_members"), {}, {{"service_members", {kBot.toStdString()}}}),
    }))
        state.push_back(e);
    applyRooms(rooms({joinedRoom(kRoom, state)}));
    watch();
    ASSERT_TRUE(seen.waitForAny());
    // Level goes first: 100 for the user, then 50 for Vera. Boris and Anna have no level of their
    // own and tie, so their names decide, "Adam" before "zoe". The left member, the banned one and
    // the bot named as a service member are absent.
    EXPECT_EQ(memberIds(), (std::vector<QString>{kMe, kVera, kBoris, kAnna}));
    EXPECT_TRUE(last().members[2].invited);
    EXPECT_FALSE(last().members[3].invited);
    EXPECT_EQ(last().ownLevel, 100);
    // Four members are shown and one of them, Boris, is merely invited, which leaves three joined.
    EXPECT_EQ(last().joinedCount(), 4 - 1);
    EXPECT_EQ(last().network, ChatNetwork::telegram);
}

// A bridged direct chat names its person as its row does: the ghost its
// portal names, else the one other member who is no service account.
TEST_F(DetailsTest, ABridgedDirectChatNamesItsPartnerEvenWhenThePortalNamesNobody) {
    // The portal id "user:7" leads to the ghost ending in "_7". The thread id of the second case
    // has nothing in common with the ghost's 5550001, so there the partner has to be found among
    // the members.
    struct Case {
        const char* name;
        const char* network;
        const char* portalId;
        QString ghost;
    };
    const std::vector<Case> cases = {
        {"telegram, named by its portal", "telegram", "user:7", QStringLiteral("@telegram=_7:hs.test")},
        {"instagram, a thread id", "instagram", "340282366841710300", QStringLiteral("@instagram=_5550001:hs.test")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A room of its own for each case keeps the state of the first from reaching the second.
        const QString room = QStringLiteral("!dm%1:hs.test").arg(++n);
        const QString bot = QStringLiteral("@%1bot:hs.test").arg(QLatin1String(c.network));
        // No functional members state is sent, so the bridge's bot has to be ruled out as the
        // partner without it. The bot is the sender of the bridge state and a plain joined member.
        json state = json::array({
            stateEvent(QStringLiteral("m.room.create"), {}, json::object(), bot),
            stateEvent(QStringLiteral("m.bridge"), QString::fromLatin1(c.network),
                       {{"protocol", {{"id", c.network}}},
                        {"channel", {{"id", c.portalId}, {"fi.mau.receiver", "42"}}},
                        {"com.beeper.room_type", "dm"}},
                       bot),
            memberEvent(kMe),
            memberEvent(bot),
            memberEvent(c.ghost, QStringLiteral("join"), named(QStringLiteral("Lena"))),
        });
        applyRooms(rooms({joinedRoom(room, state)}));
        // A local listener, feed and subscription end with the iteration, so a case can't see what
        // another one emitted.
        Told<std::optional<ChatDetails>> told;
        auto details = service->groups().watchChatDetails(room);
        auto listening = details->listen(told.listener());
        ASSERT_TRUE(told.waitForAny());
        ASSERT_TRUE(told.back().has_value());
        EXPECT_TRUE(told.back()->isDirect);
        EXPECT_EQ(told.back()->partnerId, c.ghost);
    }
}

TEST_F(DetailsTest, RightsFollowPowerLevelsOfAnyShape) {
    struct Case {
        const char* name;
        json powerLevels;  // null: no power-levels state
        std::int64_t kick;
        bool canRename, canChangeAvatar, canInvite;
    };
    // The user is at level 10 wherever the power levels say so.
    const std::vector<Case> cases = {
        {"no power levels", nullptr, 50, true, true, true},
        {"defaults", json{{"users", {{kMe.toStdString(), 10}}}}, 50, false, false, true},
        {"per type", json{{"users", {{kMe.toStdString(), 10}}}, {"events", {{"m.room.name", 10}}}, {"invite", 20}}, 50, true, false, false},
        {"state default", json{{"users", {{kMe.toStdString(), 10}}}, {"state_default", 5}, {"kick", 7}}, 7, true, true, true},
        {"strings are absent", json{{"users", {{kMe.toStdString(), 10}}}, {"events", {{"m.room.name", "0"}}}, {"state_default", "1"}, {"kick", "0"}, {"invite", "99"}}, 50, false, false, true},
        {"negative numbers count", json{{"users", {{kMe.toStdString(), 10}}}, {"events", {{"m.room.avatar", -5}}}, {"kick", -1}, {"invite", -3}}, -1, false, true, true},
        {"reals are absent", json{{"users", {{kMe.toStdString(), 10}}}, {"events", {{"m.room.name", 1.5}}}, {"state_default", 2.5}}, 50, false, false, true},
        {"events not a map", json{{"users", {{kMe.toStdString(), 10}}}, {"events", json::array({1})}, {"state_default", 10}}, 50, true, true, true},
    };
    for (const auto& c : cases) {
        // Spaces become dashes, so "per type" gives the room !rights-per-type:hs.test, and no case
        // inherits the power levels of the one before.
        const QString id = QStringLiteral("!rights-%1:hs.test").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        json state = json::array({memberEvent(kMe)});
        // For the null case the event is left out altogether, which is not the same as sending
        // power levels with empty content: the former allows renaming at any level.
        if (!c.powerLevels.is_null()) state.push_back(stateEvent(QStringLiteral("m.room.power_levels"), {}, c.powerLevels));
        applyRooms(rooms({joinedRoom(id, state)}));
        // Without this, waitForAny() would be satisfied at once by the record of the previous
        // room, and the checks could read that one.
        seen.clear();
        watch(id);
        ASSERT_TRUE(seen.waitForAny()) << c.name;
        ASSERT_TRUE(seen.back().has_value()) << c.name;
        EXPECT_EQ(last().kickLevel, c.kick) << c.name;
        EXPECT_EQ(last().canRename, c.canRename) << c.name;
        EXPECT_EQ(last().canChangeAvatar, c.canChangeAvatar) << c.name;
        EXPECT_EQ(last().canInvite, c.canInvite) << c.name;
    }
}

TEST_F(DetailsTest, AFunctionalMembersChangeRebuildsTheMembers) {
    json state = portal();
    state.push_back(memberEvent(kMe));
    state.push_back(memberEvent(kBot));
    applyRooms(rooms({joinedRoom(kRoom, state)}));
    watch();
    ASSERT_TRUE(seen.waitForAny());
    // Nothing has named the bot a service member yet, so it counts as an ordinary member beside
    // the user.
    EXPECT_EQ(last().members.size(), 2u);
    // The update carries no member event. The functional members state by itself has to cause the
    // rebuild that drops the bot.
    applyRooms(rooms({joinedRoom(kRoom, json::array({stateEvent(QStringLiteral("io.element.functional_members"), {}, {{"service_members", {kBot.toStdString()}}})}))}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(memberIds(), std::vector<QString>{kMe});
}

TEST_F(DetailsTest, ASameNameChangeEmitsNothingAndARealOneIsPlaced) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe, QStringLiteral("join"), named(QStringLiteral("Me"))),
                                                     memberEvent(kAnna, QStringLiteral("join"), named(QStringLiteral("Anna"))),
                                                     memberEvent(kBoris, QStringLiteral("join"), named(QStringLiteral("Boris")))}))}));
    watch();
    ASSERT_TRUE(seen.waitForAny());
    // No power levels are sent, so the three are level and the names alone give Anna, Boris, Me.
    EXPECT_EQ(memberIds(), (std::vector<QString>{kAnna, kBoris, kMe}));

    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kAnna, QStringLiteral("join"), named(QStringLiteral("Anna")))}))}));
    settle();
    EXPECT_EQ(seen.size(), 1u) << "the same name again changes nothing";

    // The new name moves Anna from the first place to the last, which shows that a changed member
    // is placed again and not just updated where it stood.
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kAnna, QStringLiteral("join"), named(QStringLiteral("Zoya")))}))}));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(memberIds(), (std::vector<QString>{kBoris, kMe, kAnna}));
    EXPECT_EQ(last().members[2].name, QStringLiteral("Zoya"));
}

TEST_F(DetailsTest, ABurstOfStateChangesCostsOneRebuildAndManyChangesSortAsAWhole) {
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    watch();
    ASSERT_TRUE(seen.waitForAny());
    json burst = json::array();
    // The names run against the ids: @u0 is "user 39" and @u39 is "user 00". Members kept in order
    // of arrival would therefore be in reverse. The padding to two digits makes the order of the
    // text match that of the numbers.
    for (int i = 0; i < 40; ++i)
        burst.push_back(memberEvent(QStringLiteral("@u%1:hs.test").arg(i), QStringLiteral("join"),
                                    named(QStringLiteral("user %1").arg(39 - i, 2, 10, QLatin1Char('0')))));
    applyRooms(rooms({joinedRoom(kRoom, burst)}));
    ASSERT_TRUE(seen.waitFor(2));
    // The second record is already there; settling lets a third one appear if the burst were to
    // cost more than one rebuild.
    settle();
    EXPECT_EQ(seen.size(), 2u) << "forty state events, one record";
    const auto& members = last().members;
    // The forty new members and the user.
    ASSERT_EQ(members.size(), 41u);
    EXPECT_EQ(members, sortedMembers(members));
}

TEST_F(DetailsTest, DroppingTheFeedWhileMembersLoadEmitsNothingMore) {
    // The hold has to be in place before watch(), whose member request is the one to be caught;
    // otherwise the stub from SetUp would answer it.
    http->hold("GET", QStringLiteral("/_matrix/client/v3/rooms/*"));
    applyRooms(rooms({joinedRoom(kRoom, json::array({memberEvent(kMe)}))}));
    watch();
    // Waiting for a held request makes sure that the feed is dropped in the middle of loading and
    // not before it has begun.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount() > 0; }));
    sub.cancel();
    feed.reset();
    EXPECT_FALSE(core().isHeld(kRoom));
    // The answer arrives after the feed is gone. Settling then lets its handling run, so that the
    // empty `seen` means something.
    http->release();
    settle();
    EXPECT_TRUE(seen.empty());
}

// Placing by bisection gives the order of a full sort.
TEST(MemberOrder, PlacingMatchesAFullSort) {
    // Both lists are built to hit the edges of the order: levels 99 and 49 next to 100 and 50, a
    // level of 1000 that beats the owner, names that differ in case such as "Bob" and "bobby", and
    // an invited member.
    const std::vector<ChatMember> start = {
        {QStringLiteral("@a:x"), QStringLiteral("Owner"), {}, 100, false},
        {QStringLiteral("@b:x"), QStringLiteral("admin b"), {}, 50, false},
        {QStringLiteral("@c:x"), QStringLiteral("Bob"), {}, 0, false},
        {QStringLiteral("@d:x"), QStringLiteral("carl"), {}, 0, true},
    };
    const std::vector<ChatMember> added = {
        {QStringLiteral("@e:x"), QStringLiteral("Admin A"), {}, 99, false},
        {QStringLiteral("@f:x"), QStringLiteral("bobby"), {}, 49, false},
        {QStringLiteral("@g:x"), QStringLiteral("zed"), {}, 1000, false},
    };
    // Bisection needs a list that is already in order, so `start` is sorted before the first
    // placing. `all` just collects the members and is sorted once at the end for comparison.
    std::vector<ChatMember> placed = sortedMembers(start);
    std::vector<ChatMember> all = start;
    for (const auto& m : added) {
        placeMember(placed, m);
        all.push_back(m);
    }
    EXPECT_EQ(placed, sortedMembers(all));
}

} // namespace
} // namespace tolm::test::details_cases
