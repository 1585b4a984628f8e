/*
 * Drives the whole service against the home server and checks each result from two sides: through
 * the signed-in client and through plain HTTP calls on the server. The tests cover mutes kept as
 * push rules, mutes with an end kept in the room's account data, and contact names kept in the
 * user's account data. Where a second client of the same user is needed, another login of that
 * user writes and reads the data behind the service's back. Time in the mute test is the rig's own
 * clock, moved by hand. Changes that reach the client through a sync are waited for with until,
 * while those promised at once are read directly.
 */
#include "support/service_rig.h"

#include "data/matrix/contacts.h"
#include "data/matrix/names.h"
#include "data/matrix/push.h"
#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class MutesTest : public HomeserverTest {};
class ContactNamesTest : public HomeserverTest {};

} // namespace

TEST_F(MutesTest, AChatIsMutedAndUnmutedThroughPushRules) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("muter");
    const HomeserverLogin other = hs().loginWithJwt(me);
    // Another client muted this chat completely; this one turns that into
    // mentions only, so a mention still reaches the user.
    const QString silenced = hs().createRoom(other);
    // The full mute is an override rule that bears the room id as its rule id and matches on
    // room_id. It is on the server before the service signs in, so the service finds it there and
    // has to convert it.
    hs().call("PUT", "/_matrix/client/v3/pushrules/global/override/" + Homeserver::segment(silenced),
              json{{"actions", {"dont_notify"}},
                   {"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", silenced.toStdString()}}}}},
              other.accessToken);
    const QString chat = hs().createRoom(other);

    auto& service = rig.make();
    run(service.session().init());
    rig.signIn(me);
    auto& push = rig.parts().push;
    // A room the client doesn't know yet reads as notify. The waits for mentionsOnly and
    // dontNotify can't pass early because of that, but a wait for notify could, so the chat must
    // be known first.
    const auto stateOf = [&](const QString& id) {
        auto room = rig.client().room(id);
        return room ? push.pushRuleStateOf(*room) : PushRuleMode::notify;
    };
    ASSERT_TRUE(rig.until([&] { return stateOf(silenced) == PushRuleMode::mentionsOnly; }));
    // The old override rule has to be gone from the server. Left in place, it would go on
    // silencing mentions whatever the client shows.
    EXPECT_EQ(hs().request("GET", "/_matrix/client/v3/pushrules/global/override/" + Homeserver::segment(silenced), {}, std::nullopt,
                           other.accessToken)
                  .status,
              404);

    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));
    EXPECT_FALSE(push.isMuted(*rig.client().room(chat)));
    run(rig.parts().mutes.setPushRuleState(chat, PushRuleMode::mentionsOnly));
    ASSERT_TRUE(rig.until([&] { return stateOf(chat) == PushRuleMode::mentionsOnly; }));
    // Mentions only counts as muted: isMuted is false under notify and true here, though a mention
    // still gets through.
    EXPECT_TRUE(push.isMuted(*rig.client().room(chat)));
    run(rig.parts().mutes.setPushRuleState(chat, PushRuleMode::dontNotify));
    ASSERT_TRUE(rig.until([&] { return stateOf(chat) == PushRuleMode::dontNotify; }));
    run(rig.parts().mutes.setPushRuleState(chat, PushRuleMode::notify));
    ASSERT_TRUE(rig.until([&] { return stateOf(chat) == PushRuleMode::notify; }));
    EXPECT_FALSE(push.isMuted(*rig.client().room(chat)));
}

TEST_F(MutesTest, ATimedMuteEndsOnTime) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("timed");
    auto& service = rig.make();
    run(service.session().init());
    rig.signIn(me);
    const QString access = rig.accessToken();
    // The room is created with the service's own token, so this test needs no second login.
    const QString chat = hs().createRoom(HomeserverLogin{hs().userIdOf(me), access, {}});
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));
    auto room = rig.client().room(chat);
    auto& push = rig.parts().push;

    const QDateTime end = rig.clock->now().addSecs(600);
    run(rig.parts().mutes.setMutedUntil(room, end));
    // Called after the mute is set and before the clock moves, so that the end is being watched
    // when its time comes.
    push.watchMuteEnds();
    EXPECT_EQ(push.mutedUntil(*room), end) << "readers see the mute before the server's echo";
    EXPECT_TRUE(push.isMuted(*room));
    const QString path = "/_matrix/client/v3/user/" + Homeserver::segment(hs().userIdOf(me)) + "/rooms/" + Homeserver::segment(chat) +
                         "/account_data/com.vantor.mute";
    // The whole object is compared: the end as milliseconds since the epoch under one key, and
    // nothing beside it.
    EXPECT_EQ(hs().call("GET", path, std::nullopt, access), (json{{"until", end.toMSecsSinceEpoch()}}));

    // 599 of the 600 seconds leave the mute standing. One second more lands exactly on the end, so
    // the mute is over at that instant and not just after it.
    rig.clock->advance(599s);
    EXPECT_TRUE(push.isMuted(*room));
    rig.clock->advance(1s);
    EXPECT_FALSE(push.mutedUntil(*room)) << "the end timer cleared it";
    // The clock set off this write, so there is no task to run to its end and the server is polled
    // instead. A cleared mute leaves an empty object.
    ASSERT_TRUE(rig.untilReal([&] { return hs().call("GET", path, std::nullopt, access) == json::object(); }));

    // A mute of three days waits no longer than a day at a time.
    const QDateTime far = rig.clock->now().addDays(3);
    run(rig.parts().mutes.setMutedUntil(room, far));
    push.watchMuteEnds();
    rig.clock->advance(std::chrono::hours(24));
    EXPECT_EQ(push.mutedUntil(*room), far);
    EXPECT_TRUE(push.watchesMuteEnds()) << "armed again for the next day";
    // 24 and 48 hours make exactly the three days, so the end itself is again the first moment
    // without a mute.
    rig.clock->advance(std::chrono::hours(48));
    EXPECT_FALSE(push.mutedUntil(*room));

    // Writing the end the room already holds writes nothing.
    run(rig.parts().mutes.setMutedUntil(room, std::nullopt));
}

