/*
 * Drives the chat service's session against a real home server and checks both sides: what the
 * service reports and what the server holds afterwards. A test builds a ServiceRig over the
 * fixture's server, lets make() build a service and runs init() before signing in. Calling make()
 * again on the same rig plays a restart, with the login, the rooms and the local files of the
 * first run still there when the second init() begins, unless a logout wiped them. The rig's
 * folders and the captured log lines are looked at beside the session's own streams.
 */
#include "support/service_rig.h"

#include "data/connection_monitor.h"
#include "data/matrix/session.h"
#include "platform/files.h"

#include <QFile>
#include <QUrlQuery>
#include <optional>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The fixture swaps Qt's message handler for the length of a test. SetUp and TearDown must stay a
// pair: a handler left behind would go on collecting lines from later tests.
class SessionTest : public HomeserverTest {
protected:
    // Every log line of the test, to prove what never appears in one.
    static inline QStringList logged;
    // Static because Qt takes a plain function pointer, which is also why the lines land in a
    // static list. Nothing is passed on to the previous handler.
    static void capture(QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; }
    void SetUp() override {
        HomeserverTest::SetUp();
        // The list outlives the fixture object, so lines of an earlier test would otherwise still
        // be in it.
        logged.clear();
        previous_ = qInstallMessageHandler(&SessionTest::capture);
    }
    void TearDown() override { qInstallMessageHandler(previous_); }

    // An ASSERT returns only from this function, so a file that cannot be opened marks the test as
    // failed but lets it run on.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    json get(const QString& path, const QString& token) { return hs().call("GET", path, std::nullopt, token); }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(SessionTest, SignsInWithALoginTokenAndKeepsItsUpkeep) {
    ServiceRig rig(hs());
    // Left from an earlier run of nobody: all of it goes at a signed-out start.
    touch(rig.cache() + "/tones/ring.wav");
    touch(rig.media() + "/abc");
    touch(rig.outbox() + "/txn1");
    auto& service = rig.make();
    rig.countSyncs();
    run(service.session().init());
    ASSERT_TRUE(service.session().loggedIn().value());
    EXPECT_FALSE(*service.session().loggedIn().value());
    EXPECT_FALSE(QFile::exists(rig.cache() + "/tones"));
    EXPECT_FALSE(QFile::exists(rig.media()));
    EXPECT_FALSE(QFile::exists(rig.outbox() + "/txn1"));
    EXPECT_EQ(*service.session().connectionStatus().value(), ConnectionStatus::connecting);

    std::vector<bool> states;
    auto sub = service.session().loggedIn().listen([&](const bool& v) { states.push_back(v); });
    const QString me = Homeserver::uniqueLocalpart("session");
    const QByteArray token = hs().mintJwt(me);
    run(service.session().loginWithToken(QString::fromLatin1(token)));
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    ASSERT_TRUE(rig.until([&] { return rig.chatsKnown() && rig.syncs >= 1; }));
    ASSERT_TRUE(rig.until([&] { return *service.session().connectionStatus().value() == ConnectionStatus::connected; }));

    const QString userId = hs().userIdOf(me);
    const QString deviceId = rig.client().deviceId();
    const QString access = rig.accessToken();
    // The device is named, the client info written and the call rules put,
    // each once per login after a real sync answer.
    ASSERT_TRUE(rig.until([&] {
        // request() hands back a reply whatever its status, so a rule or entry not written yet
        // simply reads as not ok and is asked for again. The com.vantor.call rule is read below
        // without a wait, so it has to be there by the time com.vantor.tg_call and the client info
        // are.
        return hs().request("GET", "/_matrix/client/v3/pushrules/global/override/com.vantor.tg_call", {}, std::nullopt,
                            access)
                   .ok() &&
               hs().request("GET", "/_matrix/client/v3/user/" + Homeserver::segment(userId) + "/account_data/com.vantor.client_info",
                            {}, std::nullopt, access)
                   .ok();
    }));
    EXPECT_EQ(get("/_matrix/client/v3/devices/" + Homeserver::segment(deviceId), access).value("display_name", ""),
              "Tolm by Vantor Mac");
    // Compared as a whole object, so an extra key fails as well as a wrong value, and build has to
    // be a number, not text.
    EXPECT_EQ(get("/_matrix/client/v3/user/" + Homeserver::segment(userId) + "/account_data/com.vantor.client_info", access),
              (json{{"version", "2.1.64"}, {"build", 112}, {"platform", "macos"}}));
    const json call = get("/_matrix/client/v3/pushrules/global/override/com.vantor.call", access);
    EXPECT_TRUE(call.value("enabled", false));
    EXPECT_EQ(call["conditions"][0]["pattern"], "m.call.invite");

