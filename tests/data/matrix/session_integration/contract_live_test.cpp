// The operations the contract hands out from the built parts, called through
// ChatService& on a signed-in service against the real home server.

#include "support/service_rig.h"

#include "data/matrix/push.h"
#include "data/not_built.h"
#include "matrix_client/room.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Reads the server's side over HTTP with the user's own token, so the tests compare what the
// service wrote with what the server holds, apart from the client's local state.
class ContractLive : public HomeserverTest {
protected:
    // The user's room rule of the chat, or 404.
    RawReply roomRule(const QString& chat, const QString& access) {
        // Uses request rather than call because the tests need the status: after unmuting, a 404
        // is the expected answer.
        return hs().request("GET", "/_matrix/client/v3/pushrules/global/room/" + Homeserver::segment(chat), {},
                            std::nullopt, access);
    }
    json muteData(const QString& userId, const QString& chat, const QString& access) {
        return hs().call("GET", "/_matrix/client/v3/user/" + Homeserver::segment(userId) + "/rooms/" +
                                    Homeserver::segment(chat) + "/account_data/com.vantor.mute",
                         std::nullopt, access);
    }
};

} // namespace

// Goes through the mute states in order: for good, for a while, for good again, unmuted. A mute
// for good lives in a push rule and a timed one in the room's account data, so both places are
// checked after a change.
TEST_F(ContractLive, MutesReachThePushRulesAndTheTimedMute) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("mutes");
    ChatService& contract = rig.make();
    run(contract.session().init());
    rig.signIn(me);
    const QString access = rig.accessToken();
    const QString userId = hs().userIdOf(me);
    const QString chat = hs().createRoom(HomeserverLogin{userId, access, {}});
    // The room was made over HTTP, beside the service. The client learns of it by syncing, and
    // localState below dereferences the room pointer.
    ASSERT_TRUE(rig.until([&] { return rig.client().room(chat) != nullptr; }));

    auto& push = rig.parts().push;
    // Reads the client's own copy of the rules. That copy follows the server with a delay, so it
    // is polled with until, while the server is asked as soon as an operation ends.
    const auto localState = [&] { return push.pushRuleStateOf(*rig.client().room(chat)); };

    // For good: mentions only.
    run(contract.mutes().setMuted(chat, true));
    const RawReply muted = roomRule(chat, access);
    ASSERT_TRUE(muted.ok()) << muted.describe().toStdString();
    // The rule exists but has no actions, so ordinary messages do not notify.
    EXPECT_EQ(muted.json()["actions"], json::array()) << "only mentions notify";
    ASSERT_TRUE(rig.until([&] { return localState() == PushRuleMode::mentionsOnly; }));

    // For a while: the timed mute replaces the rule.
    const QDateTime end = rig.clock->now().addSecs(600);
    run(contract.mutes().muteFor(chat, 600s));
    EXPECT_EQ(muteData(userId, chat, access), (json{{"until", end.toMSecsSinceEpoch()}}));
    EXPECT_EQ(roomRule(chat, access).status, 404) << "a timed mute replaces a mute for good";
    EXPECT_EQ(push.mutedUntil(*rig.client().room(chat)), end);
    // The push rule state knows nothing of the timed mute. It reads notify although mutedUntil
    // still gives an end, so a caller has to look at both.
    ASSERT_TRUE(rig.until([&] { return localState() == PushRuleMode::notify; }));

    // Unmuted: no rule, and the timed mute is cleared.
    run(contract.mutes().setMuted(chat, true));
    ASSERT_TRUE(rig.until([&] { return localState() == PushRuleMode::mentionsOnly; }));
    run(contract.mutes().setMuted(chat, false));
    EXPECT_EQ(roomRule(chat, access).status, 404);
    // A cleared mute is an empty object, not a missing entry.
    EXPECT_EQ(muteData(userId, chat, access), json::object());
    EXPECT_FALSE(push.mutedUntil(*rig.client().room(chat)).has_value());

    // An unknown chat is refused as unknown, not as signed out.
    try {
        run(contract.mutes().setMuted(QStringLiteral("!nowhere:") + hs().serverName(), true));
        FAIL() << "an unknown chat cannot be muted";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::unknown);
        // NotBuiltYet can be caught as a ChatException too, so the error code alone would not show
        // that the operation is really there. The null cast does.
        EXPECT_EQ(dynamic_cast<const NotBuiltYet*>(&e), nullptr);
    }
}