TEST_F(ContactNamesTest, ContactNamesChangeChatTitles) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("namer");
    const QString meId = hs().userIdOf(me);
    // A second session of the same user, which stands for another client on the same account data.
    // The friend below is a different user.
    const HomeserverLogin other = hs().loginWithJwt(me);
    const HomeserverLogin friendly = hs().loginWithJwt(Homeserver::uniqueLocalpart("pal"));
    hs().call("PUT", "/_matrix/client/v3/profile/" + Homeserver::segment(friendly.userId) + "/displayname",
              json{{"displayname", "Server Name"}}, friendly.accessToken);
    const QString chat = hs().createRoom(other, json{{"is_direct", true}, {"invite", {friendly.userId.toStdString()}}});
    hs().join(friendly, chat);
    // Creating the room with is_direct does not fill in the creator's m.direct, so the test writes
    // it: the friend's user id with the list of direct chats.
    hs().call("PUT", "/_matrix/client/v3/user/" + Homeserver::segment(meId) + "/account_data/m.direct",
              json{{friendly.userId.toStdString(), {chat.toStdString()}}}, other.accessToken);

    auto& service = rig.make();
    run(service.session().init());
    rig.signIn(me);
    auto& names = rig.core().names();
    // Fixes the title before a contact name exists, and makes sure the chats are known, which the
    // immediate first value of the feed below depends on.
    ASSERT_TRUE(rig.until([&] {
        auto room = rig.client().room(chat);
        return room && names.titleOf(*room) == QStringLiteral("Server Name");
    }));

    std::vector<std::map<QString, ContactName>> seen;
    auto feed = service.contacts().watchContactNames();
    auto sub = feed->listen([&](const std::map<QString, ContactName>& m) { seen.push_back(m); });
    ASSERT_EQ(seen.size(), 1u) << "the chats are known: the current names at once";
    EXPECT_TRUE(seen.back().empty());

    run(service.contacts().setContactName(friendly.userId, ContactName{"Best", "Friend"}));
    EXPECT_EQ(names.titleOf(*rig.client().room(chat)), QStringLiteral("Best Friend")) << "at once, before the echo";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().at(friendly.userId), (ContactName{"Best", "Friend"}));
    const QString path = "/_matrix/client/v3/user/" + Homeserver::segment(meId) + "/account_data/com.vantor.contacts";
    const json stored = hs().call("GET", path, std::nullopt, other.accessToken);
    EXPECT_EQ(stored["v"], 1);
    EXPECT_EQ(stored["contacts"][friendly.userId.toStdString()]["first_name"], "Best");

    // A key another client wrote survives our rewrite.
    json withExtra = stored;
    withExtra["x_other_client"] = true;
    // No sync is awaited between this write and the next one from the service. A rewrite built on
    // a copy held from before would lose the extra key.
    hs().call("PUT", path, withExtra, other.accessToken);
    run(service.contacts().setContactName(friendly.userId, std::nullopt));
    // Without a contact name the title falls back to the friend's display name. The document keeps
    // an empty contacts object.
    EXPECT_EQ(names.titleOf(*rig.client().room(chat)), QStringLiteral("Server Name"));
    const json cleared = hs().call("GET", path, std::nullopt, other.accessToken);
    EXPECT_EQ(cleared["x_other_client"], true);
    EXPECT_EQ(cleared["contacts"], json::object());

    // A document of a later version is shown but never overwritten.
    hs().call("PUT", path,
              json{{"v", 2}, {"contacts", {{friendly.userId.toStdString(), {{"first_name", "Newer"}}}}}},
              other.accessToken);
    ASSERT_TRUE(rig.until([&] { return names.titleOf(*rig.client().room(chat)) == QStringLiteral("Newer"); }));
    // FAIL leaves the test at once without throwing, so the catch below handles nothing but the
    // refusal from the service.
    try {
        run(service.contacts().setContactName(friendly.userId, ContactName{"Mine", ""}));
        FAIL() << "a newer document was overwritten";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::notAllowed);
    }
    // Still version 2, so the refusal came before anything was written.
    EXPECT_EQ(hs().call("GET", path, std::nullopt, other.accessToken)["v"], 2);
}