    for (const QString& line : logged) EXPECT_FALSE(line.contains(QString::fromLatin1(token))) << "a log shows the token";
}

// The token's expiry lies 600 s ahead, so staleness is no ground for the refusal; what fails is
// the signature. The refusal must surface as a ChatException with signInRejected, and another
// exception type would escape the catch and fail the test.
TEST_F(SessionTest, ARefusedTokenIsSignInRejectedWithoutTheToken) {
    ServiceRig rig(hs());
    auto& service = rig.make();
    run(service.session().init());
    // Signed for another server: the home server refuses it.
    const QByteArray forged =
        Homeserver::hs256Jwt("not-the-secret", json{{"sub", "mallory"}, {"exp", QDateTime::currentSecsSinceEpoch() + 600}});
    try {
        run(service.session().loginWithToken(QString::fromLatin1(forged)));
        FAIL() << "the forged token was accepted";
    } catch (const ChatException& e) {
        EXPECT_EQ(e.error(), ChatError::signInRejected) << e.toString().toStdString();
        EXPECT_FALSE(e.toString().contains(QString::fromLatin1(forged)));
    }
    EXPECT_FALSE(*service.session().loggedIn().value());
    for (const QString& line : logged) EXPECT_FALSE(line.contains(QString::fromLatin1(forged)));
}

TEST_F(SessionTest, AStoredLoginStartsSyncingWithoutWaiting) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("restart");
    {
        auto& service = rig.make();
        run(service.session().init());
        rig.signIn(me);
        const QString room = hs().createRoom(HomeserverLogin{hs().userIdOf(me), rig.accessToken(), {}});
        // The restart below needs a room in the store: had the first run ended before its sync
        // brought this one, there would be no stored room to make the chats known.
        ASSERT_TRUE(rig.until([&] { return rig.client().room(room) != nullptr; }));
        touch(rig.cache() + "/tones/ring.wav");
        touch(rig.media() + "/kept");
        touch(rig.outbox() + "/unsent");
    }
    // A new run on the same store and secrets.
    auto& service = rig.make();
    rig.syncs = 0;
    rig.countSyncs();
    // Read when the stored login is restored: the local file clean-up after it
    // may outlast a local server's first answer on a loaded machine.
    std::optional<int> syncsAtSignedIn;
    auto signedInWatch = service.session().loggedIn().listen([&](const bool& in) {
        // Only the first true is noted, with the count of answers at that moment. A false before
        // it is skipped, and a later true leaves the number as it is.
        if (in && !syncsAtSignedIn) syncsAtSignedIn = rig.syncs;
    });
    run(service.session().init());
    EXPECT_TRUE(*service.session().loggedIn().value());
    EXPECT_TRUE(rig.client().isSyncing()) << "the sync loop runs";
    ASSERT_TRUE(syncsAtSignedIn.has_value());
    EXPECT_EQ(*syncsAtSignedIn, 0) << "init did not wait for a sync answer";
    // A signed-in start keeps the media and the outbox, nothing else.
    EXPECT_FALSE(QFile::exists(rig.cache() + "/tones"));
    EXPECT_TRUE(QFile::exists(rig.media() + "/kept"));
    EXPECT_TRUE(QFile::exists(rig.outbox() + "/unsent"));
    // The stored rooms make the chats known before any answer.
    ASSERT_TRUE(rig.untilReal([&] { return rig.chatsKnown(); }));
    EXPECT_FALSE(rig.client().rooms().empty());
    ASSERT_TRUE(rig.until([&] { return rig.syncs >= 1; }));
}

