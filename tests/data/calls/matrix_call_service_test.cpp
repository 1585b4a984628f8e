// The Matrix call service between devices in one process: each device's
// client is a fake over an in-memory room that hands every sent event to the
// other devices when the test pumps; media is the fake WebRTC stack, time is
// the fake clock.
#include "data/calls/matrix_call_service.h"

#include "support/fake_clock.h"
#include "support/fake_webrtc.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>

using namespace tolm;
using namespace std::chrono_literals;
using tolm::test::FakeClock;
using tolm::test::FakeEngine;
using tolm::test::FakePeerConnection;

namespace {

// No device lists kGroup among its partners, so it serves as a room that is no direct chat.
// kMallory has no member entry until a test adds one.
const QString kDirect = QStringLiteral("!direct:example.org");
const QString kGroup = QStringLiteral("!group:example.org");
const QString kAnna = QStringLiteral("@anna:example.org");
const QString kBen = QStringLiteral("@ben:example.org");
const QString kMallory = QStringLiteral("@mallory:example.org");

// The sender and device together name the origin of an event, which is what delivery compares to
// keep it from coming back to the device that sent it.
struct SentEvent {
    QString sender;
    QString device;
    QString roomId;
    QString type;
    nlohmann::ordered_json content;
};

class ServiceRoom;

// Answers the service's questions from public maps and flags that a test may change at any moment;
// a change counts from the next question on. Sends go into the shared room, and the room emits
// incoming events straight on the two public streams.
class RoomClient final : public CallClient {
public:
    RoomClient(ServiceRoom& room, QString user, QString device)
        : room_(room), user_(std::move(user)), device_(std::move(device)) {}
    QString userId() const override { return user_; }
    QString deviceId() const override { return device_; }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override;
    std::optional<QString> directPartner(const QString& roomId) const override {
        auto it = partners.find(roomId);
        return it == partners.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    std::optional<Member> member(const QString& roomId, const QString& userId) const override {
        auto it = members.find({roomId, userId});
        return it == members.end() ? std::nullopt : std::optional<Member>(it->second);
    }
    bool isBlocked(const QString& userId) const override { return blocked.contains(userId); }
    QCoro::Task<std::optional<mx::TurnServer>> turnServer() override {
        // Counted before the failure is thrown, so failed requests are part of turnRequests too.
        // The cache tests rely on this when they add up the requests.
        ++turnRequests;
        if (turnFails) throw std::runtime_error("M_UNKNOWN");
        co_return turn;
    }
    EventStream<std::vector<mx::CallSignal>>& callEvents() override { return callEvents_; }
    EventStream<CallRoomEvent>& timelineEvents() override { return timeline_; }

    std::map<QString, QString> partners;                 // direct chats the user is in
    std::map<std::pair<QString, QString>, Member> members; // (room, user)
    std::set<QString> blocked;
    // Left empty, it is the answer of a server that offers no TURN, which differs from a failed
    // request.
    std::optional<mx::TurnServer> turn;
    bool turnFails = false;
    int turnRequests = 0;
    bool failSends = false;

    EventStream<std::vector<mx::CallSignal>> callEvents_;
    EventStream<CallRoomEvent> timeline_;

private:
    ServiceRoom& room_;
    QString user_;
    QString device_;
};

// Every event reaches every other device of the room, in order, on pump().
class ServiceRoom {
public:
    explicit ServiceRoom(FakeClock& clock) : clock_(clock) {}
    // The room keeps a plain pointer and has no way to leave, so a device must outlive every later
    // delivery.
    void join(RoomClient& client) { clients_.push_back(&client); }
    // Only records and queues. Nothing reaches the other side before pump(), so a test can look at
    // the sender's state while its event is still on the way.
    void post(SentEvent e) {
        log.push_back(e);
        pending_.push_back(std::move(e));
    }
    void pump() {
        // Events sent by the listeners during delivery join the same queue, so one pump carries a
        // whole exchange, such as an invite and the ringing note it causes. The guard stops after
        // 2000 events, should two devices keep answering each other.
        for (int guard = 0; !pending_.empty() && guard < 2000; ++guard) {
            SentEvent e = std::move(pending_.front());
            pending_.pop_front();
            deliver(e);
        }
    }
    // Tests also call this directly to inject an event at once. Such an event skips the queue and
    // the log, so sent() does not report it. Each delivery gets a fresh event_id, even when the
    // same event is delivered twice, and an age of 0 at the fake clock's present time.
    void deliver(const SentEvent& e) {
        nlohmann::json event = {{"type", e.type.toStdString()},
                                {"sender", e.sender.toStdString()},
                                {"room_id", e.roomId.toStdString()},
                                {"event_id", "$e" + std::to_string(++count_)},
                                {"origin_server_ts", clock_.now().toMSecsSinceEpoch()},
                                {"unsigned", {{"age", 0}}},
                                {"content", nlohmann::json(e.content)}};
        for (RoomClient* c : clients_) {
            // Only the sending device is skipped. The user's other devices do receive the event,
            // which is how one device learns that another one answered.
            if (c->userId() == e.sender && c->deviceId() == e.device) continue;
            if (e.type.startsWith(QLatin1String("m.call."))) {
                // Each signal goes out as a batch of its own, and an event that cannot be parsed
                // as a signal is dropped without notice.
                if (auto signal = mx::CallSignal::fromEvent(event)) c->callEvents_.emit({*signal});
            } else {
                c->timeline_.emit({e.roomId, e.type, e.sender, nlohmann::json(e.content)});
            }
        }
    }
    // Reads the log, so it finds events that were sent but not yet pumped, and it covers the whole
    // test rather than the time since the last pump.
    std::vector<SentEvent> sent(const QString& device, const QString& type) const {
        std::vector<SentEvent> out;
        for (const auto& e : log)
            if (e.device == device && e.type == type) out.push_back(e);
        return out;
    }
    std::vector<SentEvent> log;

private:
    FakeClock& clock_;
    std::vector<RoomClient*> clients_;
    std::deque<SentEvent> pending_;
    int count_ = 0;
};

QCoro::Task<void> RoomClient::sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) {
    // Throws before posting, so a failed send leaves no trace in the log and never reaches another
    // device.
    if (failSends) throw std::runtime_error("the server is away");
    room_.post({user_, device_, std::move(roomId), std::move(type), std::move(content)});
    co_return;
}

// One device: its fake client (borrowed by its service) and its service.
struct Device {
    Device(ServiceRoom& room, FakeEngine& engine, std::shared_ptr<FakeClock> clock, const QString& user,
           const QString& device, const QString& partner) {
        auto owned = std::make_unique<RoomClient>(room, user, device);
        // The plain pointer is taken before ownership moves into the service. It stays usable for
        // the tests only as long as the service lives.
        client = owned.get();
        client->partners[kDirect] = partner;
        client->members[{kDirect, partner}] = {partner == kAnna ? QStringLiteral("Anna") : QStringLiteral("Ben"),
                                               QStringLiteral("mxc://example.org/face"), true};
        // The user's own entry has no name and no avatar, but is joined.
        client->members[{kDirect, user}] = {QString(), std::nullopt, true};
        room.join(*client);
        MatrixCallService::Options options;
        options.clock = std::move(clock);
        options.loopbackOnly = true;
        // The device never claims to be busy elsewhere; the counter only lets a test see that the
        // service asked.
        service = std::make_unique<MatrixCallService>(std::move(owned), engine, [this] {
            ++busyQueries;
            return false;
        }, options);
        watch = service->changes().listen([this](const CallInfoPtr& info) { states.push_back(info); });
    }
    // Without a call this also gives requesting, so that phase alone does not prove that a call
    // exists. Tests that depend on it check call() or end() as well.
    CallPhase phase() const { return service->call() ? service->call()->phase : CallPhase::requesting; }
    // Empty both when there is no call and while a call is still running.
    std::optional<CallEnd> end() const { return service->call() ? service->call()->end : std::nullopt; }
    QString callId() const { return service->call() ? service->call()->callId : QString(); }

