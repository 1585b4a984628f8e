// How the service reads rooms (bridge portals, direct partners, channels,
// avatars, fallback titles), hands changes to the chat list and keeps its
// forum index; malformed state never breaks a reading.

#include "service_fixture.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/room_helpers.h"
#include "data/matrix/versions.h"
#include "data/push_handoff.h"
#include "matrix_client/timeline.h"

namespace tolm::test {
namespace {

const QString kBot = QStringLiteral("@telegrambot:hs.test");
const QString kMallory = QStringLiteral("@mallory:hs.test");
const QString kAnn = QStringLiteral("@ann:hs.test");

// Sender and protocol can be set so that a test can forge them. The state key is fixed, so a
// second such event in a room would replace the first. The receiver 42 is part of the content
// whichever portal is asked for.
nlohmann::json bridgeState(const QString& portalId, const QString& sender = kBot,
                           const QString& protocol = QStringLiteral("telegram")) {
    return stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"),
                      {{"protocol", {{"id", protocol.toStdString()}}},
                       {"channel", {{"id", portalId.toStdString()}, {"fi.mau.receiver", "42"}}}},
                      sender);
}

// The creator is given as the sender of the event, not inside its content. The type m.space is
// what makes the room a space.
nlohmann::json createState(const QString& creator, bool space = false) {
    nlohmann::json content = {{"room_version", "10"}};
    if (space) content["type"] = "m.space";
    return stateEvent(QStringLiteral("m.room.create"), {}, content, creator);
}

// Wraps one event in the shape account data has in a sync answer. In Matrix, a later event of the
// same type replaces the whole content of the earlier one.
nlohmann::json accountData(const QString& type, nlohmann::json content) {
    return {{"account_data", {{"events", {{{"type", type.toStdString()}, {"content", std::move(content)}}}}}}};
}

class RoomViewsTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
    }
    void join(const QString& id, nlohmann::json state) {
        // A test may pass {} for a room without further state. That gives a null json, which
        // push_back turns into an array, so the own member event is then the only entry.
        state.push_back(memberEvent(kMe));
        applyRooms(rooms({joinedRoom(id, std::move(state))}));
        ASSERT_TRUE(room(id)) << id.toStdString();
    }
    // Asks the fixture's own service, whose bridges belong to hs.test; the test with two services
    // relies on that.
    std::optional<BridgeRoom> portalOf(const mx::Room& r) { return core().bridgeRoom(r); }
};

// ---------------------------------------------------------------- portals

TEST_F(RoomViewsTest, TwoServicesInOneProcessKeepTheBridgesOfTheirOwnServer) {
    join(QStringLiteral("!portal:hs.test"), {createState(kBot), bridgeState(QStringLiteral("chat:7"))});
    ServiceSettings settings;
    settings.serverName = QStringLiteral("other.test");
    matrix_service::Assembly* insides = nullptr;
    // Both services share the client but get separate folders, and this one is given another
    // server name. insides is a plain pointer to the Assembly handed over here, set by the call so
    // that the checks can reach its core.
    const auto other = test::assembled(
        insides, client,
        std::make_unique<matrix_service::Assembly>(
            client, dir.file(QStringLiteral("other")), ClientInfo{}, dir.file(QStringLiteral("other/media")),
            std::make_shared<FilePushHandoff>(dir.file(QStringLiteral("other/push"))), [] { return true; }, nullptr,
            settings));
    const auto& portal = *room(QStringLiteral("!portal:hs.test"));
    // Both services read the very same room object, so the different results can come only from
    // the bridges each one holds.
    EXPECT_FALSE(insides->core->bridgeRoom(portal)) << "the bot of hs.test is no bot on other.test";
    EXPECT_TRUE(insides->core->bridges().ofBot(QStringLiteral("@telegrambot:other.test")));
    EXPECT_TRUE(portalOf(portal)) << "the second service does not change the first one's bridges";
    EXPECT_TRUE(core().bridges().ofGhost(QStringLiteral("@telegram=_5:hs.test")));
    EXPECT_FALSE(core().bridges().ofGhost(QStringLiteral("@telegram=_5:other.test")));
}