TEST_F(SessionTest, ConnectionStatusFollowsTheSyncAndTheNetwork) {
    ServiceRig rig(hs());
    auto& service = rig.make();
    rig.countSyncs();
    run(service.session().init());
    rig.signIn(Homeserver::uniqueLocalpart("status"));
    ASSERT_TRUE(rig.until([&] { return *service.session().connectionStatus().value() == ConnectionStatus::connected; }));

    std::vector<ConnectionStatus> shown;
    auto sub = service.session().connectionStatus().listen([&](const ConnectionStatus& s) { shown.push_back(s); });
    // Drops whatever the stream delivered while the listener was being added, so the checks below
    // see changes only.
    shown.clear();

    // A flap shorter than 400 ms shows nothing.
    service.session().setNetworkAvailable(false);
    // The network returns at 399 ms, one short of the limit. The clock then runs another 1000 ms,
    // to 1399 in all, which shows that the pending report was dropped and not just late.
    rig.clock->advance(399ms);
    service.session().setNetworkAvailable(true);
    rig.clock->advance(1000ms);
    EXPECT_TRUE(shown.empty());

    // A loss of 400 ms is shown.
    service.session().setNetworkAvailable(false);
    // Exactly 400 ms is already enough. The list must hold this one entry, which also makes the
    // back() below valid.
    rig.clock->advance(400ms);
    ASSERT_EQ(shown, std::vector<ConnectionStatus>{ConnectionStatus::waitingForNetwork});

    // Back: connecting at once; then updating once the server check
    // answers, unless a sync answer makes it connected first.
    service.session().setNetworkAvailable(true);
    EXPECT_EQ(shown.back(), ConnectionStatus::connecting);
    ASSERT_TRUE(rig.until([&] { return shown.back() == ConnectionStatus::connected; }));
    std::vector<ConnectionStatus> withoutUpdating;
    // Whether updating shows up depends on which answer comes first, so it is taken out before the
    // order of the other three is compared.
    for (auto s : shown)
        if (s != ConnectionStatus::updating) withoutUpdating.push_back(s);
    EXPECT_EQ(withoutUpdating, (std::vector<ConnectionStatus>{ConnectionStatus::waitingForNetwork,
                                                              ConnectionStatus::connecting,
                                                              ConnectionStatus::connected}));
}

TEST_F(SessionTest, SignOutEndsTheLoginAndWipesLocalData) {
    ServiceRig rig(hs());
    auto& service = rig.make();
    run(service.session().init());
    const QString me = Homeserver::uniqueLocalpart("leaver");
    rig.signIn(me);
    const QString access = rig.accessToken();
    const QString room = hs().createRoom(HomeserverLogin{hs().userIdOf(me), access, {}});
    ASSERT_TRUE(rig.until([&] { return rig.client().room(room) != nullptr; }));
    touch(rig.media() + "/picture");
    touch(rig.outbox() + "/unsent");

    run(service.session().logout());
    EXPECT_FALSE(*service.session().loggedIn().value());
    EXPECT_FALSE(rig.client().hasAccessToken());
    EXPECT_TRUE(rig.client().rooms().empty());
    EXPECT_FALSE(QFile::exists(rig.media()));
    EXPECT_FALSE(QFile::exists(rig.outbox() + "/unsent"));
    const RawReply whoami = hs().request("GET", "/_matrix/client/v3/account/whoami", {}, std::nullopt, access);
    EXPECT_EQ(whoami.status, 401) << "the server ended the device's token";

    // A new run starts signed out.
    auto& again = rig.make();
    run(again.session().init());
    EXPECT_FALSE(*again.session().loggedIn().value());
}