    RoomClient* client = nullptr;
    std::unique_ptr<MatrixCallService> service;
    std::vector<CallInfoPtr> states;
    int busyQueries = 0;
    // Declared last and so destroyed first: the listener is gone before the states it appends to
    // and the service it listens to.
    Subscription watch;
};

class MatrixCallServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Both devices share this one engine, so its counters add up over both sides, and a held or
    // failing step hits whichever side gets there next. Tests arm it right before the step they
    // mean.
    FakeEngine engine;
    ServiceRoom room{*clock};
    Device anna{room, engine, clock, kAnna, QStringLiteral("ANNA1"), kBen};
    Device ben{room, engine, clock, kBen, QStringLiteral("BEN1"), kAnna};
    // Declared after the devices, so it is destroyed before the services its tasks run on.
    TaskScope scope;

    // Tests check the state right after this call without running an event loop, which works as
    // long as the fakes answer without suspending.
    void act(QCoro::Task<void> task) { scope.spawn(std::move(task)); }
    // Anna calls Ben; the invite reaches Ben and rings there.
    void ringBen(bool video = false) {
        act(anna.service->start(kDirect, video));
        room.pump();
    }
    // The first pump after the answer delivers what was sent at once. The 200 ms let delayed
    // signalling go out, and the last pump delivers that too; without it the call could stop short
    // of connected.
    void connect() {
        ringBen();
        act(ben.service->answer());
        room.pump();
        clock->advance(200ms);
        room.pump();
    }
    // A hand-made invite to Ben, as another client would send it.
    SentEvent invite(const QString& sender, const QString& callId, nlohmann::ordered_json extra = {}) const {
        nlohmann::ordered_json content = mx::callBaseContent(callId, QStringLiteral("OTHER"));
        content["lifetime"] = 60000;
        content["offer"] = {{"type", "offer"}, {"sdp", "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"}};
        // Extra fields replace whole top-level values: passing an offer that has only a type
        // removes the sdp instead of merging with it. With no extras the value is null and the
        // loop does not run.
        for (auto& [k, v] : extra.items()) content[k] = v;
        // The device is none of the fixture's, so an invite in Anna's name reaches Anna's own
        // device as well, as if another device of hers had sent it.
        return {sender, QStringLiteral("OTHER"), kDirect, QStringLiteral("m.call.invite"), content};
    }
};