TEST_F(RoomViewsTest, APortalNeedsTheBotAsCreatorAndAsSenderOfItsBridgeState) {
    // The first room is a proper portal, and the others differ from it in one point each: !fake in
    // the creator, !forged in the sender of the bridge state, !other in the protocol. A rejection
    // therefore points at one rule.
    join(QStringLiteral("!portal:hs.test"), {createState(kBot), bridgeState(QStringLiteral("chat:7"))});
    join(QStringLiteral("!fake:hs.test"), {createState(kMallory), bridgeState(QStringLiteral("chat:7"))});
    join(QStringLiteral("!forged:hs.test"), {createState(kBot), bridgeState(QStringLiteral("chat:7"), kMallory)});
    join(QStringLiteral("!other:hs.test"),
         {createState(kBot), bridgeState(QStringLiteral("chat:7"), kBot, QStringLiteral("whatsapp"))});

    const auto portal = portalOf(*room(QStringLiteral("!portal:hs.test")));
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal->network, ChatNetwork::telegram);
    EXPECT_EQ(portal->portalId, QStringLiteral("chat:7"));
    // Read from fi.mau.receiver in the channel part of the content, and kept as text.
    EXPECT_EQ(portal->receiver, std::optional<QString>(QStringLiteral("42")));
    EXPECT_FALSE(portalOf(*room(QStringLiteral("!fake:hs.test")))) << "made by someone else";
    EXPECT_FALSE(portalOf(*room(QStringLiteral("!forged:hs.test")))) << "state from someone else";
    EXPECT_FALSE(portalOf(*room(QStringLiteral("!other:hs.test")))) << "wrong protocol";
}

TEST_F(RoomViewsTest, BrokenStateReadsAsNoneAndNeverThrows) {
    // m.bridge content that is a list, power levels with text, an avatar
    // that is a number, a create event without sender, a member event
    // without content: each reading falls back.
    nlohmann::json broken = {
        createState(kBot),
        {{"type", "m.bridge"}, {"state_key", "telegram"}, {"sender", kBot.toStdString()}, {"event_id", "$b1"},
         {"content", nlohmann::json::array({1, 2})}},
        stateEvent(QStringLiteral("m.room.power_levels"), {}, {{"events_default", "50"}}),
        stateEvent(QStringLiteral("m.room.avatar"), {}, {{"url", 12}}),
        {{"type", "m.room.member"}, {"state_key", kAnn.toStdString()}, {"event_id", "$m1"}},
        {{"type", "io.element.functional_members"}, {"state_key", ""}, {"sender", kBot.toStdString()},
         {"event_id", "$f1"}, {"content", {{"service_members", "nope"}}}},
    };
    // join adds a valid own member event to the broken ones, so the room itself comes into being
    // and the readings below have something to read.
    join(QStringLiteral("!broken:hs.test"), broken);
    auto r = room(QStringLiteral("!broken:hs.test"));
    EXPECT_FALSE(portalOf(*r));
    // The level "50" is text and does not count. As a number it makes an own room a channel, as
    // the first row of OwnRoomsWhereOnlyAdminsPostAreChannels shows.
    EXPECT_FALSE(matrix_service::isBroadcast(*r, portalOf(*r), nullptr));
    EXPECT_FALSE(matrix_service::avatarOf(*r));
    EXPECT_TRUE(matrix_service::functionalMembersOf(*r, portalOf(*r)).empty());
    EXPECT_NO_THROW(matrix_service::displayNameOf(*r));
    EXPECT_NO_THROW(core().forums());

    // A sync answer holding a malformed event still applies the rest.
    nlohmann::json answer = {{"rooms", rooms({joinedRoom(QStringLiteral("!next:hs.test"),
                                                        {memberEvent(kMe), nlohmann::json("not an event"),
                                                         {{"type", 5}, {"content", "x"}}})})}};
    // The state holds a valid own member event, then a bare string and an object whose type is a
    // number. The room must still appear, so one bad entry may not stop the rest of the answer.
    sync(syncAnswer(answer["rooms"]));
    EXPECT_TRUE(room(QStringLiteral("!next:hs.test")));
}

