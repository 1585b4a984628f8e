// The call layer's one-to-one calls between two (or three) layers in one
// process: the room is an in-memory bus that hands every sent event to the
// other devices, media is the fake WebRTC stack, time is the fake clock.
#include "matrix_client/call_layer.h"

#include "support/fake_clock.h"
#include "support/fake_webrtc.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace tolm;
using namespace tolm::mx;
using namespace std::chrono_literals;
using tolm::test::FakeClock;
using tolm::test::FakeEngine;
using tolm::test::FakePeerConnection;
using tolm::test::FakeRtcStep;

namespace {

const QString kCallRoom = QStringLiteral("!direct:example.org");
const QString kAlice = QStringLiteral("@alice:example.org");
const QString kBob = QStringLiteral("@bob:example.org");

// One event as it was sent. The device is kept next to the user because the bus leaves out just
// that pair on delivery, so that a user's other devices hear the event too.
struct RoomEvent {
    QString sender;
    QString device;
    QString roomId;
    QString type;
    // Ordered, so that a test can compare the order in which the layer wrote the keys.
    nlohmann::ordered_json content;
};

class CallBus;

// The layer's way out: an event goes to the bus instead of a server. sendRoomEvent is defined
// further down, since it needs the whole CallBus class.
class BusSignalling final : public CallSignalling {
public:
    BusSignalling(CallBus& bus, QString user, QString device) : bus_(bus), user_(std::move(user)), device_(std::move(device)) {}
    QString userId() const override { return user_; }
    QString deviceId() const override { return device_; }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override;

private:
    CallBus& bus_;
    QString user_;
    QString device_;
};

// The room: what one device sends reaches every other device, in order,
// when the test pumps.
class CallBus {
public:
    explicit CallBus(FakeClock& clock) : clock_(clock) {}
    // Keeps a plain pointer and has no way to leave, so a layer must live for as long as events
    // are delivered.
    void join(const QString& user, const QString& device, CallLayer& layer) { members_.push_back({user, device, &layer}); }
    // Only queues, so a layer is not called back from within its own send, and a test can let two
    // devices act before either hears of the other. log keeps a copy that pumping does not use up;
    // pending_ is what is still to be delivered.
    void post(RoomEvent event) {
        log.push_back(event);
        pending_.push_back(std::move(event));
    }
    void pump() {
        // Handling one event may post more, and these are delivered in the same pump. The bound of
        // 1000 keeps two layers that go on answering each other from hanging the test.
        for (int guard = 0; !pending_.empty() && guard < 1000; ++guard) {
            RoomEvent e = std::move(pending_.front());
            pending_.pop_front();
            deliver(e);
        }
    }
    // Hands a hand-made event to every device but the sender's.
    void deliver(const RoomEvent& e, std::optional<qint64> age = 0) {
        // The event is built as JSON and goes through CallSignal::fromEvent, so parsing is tested
        // along the way and an event that it does not take reaches no layer. The device is not
        // part of the event: a layer can tell devices apart only by what the content says. The
        // counter gives each event its own id.
        nlohmann::json event = {{"type", e.type.toStdString()},
                                {"sender", e.sender.toStdString()},
                                {"room_id", e.roomId.toStdString()},
                                {"event_id", "$e" + std::to_string(++events_)},
                                {"origin_server_ts", clock_.now().toMSecsSinceEpoch()},
                                {"content", nlohmann::json(e.content)}};
        // The age says how many milliseconds ago the event was sent. The default of 0 makes it
        // fresh; nullopt leaves the field out.
        if (age) event["unsigned"] = {{"age", *age}};
        auto signal = CallSignal::fromEvent(event);
        if (!signal) return;
        // Skips a member only if both user and device match. An answer from BOBDEV thus reaches
        // ALICEDEV and also BOBPHONE, which learns in this way that the call was taken.
        for (auto& m : members_)
            if (m.user != e.sender || m.device != e.device) m.layer->handleSignal(*signal);
    }
    // Searches everything posted so far, pumped or not, so a test can check what was sent before
    // the other side has heard it. Events handed straight to deliver() are not in the log.
    std::vector<RoomEvent> sentBy(const QString& device, const QString& type) const {
        std::vector<RoomEvent> out;
        for (const auto& e : log)
            if (e.device == device && e.type == type) out.push_back(e);
        return out;
    }
    std::vector<RoomEvent> log;
    bool failSends = false;

private:
    struct Member {
        QString user;
        QString device;
        CallLayer* layer;
    };
    FakeClock& clock_;
    std::vector<Member> members_;
    std::deque<RoomEvent> pending_;
    int events_ = 0;
};

// Never waits, so a sent event is in the log as soon as the layer's send returns. This is why
// tests can check the log right after a step.
QCoro::Task<void> BusSignalling::sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) {
    if (bus_.failSends) throw std::runtime_error("the server is away");
    bus_.post({user_, device_, std::move(roomId), std::move(type), std::move(content)});
    co_return;
}

// The app's side of the layer: it notes the callbacks in the order they come and supplies
// connections and media from the fake engine. The session pointers are not owned. Tests go on
// reading a session after its call has ended, which needs the layer to keep it.
class RecordingDelegate final : public CallLayer::Delegate {
    // Declared first, because devices below is built from it.
    FakeEngine& engine_;

public:
    explicit RecordingDelegate(FakeEngine& engine) : engine_(engine) {}
    void handleNewCall(CallSession& call) override { newCalls.push_back(&call); }
    void handleCallEnded(CallSession& call) override { endedCalls.push_back(&call); }
    void registerListeners(CallSession& call) override {
        registered.push_back(&call);
        // States are noted from the moment of registration on, for all calls of the device in one
        // list. The subscription is stored so that listening goes on after this method returns.
        listening.push_back(call.stateChanges().listen([this](CallState s) { states.push_back(s); }));
    }
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& c) override {
        return engine_.createPeerConnection(c);
    }
    rtc::MediaDevices& mediaDevices() override { return devices; }

    std::vector<CallSession*> newCalls;
    std::vector<CallSession*> endedCalls;
    std::vector<CallSession*> registered;
    std::vector<CallState> states;
    std::vector<Subscription> listening;
    // Each device has its own camera and microphone.
    tolm::test::FakeMediaDevices devices{engine_};
};

