// The call service of two (or three) users on the real home server, each on
// its own real client in this process: the invite rings through /sync, the
// ringing note and the answer travel as room events; media is the in-memory
// WebRTC stack, and once GStreamer over loopback ICE.
#include "data/calls/matrix_call_service.h"

#include "matrix_client/wait.h"
#include "support/fake_webrtc.h"
#include "support/homeserver.h"
#include "support/temp_home.h"

#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/secret_store.h"
#include "platform/gst_webrtc.h"

#include <gtest/gtest.h>

using namespace tolm;
using namespace std::chrono_literals;
using tolm::mx::test::spinUntil;
using tolm::mx::test::wait;
using tolm::test::FakeEngine;
using tolm::test::Homeserver;
using tolm::test::HomeserverTest;
using tolm::test::TempDir;

namespace {

// The limit for a single wait, not for a whole test; directChat alone can use it twice.
constexpr int kCallPatienceMs = 30000;

// One signed-in device with its call service. The service is declared last and so destroyed first,
// ahead of the engine and the client it works with.
struct CallUser {
    QString localpart;
    // A directory per device keeps database, outbox and secrets apart, even when two devices
    // belong to the same user.
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    std::shared_ptr<mx::Client> client;
    // Set just in the GStreamer test; the other tests share the fixture's in-memory engine, and
    // this stays null.
    std::unique_ptr<rtc::Engine> ownEngine;
    std::unique_ptr<MatrixCallService> calls;

    // With no call yet this reports requesting, the same as a call that has just started. Tests
    // therefore wait for later phases, which cannot be mistaken for the absence of a call.
    CallPhase phase() const { return calls->call() ? calls->call()->phase : CallPhase::requesting; }
    // Empty both without a call and while one is running, so a value means that a call has ended.
    std::optional<CallEnd> end() const { return calls->call() ? calls->call()->end : std::nullopt; }
};

class CallServiceLive : public HomeserverTest {
protected:
    // The order matters: running tasks are cancelled first because they work on the services, then
    // each service goes before its client is disposed. Users a test never signed in have a null
    // client, hence the check.
    void TearDown() override {
        scope.cancel();
        for (auto* u : {&carol, &ben2, &ben, &anna}) {
            u->calls.reset();
            if (u->client) u->client->dispose();
        }
    }