TEST_F(MatrixCallServiceTest, CallRingsAcknowledgesAnswersAndConnects) {
    act(anna.service->start(kDirect, false));
    ASSERT_TRUE(anna.service->call());
    EXPECT_EQ(anna.service->call()->peerName, QStringLiteral("Ben"));
    EXPECT_NE(anna.callId(), CallMachine::outgoingId()) << "renamed to the layer's id";
    EXPECT_EQ(anna.phase(), CallPhase::waiting);
    // One pump is enough for both sides: it delivers the invite, and the ringing note Ben sends in
    // response is queued and delivered in the same loop.
    room.pump();
    ASSERT_TRUE(ben.service->call());
    EXPECT_EQ(ben.callId(), anna.callId());
    EXPECT_EQ(ben.phase(), CallPhase::incoming);
    EXPECT_EQ(ben.service->call()->peerId, kAnna);
    EXPECT_EQ(ben.service->call()->peerName, QStringLiteral("Anna"));
    EXPECT_EQ(anna.phase(), CallPhase::ringing) << "Ben's ringing note reached Anna";
    ASSERT_EQ(room.sent(QStringLiteral("BEN1"), kCallRingingType).size(), 1u);
    EXPECT_EQ(ben.service->boundCall(), nullptr) << "the layer has not seen the invite";

    act(ben.service->answer());
    room.pump();
    clock->advance(200ms);
    room.pump();
    EXPECT_EQ(anna.phase(), CallPhase::connected);
    EXPECT_EQ(ben.phase(), CallPhase::connected);
    EXPECT_FALSE(ben.service->call()->cameraOn);
    EXPECT_EQ(engine.devices().cameraRequests(), 0) << "a voice call never opens a camera";
    EXPECT_GE(anna.busyQueries, 1);
    EXPECT_GE(ben.busyQueries, 1);
}

TEST_F(MatrixCallServiceTest, VideoInviteIsAnsweredWithoutTheCamera) {
    ringBen(true);
    ASSERT_TRUE(ben.service->call());
    EXPECT_TRUE(ben.service->call()->video);
    // Anna's video call has run on the same engine by now, so the check compares with this count
    // instead of with zero.
    const int asked = engine.devices().cameraRequests();
    act(ben.service->answer());
    room.pump();
    clock->advance(200ms);
    room.pump();
    EXPECT_EQ(ben.phase(), CallPhase::connected);
    EXPECT_EQ(engine.devices().cameraRequests(), asked) << "answering never turns the camera on";
    EXPECT_FALSE(ben.service->call()->cameraOn);
    EXPECT_TRUE(ben.service->call()->remoteCameraOn);
    EXPECT_TRUE(ben.service->call()->remoteVideo);
}

