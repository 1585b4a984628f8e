// The demo's answering peer against the real home server: a caller's call
// layer calls it through room events and /sync; the peer's timers run on a
// fake clock and media is the in-memory WebRTC stack.
#include "support/fake_clock.h"
#include "support/fake_webrtc.h"
#include "support/homeserver.h"

#include "call_peer/call_peer.h"
#include "matrix_client/api.h"
#include "matrix_client/call_layer.h"
#include "matrix_client/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::mx;
using namespace tolm::test;
using nlohmann::json;

namespace {

struct PeerCallerDelegate final : CallLayer::Delegate {
    explicit PeerCallerDelegate(FakeEngine& e) : engine(e) {}
    void handleNewCall(CallSession&) override {}
    void handleCallEnded(CallSession& call) override { ended.push_back(call.callId()); }
    void registerListeners(CallSession&) override {}
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& c) override {
        return engine.createPeerConnection(c);
    }
    rtc::MediaDevices& mediaDevices() override { return engine.mediaDevices(); }
    FakeEngine& engine;
    std::vector<QString> ended;
};

// A side of the test that follows /sync: the raw timeline of the room and
// what it hands on.
struct SyncedUser {
    HomeserverLogin login;
    QString since;
    std::vector<json> events; // every timeline event seen, all rooms
};

struct CallTaskOutcome {
    bool done = false;
    std::exception_ptr error;
    CallSession* call = nullptr;
};

QCoro::Task<void> keepPlacedCall(QCoro::Task<CallSession*> task, std::shared_ptr<CallTaskOutcome> out) {
    try {
        out->call = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

class CallPeerLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clock->setNow(QDateTime::currentDateTime());
        anna.login = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("anna")));
        caller.login = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("caller")));
        annaApi.setHomeServer(hs().baseUrl());
        annaApi.setAccessToken(anna.login.accessToken);
        callerApi.setHomeServer(hs().baseUrl());
        callerApi.setAccessToken(caller.login.accessToken);
        annaSignalling = std::make_unique<demo::ApiCallSignalling>(annaApi, anna.login.userId, anna.login.deviceId);
        callerSignalling =
            std::make_unique<demo::ApiCallSignalling>(callerApi, caller.login.userId, caller.login.deviceId);
        peer = std::make_unique<demo::CallPeer>(*annaSignalling, annaEngine, clock, timings);
        callerLayer = std::make_unique<CallLayer>(*callerSignalling, callerDelegate, SystemClock::shared());
    }
    void TearDown() override {
        scope.cancel();
        callerLayer.reset();
        peer.reset();
    }

    // Anna's direct chat with the caller, as the demo seeds it.
    QString directChat() {
        const QString room = hs().createRoom(anna.login, json{{"preset", "trusted_private_chat"},
                                                             {"is_direct", true},
                                                             {"invite", {caller.login.userId.toStdString()}}});
        hs().join(caller.login, room);
        setDirect(json{{caller.login.userId.toStdString(), {room.toStdString()}}});
        return room;
    }
    void setDirect(const json& direct) {
        hs().call("PUT",
                  QStringLiteral("/_matrix/client/v3/user/%1/account_data/m.direct")
                      .arg(Homeserver::segment(anna.login.userId)),
                  direct, anna.login.accessToken);
    }

    json syncOf(SyncedUser& user) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("0"));
        if (!user.since.isEmpty()) query.addQueryItem(QStringLiteral("since"), user.since);
        json sync = hs().call("GET", QStringLiteral("/_matrix/client/v3/sync"), std::nullopt,
                              user.login.accessToken, query);
        user.since = QString::fromStdString(sync.value("next_batch", ""));
        for (const auto& [room, data] : sync["rooms"]["join"].items())
            for (const auto& event : data["timeline"]["events"]) user.events.push_back(event);
        return sync;
    }
    void pollBoth() {
        json sync = syncOf(anna);
        for (const auto& event : annaAccountData) sync["account_data"]["events"].push_back(event);
        peer->handleSync(sync);
        callerLayer->handleSignals(callSignalsOfSync(syncOf(caller)));
    }
    // Polls both sides until pred holds; the peer's clock moves by step each
    // round (the connection's own short timers), never past what a test holds.
    template <class Pred>
    bool until(Pred pred, std::chrono::milliseconds step = std::chrono::milliseconds(0), int limitMs = 30000) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pollBoth();
            if (step.count() > 0) clock->advance(step);
        }
        return true;
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pollBoth();
        }
    }
    static std::vector<json> ofType(const std::vector<json>& events, const char* type) {
        std::vector<json> out;
        for (const auto& e : events)
            if (e.value("type", "") == type) out.push_back(e);
        return out;
    }

    CallSession* place(const QString& room, CallType type) {
        auto placed = std::make_shared<CallTaskOutcome>();
        scope.spawn(keepPlacedCall(callerLayer->placeCall(room, anna.login.userId, type), placed));
        if (!until([&] { return placed->done; })) return nullptr;
        if (placed->error) return nullptr;
        return placed->call;
    }

    std::vector<json> annaAccountData; // added to each of Anna's syncs
    demo::CallPeerTimings timings;     // the demo's own figures
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeEngine engine;     // the caller's
    FakeEngine annaEngine; // the peer's
    SyncedUser anna;
    SyncedUser caller;
    MatrixApi annaApi{std::make_shared<QtHttpClient>()};
    MatrixApi callerApi{std::make_shared<QtHttpClient>()};
    std::unique_ptr<demo::ApiCallSignalling> annaSignalling;
    std::unique_ptr<demo::ApiCallSignalling> callerSignalling;
    std::unique_ptr<demo::CallPeer> peer;
    PeerCallerDelegate callerDelegate{engine};
    std::unique_ptr<CallLayer> callerLayer;
    TaskScope scope;
};