// The friend and the stranger send the same kind of group invite, but only the friend has a chat
// listed under m.direct. With group_invites set to contacts, the friend's group is joined and the
// stranger's declined, while the stranger's direct chat is still joined. Rooms made by the
// bridge's bot go by who sent the invite.
TEST_F(SessionTest, InvitesAreJoinedOrDeclinedByTheirRules) {
    ServiceRig rig(hs());
    const QString me = Homeserver::uniqueLocalpart("invitee");
    const QString meId = hs().userIdOf(me);
    // Set up as the same user on another device, before this client signs in.
    const HomeserverLogin other = hs().loginWithJwt(me);
    const HomeserverLogin stranger = hs().loginWithJwt(Homeserver::uniqueLocalpart("stranger"));
    const HomeserverLogin friendly = hs().loginWithJwt(Homeserver::uniqueLocalpart("friend"));
    hs().call("PUT", "/_matrix/client/v3/user/" + Homeserver::segment(meId) + "/account_data/com.vantor.privacy",
              json{{"group_invites", "contacts"}}, other.accessToken);
    const QString friendChat = hs().createRoom(friendly, json{{"is_direct", true}, {"invite", {meId.toStdString()}}});
    hs().call("PUT", "/_matrix/client/v3/user/" + Homeserver::segment(meId) + "/account_data/m.direct",
              json{{friendly.userId.toStdString(), {friendChat.toStdString()}}}, other.accessToken);

    auto& service = rig.make();
    run(service.session().init());
    rig.signIn(me);

    const auto invite = [&](const HomeserverLogin& from, json body) {
        body["invite"] = json::array({meId.toStdString()});
        return hs().createRoom(from, body);
    };
    const QString strangerGroup = invite(stranger, json{{"name", "Group"}});
    const QString strangerDirect = invite(stranger, json{{"is_direct", true}});
    const QString friendGroup = invite(friendly, json{{"name", "Friends"}});
    // A room the Telegram bridge's bot made: only the bot itself may bring us in.
    const HomeserverLogin bot = hs().loginWithJwt("telegrambot");
    const QString portal = hs().createRoom(bot, json{{"invite", {stranger.userId.toStdString()}}});
    hs().join(stranger, portal);
    // The stranger is a member by now and so able to invite, which gives a bot-made room with an
    // invite from someone else. It must be declined, while the bot's own invite below is joined
    // although the bot is not in m.direct and the room is not marked direct.
    hs().call("POST", "/_matrix/client/v3/rooms/" + Homeserver::segment(portal) + "/invite", json{{"user_id", meId.toStdString()}},
              stranger.accessToken);
    const QString botPortal = invite(bot, json::object());

    // Asks the server through the user's other device, so the answer does not depend on what the
    // client under test believes. A reply without a membership gives an empty string, which
    // matches neither join nor leave and keeps the wait going.
    const auto membership = [&](const QString& room) -> std::string {
        const RawReply r = hs().request("GET", "/_matrix/client/v3/rooms/" + Homeserver::segment(room) + "/state/m.room.member/" + Homeserver::segment(meId),
                                        {}, std::nullopt, other.accessToken);
        // A left room can no longer be read by the user who left it.
        if (r.status == 403) return "leave";
        return r.json().value("membership", "");
    };
    ASSERT_TRUE(rig.until([&] {
        return membership(strangerGroup) == "leave" && membership(strangerDirect) == "join" &&
               membership(friendGroup) == "join" && membership(portal) == "leave" && membership(botPortal) == "join" &&
               membership(friendChat) == "join";
    }, 100ms, 40000))
        << "stranger group " << membership(strangerGroup) << ", stranger direct " << membership(strangerDirect)
        << ", friend group " << membership(friendGroup) << ", portal by stranger " << membership(portal)
        << ", portal by bot " << membership(botPortal);
    auto& session = rig.parts().session;
    // The server can show the last membership while the session is still busy with its answers.
    // The test waits for that to end, and skips the wait when it already has.
    EXPECT_TRUE(!session.answersInvites() || rig.until([&] { return !session.answersInvites(); }));
}