// Ann has no service here: her profile is written over HTTP, and the viewer's service reads it.
// That shows the values come from the server and not from local state.
TEST_F(ContractLive, ProfilesShowTheSavedNameTheAboutTextAndAnMxcPicture) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("viewer");
    const HomeserverLogin ann = hs().loginWithJwt(Homeserver::uniqueLocalpart("ann"));
    const QString profile = "/_matrix/client/v3/profile/" + Homeserver::segment(ann.userId);
    hs().call("PUT", profile + "/displayname", json{{"displayname", "Ann L."}}, ann.accessToken);
    // The about text is a profile field of its own, sent under the same key in path and body.
    hs().call("PUT", profile + "/com.vantor.about", json{{"com.vantor.about", "Tea and trains"}}, ann.accessToken);
    hs().call("PUT", profile + "/avatar_url", json{{"avatar_url", "mxc://elsewhere/pic"}}, ann.accessToken);

    ChatService& contract = rig.make();
    run(contract.session().init());
    rig.signIn(me);

    const UserProfile seen = run(contract.profile().getProfile(ann.userId));
    EXPECT_EQ(seen.userId, ann.userId);
    EXPECT_EQ(seen.name, QStringLiteral("Ann L."));
    EXPECT_EQ(seen.about, QStringLiteral("Tea and trains"));
    // The address names another server and is passed on as it stands, not turned into a download
    // address.
    EXPECT_EQ(seen.avatar, std::optional<QString>(QStringLiteral("mxc://elsewhere/pic")));

    // First and last name are kept apart and joined with a space for display, so "Ann Lee" takes
    // the place of "Ann L.".
    run(contract.contacts().setContactName(ann.userId, ContactName{QStringLiteral("Ann"), QStringLiteral("Lee")}));
    EXPECT_EQ(run(contract.profile().getProfile(ann.userId)).name, QStringLiteral("Ann Lee"))
        << "the saved name wins over the profile's";

    // The own profile is changed through the same group.
    run(contract.profile().setDisplayName(QStringLiteral("Me")));
    EXPECT_EQ(run(contract.profile().getProfile(rig.client().userId())).name, QStringLiteral("Me"));
}

TEST_F(ContractLive, ThePusherIsPostedAndDeleted) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("pushed");
    ChatService& contract = rig.make();
    run(contract.session().init());
    rig.signIn(me);
    const QString access = rig.accessToken();
    // Asks the server anew at every call, so the list shows the state after the last operation.
    const auto pushers = [&] { return hs().call("GET", "/_matrix/client/v3/pushers", std::nullopt, access)["pushers"]; };

    // Without a gateway address nothing is posted.
    EXPECT_THROW(run(contract.pushers().registerPusher(QStringLiteral("key-1"), false, QStringLiteral("en"))),
                 ChatException);
    EXPECT_TRUE(pushers().empty());

    // The same sign-in on a deployment that has a gateway.
    const QString gateway = QStringLiteral("http://127.0.0.1:9/_matrix/push/v1/notify");
    // Set before make, so the new service is built with the address. From here on the test uses
    // withGateway, not contract.
    rig.pushGatewayUrl = QUrl(gateway);
    ChatService& withGateway = rig.make();
    run(withGateway.session().init());
    // No second signIn takes place. The same token shows that the session came from the store, and
    // it keeps access valid for reading the pushers.
    ASSERT_EQ(rig.accessToken(), access) << "the sign-in was kept";
    run(withGateway.pushers().registerPusher(QStringLiteral("key-1"), false, QStringLiteral("en")));
    // The same key again must update the pusher and not add a second one: one entry is left, and
    // its language is ru, not en.
    run(withGateway.pushers().registerPusher(QStringLiteral("key-1"), true, QStringLiteral("ru")));
    json listed = pushers();
    // Stops here if the list is empty, since the checks below index its first entry.
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["pushkey"], "key-1");
    EXPECT_EQ(listed[0]["app_id"], "com.vantor.chat");
    EXPECT_EQ(listed[0]["app_display_name"], "Vantor Chat");
    EXPECT_EQ(listed[0]["device_display_name"], "Tolm by Vantor Mac");
    EXPECT_EQ(listed[0]["kind"], "http");
    EXPECT_EQ(listed[0]["lang"], "ru");
    EXPECT_EQ(listed[0]["data"]["url"], gateway.toStdString());
    // In this format the gateway is sent ids and counts, not the text of the message.
    EXPECT_EQ(listed[0]["data"]["format"], "event_id_only");

    run(withGateway.pushers().unregisterPusher(QStringLiteral("key-1")));
    EXPECT_TRUE(pushers().empty());
}