TEST_F(RoomViewsTest, BroadcastChannels) {
    // Joins a bot portal with the given portal id and default level, then asks about it outside a
    // forum. A new room id per call keeps the state of one case out of the next.
    auto channel = [&](const QString& id, const QString& portal, int eventsDefault) {
        join(id, {createState(kBot), bridgeState(portal),
                  stateEvent(QStringLiteral("m.room.power_levels"), {}, {{"events_default", eventsDefault}}, kBot)});
        auto r = room(id);
        return matrix_service::isBroadcast(*r, portalOf(*r), nullptr);
    };
    EXPECT_TRUE(channel(QStringLiteral("!c1:hs.test"), QStringLiteral("channel:100"), 50));
    // The third part of the portal id decides here: channel:100 is the channel itself,
    // channel:100:5 a topic in it, so it is no channel although its level is 50 as well.
    EXPECT_FALSE(channel(QStringLiteral("!c2:hs.test"), QStringLiteral("channel:100:5"), 50)) << "a topic";
    EXPECT_FALSE(channel(QStringLiteral("!c3:hs.test"), QStringLiteral("channel:100"), 0)) << "members post";
    EXPECT_FALSE(channel(QStringLiteral("!c4:hs.test"), QStringLiteral("chat:100"), 50)) << "a group";
    auto r = room(QStringLiteral("!c1:hs.test"));
    // This is the !c1 room that counted as a channel a moment ago. Only the third argument has
    // changed: a forum is given instead of nullptr, and the room itself stands in for it.
    EXPECT_FALSE(matrix_service::isBroadcast(*r, portalOf(*r), r.get())) << "inside a forum";
}