// A layer whose invites stop at the service first, as the app's does.
class HoldingLayer final : public CallLayer {
public:
    using CallLayer::CallLayer;
    bool holdInvites = false;
    std::vector<nlohmann::json> held;
    std::vector<rtc::IceServer> servers;
    // Gives a held invite to the layer later, as the service would. Room and sender are fixed, so
    // this suits only invites that Alice sent in kCallRoom.
    QCoro::Task<void> release(const nlohmann::json& content) {
        auto handling = handleInvite(kCallRoom, kAlice, std::nullopt, content);
        co_await std::move(handling);
    }

protected:
    QCoro::Task<void> onCallInvite(QString roomId, QString senderId, std::optional<QString> deviceId,
                                   nlohmann::json content) override {
        // A held invite is stored and the task ends there: the base class, which would make it
        // ring, is not called. Other signals of the same call are not held and still reach the
        // layer.
        if (holdInvites) {
            held.push_back(content);
            co_return;
        }
        co_await CallLayer::onCallInvite(std::move(roomId), std::move(senderId), std::move(deviceId), std::move(content));
    }
    QCoro::Task<std::vector<rtc::IceServer>> getIceServers() override { co_return servers; }
};

// One party's complete setup. The layer works with signalling and delegate, so they are declared
// before it and destroyed after it. The names are copied into signalling rather than moved,
// because join() needs them again.
struct Device {
    Device(CallBus& bus, FakeEngine& engine, std::shared_ptr<FakeClock> clock, QString user, QString device)
        : signalling(bus, user, device), delegate(engine), layer(signalling, delegate, std::move(clock)) {
        bus.join(user, device, layer);
    }
    BusSignalling signalling;
    RecordingDelegate delegate;
    HoldingLayer layer;
};

// Shared between a spawned task and the test, so the test can look at it while the task is still
// waiting. done without error means success, done with error means that the task threw, and call
// stays null unless placing succeeded.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    CallSession* call = nullptr;
};

// Turns the end of a task into values the test can read: an exception is kept instead of leaving
// the spawned task, and done is set on both paths. Both parameters are taken by value, so the
// coroutine owns them for as long as it is suspended.
QCoro::Task<void> keepCall(QCoro::Task<CallSession*> task, std::shared_ptr<Outcome> out) {
    try {
        out->call = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// The same for a task without a result, such as answering.
QCoro::Task<void> keepDone(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// The lines the layer wrote to the error log (its warnings) while alive.
class CallLogLines {
public:
    // Qt takes a plain function as its message handler, so the lambda can capture nothing and the
    // lines live in a static list. That list outlasts the object, hence the clearing here.
    // Messages that are not warnings of this category are swallowed meanwhile.
    CallLogLines() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && context.category && QByteArray(context.category) == "tolm.calls")
                lines().push_back(text);
        });
    }
    // Puts the earlier handler back, so that later tests log as before.
    ~CallLogLines() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// The keys as an array in the order they were written. Comparing two such arrays shows a missing,
// an extra and a misplaced key alike.
nlohmann::ordered_json keysOf(const nlohmann::ordered_json& content) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& [key, value] : content.items()) out.push_back(key);
    return out;
}

// The cast is unchecked. It holds because RecordingDelegate gets its connections from the fake
// engine. A null call gives null, so tests check the call before they use the result.
FakePeerConnection* fakeOf(CallSession* call) { return call ? static_cast<FakePeerConnection*>(call->peerConnection()) : nullptr; }

// The order of the members matters: clock, engine and bus come before the devices that refer to
// them. scope is last and so is destroyed first, while the layers that its tasks run in still
// exist.
class CallLayerFlow : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeEngine engine;
    CallBus bus{*clock};
    Device alice{bus, engine, clock, kAlice, QStringLiteral("ALICEDEV")};
    Device bob{bus, engine, clock, kBob, QStringLiteral("BOBDEV")};
    TaskScope scope;

    // Starts the call and returns without waiting for it. It is for tests that hold the gathering
    // back or expect a failure; whether placing is through is told by done.
    std::shared_ptr<Outcome> place(CallType type, Device& from) {
        auto out = std::make_shared<Outcome>();
        scope.spawn(keepCall(from.layer.placeCall(kCallRoom, kBob, type), out));
        return out;
    }
    // For the plain case. The fakes gather at once, so placing must be finished on return. An
    // error only marks the test as failed, and the result is then null.
    CallSession* place(CallType type = CallType::voice) {
        auto out = place(type, alice);
        EXPECT_TRUE(out->done);
        if (out->error) ADD_FAILURE() << "placing the call failed";
        return out->call;
    }
    // Answering is spawned as well. Most tests go by the state of the call, and the outcome
    // matters to those that expect an error.
    std::shared_ptr<Outcome> answer(CallSession* call, bool video = false) {
        auto out = std::make_shared<Outcome>();
        scope.spawn(keepDone(call->answer(video), out));
        return out;
    }
    // The newest call that was announced at this device, even if it has ended since, or null if
    // none ever was.
    CallSession* ringing(Device& d) { return d.delegate.newCalls.empty() ? nullptr : d.delegate.newCalls.back(); }
    // Places a call, lets it ring at Bob's, answers it and lets it connect.
    std::pair<CallSession*, CallSession*> connected(CallType type = CallType::voice) {
        CallSession* out = place(type);
        bus.pump();
        CallSession* in = ringing(bob);
        // Returned without answering, so that the test's own check for null stops it there.
        if (!out || !in) return {out, in};
        answer(in);
        bus.pump();
        clock->advance(200ms); // the last candidate batches
        bus.pump();
        return {out, in};
    }
    // An invite made by hand. Its device belongs to none of the layers, so the bus leaves nobody
    // out. Keys in extra replace or add to the content: {"lifetime", 30000} takes the place of the
    // 90000 below. Without extra the content stays as it is.
    RoomEvent invite(const QString& callId, const nlohmann::ordered_json& extra = {}) const {
        // The smallest offer these tests need: one audio section, which makes it a voice call.
        auto content = callInviteContent(callId, QStringLiteral("CALLER"),
                                         {QStringLiteral("offer"), QStringLiteral("v=0\r\no=- 900 1 IN IP4 127.0.0.1\r\nm=audio 9 UDP 111\r\n")},
                                         90000, kBob);
        for (const auto& [k, v] : extra.items()) content[k] = v;
        return {kAlice, QStringLiteral("OTHER"), kCallRoom, QString::fromLatin1(call_type::invite), content};
    }
};

// --- placing -------------------------------------------------------------