TEST_F(MatrixCallServiceTest, MuteCameraSpeakerAndHangUp) {
    connect();
    ASSERT_EQ(ben.phase(), CallPhase::connected);
    act(ben.service->setMuted(true));
    EXPECT_TRUE(ben.service->call()->muted);
    EXPECT_TRUE(ben.service->boundCall()->isMicrophoneMuted());
    room.pump();
    EXPECT_TRUE(anna.service->call()->remoteMuted);

    // Turning on the camera in a running call needs another exchange with the other side, hence
    // the same pump, advance and pump as when connecting.
    act(ben.service->setCamera(true));
    room.pump();
    clock->advance(200ms);
    room.pump();
    EXPECT_TRUE(ben.service->call()->cameraOn);
    EXPECT_TRUE(ben.service->call()->speaker) << "the camera switches the loudspeaker on first";
    EXPECT_TRUE(engine.devices().speakerphone);
    EXPECT_TRUE(ben.service->call()->localVideo);
    act(ben.service->flipCamera());
    EXPECT_FALSE(ben.service->call()->frontCamera);
    EXPECT_EQ(engine.devices().cameraSwitches, 1);
    act(ben.service->setCamera(false));
    EXPECT_FALSE(ben.service->call()->cameraOn);

    act(anna.service->hangUp());
    room.pump();
    EXPECT_EQ(anna.end(), CallEnd::hungUp);
    // Ben was already connected, so Anna's hangup reads as hung up here. The same hangup during
    // ringing would be a missed call.
    EXPECT_EQ(ben.end(), CallEnd::hungUp);
    EXPECT_EQ(ben.service->boundCall(), nullptr);
}

TEST_F(MatrixCallServiceTest, SecondInviteIsAnsweredBusyAndChangesNothing) {
    ringBen();
    const QString ringing = ben.callId();
    // The number of reported states must stay the same, so the second invite may not even cause a
    // notification that repeats the old state.
    const auto statesBefore = ben.states.size();
    room.deliver(invite(kAnna, QStringLiteral("second")));
    room.pump();
    ASSERT_EQ(ben.callId(), ringing);
    EXPECT_EQ(ben.phase(), CallPhase::incoming);
    EXPECT_EQ(ben.states.size(), statesBefore);
    auto busy = room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup"));
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].content["call_id"], "second");
    EXPECT_EQ(busy[0].content["reason"], "user_busy");
    EXPECT_EQ(busy[0].content["version"], "1");
}

TEST_F(MatrixCallServiceTest, ReplayedInviteOfTheRingingCallIsNotAnsweredBusy) {
    ringBen();
    // The replay carries a new event_id but the old call_id, so it has to be recognised by the
    // call. The temporary list from sent() lives until deliver() returns, which keeps the
    // reference to its front valid.
    room.deliver(room.sent(QStringLiteral("ANNA1"), QStringLiteral("m.call.invite")).front());
    room.pump();
    EXPECT_EQ(ben.phase(), CallPhase::incoming);
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup")).empty());
}

TEST_F(MatrixCallServiceTest, GlareEndsBothCallsBusy) {
    // Both invites are queued before either is delivered, so each side gets the other's invite
    // while its own call is waiting. Neither call wins.
    act(anna.service->start(kDirect, false));
    act(ben.service->start(kDirect, false));
    room.pump();
    EXPECT_EQ(anna.end(), CallEnd::busy);
    EXPECT_EQ(ben.end(), CallEnd::busy);
}

// Invites that never ring and get no answer at all.
struct DroppedInvite {
    const char* name;
    // Changes Ben's client before the invite arrives; when empty, the fixture stays as it is.
    std::function<void(RoomClient&)> arrange;
    QString sender;
    nlohmann::ordered_json extra;
};

// The parameter is an index into droppedInvites(), and the test builds the list anew to look up
// its case.
class DroppedInviteTest : public MatrixCallServiceTest, public ::testing::WithParamInterface<int> {};