// A room of the own network is a channel while its members may not post.
TEST_F(RoomViewsTest, OwnRoomsWhereOnlyAdminsPostAreChannels) {
    struct Row {
        const char* what;
        nlohmann::json levels;
        bool space;
        bool channel;
    };
    // What counts is the level needed to send m.room.message: its own entry under events, else
    // events_default, compared with users_default, which is 0 when absent. So 50 against 0 makes a
    // channel, 50 against 50 does not, and an entry of 0 for messages beats a default of 50. The
    // entry for m.reaction changes nothing.
    const Row rows[] = {
        {"members may not post", {{"events_default", 50}, {"events", {{"m.reaction", 0}}}}, false, true},
        {"messages alone held back", {{"events", {{"m.room.message", 50}}}}, false, true},
        {"members post", {{"events_default", 0}}, false, false},
        {"members stand as high", {{"events_default", 50}, {"users_default", 50}}, false, false},
        {"messages let through", {{"events_default", 50}, {"events", {{"m.room.message", 0}}}}, false, false},
        {"a text level", {{"events_default", "50"}}, false, false},
        {"a space", {{"events_default", 50}}, true, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The rows get rooms !own1 to !own7, so the power levels of one row cannot reach the next.
        const QString id = QStringLiteral("!own%1:hs.test").arg(++n);
        join(id, {createState(kAnn, row.space), stateEvent(QStringLiteral("m.room.power_levels"), {}, row.levels, kAnn)});
        auto r = room(id);
        EXPECT_EQ(matrix_service::isBroadcast(*r, portalOf(*r), nullptr), row.channel) << row.what;
    }
    // The array is spelled out because a list in braces with a single json inside can be taken as
    // a copy of that event instead of a list. Without a power levels event, Matrix lets members
    // post, so the room is no channel.
    join(QStringLiteral("!bare:hs.test"), nlohmann::json::array({createState(kAnn)}));
    auto bare = room(QStringLiteral("!bare:hs.test"));
    EXPECT_FALSE(matrix_service::isBroadcast(*bare, portalOf(*bare), nullptr)) << "no power levels";
    // A spoofed portal is an own room: where members post it is no channel.
    join(QStringLiteral("!fake:hs.test"), {createState(kMallory), bridgeState(QStringLiteral("channel:100"), kMallory),
                                           stateEvent(QStringLiteral("m.room.power_levels"), {}, {{"events_default", 0}}, kMallory)});
    auto fake = room(QStringLiteral("!fake:hs.test"));
    EXPECT_FALSE(matrix_service::isBroadcast(*fake, portalOf(*fake), nullptr));
}

// ---------------------------------------------------------------- direct chats, avatars, titles

TEST_F(RoomViewsTest, DirectPartnersFollowTheFirstListingOfTheNewestDirectData) {
    const QString a = QStringLiteral("!a:hs.test");
    join(a, {});
    apply(accountData(QStringLiteral("m.direct"), {{"@first:hs.test", {a.toStdString()}},
                                                   {"@second:hs.test", {a.toStdString()}}}));
    // Both users list the room. A json object keeps its keys sorted, so the first listing is the
    // one whose user id sorts lowest, here @first before @second.
    EXPECT_EQ(matrix_service::directOf(*room(a)), std::optional<QString>(QStringLiteral("@first:hs.test")));

    nlohmann::json badFirst = nlohmann::json::object();
    // An exclamation mark sorts before an at sign, so this bad key is the first listing whatever
    // the order of insertion. The answer is then no partner at all: the valid @second listing is
    // not tried in its place.
    badFirst["!not-a-user"] = {a.toStdString()};
    badFirst["@second:hs.test"] = {a.toStdString()};
    apply(accountData(QStringLiteral("m.direct"), badFirst));
    EXPECT_FALSE(matrix_service::directOf(*room(a))) << "the first listing names no user";
}

TEST_F(RoomViewsTest, AvatarsAndReferences) {
    const QString https = QStringLiteral("!https:hs.test");
    join(https, nlohmann::json::array({stateEvent(QStringLiteral("m.room.avatar"), {}, {{"url", "https://example.org/a.png"}})}));
    // avatarOf hands out an address of another scheme too; it is avatarRef that turns down what is
    // not mxc.
    const auto url = matrix_service::avatarOf(*room(https));
    ASSERT_TRUE(url);
    EXPECT_FALSE(matrix_service::avatarRef(url)) << "only mxc addresses are references";

    const QString dm = QStringLiteral("!dm:hs.test");
    // The room has no avatar event of its own, so the picture comes from the member event of Ann,
    // whom m.direct names as the partner.
    join(dm, nlohmann::json::array({memberEvent(kAnn, QStringLiteral("join"), {{"avatar_url", "mxc://hs.test/ann"}})}));
    apply(accountData(QStringLiteral("m.direct"), {{kAnn.toStdString(), {dm.toStdString()}}}));
    EXPECT_EQ(matrix_service::avatarRef(matrix_service::avatarOf(*room(dm))), std::optional<QString>(QStringLiteral("mxc://hs.test/ann")));
    // The scheme is right but the host is empty, so there is no server to fetch from and no
    // reference.
    EXPECT_FALSE(matrix_service::avatarRef(QUrl(QStringLiteral("mxc:///nohost"))));
}

TEST_F(RoomViewsTest, FallbackTitles) {
    const QString named = QStringLiteral("!named:hs.test");
    join(named, nlohmann::json::array({stateEvent(QStringLiteral("m.room.name"), {}, {{"name", "Team"}})}));
    EXPECT_EQ(matrix_service::displayNameOf(*room(named)), QStringLiteral("Team"));

    const QString aliased = QStringLiteral("!alias:hs.test");
    join(aliased, nlohmann::json::array({stateEvent(QStringLiteral("m.room.canonical_alias"), {}, {{"alias", "#lobby:hs.test"}})}));
    // The leading # and the server part are cut off: #lobby:hs.test becomes lobby.
    EXPECT_EQ(matrix_service::displayNameOf(*room(aliased)), QStringLiteral("lobby"));

    const QString group = QStringLiteral("!group:hs.test");
    nlohmann::json answer = {{"rooms", rooms({joinedRoom(group, {memberEvent(kMe), memberEvent(kAnn, QStringLiteral("join"), {{"displayname", "Ann"}}), memberEvent(QStringLiteral("@bob_smith:hs.test"))})})}};
    // The title is built from the heroes in their order. Ann has a display name; the other member
    // is given none, so the local part bob_smith turns into Bob Smith.
    answer["rooms"]["join"][group.toStdString()]["summary"] = {{"m.heroes", {kAnn.toStdString(), "@bob_smith:hs.test"}}};
    apply(answer);
    EXPECT_EQ(matrix_service::displayNameOf(*room(group)), QStringLiteral("Ann, Bob Smith")) << "no \"Group with\"";

    const QString alone = QStringLiteral("!alone:hs.test");
    nlohmann::json own = {{"rooms", rooms({joinedRoom(alone, nlohmann::json::array({memberEvent(kMe)}))})}};
    // The only hero is the own user, who is left out of the title, so nothing remains and the
    // title is empty.
    own["rooms"]["join"][alone.toStdString()]["summary"] = {{"m.heroes", {kMe.toStdString()}}};
    apply(own);
    EXPECT_EQ(matrix_service::displayNameOf(*room(alone)), QString());

    const QString invited = QStringLiteral("!inv:hs.test");
    nlohmann::json invite;
    // An invited room has just these few state events. The inviter is the sender of the own member
    // event, and the name shown for her comes from her member event beside it.
    invite["rooms"]["invite"][invited.toStdString()]["invite_state"]["events"] = {
        memberEvent(kAnn, QStringLiteral("join"), {{"displayname", "Ann"}}),
        stateEvent(QStringLiteral("m.room.member"), kMe, {{"membership", "invite"}}, kAnn)};
    apply(invite);
    EXPECT_EQ(matrix_service::displayNameOf(*room(invited)), QStringLiteral("Invited by Ann"));
}

TEST(RoomHelpers, DeepJsonEqualityAndPresence) {
    using nlohmann::json;
    EXPECT_TRUE(matrix_service::sameJson(json::parse(R"({"a":[1,{"b":2}],"c":null})"), json::parse(R"({"c":null,"a":[1,{"b":2}]})")));
    // The order of keys does not matter, as the check above shows, but the order of list entries
    // does.
    EXPECT_FALSE(matrix_service::sameJson(json::parse(R"({"a":[1,2]})"), json::parse(R"({"a":[2,1]})")));
    EXPECT_FALSE(matrix_service::sameJson(json::parse(R"({"a":1})"), json::parse(R"({"a":1,"b":1})")));
    // Values of different types are not converted: the number 1 is not the text 1.
    EXPECT_FALSE(matrix_service::sameJson(json(1), json("1")));

    // Online needs no time of last activity; a state other than online is of use only with one. So
    // unavailable with a time gives a last-seen value, while offline without a time gives nothing.
    EXPECT_EQ(matrix_service::presenceOf(matrix_service::CachedPresence{QStringLiteral("online"), std::nullopt}),
              std::optional<UserPresence>(UserPresence::onlineNow()));
    const QDateTime seen(QDate(2026, 1, 1), QTime(9, 0));
    const auto away = matrix_service::presenceOf(matrix_service::CachedPresence{QStringLiteral("unavailable"), seen});
    ASSERT_TRUE(away);
    EXPECT_FALSE(away->online);
    EXPECT_EQ(away->lastSeen, seen);
    EXPECT_FALSE(matrix_service::presenceOf(matrix_service::CachedPresence{QStringLiteral("offline"), std::nullopt}));
    EXPECT_FALSE(matrix_service::presenceOf(std::nullopt));
}

TEST(RoomHelpers, PictureReadsTheFileOrFailsWithItsError) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("me.png"));
    {
        // The inner block closes the file at its end, so the bytes are written out before picture
        // reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    OutgoingFile file;
    file.path = path;
    file.name = QStringLiteral("me.png");
    const auto picture = wait(matrix_service::picture(file));
    EXPECT_EQ(picture.bytes, QByteArray("PNGDATA"));
    // The bytes are no real PNG and no type was set on the file, so image/png can come only from
    // the file name.
    EXPECT_EQ(picture.mimeType, QStringLiteral("image/png"));

    file.path = dir.file(QStringLiteral("missing.png"));
    try {
        wait(matrix_service::picture(file));
        // Reached only if no exception came; without it a call that quietly succeeds would pass
        // the test.
        FAIL();
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
        EXPECT_TRUE(e.message() && !e.message()->isEmpty());
    }
}