TEST_F(CallLayerFlow, PlacedCallSendsAVersionOneInviteThenItsCandidatesInOneBatch) {
    struct Case {
        CallType type;
        bool video;
    };
    for (const Case c : {Case{CallType::voice, false}, Case{CallType::video, true}}) {
        SCOPED_TRACE(c.video ? "video" : "voice");
        // sentBy() searches the whole log, so the voice call's events would be counted again for
        // the video call.
        bus.log.clear();
        CallSession* call = place(c.type);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->state(), CallState::inviteSent);
        EXPECT_TRUE(call->isOutgoing());
        EXPECT_EQ(alice.delegate.registered.back(), call); // before anything was sent

        const auto invites = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::invite));
        ASSERT_EQ(invites.size(), 1u);
        const auto& content = invites[0].content;
        // Compared as text, so that the order of the keys counts and not just their presence.
        EXPECT_EQ(keysOf(content).dump(),
                  nlohmann::ordered_json({"call_id", "party_id", "version", "lifetime", "offer", "invitee", kStreamMetadataKey}).dump());
        EXPECT_EQ(content["call_id"], call->callId().toStdString());
        EXPECT_EQ(content["party_id"], "ALICEDEV");
        EXPECT_EQ(content["version"], "1");
        EXPECT_EQ(content["lifetime"], 90000);
        EXPECT_EQ(content["invitee"], kBob.toStdString());
        EXPECT_EQ(content["offer"]["type"], "offer");
        const QString sdp = QString::fromStdString(content["offer"]["sdp"].get<std::string>());
        EXPECT_TRUE(sdp.contains(QLatin1String("m=audio")));
        EXPECT_EQ(sdp.contains(QLatin1String("m=video")), c.video);
        const auto& metadata = content[kStreamMetadataKey];
        // The metadata is keyed by stream. The key is not known beforehand, so the single entry is
        // taken by its position.
        ASSERT_EQ(metadata.size(), 1u);
        EXPECT_EQ(metadata.begin().value()["purpose"], "m.usermedia");
        EXPECT_EQ(metadata.begin().value()["video_muted"], !c.video);

        const auto candidates = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::candidates));
        ASSERT_EQ(candidates.size(), 1u) << "the gathered candidates go out together";
        EXPECT_EQ(candidates[0].content["candidates"].size(), 2u);
        EXPECT_EQ(bus.log.front().type, QString::fromLatin1(call_type::invite)) << "the invite goes first";
        // Ended here so that the next turn starts without a call in progress.
        call->hangup(QString::fromLatin1(hangup_reason::userHangup));
    }
    // The count runs over both turns: none for voice and one for video.
    EXPECT_EQ(alice.delegate.devices.cameraRequests(), 1) << "only the video call opened the camera";
}

TEST_F(CallLayerFlow, InviteWaitsForGatheringUpToTheRecordsWait) {
    // The fake now finds no candidates until finishGathering() is called, so placing hangs in its
    // wait.
    engine.holdGathering = true;
    auto out = place(CallType::voice, alice);
    EXPECT_FALSE(out->done);
    EXPECT_TRUE(bus.log.empty());
    // The wait is 200 ms: after 199 nothing has been sent, and with the last millisecond the
    // invite goes out without candidates.
    clock->advance(199ms);
    EXPECT_TRUE(bus.log.empty());
    clock->advance(1ms);
    ASSERT_TRUE(out->done);
    ASSERT_EQ(bus.log.size(), 1u);
    EXPECT_EQ(bus.log[0].type, QString::fromLatin1(call_type::invite));

    // Late candidates go out together after a short batch delay.
    fakeOf(out->call)->finishGathering();
    // The candidates are there now but not sent yet. They are collected for 100 ms, which puts
    // both into one event instead of one each.
    EXPECT_EQ(bus.log.size(), 1u);
    clock->advance(100ms);
    const auto candidates = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::candidates));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].content["candidates"].size(), 2u);
}

TEST_F(CallLayerFlow, GatheringThatEndsEarlySendsTheInviteAtOnce) {
    engine.holdGathering = true;
    auto out = place(CallType::voice, alice);
    ASSERT_FALSE(out->done);
    // The clock has not moved, so it must be the end of gathering itself that releases the invite.
    // The outcome holds no call while placing waits, so the connection is taken from the engine.
    engine.connections().back()->finishGathering();
    EXPECT_TRUE(out->done);
    EXPECT_EQ(bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::invite)).size(), 1u);
}

// --- a whole call --------------------------------------------------------

TEST_F(CallLayerFlow, AnsweredCallSelectsTheAnswerAndConnectsBothSides) {
    CallSession* out = place(CallType::video);
    bus.pump();
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->callId(), out->callId());
    EXPECT_EQ(in->state(), CallState::ringing);
    EXPECT_EQ(in->direction(), CallDirection::inbound);
    EXPECT_EQ(in->type(), CallType::video);
    EXPECT_EQ(in->opponentUserId(), kAlice);
    EXPECT_EQ(in->opponentPartyId(), QStringLiteral("ALICEDEV"));
    EXPECT_FALSE(in->confId());
    ASSERT_EQ(bob.delegate.registered, std::vector<CallSession*>{in});
    EXPECT_EQ(bob.delegate.states.front(), CallState::ringing) << "listeners came before the offer was applied";

    // Answered without video although the offer has it. The checks on tracks and muting at the end
    // depend on this.
    answer(in);
    const auto answers = bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::answer));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content["party_id"], "BOBDEV");
    EXPECT_EQ(answers[0].content["answer"]["type"], "answer");
    EXPECT_EQ(in->state(), CallState::connecting);
    // The first pump takes the answer to Alice and her choice of it back to Bob. The 200 ms let
    // candidates that are still being collected go out, and the second pump delivers them.
    bus.pump();
    clock->advance(200ms);
    bus.pump();

    const auto selects = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::selectAnswer));
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].content["selected_party_id"], "BOBDEV");
    EXPECT_EQ(out->opponentPartyId(), QStringLiteral("BOBDEV"));
    EXPECT_EQ(out->state(), CallState::connected);
    EXPECT_EQ(in->state(), CallState::connected);
    // The whole path of a caller, in order. Since the list is compared as a whole, a state that is
    // skipped or reported twice fails as well.
    EXPECT_EQ(alice.delegate.states,
              (std::vector<CallState>{CallState::waitLocalMedia, CallState::createOffer, CallState::inviteSent,
                                      CallState::connecting, CallState::connected}));

    // Each side sees the other's tracks; Bob's camera stayed off though the call is video.
    ASSERT_TRUE(out->remoteUserMediaFeed());
    ASSERT_TRUE(in->remoteUserMediaFeed());
    // The two sides differ: Bob receives Alice's video track, while Alice gets audio alone and
    // sees Bob's video as muted.
    EXPECT_EQ(in->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::video).size(), 1u);
    EXPECT_FALSE(in->remoteUserMediaFeed()->videoMuted);
    EXPECT_EQ(out->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::audio).size(), 1u);
    EXPECT_TRUE(out->remoteUserMediaFeed()->videoMuted);
    EXPECT_EQ(bob.delegate.devices.cameraRequests(), 0);
    EXPECT_TRUE(in->isLocalVideoMuted());
}