TEST_F(CallPeerLive, RingsAnswersAfterTwoRingsAndHangsUpWithTheCaller) {
    const QString room = directChat();
    rounds(1);
    CallSession* out = place(room, CallType::video);
    ASSERT_NE(out, nullptr);

    // The invite rings at Anna's, and the caller is told so.
    ASSERT_TRUE(until([&] { return !ofType(caller.events, demo::kCallRingingType).empty(); }));
    const json ringing = ofType(caller.events, demo::kCallRingingType).front();
    EXPECT_EQ(ringing["sender"], anna.login.userId.toStdString());
    EXPECT_EQ(ringing["content"],
              (json{{"call_id", out->callId().toStdString()},
                    {"party_id", anna.login.deviceId.toStdString()},
                    {"version", "1"}}));
    ASSERT_EQ(peer->liveCalls(), 1u);
    CallSession* in = peer->layer().call(out->callId());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->state(), CallState::ringing);

    // Not a moment before the two rings.
    clock->advance(timings.answerAfter - std::chrono::milliseconds(1));
    rounds(3);
    EXPECT_EQ(in->state(), CallState::ringing);
    EXPECT_EQ(out->state(), CallState::inviteSent);
    EXPECT_TRUE(ofType(caller.events, "m.call.answer").empty());

    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(until([&] { return out->state() == CallState::connected && in->state() == CallState::connected; },
                      std::chrono::milliseconds(50)));
    // A video call is answered with video: the test picture comes back.
    ASSERT_TRUE(out->remoteUserMediaFeed());
    EXPECT_EQ(out->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::video).size(), 1u);
    EXPECT_EQ(out->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::audio).size(), 1u);
    EXPECT_EQ(annaEngine.devices().cameraRequests(), 1);

    out->hangup(QString::fromLatin1(hangup_reason::userHangup));
    ASSERT_TRUE(until([&] { return peer->liveCalls() == 0; }));
    EXPECT_EQ(in->state(), CallState::ended);
    EXPECT_EQ(in->hangupReason(), QStringLiteral("user_hangup"));
    // Anna ends nothing herself: the caller's hang-up is the only one.
    rounds(2);
    for (const auto& hangup : ofType(caller.events, "m.call.hangup"))
        EXPECT_EQ(hangup["sender"], caller.login.userId.toStdString());
}

TEST_F(CallPeerLive, AVoiceCallIsAnsweredWithoutVideoAndEndsAfterTheLongestCall) {
    const QString room = directChat();
    rounds(1);
    CallSession* out = place(room, CallType::voice);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(until([&] { return peer->liveCalls() == 1u; }));
    clock->advance(timings.answerAfter);
    ASSERT_TRUE(until([&] { return out->state() == CallState::connected; }, std::chrono::milliseconds(50)));
    ASSERT_TRUE(out->remoteUserMediaFeed());
    EXPECT_TRUE(out->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::video).empty());
    EXPECT_EQ(annaEngine.devices().cameraRequests(), 0); // a voice call opens no camera

    // The caller never hangs up: the peer does, once the longest call is over.
    clock->advance(timings.longestCall);
    ASSERT_TRUE(until([&] { return out->state() == CallState::ended; }));
    EXPECT_EQ(peer->liveCalls(), 0u);
    const auto hangups = ofType(caller.events, "m.call.hangup");
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0]["sender"], anna.login.userId.toStdString());
}