// ---------------------------------------------------------------- change signal

TEST_F(RoomViewsTest, TheChangeSignalTellsTheChatListBeforeItsListenersHear) {
    const QString a = QStringLiteral("!a:hs.test");
    join(a, {});
    join(QStringLiteral("!b:hs.test"), {});
    auto& list = parts().chatList;
    // Builds the rows once up front, so that the counts taken in the listener cover only rows made
    // anew after a change.
    list.chats();
    std::vector<long> built;
    // The listener asks for the chats while it is being told. Had the chat list not heard of the
    // change yet, it would hand out its old rows and the difference would be 0.
    auto sub = core().chatsChanged().stream().listen([&](const std::optional<QString>&) {
        const long before = list.mappedCount();
        list.chats();
        built.push_back(list.mappedCount() - before);
    });
    core().chatsChanged().add(a);
    core().chatsChanged().add(std::nullopt);
    // Naming !a rebuilds its one row; a change without a room id rebuilds the rows of both joined
    // rooms. The result is checked right after add, so listeners are called before add returns.
    EXPECT_EQ(built, (std::vector<long>{1, 2})) << "one chat's row, then every row";
    core().chatsChanged().close();
    core().chatsChanged().add(a);
    EXPECT_EQ(built.size(), 2u) << "closed";
}