TEST_F(CallLayerFlow, EitherSideHangsUpAndBothEnd) {
    for (bool callerHangsUp : {true, false}) {
        SCOPED_TRACE(callerHangsUp ? "caller hangs up" : "callee hangs up");
        auto [out, in] = connected();
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(out->state(), CallState::connected);
        CallSession* by = callerHangsUp ? out : in;
        CallSession* other = callerHangsUp ? in : out;
        const QString device = callerHangsUp ? QStringLiteral("ALICEDEV") : QStringLiteral("BOBDEV");
        const auto before = bus.sentBy(device, QString::fromLatin1(call_type::hangup)).size();
        ASSERT_TRUE(by->localUserMediaFeed());
        // Held weakly, because a shared pointer here would itself keep the stream alive. It
        // expires only once the call has let go of the microphone's stream and nobody else holds
        // it.
        std::weak_ptr<rtc::MediaStream> microphone = by->localUserMediaFeed()->stream;
        by->hangup(QString::fromLatin1(hangup_reason::userHangup));
        EXPECT_TRUE(microphone.expired()) << "the ended call still holds the microphone";
        EXPECT_FALSE(by->localUserMediaFeed());
        const auto hangups = bus.sentBy(device, QString::fromLatin1(call_type::hangup));
        ASSERT_EQ(hangups.size(), before + 1);
        EXPECT_EQ(hangups.back().content["reason"], "user_hangup");
        EXPECT_EQ(by->state(), CallState::ended);
        // Until now only one side has ended. The other learns of it from the hang-up on the bus
        // and takes over the reason in it.
        bus.pump();
        EXPECT_EQ(other->state(), CallState::ended);
        EXPECT_EQ(other->hangupReason(), QStringLiteral("user_hangup"));
        // Both ends must close their connection, whichever of them hung up.
        EXPECT_TRUE(fakeOf(out)->closed());
        EXPECT_TRUE(fakeOf(in)->closed());
        EXPECT_EQ(alice.delegate.endedCalls.back(), out);
        EXPECT_EQ(bob.delegate.endedCalls.back(), in);
    }
    EXPECT_EQ(alice.delegate.endedCalls.size(), 2u) << "each call ends once";
}

TEST_F(CallLayerFlow, UnansweredInviteTimesOutOnBothSides) {
    CallSession* out = place();
    bus.pump();
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    // The invite's lifetime is 90000 ms. Both devices share one clock, so one millisecond before
    // the end both are still waiting.
    clock->advance(89999ms);
    EXPECT_EQ(out->state(), CallState::inviteSent);
    EXPECT_EQ(in->state(), CallState::ringing);
    clock->advance(1ms);
    EXPECT_EQ(out->state(), CallState::ended);
    EXPECT_EQ(out->hangupReason(), QStringLiteral("invite_timeout"));
    const auto hangups = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::hangup));
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].content["reason"], "invite_timeout");
    // Nothing has been pumped since the time ran out, so the callee cannot have heard the caller's
    // hang-up: it ended by its own timer.
    EXPECT_EQ(in->state(), CallState::ended) << "the callee runs the same lifetime";
    EXPECT_EQ(in->hangupReason(), QStringLiteral("invite_timeout"));
    // The callee only stops ringing. Telling the room that the invite ran out is left to the
    // caller.
    EXPECT_TRUE(bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::hangup)).empty());
}

TEST_F(CallLayerFlow, IncomingCallRingsForTheInvitesOwnLifetime) {
    // The lifetime comes from the caller, so the callee may not count on the usual 90000: this
    // call ends after 30000.
    bus.deliver(invite(QStringLiteral("short"), {{"lifetime", 30000}}));
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    clock->advance(29999ms);
    EXPECT_EQ(in->state(), CallState::ringing);
    clock->advance(1ms);
    EXPECT_EQ(in->state(), CallState::ended);
    EXPECT_EQ(in->hangupReason(), QStringLiteral("invite_timeout"));
}

TEST_F(CallLayerFlow, RejectedCallEndsAtTheCaller) {
    CallSession* out = place();
    bus.pump();
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    in->reject();
    // Declining is an event type of its own and does not come with a hang-up.
    ASSERT_EQ(bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::reject)).size(), 1u);
    EXPECT_TRUE(bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::hangup)).empty());
    EXPECT_EQ(in->state(), CallState::ended);
    bus.pump();
    EXPECT_EQ(out->state(), CallState::ended);
    EXPECT_EQ(alice.delegate.endedCalls, std::vector<CallSession*>{out});
}

TEST_F(CallLayerFlow, BusyCalleeEndsTheCallWithItsReason) {
    CallSession* out = place();
    // Comes before any answer, so no party has been chosen yet. A hang-up from the invited user
    // must count at this point too.
    bus.deliver({kBob, QStringLiteral("BOBDEV"), kCallRoom, QString::fromLatin1(call_type::hangup),
                 callHangupContent(out->callId(), QStringLiteral("BOBDEV"), QStringLiteral("user_busy"))});
    EXPECT_EQ(out->state(), CallState::ended);
    EXPECT_EQ(out->hangupReason(), QStringLiteral("user_busy"));
}