std::vector<DroppedInvite> droppedInvites() {
    // Each entry breaks one condition of an otherwise ringing invite. The one from Ben himself
    // comes from a device other than BEN1, so the room does deliver it and the service has to drop
    // it.
    return {
        {"for another user", {}, kAnna, {{"invitee", "@carol:example.org"}}},
        {"from the user", {}, kBen, {}},
        {"without offer", {}, kAnna, {{"offer", {{"type", "offer"}}}}},
        {"from a blocked user", [](RoomClient& c) { c.blocked.insert(kAnna); }, kAnna, {}},
        {"in a room that is no direct chat", [](RoomClient& c) { c.partners.clear(); }, kAnna, {}},
        {"from someone not in the chat", {}, kMallory, {}},
        {"from a member who left", [](RoomClient& c) { c.members[{kDirect, kAnna}].joined = false; }, kAnna, {}},
        {"of a group call", {}, kAnna, {{"conf_id", "conf"}}},
    };
}

TEST_P(DroppedInviteTest, NeverRingsNorAnswers) {
    const auto cases = droppedInvites();
    const auto& c = cases[std::size_t(GetParam())];
    SCOPED_TRACE(c.name);
    if (c.arrange) c.arrange(*ben.client);
    SentEvent e = invite(c.sender, QStringLiteral("dropped"), c.extra);
    room.deliver(e);
    room.pump();
    EXPECT_FALSE(ben.service->call());
    // Silence is part of the rule: a dropped invite gets no busy hangup, unlike a second invite
    // during a call.
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup")).empty());
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), kCallRingingType).empty());
    EXPECT_EQ(ben.service->boundCall(), nullptr);
}

// The end of the range comes from the list: eight entries give the indexes 0 to 7, and a new entry
// is run without a change here.
INSTANTIATE_TEST_SUITE_P(Invites, DroppedInviteTest, ::testing::Range(0, int(droppedInvites().size())));

TEST_F(MatrixCallServiceTest, RingLastsTheInviteLifetimeAtMostNinetySeconds) {
    struct Case {
        std::optional<qint64> lifetime;
        std::chrono::milliseconds rings;
    };
    // A lifetime of 30000 ms is used as given. Zero and a missing lifetime both fall back to 90 s,
    // and 600000 ms is cut down to 90 s.
    for (const Case& c : {Case{30000, 30s}, Case{0, 90s}, Case{std::nullopt, 90s}, Case{600000, 90s}}) {
        SCOPED_TRACE(c.lifetime.value_or(-1));
        // The id is built from the ringing time in milliseconds, so the last three cases share
        // ring90000. Each of them rings only because the call before it has ended and cleared.
        SentEvent e = invite(kAnna, QStringLiteral("ring%1").arg(c.rings.count()));
        // The hand-made invite comes with a lifetime of 60000, which has to be overwritten or
        // removed for the case to apply.
        if (c.lifetime) e.content["lifetime"] = *c.lifetime;
        else e.content.erase("lifetime");
        room.deliver(e);
        ASSERT_EQ(ben.phase(), CallPhase::incoming);
        // Checks both sides of the limit: with 30 s the call still rings after 29999 ms and is
        // missed at 30000 ms.
        clock->advance(c.rings - 1ms);
        EXPECT_EQ(ben.phase(), CallPhase::incoming);
        clock->advance(1ms);
        EXPECT_EQ(ben.end(), CallEnd::missed);
        clock->advance(5s); // the ended call clears
        room.pump();
    }
}

TEST_F(MatrixCallServiceTest, CallerGivingUpIsMissedOwnOtherDeviceIsAnsweredElsewhere) {
    ringBen();
    // The same hangup ends the call differently on each side: Anna hung up, while Ben, who had not
    // answered, missed it.
    act(anna.service->hangUp());
    room.pump();
    EXPECT_EQ(ben.end(), CallEnd::missed);
    EXPECT_EQ(anna.end(), CallEnd::hungUp);
}

TEST_F(MatrixCallServiceTest, BensOtherDeviceAnswersElsewhere) {
    // Joins the room before the call starts, so the one invite rings on both of Ben's devices. The
    // answer from BEN2 then reaches BEN1 too, which ends its ringing.
    Device ben2{room, engine, clock, kBen, QStringLiteral("BEN2"), kAnna};
    ringBen();
    ASSERT_EQ(ben.phase(), CallPhase::incoming);
    ASSERT_EQ(ben2.phase(), CallPhase::incoming);
    act(ben2.service->answer());
    room.pump();
    clock->advance(200ms);
    room.pump();
    EXPECT_EQ(ben2.phase(), CallPhase::connected);
    EXPECT_EQ(ben.end(), CallEnd::answeredElsewhere);
    EXPECT_EQ(anna.phase(), CallPhase::connected);
}