TEST_F(CallPeerLive, ACallerWhoHangsUpWhileItRingsIsNeverAnswered) {
    const QString room = directChat();
    rounds(1);
    CallSession* out = place(room, CallType::video);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(until([&] { return peer->liveCalls() == 1u; }));
    out->hangup(QString::fromLatin1(hangup_reason::userHangup));
    ASSERT_TRUE(until([&] { return peer->liveCalls() == 0u; }));

    // The rings run out after the call is gone: nothing is sent for it.
    clock->advance(timings.answerAfter);
    rounds(3);
    EXPECT_TRUE(ofType(caller.events, "m.call.answer").empty());
    EXPECT_TRUE(annaEngine.devices().requests.empty()); // Anna's media never opened
}

// Invites that must ring nothing at Anna's.
enum class Refusal { notADirectChat, directChatOfSomeoneElse, ignoredCaller };

class CallPeerRefusesLive : public CallPeerLive, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CallPeerRefusesLive, RingsNothingAndNeverAnswers) {
    QString room;
    switch (GetParam()) {
    case Refusal::notADirectChat:
        // A group room Anna shares with the caller, not listed in her m.direct.
        room = hs().createRoom(anna.login, json{{"preset", "private_chat"},
                                               {"name", "Group"},
                                               {"invite", {caller.login.userId.toStdString()}}});
        hs().join(caller.login, room);
        break;
    case Refusal::directChatOfSomeoneElse: {
        // The room is Anna's direct chat with another user, whom the caller joined.
        const auto other = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("other")));
        room = hs().createRoom(anna.login, json{{"preset", "private_chat"},
                                               {"is_direct", true},
                                               {"invite", {other.userId.toStdString(),
                                                           caller.login.userId.toStdString()}}});
        hs().join(other, room);
        hs().join(caller.login, room);
        setDirect(json{{other.userId.toStdString(), {room.toStdString()}}});
        break;
    }
    case Refusal::ignoredCaller:
        // The server leaves an ignored user's events out of /sync itself; the
        // peer's own rule is checked on syncs that still carry them.
        room = directChat();
        annaAccountData.push_back(
            json{{"type", "m.ignored_user_list"},
                 {"content", {{"ignored_users", {{caller.login.userId.toStdString(), json::object()}}}}}});
        break;
    }
    rounds(1);
    CallSession* out = place(room, CallType::video);
    ASSERT_NE(out, nullptr);
    // Anna's sync brought the invite; the peer turned it away.
    ASSERT_TRUE(until([&] { return !ofType(anna.events, "m.call.invite").empty(); }));
    rounds(3);
    clock->advance(timings.answerAfter);
    rounds(3);
    EXPECT_EQ(peer->liveCalls(), 0u);
    EXPECT_TRUE(peer->layer().calls().empty());
    EXPECT_EQ(out->state(), CallState::inviteSent);
    for (const auto& e : anna.events) {
        if (e.value("sender", "") != anna.login.userId.toStdString()) continue;
        const std::string type = e.value("type", "");
        EXPECT_NE(type, demo::kCallRingingType);
        EXPECT_NE(type.rfind("m.call.", 0), 0u) << type;
    }
    EXPECT_TRUE(annaEngine.connections().empty());
    EXPECT_TRUE(annaEngine.devices().requests.empty());
}

INSTANTIATE_TEST_SUITE_P(Invites, CallPeerRefusesLive,
                         ::testing::Values(Refusal::notADirectChat, Refusal::directChatOfSomeoneElse,
                                           Refusal::ignoredCaller),
                         [](const ::testing::TestParamInfo<Refusal>& param) {
                             switch (param.param) {
                             case Refusal::notADirectChat: return std::string("NotADirectChat");
                             case Refusal::directChatOfSomeoneElse: return std::string("DirectChatOfSomeoneElse");
                             case Refusal::ignoredCaller: return std::string("IgnoredCaller");
                             }
                             return std::string("Unknown");
                         });

} // namespace