TEST_F(RoomViewsTest, AccountDataChangesTheRowsOnlyWhenTheyReadIt) {
    // The row shows Ann as the last message's sender.
    applyRooms(rooms({joinedRoom(QStringLiteral("!a:hs.test"), nlohmann::json::array({memberEvent(kMe)}),
                                 nlohmann::json::array({message(QStringLiteral("$1"), QStringLiteral("@ann:hs.test"), QStringLiteral("hi"))}))}));
    auto& list = parts().chatList;
    list.chats();
    long before = list.mappedCount();
    sync(syncAnswer(nlohmann::json::object(),
                    accountData(QStringLiteral("com.vantor.contacts"),
                                {{"v", 1}, {"contacts", {{"@ann:hs.test", {{"first_name", "Annie"}}}}}})));
    list.chats();
    // There is a single room, so one more mapped row means that its row was built again for the
    // new contact name.
    EXPECT_EQ(list.mappedCount(), before + 1) << "contact names show in rows";
    before = list.mappedCount();
    // The list is asked again after this type too; the count stays the same because no row reads
    // it.
    sync(syncAnswer(nlohmann::json::object(), accountData(QStringLiteral("com.vantor.something"), {{"v", 1}})));
    list.chats();
    EXPECT_EQ(list.mappedCount(), before);
}

TEST_F(RoomViewsTest, TheForumIndexIsRebuiltOnlyWhenRoomsChange) {
    const QString space = QStringLiteral("!space:hs.test");
    const QString general = QStringLiteral("!general:hs.test");
    const QString topic = QStringLiteral("!topic:hs.test");
    const QString orphan = QStringLiteral("!orphan:hs.test");
    // Rooms of a forum are matched by the number after channel: the space has channel:9:-1, the
    // general room channel:9, and the topic added later channel:9:5. The orphan belongs to channel
    // 8, for which no space is joined.
    join(space, {createState(kBot, true), bridgeState(QStringLiteral("channel:9:-1"))});
    join(general, {createState(kBot), bridgeState(QStringLiteral("channel:9"))});
    join(orphan, {createState(kBot), bridgeState(QStringLiteral("channel:8:3"))});

    auto first = core().forums();
    EXPECT_EQ(core().forums(), first) << "nothing changed";
    // The general room counts as a topic of its forum, so there is one before the real topic
    // arrives and there are two after it.
    ASSERT_EQ(first->topicsOf(space).size(), 1u);
    EXPECT_EQ(first->forumOf(general)->id(), space);
    EXPECT_FALSE(first->forumOf(orphan)) << "its channel has no space";
    EXPECT_FALSE(first->knowsSpace(orphan));
    sync(syncAnswer(nlohmann::json::object(), accountData(QStringLiteral("com.vantor.contacts"), {{"v", 1}})));
    EXPECT_EQ(core().forums(), first) << "account data moves no room";

    // A new room in the answer makes the index out of date, so the next call to forums returns
    // another one. The old one in first is left as it was.
    sync(syncAnswer(rooms({joinedRoom(topic, {memberEvent(kMe), createState(kBot), bridgeState(QStringLiteral("channel:9:5"))})})));
    auto second = core().forums();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->topicsOf(space).size(), 2u);
    EXPECT_EQ(core().forumOfTopic(*room(topic))->id(), space);
    // The space is the forum itself and not one of its topics, so it has no forum above it.
    EXPECT_FALSE(core().forumOfTopic(*room(space)));
}

} // namespace
} // namespace tolm::test