TEST_F(MatrixCallServiceTest, DeclineRejectsOrAnswersBusy) {
    // Both passes run on the same devices, so the 5 s at the end must clear the ended calls before
    // the next one can ring.
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        ringBen();
        act(ben.service->decline(busy));
        EXPECT_EQ(ben.end(), CallEnd::declined);
        room.pump();
        ASSERT_TRUE(anna.end());
        if (busy) {
            EXPECT_EQ(anna.end(), CallEnd::busy);
        }
        clock->advance(5s);
        room.pump();
    }
    // The log covers both passes: the plain decline sent the one reject, and the busy one sent the
    // one hangup.
    EXPECT_EQ(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.reject")).size(), 1u);
    auto hangups = room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup"));
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].content["reason"], "user_busy");
}

TEST_F(MatrixCallServiceTest, HangingUpARingingCallRejectsIt) {
    ringBen();
    // Before the call is answered, hanging up acts as a plain decline, with a reject instead of a
    // hangup.
    act(ben.service->hangUp());
    EXPECT_EQ(ben.end(), CallEnd::declined);
    EXPECT_EQ(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.reject")).size(), 1u);
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup")).empty());
}

TEST_F(MatrixCallServiceTest, ExpectedCallIsAnsweredWhenEverythingMatches) {
    act(anna.service->start(kDirect, false));
    const QString id = anna.callId();
    // Anna's invite is still queued, so Ben agrees to the call before he has seen it. He waits in
    // exchangingKeys, and the invite is answered on arrival because id, chat and caller all match.
    act(ben.service->expectAnswer(id, kDirect, kAnna, QStringLiteral("Anna"), false));
    EXPECT_EQ(ben.phase(), CallPhase::exchangingKeys);
    room.pump();
    clock->advance(200ms);
    room.pump();
    EXPECT_EQ(ben.phase(), CallPhase::connected);
    EXPECT_EQ(anna.phase(), CallPhase::connected);
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), kCallRingingType).empty()) << "answered, not rung";
}

TEST_F(MatrixCallServiceTest, ExpectedCallIsNotAnsweredOnAMismatch) {
    struct Case {
        const char* name;
        QString chat;
        QString caller;
    };
    // The delivered invite is the same in both passes, from Anna in the direct chat. Only the
    // expectation differs, once in the chat and once in the caller.
    for (const Case& c : {Case{"another room", kGroup, kAnna}, Case{"another caller", kDirect, kMallory}}) {
        SCOPED_TRACE(c.name);
        // Makes Mallory a joined member, so that being absent from the chat is not what decides
        // the second case.
        ben.client->members[{kDirect, kMallory}] = {QStringLiteral("M"), std::nullopt, true};
        act(ben.service->expectAnswer(QStringLiteral("exp"), c.chat, c.caller, QString(), false));
        room.deliver(invite(kAnna, QStringLiteral("exp")));
        room.pump();
        EXPECT_EQ(ben.service->boundCall(), nullptr) << "the invite was not answered";
        EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.answer")).empty());
        // An expected call whose invite never matches does not wait forever: it fails after 30 s.
        // The next 5 s clear it, so the second pass can use the id again.
        clock->advance(30s);
        EXPECT_EQ(ben.end(), CallEnd::failed);
        clock->advance(5s);
    }
}

TEST_F(MatrixCallServiceTest, HangingUpAnExpectedCallLeavesItsInviteUnanswered) {
    act(ben.service->expectAnswer(QStringLiteral("exp"), kDirect, kAnna, QString(), false));
    act(ben.service->hangUp());
    EXPECT_EQ(ben.end(), CallEnd::hungUp);
    // Clears the ended call first, so this shows that the expectation went with it: a late invite
    // with the same id is not answered automatically.
    clock->advance(5s);
    room.deliver(invite(kAnna, QStringLiteral("exp")));
    room.pump();
    EXPECT_TRUE(room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.answer")).empty());
}

TEST_F(MatrixCallServiceTest, NoRingingNoteFailsTheCallAfterTwentySeconds) {
    act(anna.service->start(kDirect, false)); // nobody pumps: Ben never hears of it
    ASSERT_EQ(anna.phase(), CallPhase::waiting);
    clock->advance(20s);
    EXPECT_EQ(anna.end(), CallEnd::failed);
    // The hangup is found although nothing was pumped, because the log is filled on sending.
    auto hangups = room.sent(QStringLiteral("ANNA1"), QStringLiteral("m.call.hangup"));
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].content["reason"], "invite_timeout");
}