TEST_F(CallLayerFlow, InviteOlderThanItsLifetimeIsDropped) {
    struct Case {
        const char* name;
        std::optional<int> lifetime;
        qint64 age;
        bool rings;
    };
    // The limit itself still counts as in time: an age of 90000 rings and 90001 does not. Without
    // a lifetime in the invite 90000 applies, otherwise the invite's own value does, so 30001 is
    // too old for 30000.
    const Case cases[] = {
        {"fresh", std::nullopt, 1000, true},
        {"old by the default lifetime", std::nullopt, 90001, false},
        {"just within the default", std::nullopt, 90000, true},
        {"old by its own lifetime", 30000, 30001, false},
        {"within its own lifetime", 30000, 29000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls of earlier cases stay in the list, so the growth is checked and not the size. The
        // name of the case serves as call id, which makes each invite a new call.
        const auto before = bob.delegate.newCalls.size();
        RoomEvent e = invite(QString::fromLatin1(c.name));
        if (c.lifetime) e.content["lifetime"] = *c.lifetime;
        else e.content.erase("lifetime");
        bus.deliver(e, c.age);
        EXPECT_EQ(bob.delegate.newCalls.size() - before, c.rings ? 1u : 0u);
    }
}

// --- several devices -----------------------------------------------------

class CallLayerDevices : public CallLayerFlow {
protected:
    // A second device of the same user. It joins after bob, so an event for both reaches the desk
    // first.
    Device phone{bus, engine, clock, kBob, QStringLiteral("BOBPHONE")};
};

TEST_F(CallLayerDevices, CallerSelectsTheFirstAnswerAndIgnoresTheOtherParty) {
    CallSession* out = place();
    bus.pump();
    CallSession* atDesk = ringing(bob);
    CallSession* atPhone = ringing(phone);
    ASSERT_NE(atDesk, nullptr);
    ASSERT_NE(atPhone, nullptr);
    // Both answer before either hears of the other.
    answer(atDesk);
    // Nothing is pumped between the two answers, so the phone does not know yet that the desk has
    // taken the call.
    answer(atPhone);
    // Read while the phone's call is still running. Candidates carry the number of the connection
    // they came from, which lets the loop below tell the phone's from the desk's.
    const int phoneNumber = fakeOf(atPhone)->number();
    // The desk answered first, so its answer is first in the queue and is the one Alice takes. The
    // phone's answer and candidates arrive later and must change nothing.
    bus.pump();
    clock->advance(200ms);
    bus.pump();

    const auto selects = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::selectAnswer));
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].content["selected_party_id"], "BOBDEV");
    EXPECT_EQ(out->opponentPartyId(), QStringLiteral("BOBDEV"));
    for (const auto& c : fakeOf(out)->addedCandidates())
        EXPECT_NE(FakePeerConnection::numberOfCandidate(c.candidate), phoneNumber) << "a candidate of the phone was applied";
    EXPECT_EQ(out->state(), CallState::connected);
    EXPECT_EQ(atDesk->state(), CallState::connected);
    EXPECT_EQ(atPhone->state(), CallState::ended);
    EXPECT_EQ(atPhone->hangupReason(), QStringLiteral("answered_elsewhere"));
}

TEST_F(CallLayerDevices, AnotherOwnDeviceTakingTheCallEndsItHereAsAnsweredElsewhere) {
    struct Case {
        const char* name;
        bool reject;
    };
    for (const Case c : {Case{"answered", false}, Case{"declined", true}}) {
        SCOPED_TRACE(c.name);
        CallSession* out = place();
        bus.pump();
        CallSession* atDesk = ringing(bob);
        CallSession* atPhone = ringing(phone);
        ASSERT_NE(atPhone, nullptr);
        ASSERT_EQ(atPhone->callId(), out->callId());
        // Both ways reach the phone as an event from its own user's other device, and both must
        // stop it ringing.
        if (c.reject) atDesk->reject();
        else answer(atDesk);
        bus.pump();
        EXPECT_EQ(atPhone->state(), CallState::ended);
        EXPECT_EQ(atPhone->hangupReason(), QStringLiteral("answered_elsewhere"));
        EXPECT_TRUE(bus.sentBy(QStringLiteral("BOBPHONE"), QString::fromLatin1(call_type::hangup)).empty())
            << "the phone tells nobody";
        // Clears the way for the next turn. After a decline the call has already ended at the
        // caller, and this has nothing left to do.
        out->hangup(QString::fromLatin1(hangup_reason::userHangup));
        bus.pump();
    }
}

// --- what the network may not do ----------------------------------------

TEST_F(CallLayerFlow, CandidatesFromAnyoneButTheSelectedPartyAreIgnored) {
    auto [out, in] = connected();
    ASSERT_NE(in, nullptr);
    // The call is connected, so the desk's own candidates are in already. What matters is that the
    // number does not grow.
    const auto applied = fakeOf(out)->addedCandidates().size();
    const auto candidate = [](const char* text) {
        return std::vector<IceCandidate>{{QString::fromLatin1(text), QStringLiteral("0"), 0}};
    };
    // One thing is wrong in each: the first names the right party but comes from another user, the
    // second comes from the right user but another party, and the third has user and party right
    // but names a call that does not exist.
    const RoomEvent strangers[] = {
        {QStringLiteral("@mallory:example.org"), QStringLiteral("M"), kCallRoom, QString::fromLatin1(call_type::candidates),
         callCandidatesContent(out->callId(), QStringLiteral("BOBDEV"), candidate("candidate:77 1 udp 1 10.0.0.7 9 typ host"))},
        {kBob, QStringLiteral("BOBTABLET"), kCallRoom, QString::fromLatin1(call_type::candidates),
         callCandidatesContent(out->callId(), QStringLiteral("BOBTABLET"), candidate("candidate:78 1 udp 1 10.0.0.8 9 typ host"))},
        {kBob, QStringLiteral("BOBDEV"), kCallRoom, QString::fromLatin1(call_type::candidates),
         callCandidatesContent(QStringLiteral("unknown-call"), QStringLiteral("BOBDEV"),
                               candidate("candidate:79 1 udp 1 10.0.0.9 9 typ host"))},
    };
    for (const auto& e : strangers) bus.deliver(e);
    EXPECT_EQ(fakeOf(out)->addedCandidates().size(), applied);
    EXPECT_EQ(out->state(), CallState::connected);

    // Nor may another party or a stranger hang the call up.
    bus.deliver({kBob, QStringLiteral("BOBTABLET"), kCallRoom, QString::fromLatin1(call_type::hangup),
                 callHangupContent(out->callId(), QStringLiteral("BOBTABLET"), QStringLiteral("user_hangup"))});
    // The content is just what the chosen party would send. Only the sender gives it away, so
    // comparing the party alone would not be enough.
    bus.deliver({QStringLiteral("@mallory:example.org"), QStringLiteral("M"), kCallRoom, QString::fromLatin1(call_type::hangup),
                 callHangupContent(out->callId(), QStringLiteral("BOBDEV"), QStringLiteral("user_hangup"))});
    // Sender, party and call id all fit; the room is the wrong one.
    bus.deliver({kBob, QStringLiteral("BOBDEV"), QStringLiteral("!elsewhere:example.org"), QString::fromLatin1(call_type::hangup),
                 callHangupContent(out->callId(), QStringLiteral("BOBDEV"), QStringLiteral("user_hangup"))});
    EXPECT_EQ(out->state(), CallState::connected);
    // And the callee takes media only from the caller's party.
    bus.deliver({kAlice, QStringLiteral("ALICEPHONE"), kCallRoom, QString::fromLatin1(call_type::hangup),
                 callHangupContent(in->callId(), QStringLiteral("ALICEPHONE"), QStringLiteral("user_hangup"))});
    EXPECT_EQ(in->state(), CallState::connected);
}

