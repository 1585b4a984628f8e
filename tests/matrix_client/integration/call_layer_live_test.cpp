// Two call layers talking through the real home server: the invite, the
// answer, the candidates, the selection and the hang-up travel as room
// events and come back through /sync; media is the in-memory WebRTC stack.
#include "support/fake_webrtc.h"
#include "support/homeserver.h"

#include "matrix_client/api.h"
#include "matrix_client/call_layer.h"
#include "matrix_client/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tolm;
using namespace tolm::mx;
using namespace tolm::test;
using nlohmann::json;

namespace {

// The sending half of a side's signalling: what the call layer wants to say becomes a room event
// sent through the side's own MatrixApi. The receiving half is CallLayerLive::poll, which hands
// the events of /sync back to the layer.
class ApiCallSignalling final : public CallSignalling {
public:
    ApiCallSignalling(MatrixApi& api, HomeserverLogin login) : api_(api), login_(std::move(login)) {}
    QString userId() const override { return login_.userId; }
    QString deviceId() const override { return login_.deviceId; }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override {
        // A fresh transaction id for each call. A Matrix server takes a repeated id from the same
        // device as a retry, so a reused one would lose the second event.
        const QString txn = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto sending = sendCallEvent(api_, std::move(roomId), std::move(type), std::move(content), txn);
        co_await std::move(sending);
    }

private:
    // Held by reference, so the MatrixApi has to outlive this object; LiveCallSide declares its
    // api first for that.
    MatrixApi& api_;
    HomeserverLogin login_;
};

// Keeps the sessions it is told of as bare pointers, in the order of the calls, for the test to
// look at. Peer connections come from the engine both sides share, which is how media gets across
// without a network.
class LiveCallDelegate final : public CallLayer::Delegate {
public:
    explicit LiveCallDelegate(FakeEngine& engine) : engine_(engine), devices(engine) {}
    void handleNewCall(CallSession& call) override { newCalls.push_back(&call); }
    void handleCallEnded(CallSession& call) override { endedCalls.push_back(&call); }
    void registerListeners(CallSession&) override {}
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& c) override {
        return engine_.createPeerConnection(c);
    }
    rtc::MediaDevices& mediaDevices() override { return devices; }

private:
    FakeEngine& engine_;

public:
    FakeMediaDevices devices;
    std::vector<CallSession*> newCalls;
    std::vector<CallSession*> endedCalls;
};

// One user's whole client end. Members are built in the order declared and destroyed in reverse,
// so the layer goes before the delegate and signalling it was given, and the signalling before the
// api it refers to.
struct LiveCallSide {
    LiveCallSide(Homeserver& hs, FakeEngine& engine, HomeserverLogin who)
        : login(who), api(std::make_shared<QtHttpClient>()), signalling(api, who), delegate(engine),
          layer(signalling, delegate, SystemClock::shared()) {
        api.setHomeServer(hs.baseUrl());
        api.setAccessToken(who.accessToken);
    }
    HomeserverLogin login;
    MatrixApi api;
    ApiCallSignalling signalling;
    LiveCallDelegate delegate;
    CallLayer layer;
    // Where the next /sync goes on from; empty until the first poll.
    QString since;
    std::vector<CallSignal> seen;
};

// Shared by the test and a spawned coroutine, so it lives as long as either needs it. Read error
// and call once done is true.
struct LiveOutcome {
    bool done = false;
    std::exception_ptr error;
    CallSession* call = nullptr;
};