TEST_F(MatrixCallServiceTest, AnsweredCallWithoutMediaFailsAfterThirtySeconds) {
    ringBen();
    // Set only after the invite has arrived, so Anna's side gathered normally and just Ben's
    // answer lacks candidates.
    engine.holdGathering = true; // Ben's side never finds a candidate
    act(ben.service->answer());
    room.pump();
    clock->advance(200ms); // the answer goes out without candidates
    room.pump();
    ASSERT_EQ(ben.phase(), CallPhase::exchangingKeys);
    // The 30 s run from the moment the answer went out, not from answer(): 200 ms have passed
    // already, and the call fails 30200 ms after Ben accepted.
    clock->advance(30s - 1ms);
    EXPECT_EQ(ben.phase(), CallPhase::exchangingKeys);
    clock->advance(1ms);
    EXPECT_EQ(ben.end(), CallEnd::failed);
    auto hangups = room.sent(QStringLiteral("BEN1"), QStringLiteral("m.call.hangup"));
    ASSERT_EQ(hangups.size(), 1u);
    EXPECT_EQ(hangups[0].content["reason"], "ice_timeout");
}

TEST_F(MatrixCallServiceTest, HangingUpWhileRequestingEndsAtOnce) {
    // Has to be set before the start, or the invite would go out at once and the phase would
    // already be waiting.
    engine.holdGathering = true; // the invite waits for its candidates
    act(anna.service->start(kDirect, false));
    ASSERT_EQ(anna.phase(), CallPhase::requesting);
    act(anna.service->hangUp());
    EXPECT_EQ(anna.end(), CallEnd::hungUp);
    // Gives a delayed invite the chance to go out after all; the empty log shows that hanging up
    // cancelled it.
    clock->advance(1s);
    room.pump();
    EXPECT_TRUE(room.sent(QStringLiteral("ANNA1"), QStringLiteral("m.call.invite")).empty());
    EXPECT_FALSE(ben.service->call());
}

TEST_F(MatrixCallServiceTest, AnswerThatCannotBeAppliedFailsTheCall) {
    ringBen();
    // Armed after the ringing and right before the answer, with no pump in between, so Ben's side
    // is the one that meets the failure.
    engine.failNext(tolm::test::FakeRtcStep::setRemoteDescription);
    act(ben.service->answer());
    EXPECT_EQ(ben.end(), CallEnd::failed);
}

TEST_F(MatrixCallServiceTest, RingingNoteFromSomeoneElseIsIgnored) {
    act(anna.service->start(kDirect, false));
    const QString id = anna.callId();
    nlohmann::ordered_json note = mx::callBaseContent(id, QStringLiteral("X"));
    // The first note has the right call id but the wrong sender, the second the right sender but
    // another call id. Either mismatch alone must keep Anna waiting.
    room.deliver({kMallory, QStringLiteral("X"), kDirect, kCallRingingType, note});
    EXPECT_EQ(anna.phase(), CallPhase::waiting);
    nlohmann::ordered_json other = mx::callBaseContent(QStringLiteral("other"), QStringLiteral("X"));
    room.deliver({kBen, QStringLiteral("X"), kDirect, kCallRingingType, other});
    EXPECT_EQ(anna.phase(), CallPhase::waiting);
}

TEST_F(MatrixCallServiceTest, StartWithoutDirectPartnerDoesNothing) {
    act(anna.service->start(kGroup, false));
    EXPECT_FALSE(anna.service->call());
    // The log records every send, so an empty one shows that not even a failed attempt at a call
    // was announced.
    EXPECT_TRUE(room.log.empty());
}

TEST_F(MatrixCallServiceTest, FailingSendsStillChangeTheLocalState) {
    // Only Ben's sends fail. Anna's invite still arrives, while his ringing note and his reject
    // are lost, and his call rings and ends as if they had gone out.
    ben.client->failSends = true;
    ringBen();
    EXPECT_EQ(ben.phase(), CallPhase::incoming);
    act(ben.service->decline(false));
    EXPECT_EQ(ben.end(), CallEnd::declined);
}