TEST_F(CallLayerFlow, AnAnswerFromAnotherUserIsIgnored) {
    CallSession* out = place();
    bus.deliver({QStringLiteral("@mallory:example.org"), QStringLiteral("M"), kCallRoom, QString::fromLatin1(call_type::answer),
                 callAnswerContent(out->callId(), QStringLiteral("M"),
                                   {QStringLiteral("answer"), QStringLiteral("v=0\r\no=- 5 1 IN IP4 127.0.0.1\r\n")})});
    // The call must stay open for the answer of the invited user: no state change, no chosen party
    // and nothing sent.
    EXPECT_EQ(out->state(), CallState::inviteSent);
    EXPECT_FALSE(out->opponentPartyId());
    EXPECT_TRUE(bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::selectAnswer)).empty());
}

TEST_F(CallLayerFlow, MalformedOrHugeDescriptionsAreRefusedWithALogLine) {
    CallLogLines log;
    struct Case {
        const char* name;
        nlohmann::ordered_json offer;
    };
    // The first text is five characters over the limit, because "v=0" and its line end come before
    // the filling. The others are text that is no session description, an offer without one and
    // one that is a number.
    const Case cases[] = {
        {"huge", {{"type", "offer"}, {"sdp", "v=0\r\n" + std::string(kMaxSdpLength, 'a')}}},
        {"not sdp", {{"type", "offer"}, {"sdp", "<html>"}}},
        {"no sdp", {{"type", "offer"}}},
        {"sdp not text", {{"type", "offer"}, {"sdp", 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all cases, so it is emptied to check for one line per refusal.
        log.lines().clear();
        RoomEvent e = invite(QString::fromLatin1(c.name));
        e.content["offer"] = c.offer;
        bus.deliver(e);
        EXPECT_TRUE(bob.delegate.newCalls.empty());
        // Besides not being announced, a refused invite may not leave a call behind in the layer.
        EXPECT_TRUE(bob.layer.calls().empty());
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // An answer that is too big does not touch the call either.
    CallSession* out = place();
    bus.deliver({kBob, QStringLiteral("BOBDEV"), kCallRoom, QString::fromLatin1(call_type::answer),
                 callAnswerContent(out->callId(), QStringLiteral("BOBDEV"),
                                   {QStringLiteral("answer"), QStringLiteral("v=0\r\n") + QString(kMaxSdpLength, QLatin1Char('b'))})});
    // The caller goes on waiting, with no party chosen, so a proper answer could still be taken.
    EXPECT_EQ(out->state(), CallState::inviteSent);
    EXPECT_FALSE(out->opponentPartyId());
}

TEST_F(CallLayerFlow, MalformedCandidatesAreDroppedAndFloodsRefused) {
    CallLogLines log;
    CallSession* out = place();
    bus.pump();
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    const auto applied = fakeOf(in)->addedCandidates().size();
    // One fault each: a leading "a=", a line break that would smuggle a second line into the
    // description, a text longer than the limit by its prefix, and a media id of 200 characters.
    std::vector<IceCandidate> bad = {
        {QStringLiteral("a=candidate:1 1 udp 1 10.0.0.1 9 typ host"), QStringLiteral("0"), 0},
        {QStringLiteral("candidate:1 1 udp 1 10.0.0.1 9 typ host\r\na=evil"), QStringLiteral("0"), 0},
        {QStringLiteral("candidate:") + QString(kMaxCandidateLength, QLatin1Char('x')), QStringLiteral("0"), 0},
        {QStringLiteral("candidate:1 1 udp 1 10.0.0.1 9 typ host"), QString(200, QLatin1Char('m')), 0},
    };
    bus.deliver({kAlice, QStringLiteral("ALICEDEV"), kCallRoom, QString::fromLatin1(call_type::candidates),
                 callCandidatesContent(out->callId(), QStringLiteral("ALICEDEV"), bad)});
    EXPECT_EQ(fakeOf(in)->addedCandidates().size(), applied);
    // Four candidates were dropped but one line was written. Logging per event keeps a peer from
    // filling the log.
    EXPECT_EQ(log.lines().size(), 1);

    // Every candidate in here is well formed, but there is one more than an event may hold. The
    // event is refused as a whole instead of being cut to the limit.
    std::vector<IceCandidate> flood(kMaxCandidatesPerEvent + 1,
                                    {QStringLiteral("candidate:1 1 udp 1 10.0.0.1 9 typ host"), QStringLiteral("0"), 0});
    bus.deliver({kAlice, QStringLiteral("ALICEDEV"), kCallRoom, QString::fromLatin1(call_type::candidates),
                 callCandidatesContent(out->callId(), QStringLiteral("ALICEDEV"), flood)});
    EXPECT_EQ(fakeOf(in)->addedCandidates().size(), applied);
    EXPECT_EQ(log.lines().size(), 2);
    // Bad candidates cost the sender those candidates and not the call.
    EXPECT_EQ(in->state(), CallState::ringing);
}

TEST_F(CallLayerFlow, ACallTakesOnlySoManyCandidates) {
    CallLogLines log;
    CallSession* out = place();
    bus.pump();
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    const auto before = fakeOf(in)->addedCandidates().size();
    // Exactly as many as an event may hold, so it is the limit per call that has to stop them and
    // not the one above.
    const std::vector<IceCandidate> full(kMaxCandidatesPerEvent,
                                         {QStringLiteral("candidate:1 1 udp 1 10.0.0.1 9 typ host"), QStringLiteral("0"), 0});
    // Six full events and the candidates that came before them are more than the call may take in
    // total.
    for (int i = 0; i < 6; ++i)
        bus.deliver({kAlice, QStringLiteral("ALICEDEV"), kCallRoom, QString::fromLatin1(call_type::candidates),
                     callCandidatesContent(out->callId(), QStringLiteral("ALICEDEV"), full)});
    // Filled up to the limit and no further. The candidates from before the flood count towards
    // it.
    EXPECT_EQ(fakeOf(in)->addedCandidates().size(), std::size_t(kMaxCandidatesPerCall));
    EXPECT_GT(before, 0u);
    EXPECT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(in->state(), CallState::ringing);
}

TEST_F(CallLayerFlow, AnInviteForAnotherUserOrFromOurselvesDoesNotRing) {
    const RoomEvent e1 = invite(QStringLiteral("for-carol"), {{"invitee", "@carol:example.org"}});
    RoomEvent e2 = invite(QStringLiteral("from-me"));
    // The device stays a foreign one, so the bus does hand this invite to Bob's layer. It is the
    // layer that must see its own user as the sender and not ring.
    e2.sender = kBob;
    // A conference id marks the invite as part of a group call, which the one-to-one layer leaves
    // alone.
    RoomEvent e3 = invite(QStringLiteral("group"), {{"conf_id", "conf"}});
    for (const auto& e : {e1, e2, e3}) bus.deliver(e);
    EXPECT_TRUE(bob.delegate.newCalls.empty());
}

// --- the service's hold on invites --------------------------------------

TEST_F(CallLayerFlow, HeldInviteKeepsTheCallersEarlyCandidatesUntilItIsTaken) {
    bob.layer.holdInvites = true;
    bob.layer.servers = {{{QStringLiteral("turn:turn.example.org")}, QStringLiteral("u"), QStringLiteral("p")}};
    CallSession* out = place();
    // Brings the invite and, right behind it, the caller's candidates. These arrive for a call
    // that the layer does not have yet, and it must keep them, since they are not sent a second
    // time.
    bus.pump();
    ASSERT_EQ(bob.layer.held.size(), 1u);
    EXPECT_TRUE(bob.layer.calls().empty()) << "the layer leaves a held invite alone";

    auto done = std::make_shared<Outcome>();
    // Taking the invite now creates the call and must apply the kept candidates to it as well.
    scope.spawn(keepDone(bob.layer.release(bob.layer.held[0]), done));
    ASSERT_TRUE(done->done);
    EXPECT_FALSE(done->error);
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fakeOf(in)->addedCandidates().size(), 2u) << "the candidates that came while it was held";
    // The connection was set up with the server that the layer's getIceServers() returned.
    EXPECT_EQ(fakeOf(in)->configuration().iceServers.size(), 1u);
    answer(in);
    bus.pump();
    clock->advance(200ms);
    bus.pump();
    EXPECT_EQ(out->state(), CallState::connected);
    EXPECT_EQ(in->state(), CallState::connected);
}

TEST_F(CallLayerFlow, AHeldInviteRingsOnlyForWhatIsLeftOfItsLifetime) {
    bob.layer.holdInvites = true;
    // Already 10 seconds old when it arrives, which counts against its lifetime too.
    bus.deliver(invite(QStringLiteral("held")), 10000);
    ASSERT_EQ(bob.layer.held.size(), 1u);
    // Of the 90 seconds, 10 had passed on the way and 50 pass while it is held. That leaves 30, so
    // it still rings after 29999 ms and stops with the next one.
    clock->advance(50s);
    auto done = std::make_shared<Outcome>();
    scope.spawn(keepDone(bob.layer.release(bob.layer.held[0]), done));
    CallSession* in = ringing(bob);
    ASSERT_NE(in, nullptr);
    clock->advance(29999ms);
    EXPECT_EQ(in->state(), CallState::ringing);
    clock->advance(1ms);
    EXPECT_EQ(in->state(), CallState::ended);
    EXPECT_EQ(in->hangupReason(), QStringLiteral("invite_timeout"));
}

TEST_F(CallLayerFlow, ATakenInviteThatCannotBeAppliedFailsTheHandling) {
    bob.layer.holdInvites = true;
    place();
    bus.pump();
    ASSERT_EQ(bob.layer.held.size(), 1u);
    // Set after the invite has arrived, so that it hits the step in which Bob's side applies the
    // offer.
    engine.failNext(FakeRtcStep::setRemoteDescription);
    auto done = std::make_shared<Outcome>();
    scope.spawn(keepDone(bob.layer.release(bob.layer.held[0]), done));
    ASSERT_TRUE(done->done);
    // The error must reach whoever took the invite, since nothing would ring and the service could
    // not tell why.
    EXPECT_TRUE(done->error);
    // The call is never announced as new, yet its end is reported with the reason. The delegate
    // must therefore cope with the end of a call that it did not see begin.
    EXPECT_TRUE(bob.delegate.newCalls.empty());
    ASSERT_EQ(bob.delegate.endedCalls.size(), 1u);
    EXPECT_EQ(bob.delegate.endedCalls[0]->hangupReason(), QStringLiteral("set_remote_description"));
}

// --- failing steps ------------------------------------------------------

TEST_F(CallLayerFlow, AFailingStepEndsTheCallWithItsReason) {
    struct Case {
        FakeRtcStep step;
        const char* reason;
        bool atCaller;
        bool told; // the other side hears a hang-up
    };
    // getUserMedia stands here twice because both sides open a microphone. At the caller it fails
    // before the invite and nobody has to be told; at the callee the caller is waiting and gets a
    // hang-up.
    const Case cases[] = {
        {FakeRtcStep::getUserMedia, "user_media_failed", true, false},
        {FakeRtcStep::createOffer, "local_offer_failed", true, false},
        {FakeRtcStep::getUserMedia, "user_media_failed", false, true},
        {FakeRtcStep::createAnswer, "create_answer", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        bus.log.clear();
        if (c.atCaller) {
            engine.failNext(c.step);
            // The form that returns the outcome is needed here, since the plain one would count
            // the expected error as a failed test.
            auto out = place(CallType::voice, alice);
            ASSERT_TRUE(out->done);
            EXPECT_TRUE(out->error);
            // A failed placing returns no call, so the session is found through the delegate's
            // report of its end.
            CallSession* failed = alice.delegate.endedCalls.back();
            EXPECT_EQ(failed->hangupReason(), QString::fromLatin1(c.reason));
            EXPECT_TRUE(bus.log.empty()) << "nothing was sent for a call that never went out";
            continue;
        }
        CallSession* out = place();
        bus.pump();
        CallSession* in = ringing(bob);
        ASSERT_NE(in, nullptr);
        // Only now, after the call was placed: the caller opens a microphone too and would have
        // used up the failure meant for the callee.
        engine.failNext(c.step);
        auto answered = answer(in);
        EXPECT_TRUE(answered->error);
        EXPECT_EQ(in->state(), CallState::ended);
        EXPECT_EQ(in->hangupReason(), QString::fromLatin1(c.reason));
        const auto hangups = bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::hangup));
        ASSERT_EQ(hangups.size(), c.told ? 1u : 0u);
        bus.pump();
        EXPECT_EQ(out->state(), CallState::ended);
        // The reason travels in the hang-up, so the caller shows the same one as the callee.
        EXPECT_EQ(out->hangupReason(), QString::fromLatin1(c.reason));
    }
}

TEST_F(CallLayerFlow, LostIceConnectionHangsUpWithIceFailed) {
    auto [out, in] = connected();
    ASSERT_NE(in, nullptr);
    // Only Alice's connection is lost. She ends the call by herself, while Bob's side learns of it
    // from her hang-up in the pump below.
    fakeOf(out)->drop();
    EXPECT_EQ(out->state(), CallState::ended);
    EXPECT_EQ(out->hangupReason(), QStringLiteral("ice_failed"));
    bus.pump();
    EXPECT_EQ(in->state(), CallState::ended);
    EXPECT_EQ(in->hangupReason(), QStringLiteral("ice_failed"));
}

TEST_F(CallLayerFlow, HangingUpBeforeTheInviteIsOutSendsNothing) {
    engine.holdGathering = true;
    auto placed = place(CallType::voice, alice);
    ASSERT_EQ(alice.delegate.registered.size(), 1u);
    // Placing has not returned a call yet, but the delegate was given it beforehand. This is how
    // an app can end a call that is still being set up.
    alice.delegate.registered[0]->hangup(QString::fromLatin1(hangup_reason::userHangup));
    // Well past the 200 ms that the invite would wait. The timer must not send it for a call that
    // has ended, and the waiting task must still come to its end.
    clock->advance(1s);
    EXPECT_TRUE(placed->done);
    EXPECT_TRUE(bus.log.empty());
    EXPECT_EQ(alice.delegate.registered[0]->state(), CallState::ended);
}

// --- media during the call ----------------------------------------------

TEST_F(CallLayerFlow, MicrophoneMuteSilencesTheTrackAndTellsTheOtherSide) {
    auto [out, in] = connected();
    ASSERT_NE(in, nullptr);
    int feedEvents = 0;
    // Adds 1 for each change of the feeds and 0 for other events. The subscription is held in a
    // variable so that it lasts through the test.
    auto sub = in->callEvents().listen([&](const CallEvent& e) { feedEvents += e.kind == CallEventKind::feedsChanged; });
    out->setMicrophoneMuted(true);
    EXPECT_TRUE(out->isMicrophoneMuted());
    // The track is switched off and stays in the stream, so muting needs no new offer.
    EXPECT_FALSE(out->localUserMediaFeed()->stream->tracksOf(rtc::TrackKind::audio)[0]->enabled());
    // The other side cannot see the switched-off track. It learns of the mute from an event, which
    // is why the pump is needed before the next checks.
    bus.pump();
    ASSERT_TRUE(in->remoteUserMediaFeed());
    EXPECT_TRUE(in->remoteUserMediaFeed()->audioMuted);
    EXPECT_GE(feedEvents, 1);
}

TEST_F(CallLayerFlow, TurningTheCameraOnInAVoiceCallRenegotiates) {
    auto [out, in] = connected();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(alice.delegate.devices.cameraRequests(), 0);
    auto done = std::make_shared<Outcome>();
    // The voice call had no video track, so this opens the camera and adds one, and the other side
    // has to agree to it through a new offer.
    scope.spawn(keepDone(out->setLocalVideoMuted(false), done));
    ASSERT_TRUE(done->done);
    EXPECT_EQ(alice.delegate.devices.cameraRequests(), 1);
    EXPECT_FALSE(out->isLocalVideoMuted());
    EXPECT_TRUE(bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::negotiate)).empty());
    // The offer waits 100 ms, so that several changes made together can share one. Right after the
    // switch nothing has been sent.
    clock->advance(100ms);
    const auto offers = bus.sentBy(QStringLiteral("ALICEDEV"), QString::fromLatin1(call_type::negotiate));
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].content["lifetime"], 10000);
    EXPECT_EQ(offers[0].content["description"]["type"], "offer");
    EXPECT_TRUE(QString::fromStdString(offers[0].content["description"]["sdp"].get<std::string>()).contains(QLatin1String("m=video")));
    // Bob's layer answers the new offer by itself, without a step by the user. The answer uses the
    // same event type as the offer and is told apart by the type in its description.
    bus.pump();
    const auto answers = bus.sentBy(QStringLiteral("BOBDEV"), QString::fromLatin1(call_type::negotiate));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content["description"]["type"], "answer");
    ASSERT_TRUE(in->remoteUserMediaFeed());
    EXPECT_EQ(in->remoteUserMediaFeed()->stream->tracksOf(rtc::TrackKind::video).size(), 1u);
    EXPECT_FALSE(in->remoteUserMediaFeed()->videoMuted);
    // Taking Alice's video does not switch Bob's own camera on.
    EXPECT_EQ(bob.delegate.devices.cameraRequests(), 0);
}

TEST(CallLayerSdp, CallTypeComesFromTheMediaSections) {
    struct Case {
        const char* sdp;
        CallType type;
    };
    // A video section counts only at the start of a line, so "a=note:m=video" leaves it a voice
    // call. Lines may end in a bare line feed, video needs no audio beside it, and an empty
    // description counts as voice.
    const Case cases[] = {
        {"v=0\r\nm=audio 9 UDP 111\r\n", CallType::voice},
        {"v=0\r\nm=audio 9 UDP 111\r\nm=video 9 UDP 96\r\n", CallType::video},
        {"v=0\nm=video 9 UDP 96\n", CallType::video},
        {"v=0\r\na=note:m=video\r\n", CallType::voice},
        {"", CallType::voice},
    };
    for (const Case& c : cases) EXPECT_EQ(CallLayer::callTypeOfSdp(QString::fromLatin1(c.sdp)), c.type) << c.sdp;
}

} // namespace