// Catches what the task throws and keeps it, so that a failed call shows up as an error in the
// test's own checks. The parameters are taken by value because the coroutine may still run after
// the caller's have gone.
QCoro::Task<void> keepLiveCall(QCoro::Task<CallSession*> task, std::shared_ptr<LiveOutcome> out) {
    try {
        out->call = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last and on both paths: a failure ends the wait at once instead of running into the time
    // limit.
    out->done = true;
}

QCoro::Task<void> keepLiveDone(QCoro::Task<void> task, std::shared_ptr<LiveOutcome> out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

class CallLayerLive : public HomeserverTest {
protected:
    void SetUp() override {
        HomeserverTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked before the server is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const auto a = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("caller")));
        const auto b = hs().loginWithJwt(Homeserver::uniqueLocalpart(QStringLiteral("callee")));
        roomId = hs().createRoom(a, json{{"is_direct", true}, {"invite", {b.userId.toStdString()}}});
        hs().join(b, roomId);
        alice = std::make_unique<LiveCallSide>(hs(), engine, a);
        bob = std::make_unique<LiveCallSide>(hs(), engine, b);
        // The first round has no since and fetches the present state; later rounds then bring what
        // is new.
        poll(*alice);
        poll(*bob);
    }
    void TearDown() override {
        // Cancelled before the sides go, since a coroutine still waiting here works on their
        // layers and sessions.
        scope.cancel();
        bob.reset();
        alice.reset();
    }

    // One /sync round of a side; its call events go to its layer.
    void poll(LiveCallSide& side) {
        QUrlQuery query;
        // No long poll: both sides are polled in turn on one thread, and waiting for one would
        // hold up the other.
        query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("0"));
        if (!side.since.isEmpty()) query.addQueryItem(QStringLiteral("since"), side.since);
        const json sync = hs().call("GET", QStringLiteral("/_matrix/client/v3/sync"), std::nullopt,
                                    side.login.accessToken, query);
        side.since = QString::fromStdString(sync.value("next_batch", ""));
        const auto signals = callSignalsOfSync(sync);
        side.seen.insert(side.seen.end(), signals.begin(), signals.end());
        side.layer.handleSignals(signals);
    }
    // The condition is tested before the clock, so one met during the last round still counts.
    // Each round first lets Qt deliver pending replies, then polls both sides.
    template <class Pred>
    bool until(Pred pred, int limitMs = 30000) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            poll(*alice);
            poll(*bob);
        }
        return true;
    }
    // The types of what sender sent, a run of one type counted once.
    static std::vector<QString> typesOf(const std::vector<CallSignal>& signals, const QString& sender) {
        std::vector<QString> out;
        // Candidates may come in any number of events, so invite, candidates, candidates,
        // select_answer gives invite, candidates, select_answer.
        for (const auto& s : signals)
            if (s.sender == sender && (out.empty() || out.back() != s.type)) out.push_back(s.type);
        return out;
    }

    // Declared before the two sides, which refer to it and so must be destroyed first.
    FakeEngine engine;
    QString roomId;
    std::unique_ptr<LiveCallSide> alice;
    std::unique_ptr<LiveCallSide> bob;
    TaskScope scope;
};

TEST_F(CallLayerLive, AVideoCallRingsConnectsAndHangsUpThroughTheServer) {
    auto placed = std::make_shared<LiveOutcome>();
    scope.spawn(keepLiveCall(alice->layer.placeCall(roomId, bob->login.userId, CallType::video), placed));
    ASSERT_TRUE(until([&] { return placed->done; }));
    ASSERT_FALSE(placed->error);
    CallSession* out = placed->call;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->state(), CallState::inviteSent);

    ASSERT_TRUE(until([&] { return !bob->delegate.newCalls.empty(); }));
    CallSession* in = bob->delegate.newCalls[0];
    EXPECT_EQ(in->callId(), out->callId());
    EXPECT_EQ(in->type(), CallType::video);
    EXPECT_EQ(in->opponentUserId(), alice->login.userId);
    EXPECT_EQ(in->opponentPartyId(), alice->login.deviceId);

    auto answered = std::make_shared<LiveOutcome>();
    scope.spawn(keepLiveDone(in->answer(), answered));
    // Bob's answer being sent is not enough: Alice learns of it from a later /sync, so both states
    // are awaited too.
    ASSERT_TRUE(until([&] {
        return answered->done && out->state() == CallState::connected && in->state() == CallState::connected;
    }));
    EXPECT_FALSE(answered->error);
    EXPECT_EQ(out->opponentPartyId(), bob->login.deviceId);
    ASSERT_TRUE(in->remoteUserMediaFeed());
    EXPECT_EQ(in->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::video).size(), 1u);
    // Bob receives Alice's video, yet answering did not ask for his own camera.
    EXPECT_EQ(bob->delegate.devices.cameraRequests(), 0);

    out->hangup(QString::fromLatin1(hangup_reason::userHangup));
    // Alice hangs up but Bob's session is watched, which hears of it through his polls.
    ASSERT_TRUE(until([&] { return in->state() == CallState::ended; }));
    EXPECT_EQ(in->hangupReason(), QStringLiteral("user_hangup"));
    ASSERT_EQ(bob->delegate.endedCalls.size(), 1u);

    // What Bob saw of Alice's side of the call, in the room's order.
    EXPECT_EQ(typesOf(bob->seen, alice->login.userId),
              (std::vector<QString>{QStringLiteral("m.call.invite"), QStringLiteral("m.call.candidates"),
                                    QStringLiteral("m.call.select_answer"), QStringLiteral("m.call.hangup")}));
    const auto selected = std::find_if(bob->seen.begin(), bob->seen.end(),
                                       [](const CallSignal& s) { return s.type == QLatin1String("m.call.select_answer"); });
    ASSERT_NE(selected, bob->seen.end());
    EXPECT_EQ(selected->selectedPartyId, bob->login.deviceId);
    EXPECT_EQ(selected->version, QStringLiteral("1"));
}

} // namespace