class TurnCacheTest : public MatrixCallServiceTest {
protected:
    std::vector<rtc::IceServer> ask() {
        std::vector<rtc::IceServer> out;
        // The service and the result are passed as parameters because a coroutine keeps those in
        // its frame, while captures would vanish with the temporary lambda. The result is read
        // right after spawning, which works because the fake's TURN request finishes without
        // suspending.
        scope.spawn([](MatrixCallService* s, std::vector<rtc::IceServer>* into) -> QCoro::Task<void> {
            auto asking = s->iceServers();
            *into = co_await std::move(asking);
        }(anna.service.get(), &out));
        return out;
    }
};

TEST_F(TurnCacheTest, FetchedAgainByTimeToLive) {
    struct Case {
        qint64 ttl;
        std::chrono::seconds keptFor;
    };
    // The answer is kept 300 s less than its time to live, but at least 60 s: 86400 gives 86100,
    // while 300 and 0 would leave nothing and get 60.
    for (const Case& c : {Case{86400, 86100s}, Case{300, 60s}, Case{0, 60s}}) {
        SCOPED_TRACE(c.ttl);
        anna.client->turn = mx::TurnServer{QStringLiteral("user"), QStringLiteral("secret"),
                                           {QStringLiteral("turn:turn.example.org:3478")}, c.ttl};
        // Longer than the longest keeping time of 86100 s, so each case starts with a fresh
        // request.
        clock->advance(100000s); // whatever was cached before has expired
        const int before = anna.client->turnRequests;
        auto servers = ask();
        ASSERT_EQ(servers.size(), 1u);
        EXPECT_EQ(servers[0].username, QStringLiteral("user"));
        EXPECT_EQ(servers[0].credential, QStringLiteral("secret"));
        EXPECT_EQ(servers[0].urls, QStringList{QStringLiteral("turn:turn.example.org:3478")});
        EXPECT_EQ(anna.client->turnRequests, before + 1);
        // One second before the end the cached answer is still used. That use does not extend it,
        // as one second later a new request is made.
        clock->advance(c.keptFor - 1s);
        ask();
        EXPECT_EQ(anna.client->turnRequests, before + 1) << "still cached";
        clock->advance(1s);
        ask();
        EXPECT_EQ(anna.client->turnRequests, before + 2) << "fetched again";
    }
}

TEST_F(TurnCacheTest, FailureKeepsTheCachedOrGivesNone) {
    anna.client->turnFails = true;
    // A failure with nothing cached gives an empty list and is not remembered: the next ask
    // succeeds although the clock has not moved.
    EXPECT_TRUE(ask().empty());
    anna.client->turnFails = false;
    anna.client->turn = mx::TurnServer{QStringLiteral("u"), QStringLiteral("p"), {QStringLiteral("turn:a")}, 600};
    EXPECT_EQ(ask().size(), 1u);
    // A time to live of 600 s keeps the answer for 300 s, so after 400 s a new request is due, and
    // that one fails.
    clock->advance(400s);
    anna.client->turnFails = true;
    EXPECT_EQ(ask().size(), 1u) << "the expired answer still serves";
    // The three requests are the first failure, the success and the second failure.
    EXPECT_EQ(anna.client->turnRequests, 3);
    anna.client->turn.reset();
    anna.client->turnFails = false;
    EXPECT_EQ(ask().size(), 1u) << "a server without TURN keeps the last";
}

TEST_F(TurnCacheTest, NewCallsGetTheRelayServers) {
    // Set before the call starts, since the servers go into the configuration the peer connection
    // is created with.
    anna.client->turn = mx::TurnServer{QStringLiteral("u"), QStringLiteral("p"), {QStringLiteral("turn:a")}, 600};
    act(anna.service->start(kDirect, false));
    ASSERT_FALSE(engine.configurations.empty());
    ASSERT_EQ(engine.configurations.back().iceServers.size(), 1u);
    EXPECT_EQ(engine.configurations.back().iceServers[0].credential, QStringLiteral("p"));
    EXPECT_TRUE(engine.configurations.back().loopbackOnly);
}

} // namespace