    void signIn(CallUser& u, const QString& localpart) {
        u.localpart = localpart;
        mx::ClientOptions o;
        o.databasePath = u.dir->file(QStringLiteral("matrix.sqlite"));
        o.outboxDir = u.dir->file(QStringLiteral("cache/outbox"));
        o.secrets = std::make_shared<mx::FileSecretStore>(u.dir->file(QStringLiteral("secrets")));
        // A short pause between syncs keeps the many event round trips of a call quick.
        o.syncSpacing = 20ms;
        o.slidingSync = true; // as the app syncs
        u.client = std::make_shared<mx::Client>(o);
        wait(u.client->init());
        wait(u.client->checkHomeserver(hs().baseUrl()));
        wait(u.client->loginWithJwt(QString::fromLatin1(hs().mintJwt(localpart)), QStringLiteral("calls")));
    }
    // The call service over the user's client and the given engine.
    void serve(CallUser& u, rtc::Engine& media) {
        MatrixCallService::Options options;
        options.loopbackOnly = true;
        u.calls = std::make_unique<MatrixCallService>(matrixCallClient(u.client), media, [] { return false; },
                                                      options);
    }
    // A direct chat of a with b, in m.direct on both sides.
    QString directChat(CallUser& a, CallUser& b) {
        const QString id = wait(a.client->createRoom(
            {{"is_direct", true}, {"preset", "trusted_private_chat"}, {"invite", {b.client->userId().toStdString()}}}));
        // The join has to wait until b's sync has delivered the invite. This is EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(spinUntil([&] { return b.client->room(id) != nullptr; }, kCallPatienceMs));
        wait(b.client->joinRoom(id));
        // The chat is recorded for both users, each naming the other as the partner.
        for (auto [self, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            nlohmann::json direct = nlohmann::json::object();
            // Setting account data replaces the whole content, so the old map is the starting
            // point. When Ben gets a second chat with Carol, his entry for Anna has to survive.
            if (auto old = self->client->accountData(QStringLiteral("m.direct")); old && old->content().is_object())
                direct = old->content();
            // m.direct maps a user id to a list of rooms. A missing key starts as JSON null, and
            // push_back turns that into an array.
            direct[other->client->userId().toStdString()].push_back(id.toStdString());
            wait(self->client->setAccountData(QStringLiteral("m.direct"), direct));
            // Puts the new map into the local state as well, so that code reading it next need not
            // wait for the sync to bring it back.
            self->client->setAccountDataLocally(QStringLiteral("m.direct"), direct);
        }
        // Both sides must see both members as joined before a call starts; the join request
        // returning does not mean that either sync has caught up.
        EXPECT_TRUE(spinUntil([&] {
            auto ra = a.client->room(id);
            auto rb = b.client->room(id);
            return ra && rb && ra->membership() == mx::Membership::join && rb->membership() == mx::Membership::join &&
                   ra->member(b.client->userId()) && ra->member(b.client->userId())->membership == mx::Membership::join &&
                   rb->member(a.client->userId()) && rb->member(a.client->userId())->membership == mx::Membership::join;
        }, kCallPatienceMs));
        return id;
    }
    // Starts the action without waiting for it; the test then polls the phases with until(). The
    // scope holds the task until TearDown cancels it.
    void act(QCoro::Task<void> task) { scope.spawn(std::move(task)); }
    bool until(const std::function<bool()>& done) { return spinUntil(done, kCallPatienceMs); }

    // Anna calls Ben; Ben answers once it rings; both connect.
    void callAndConnect(const QString& room, bool video) {
        act(anna.calls->start(room, video));
        // Ringing on Anna's side is the return signal from Ben's device, so waiting for both
        // phases covers the invite and the note that answers it.
        ASSERT_TRUE(until([&] { return ben.phase() == CallPhase::incoming && anna.phase() == CallPhase::ringing; }))
            << "anna " << int(anna.phase()) << " ben " << int(ben.phase());
        act(ben.calls->answer());
        ASSERT_TRUE(until([&] { return anna.phase() == CallPhase::connected && ben.phase() == CallPhase::connected; }))
            << "anna " << int(anna.phase()) << " ben " << int(ben.phase());
    }

    // Shared by the users of a test so their in-memory peers can meet. Declared before the users,
    // whose services refer to it, so it outlives them.
    FakeEngine engine;
    CallUser anna, ben, ben2, carol;
    TaskScope scope;
};

TEST_F(CallServiceLive, RingsAnswersMutesTurnsTheCameraOffAndHangsUp) {
    signIn(anna, Homeserver::uniqueLocalpart(QStringLiteral("anna")));
    signIn(ben, Homeserver::uniqueLocalpart(QStringLiteral("ben")));
    const QString room = directChat(anna, ben);
    serve(anna, engine);
    serve(ben, engine);

    callAndConnect(room, true);
    EXPECT_EQ(ben.calls->call()->peerId, anna.client->userId());
    EXPECT_FALSE(ben.calls->call()->cameraOn) << "answering leaves the camera off";
    EXPECT_TRUE(ben.calls->call()->remoteCameraOn);

    act(ben.calls->setMuted(true));
    // Checked without waiting: the own flag must change before the task first suspends. The other
    // side learns of it through an event and has to be polled.
    EXPECT_TRUE(ben.calls->call()->muted);
    EXPECT_TRUE(until([&] { return anna.calls->call()->remoteMuted; }));
    act(anna.calls->setCamera(false));
    EXPECT_FALSE(anna.calls->call()->cameraOn);
    EXPECT_TRUE(until([&] { return !ben.calls->call()->remoteCameraOn; }));

    act(anna.calls->hangUp());
    ASSERT_TRUE(until([&] { return ben.end().has_value(); }));
    EXPECT_EQ(ben.end(), CallEnd::hungUp);
    EXPECT_EQ(anna.end(), CallEnd::hungUp);
}

TEST_F(CallServiceLive, TheCalleesOtherDeviceAnswersElsewhere) {
    const QString benPart = Homeserver::uniqueLocalpart(QStringLiteral("ben"));
    signIn(anna, Homeserver::uniqueLocalpart(QStringLiteral("anna")));
    signIn(ben, benPart);
    // The same localpart on a second client gives one user with two devices.
    signIn(ben2, benPart);
    const QString room = directChat(anna, ben);
    // directChat waited for the first device alone. The second one learns of the room and of
    // m.direct through its own sync, and must know both before the call arrives.
    ASSERT_TRUE(until([&] {
        auto r = ben2.client->room(room);
        return r && r->membership() == mx::Membership::join && ben2.client->directChatPartner(room);
    }));
    serve(anna, engine);
    serve(ben, engine);
    serve(ben2, engine);

    act(anna.calls->start(room, false));
    // Both devices must be ringing before one answers, otherwise the other would have no incoming
    // call to end.
    ASSERT_TRUE(until([&] { return ben.phase() == CallPhase::incoming && ben2.phase() == CallPhase::incoming; }));
    act(ben2.calls->answer());
    ASSERT_TRUE(until([&] { return ben.end().has_value() && ben2.phase() == CallPhase::connected; }));
    EXPECT_EQ(ben.end(), CallEnd::answeredElsewhere);
    EXPECT_TRUE(until([&] { return anna.phase() == CallPhase::connected; }));
}

TEST_F(CallServiceLive, ACallerFindsTheCalleeBusy) {
    signIn(anna, Homeserver::uniqueLocalpart(QStringLiteral("anna")));
    signIn(ben, Homeserver::uniqueLocalpart(QStringLiteral("ben")));
    signIn(carol, Homeserver::uniqueLocalpart(QStringLiteral("carol")));
    const QString room = directChat(anna, ben);
    const QString carolRoom = directChat(carol, ben);
    serve(anna, engine);
    serve(ben, engine);
    serve(carol, engine);

    // Ben has to be in a connected call first; that is what makes the next caller find him busy.
    callAndConnect(room, false);
    act(carol.calls->start(carolRoom, false));
    ASSERT_TRUE(until([&] { return carol.end().has_value(); }));
    EXPECT_EQ(carol.end(), CallEnd::busy);
    EXPECT_EQ(ben.phase(), CallPhase::connected) << "the running call goes on";
    EXPECT_EQ(ben.calls->call()->peerId, anna.client->userId());
}

// The parameter chooses between a video call (true) and a voice call (false).
class CallServiceGstLive : public CallServiceLive, public ::testing::WithParamInterface<bool> {};

TEST_P(CallServiceGstLive, ConnectsOverLoopbackWithGStreamer) {
    if (!rtc::missingGstElements().isEmpty()) GTEST_SKIP() << "GStreamer lacks elements for calls";
    const bool video = GetParam();
    rtc::GstEngineOptions media;
    // Generated media and silent output let the test run without a camera, microphone or
    // loudspeaker.
    media.testSources = true;
    media.silentOutput = true;
    // Separate engines, so the two ends connect through real ICE on loopback. They must exist
    // before serve(), which takes them by reference.
    anna.ownEngine = rtc::makeGstEngine(media);
    ben.ownEngine = rtc::makeGstEngine(media);
    signIn(anna, Homeserver::uniqueLocalpart(QStringLiteral("anna")));
    signIn(ben, Homeserver::uniqueLocalpart(QStringLiteral("ben")));
    const QString room = directChat(anna, ben);
    serve(anna, *anna.ownEngine);
    serve(ben, *ben.ownEngine);

    callAndConnect(room, video);
    ASSERT_TRUE(anna.calls->boundCall());
    // For a voice call the second half is true at once, so just the video run waits for the remote
    // picture.
    EXPECT_TRUE(until([&] { return ben.calls->call()->remoteVideo != nullptr || !video; }));
    if (video) {
        EXPECT_TRUE(ben.calls->call()->remoteCameraOn);
    }
    // Here the callee hangs up, the reverse of the in-memory test.
    act(ben.calls->hangUp());
    ASSERT_TRUE(until([&] { return anna.end().has_value(); }));
    EXPECT_EQ(anna.end(), CallEnd::hungUp);
}

// The generator names the two runs "audio" and "video" in place of the default 0 and 1.
INSTANTIATE_TEST_SUITE_P(Media, CallServiceGstLive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "video" : "audio"; });

} // namespace
