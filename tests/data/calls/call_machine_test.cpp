// The call state machine on fake time: which event it takes in which phase,
// the one time-out of each phase, the linger of an ended call, renames and
// updates, and listeners that run inside the change.

#include "data/calls/call_machine.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Most tests track the call under this id. kMachineOther stands for a call the machine does not
// hold, or for the next call or new id once the first one is over or renamed.
const QString kMachineCall = QStringLiteral("$call-1");
const QString kMachineOther = QStringLiteral("$call-2");
const QString kMachineRoom = QStringLiteral("!direct:hs.test");
const QString kMachinePeer = QStringLiteral("@bob:hs.test");

// Labels the rows of the phase loops in SCOPED_TRACE, so a failure says which phase it came from.
// The question mark is reached just for a value outside the listed enumerators.
const char* phaseName(CallPhase p) {
    switch (p) {
    case CallPhase::requesting: return "requesting";
    case CallPhase::waiting: return "waiting";
    case CallPhase::ringing: return "ringing";
    case CallPhase::incoming: return "incoming";
    case CallPhase::exchangingKeys: return "exchangingKeys";
    case CallPhase::connecting: return "connecting";
    case CallPhase::connected: return "connected";
    case CallPhase::reconnecting: return "reconnecting";
    case CallPhase::ended: return "ended";
    }
    return "?";
}

// Written out by hand, because C++ cannot list the values of an enum. A phase added to CallPhase
// has to be added here as well, or the tests that loop over this list pass without trying it.
const std::vector<CallPhase> kAllPhases = {CallPhase::requesting, CallPhase::waiting,   CallPhase::ringing,
                                           CallPhase::incoming,   CallPhase::exchangingKeys, CallPhase::connecting,
                                           CallPhase::connected,  CallPhase::reconnecting, CallPhase::ended};

// A stream without tracks. The tests compare the shared pointer they passed in with the one they
// get back, so its identity is what matters and no media is needed.
class StandInStream final : public rtc::MediaStream {
public:
    explicit StandInStream(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks() const override { return {}; }

private:
    QString id_;
};

// A machine on fake time that records what it publishes and calls back.
struct MachineRig {
    MachineRig() {
        // Publishing starts with the first change, so nothing is recorded here for the empty
        // machine. The lambda captures this, as do the callbacks below, so a rig has to stay at
        // the address where it was built.
        sub = machine.changes().listen([this](const CallInfoPtr& info) { seen.push_back(info); });
    }

    // Brings a call with id kMachineCall into the phase the way the call
    // service would; the 30 s time-out runs from "answered" where it applies.
    void reach(CallPhase phase) {
        // Most cases first reach the phase before them and then send the events that lead on, so
        // reconnecting runs through incoming, exchangingKeys, connecting and connected. No case
        // advances the clock, so time-outs count from the moment the caller calls reach(). The
        // incoming path needs a machine without a running call, as incoming() is refused
        // otherwise.
        switch (phase) {
        case CallPhase::requesting:
            machine.outgoing(kMachineRoom, QStringLiteral("mxc://hs.test/bob"), kMachinePeer, QStringLiteral("Bob"), false);
            // An outgoing call starts under a placeholder id. Renaming it at once gives the call
            // the same id in every phase, so the tables can send their events to kMachineCall
            // wherever they start.
            machine.renamed(CallMachine::outgoingId(), kMachineCall);
            break;
        case CallPhase::waiting:
            reach(CallPhase::requesting);
            machine.inviteSent(kMachineCall);
            break;
        case CallPhase::ringing:
            reach(CallPhase::waiting);
            machine.acknowledged(kMachineCall);
            break;
        case CallPhase::incoming:
            ASSERT_TRUE(machine.incoming(kMachineRoom, kMachineCall, std::nullopt, kMachinePeer, QStringLiteral("Bob"),
                                         60s, false));
            break;
        case CallPhase::exchangingKeys:
            reach(CallPhase::incoming);
            // Answering already moves the call to exchangingKeys but starts no time-out. The
            // answered event that follows keeps the phase and starts the 30 s, so leaving it out
            // would give the right phase without its timer.
            machine.answering(kMachineCall);
            machine.answered(kMachineCall);
            break;
        case CallPhase::connecting:
            reach(CallPhase::exchangingKeys);
            machine.connecting(kMachineCall);
            break;
        case CallPhase::connected:
            reach(CallPhase::connecting);
            machine.connected(kMachineCall);
            break;
        case CallPhase::reconnecting:
            reach(CallPhase::connected);
            machine.disconnected(kMachineCall);
            break;
        case CallPhase::ended:
            // Ends an incoming call, the shortest way there. The ended call is still held at this
            // point, and its linger has begun.
            reach(CallPhase::incoming);
            machine.ended(kMachineCall, CallEnd::hungUp);
            break;
        }
        // A failed ASSERT returns from this function alone, not from the test that called it. As
        // the cases recurse, each phase on the way is checked too.
        ASSERT_TRUE(machine.call());
        ASSERT_EQ(machine.call()->phase, phase);
        // Drops the states published on the way, so a test counts just what its own events
        // publish. Listeners a test added itself still keep theirs.
        seen.clear();
    }

    // Joins kind and id into strings such as "rangOut $call-1", so one comparison checks which
    // callbacks ran, for which call and in what order, and a failure prints readably.
    std::vector<std::string> firedNames() const {
        std::vector<std::string> out;
        for (const auto& [kind, id] : fired) out.push_back(kind + " " + id.toStdString());
        return out;
    }

    // Declared before machine because members are initialised in order and the machine is built
    // with this clock.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<std::pair<std::string, QString>> fired;
    // The callbacks just record and leave the call alone. A call whose time-out has fired
    // therefore stays in its phase, which lets a test see whether the same time-out fires again.
    CallMachine machine{{
                            .unacknowledged = [this](const QString& id) { fired.emplace_back("unacknowledged", id); },
                            .notConnected = [this](const QString& id) { fired.emplace_back("notConnected", id); },
                            .rangOut = [this](const QString& id) { fired.emplace_back("rangOut", id); },
                        },
                        clock};
    // One entry for each published state. A null entry means the machine dropped its call.
    std::vector<CallInfoPtr> seen;
    Subscription sub;
};

// Brings the members of the rig into the test body, with a new rig for each TEST_F. Tests that
// need a new machine for each row use plain TEST and build a MachineRig inside the loop.
class CallMachineTest : public ::testing::Test, public MachineRig {};

// Starts a ringing voice call with a chosen lifetime, where reach() is fixed to 60 s. It also
// checks that incoming() accepted the call.
void ringFor(MachineRig& t, std::chrono::milliseconds lifetime) {
    ASSERT_TRUE(t.machine.incoming(kMachineRoom, kMachineCall, std::nullopt, kMachinePeer, QString(), lifetime, false));
}

using MachineEvent = std::function<void(CallMachine&, const QString&)>;

// The name is both the trace label and the key into kMachineMoves, so the two tables have to use
// the same spelling and a new event needs an entry in both.
const std::vector<std::pair<const char*, MachineEvent>> kMachineEvents = {
    {"inviteSent", [](CallMachine& m, const QString& id) { m.inviteSent(id); }},
    {"acknowledged", [](CallMachine& m, const QString& id) { m.acknowledged(id); }},
    {"answering", [](CallMachine& m, const QString& id) { m.answering(id); }},
    {"answered", [](CallMachine& m, const QString& id) { m.answered(id); }},
    {"connecting", [](CallMachine& m, const QString& id) { m.connecting(id); }},
    {"connected", [](CallMachine& m, const QString& id) { m.connected(id); }},
    {"disconnected", [](CallMachine& m, const QString& id) { m.disconnected(id); }},
    {"ended", [](CallMachine& m, const QString& id) { m.ended(id, CallEnd::failed); }},
};

// Where each event leads from each phase; a phase not listed ignores it.
const std::map<std::string, std::map<CallPhase, CallPhase>> kMachineMoves = {
    {"inviteSent", {{CallPhase::requesting, CallPhase::waiting}}},
    {"acknowledged", {{CallPhase::waiting, CallPhase::ringing}}},
    {"answering", {{CallPhase::incoming, CallPhase::exchangingKeys}}},
    {"answered",
     {{CallPhase::requesting, CallPhase::exchangingKeys},
      {CallPhase::waiting, CallPhase::exchangingKeys},
      {CallPhase::ringing, CallPhase::exchangingKeys},
      {CallPhase::incoming, CallPhase::exchangingKeys},
      {CallPhase::exchangingKeys, CallPhase::exchangingKeys}}},
    {"connecting", {{CallPhase::exchangingKeys, CallPhase::connecting}}},
    {"connected",
     {{CallPhase::requesting, CallPhase::connected},
      {CallPhase::waiting, CallPhase::connected},
      {CallPhase::ringing, CallPhase::connected},
      {CallPhase::incoming, CallPhase::connected},
      {CallPhase::exchangingKeys, CallPhase::connected},
      {CallPhase::connecting, CallPhase::connected},
      {CallPhase::reconnecting, CallPhase::connected}}},
    {"disconnected", {{CallPhase::connected, CallPhase::reconnecting}}},
    {"ended",
     {{CallPhase::requesting, CallPhase::ended},
      {CallPhase::waiting, CallPhase::ended},
      {CallPhase::ringing, CallPhase::ended},
      {CallPhase::incoming, CallPhase::ended},
      {CallPhase::exchangingKeys, CallPhase::ended},
      {CallPhase::connecting, CallPhase::ended},
      {CallPhase::connected, CallPhase::ended},
      {CallPhase::reconnecting, CallPhase::ended}}},
};

// Tries 8 events in 9 phases, 72 rows in all. 25 of them are listed as moves and the other 47 have
// to leave the machine untouched.
TEST(CallMachineMoves, EachEventMovesOnlyFromThePhasesThatTakeIt) {
    for (const auto& [name, event] : kMachineEvents) {
        for (CallPhase from : kAllPhases) {
            SCOPED_TRACE(std::string(name) + " in " + phaseName(from));
            MachineRig rig;  // a fresh machine per row
            auto& machine = rig.machine;
            auto& seen = rig.seen;
            rig.reach(from);
            const CallInfoPtr before = machine.call();
            event(machine, kMachineCall);
            // Throws std::out_of_range if an event has no entry in the table, so a forgotten one
            // fails the test instead of counting as ignored everywhere.
            const auto& moves = kMachineMoves.at(name);
            if (auto to = moves.find(from); to != moves.end()) {
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0], machine.call());
                // Compares pointers, not fields. This matters for answered in exchangingKeys,
                // where the phase stays the same but a new state still has to be published.
                EXPECT_NE(machine.call(), before);
                EXPECT_EQ(machine.call()->phase, to->second);
            } else {
                EXPECT_TRUE(seen.empty());
                // The very same object must remain. A fresh copy with equal fields would fail
                // here, since it would mean the event had been taken after all.
                EXPECT_EQ(machine.call(), before);
            }
        }
    }
}

// Goes through the same 72 rows with an id the machine does not hold. Events that the phase would
// accept must be dropped too, because the id is part of the condition.
TEST(CallMachineMoves, EventsForAnotherCallAreIgnoredInEveryPhase) {
    for (const auto& [name, event] : kMachineEvents) {
        for (CallPhase from : kAllPhases) {
            SCOPED_TRACE(std::string(name) + " in " + phaseName(from));
            MachineRig rig;  // a fresh machine per row
            auto& machine = rig.machine;
            auto& seen = rig.seen;
            rig.reach(from);
            const CallInfoPtr before = machine.call();
            event(machine, kMachineOther);
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(machine.call(), before);
        }
    }
}

TEST_F(CallMachineTest, EventsWithoutACallChangeNothing) {
    for (const auto& [name, event] : kMachineEvents) {
        SCOPED_TRACE(name);
        event(machine, kMachineCall);
        EXPECT_EQ(machine.call(), nullptr);
        EXPECT_TRUE(seen.empty());
    }
    machine.renamed(kMachineCall, kMachineOther);
    machine.update(kMachineCall, [](const CallInfo& c) { return c.copyWith({.muted = true}); });
    EXPECT_TRUE(seen.empty());
    // An ignored event must not start a timer either, or a time-out could later fire for a call
    // that was never there.
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

// One row of the time-out table. When after is 0, expected is not looked at and the test demands
// that no callback runs at all.
struct PhaseTimeout {
    const char* name;
    std::function<void(MachineRig&)> steps;  // run at time 0
    std::chrono::milliseconds after;         // 0: no time-out at all
    std::string expected;                    // the callback and its id
};

TEST(CallMachineTimeouts, EachPhaseHasItsOneTimeOut) {
    // The ring rows show the upper limit: a lifetime of 120 s fires at 90 s, 90 s is used as it
    // is, and 45 s stays 45 s. The rows for answering and exchangingKeys share a phase but differ
    // in time-out, as the 30 s start with answered and not with answering.
    const std::vector<PhaseTimeout> rows = {
        {"our invite unconfirmed", [](auto& t) { t.reach(CallPhase::waiting); }, 20s, "unacknowledged $call-1"},
        {"confirmed invite: the invite lifetime ends it", [](auto& t) { t.reach(CallPhase::ringing); }, 0ms, ""},
        {"still preparing the invite", [](auto& t) { t.reach(CallPhase::requesting); }, 0ms, ""},
        {"ring of 120 s is cut to 90 s", [](auto& t) { ringFor(t, 120s); }, 90s, "rangOut $call-1"},
        {"ring of 90 s", [](auto& t) { ringFor(t, 90s); }, 90s, "rangOut $call-1"},
        {"ring of 45 s", [](auto& t) { ringFor(t, 45s); }, 45s, "rangOut $call-1"},
        {"answering stops the ring", [](auto& t) {
             ringFor(t, 45s);
             t.machine.answering(kMachineCall);
         }, 0ms, ""},
        {"answered: no media", [](auto& t) { t.reach(CallPhase::exchangingKeys); }, 30s, "notConnected $call-1"},
        {"connecting keeps the answer's time-out", [](auto& t) { t.reach(CallPhase::connecting); }, 30s,
         "notConnected $call-1"},
        {"the other side answered our call", [](auto& t) {
             t.reach(CallPhase::ringing);
             t.machine.answered(kMachineCall);
         }, 30s, "notConnected $call-1"},
        {"expected call", [](auto& t) {
             t.machine.expected(kMachineRoom, kMachineCall, kMachinePeer, QStringLiteral("Bob"), true);
         }, 30s, "notConnected $call-1"},
        {"connected", [](auto& t) { t.reach(CallPhase::connected); }, 0ms, ""},
        {"reconnecting: the call layer gives up by itself", [](auto& t) { t.reach(CallPhase::reconnecting); }, 0ms, ""},
        {"acknowledged stops the 20 s", [](auto& t) {
             t.reach(CallPhase::waiting);
             t.clock->advance(19s);
             t.machine.acknowledged(kMachineCall);
         }, 0ms, ""},
        {"ended before the time-out", [](auto& t) {
             t.reach(CallPhase::waiting);
             t.machine.ended(kMachineCall, CallEnd::hungUp);
         }, 0ms, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MachineRig t;
        row.steps(t);
        if (row.after == 0ms) {
            // Ten minutes is far beyond the longest time-out in the table, 90 s, so a timer left
            // running by mistake would show up here.
            t.clock->advance(10min);
            EXPECT_TRUE(t.fired.empty()) << ::testing::PrintToString(t.firedNames());
            continue;
        }
        // Checks both sides of the limit. For the 45 s ring nothing may have fired at 44.999 s,
        // and the callback must have run at 45 s exactly.
        t.clock->advance(row.after - 1ms);
        EXPECT_TRUE(t.fired.empty()) << ::testing::PrintToString(t.firedNames());
        t.clock->advance(1ms);
        EXPECT_EQ(t.firedNames(), std::vector<std::string>{row.expected});
        // One time-out per phase: it never fires again.
        t.clock->advance(10min);
        EXPECT_EQ(t.fired.size(), 1u);
    }
}

// The first answer would fire at 30 s and the second, given at 20 s, at 50 s. Silence at 49 s
// shows that the old timer was dropped, and one entry at 50 s shows that the new one took its
// place.
TEST_F(CallMachineTest, AnsweredTwiceRestartsTheThirtySeconds) {
    reach(CallPhase::exchangingKeys);
    clock->advance(20s);
    machine.answered(kMachineCall);
    clock->advance(29s);
    EXPECT_TRUE(fired.empty());
    clock->advance(1s);
    EXPECT_EQ(firedNames(), std::vector<std::string>{"notConnected $call-1"});
}

// The ring would run out at 45 s, but the call ends at 10 s and the next one starts at that
// moment, due at 40 s. Advancing to 70 s passes both times, so a ring timer left over would add a
// second entry.
TEST_F(CallMachineTest, AStaleTimeOutOfAnEndedCallDoesNotReachTheNextOne) {
    ringFor(*this, 45s);
    clock->advance(10s);
    machine.ended(kMachineCall, CallEnd::missed);
    machine.expected(kMachineRoom, kMachineOther, kMachinePeer, QString(), false);
    clock->advance(1min);
    EXPECT_EQ(firedNames(), std::vector<std::string>{"notConnected $call-2"});
}

TEST(CallMachineTimeouts, ATimeOutThatEndsTheCallLingersAndClears) {
    // As the call service does: the callback ends the call on the spot.
    auto clock = std::make_shared<FakeClock>();
    // The callbacks are handed to the constructor before the machine has a name to capture, so
    // they go through this pointer. It is set before the clock moves, which is what makes using it
    // in the callback valid.
    CallMachine* self = nullptr;
    CallMachine machine({.unacknowledged = [&](const QString& id) { self->ended(id, CallEnd::failed); },
                         .notConnected = {},
                         .rangOut = {}},
                        clock);
    self = &machine;
    std::vector<CallInfoPtr> states;
    auto listening = machine.changes().listen([&](const CallInfoPtr& c) { states.push_back(c); });
    machine.outgoing(kMachineRoom, std::nullopt, kMachinePeer, QString(), false);
    machine.inviteSent(CallMachine::outgoingId());
    states.clear();
    // Here ended() runs while the machine is still handling its own time-out. The linger started
    // inside the callback has to survive the rest of that handling, or the ended call would never
    // clear.
    clock->advance(20s);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->phase, CallPhase::ended);
    EXPECT_EQ(states[0]->end, CallEnd::failed);
    clock->advance(CallMachine::kLinger);
    EXPECT_EQ(machine.call(), nullptr);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1], nullptr);
}

TEST_F(CallMachineTest, AnEndedCallStaysForTheLingerThenClears) {
    reach(CallPhase::connected);
    machine.ended(kMachineCall, CallEnd::busy);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->phase, CallPhase::ended);
    EXPECT_EQ(seen[0]->end, CallEnd::busy);
    // The ended call is still returned by call() but no longer counts as busy, so a new call can
    // be taken during the linger.
    EXPECT_FALSE(machine.busy());
    clock->advance(CallMachine::kLinger - 1ms);
    EXPECT_EQ(machine.call(), seen[0]);
    clock->advance(1ms);
    EXPECT_EQ(machine.call(), nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], nullptr);
    // Clearing publishes one null and no more, however long the machine then stays empty.
    clock->advance(10min);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CallMachineTest, TheFirstEndWins) {
    reach(CallPhase::ringing);
    machine.ended(kMachineCall, CallEnd::busy);
    const CallInfoPtr first = machine.call();
    clock->advance(1s);
    machine.ended(kMachineCall, CallEnd::failed);
    // Still the same object, so the ignored second end published nothing new. It also shows that
    // the linger is longer than 1 s.
    EXPECT_EQ(machine.call(), first);
    EXPECT_EQ(machine.call()->end, CallEnd::busy);
    // The second end did not restart the linger either.
    clock->advance(500ms);
    EXPECT_EQ(machine.call(), nullptr);
}

TEST_F(CallMachineTest, ANewCallWithinTheLingerStays) {
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"incoming", [&] { ringFor(*this, 45s); }},
        {"outgoing", [&] { machine.outgoing(kMachineRoom, std::nullopt, kMachinePeer, QString(), true); }},
        {"expected", [&] { machine.expected(kMachineRoom, kMachineCall, kMachinePeer, QString(), false); }},
    };
    // The three ways to start a call share one machine, so each pass has to leave it empty for the
    // next reach().
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        reach(CallPhase::ended);
        clock->advance(1s);
        start();
        const CallInfoPtr fresh = machine.call();
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh->phase, CallPhase::ended);
        // The same id as the ended call: only the cancelled linger keeps it.
        clock->advance(1s);
        // Two seconds after the old call ended its linger is over. Had the new call not cancelled
        // it, that timer would have cleared the machine by now.
        EXPECT_EQ(machine.call(), fresh);
        // Uses the id of the new call, because an outgoing one starts under the placeholder and
        // not under kMachineCall.
        machine.ended(fresh->callId, CallEnd::hungUp);
        clock->advance(CallMachine::kLinger);
        EXPECT_EQ(machine.call(), nullptr);
    }
}

TEST_F(CallMachineTest, StartingGuards) {
    reach(CallPhase::connected);
    const CallInfoPtr running = machine.call();
    EXPECT_TRUE(machine.busy());
    // A running call is not replaced. incoming() reports the refusal by returning false, while
    // expected() is simply ignored, as the unchanged pointer below shows.
    EXPECT_FALSE(machine.incoming(kMachineRoom, kMachineOther, std::nullopt, kMachinePeer, QString(), 60s, false));
    machine.expected(kMachineRoom, kMachineOther, kMachinePeer, QString(), false);
    EXPECT_EQ(machine.call(), running);
    EXPECT_TRUE(seen.empty());
    // A connected call has no time-out, so any timer here would have come from one of the two
    // refused calls.
    EXPECT_EQ(clock->pendingTimers(), 0u);

    // The same incoming() call is accepted as soon as the first call has ended, without waiting
    // for the linger.
    machine.ended(kMachineCall, CallEnd::hungUp);
    EXPECT_TRUE(machine.incoming(kMachineRoom, kMachineOther, std::nullopt, kMachinePeer, QString(), 60s, false));
    EXPECT_EQ(machine.call()->callId, kMachineOther);
}

TEST_F(CallMachineTest, ANewCallStartsFromTheInitialValues) {
    // What each way of starting a call must produce. An expected call begins in exchangingKeys,
    // counts as incoming and has no avatar, since expected() takes none.
    struct InitialRow {
        const char* name;
        std::function<void(CallMachine&, bool video)> start;
        QString callId;
        CallPhase phase;
        bool isIncoming;
        std::optional<QString> avatar;
    };
    const auto avatar = QStringLiteral("mxc://hs.test/bob");
    const std::vector<InitialRow> rows = {
        {"incoming",
         [&](CallMachine& m, bool video) {
             m.incoming(kMachineRoom, kMachineCall, avatar, kMachinePeer, QStringLiteral("Bob"), 60s, video);
         },
         kMachineCall, CallPhase::incoming, true, avatar},
        {"outgoing",
         [&](CallMachine& m, bool video) { m.outgoing(kMachineRoom, avatar, kMachinePeer, QStringLiteral("Bob"), video); },
         QStringLiteral("outgoing"), CallPhase::requesting, false, avatar},
        {"expected",
         [&](CallMachine& m, bool video) {
             m.expected(kMachineRoom, kMachineCall, kMachinePeer, QStringLiteral("Bob"), video);
         },
         kMachineCall, CallPhase::exchangingKeys, true, std::nullopt},
    };
    for (const auto& row : rows) {
        for (bool video : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (video ? " video" : " voice"));
            // A separate machine for each row, without callbacks. The clock is not advanced in
            // this test, so no time-out comes due.
            CallMachine fresh({}, clock);
            row.start(fresh, video);
            const CallInfoPtr c = fresh.call();
            ASSERT_TRUE(c);
            EXPECT_EQ(c->callId, row.callId);
            EXPECT_EQ(c->chatId, kMachineRoom);
            EXPECT_EQ(c->peerId, kMachinePeer);
            EXPECT_EQ(c->peerName, QStringLiteral("Bob"));
            EXPECT_EQ(c->peerAvatar, row.avatar);
            EXPECT_EQ(c->isIncoming, row.isIncoming);
            EXPECT_EQ(c->video, video);
            EXPECT_EQ(c->phase, row.phase);
            EXPECT_FALSE(c->connectedAt);
            EXPECT_FALSE(c->muted);
            // The camera and the speaker both start with the value of the video flag: on for a
            // video call, off for a voice call. The front camera is preselected either way.
            EXPECT_EQ(c->cameraOn, video);
            EXPECT_TRUE(c->frontCamera);
            EXPECT_EQ(c->speaker, video);
            EXPECT_FALSE(c->remoteMuted);
            EXPECT_FALSE(c->remoteCameraOn);
            EXPECT_FALSE(c->end);
            EXPECT_EQ(c->localVideo, nullptr);
            EXPECT_EQ(c->remoteVideo, nullptr);
            EXPECT_EQ(c->network, ChatNetwork::vantor);
            EXPECT_TRUE(fresh.busy());
        }
    }
}

TEST_F(CallMachineTest, ConnectedAtIsTheFirstConnectionKeptThroughReconnecting) {
    reach(CallPhase::connecting);
    clock->advance(3s);
    // The clock stands at 3 s here. The second connection comes at 68 s, and connectedAt must
    // still give the 3 s value, so the length of the call includes the time spent reconnecting.
    const QDateTime first = clock->now();
    machine.connected(kMachineCall);
    ASSERT_EQ(machine.call()->connectedAt, first);
    clock->advance(1min);
    machine.disconnected(kMachineCall);
    EXPECT_EQ(machine.call()->phase, CallPhase::reconnecting);
    EXPECT_EQ(machine.call()->connectedAt, first);
    clock->advance(5s);
    machine.connected(kMachineCall);
    EXPECT_EQ(machine.call()->phase, CallPhase::connected);
    EXPECT_EQ(machine.call()->connectedAt, first);
}

TEST_F(CallMachineTest, RenamedKeepsEverythingElseEvenWhenEnded) {
    // waiting is reached through an outgoing call and the other two through an incoming one, so
    // isIncoming is checked with both values. The ended row shows that a rename and an update
    // still work during the linger.
    for (CallPhase from : {CallPhase::waiting, CallPhase::connected, CallPhase::ended}) {
        SCOPED_TRACE(phaseName(from));
        reach(from);
        machine.update(kMachineCall, [](const CallInfo& c) { return c.copyWith({.muted = true, .remoteCameraOn = true}); });
        const CallInfoPtr before = machine.call();
        seen.clear();
        // The old id has to match the held call. Otherwise nothing is renamed and nothing
        // published.
        machine.renamed(kMachineOther, QStringLiteral("$nobody"));
        EXPECT_TRUE(seen.empty());
        machine.renamed(kMachineCall, kMachineOther);
        ASSERT_EQ(seen.size(), 1u);
        const CallInfoPtr after = machine.call();
        EXPECT_EQ(after->callId, kMachineOther);
        EXPECT_EQ(after->phase, before->phase);
        EXPECT_EQ(after->peerAvatar, before->peerAvatar);
        EXPECT_EQ(after->isIncoming, before->isIncoming);
        EXPECT_EQ(after->end, before->end);
        EXPECT_TRUE(after->muted);
        EXPECT_TRUE(after->remoteCameraOn);
        // In the ended row this second end is ignored and the linger of the first one clears the
        // call. In the other rows it starts the linger that empties the machine for the next pass.
        machine.ended(kMachineOther, CallEnd::hungUp);
        clock->advance(CallMachine::kLinger);
        EXPECT_EQ(machine.call(), nullptr);
    }
}

TEST_F(CallMachineTest, TheTimersFollowARename) {
    // Renamed after the invite went out: the 20 s still ends it.
    machine.outgoing(kMachineRoom, std::nullopt, kMachinePeer, QString(), false);
    // The 20 s begin under the placeholder id. The callback has to name the id the call has when
    // the timer fires, here $call-1, or the receiver could not find the call.
    machine.inviteSent(CallMachine::outgoingId());
    machine.renamed(CallMachine::outgoingId(), kMachineCall);
    clock->advance(20s);
    EXPECT_EQ(firedNames(), std::vector<std::string>{"unacknowledged $call-1"});
    // Renamed while lingering: still cleared, never left ended for good.
    machine.ended(kMachineCall, CallEnd::failed);
    machine.renamed(kMachineCall, kMachineOther);
    clock->advance(CallMachine::kLinger);
    EXPECT_EQ(machine.call(), nullptr);
}

TEST(CallMachineMoves, UpdateNeedsOnlyTheIdInAnyPhase) {
    const std::shared_ptr<rtc::MediaStream> local = std::make_shared<StandInStream>(QStringLiteral("local"));
    for (CallPhase from : kAllPhases) {
        SCOPED_TRACE(phaseName(from));
        MachineRig rig;  // a fresh machine per row
        auto& machine = rig.machine;
        auto& seen = rig.seen;
        rig.reach(from);
        machine.update(kMachineOther, [](const CallInfo& c) { return c.copyWith({.muted = true}); });
        EXPECT_TRUE(seen.empty());
        machine.update(kMachineCall, [&](const CallInfo& c) {
            // The function is given the stored state itself, not a copy, and runs before the new
            // state takes its place.
            EXPECT_EQ(&c, machine.call().get());
            return c.copyWith({.cameraOn = true, .localVideo = local});
        });
        ASSERT_EQ(seen.size(), 1u);
        // An update leaves the phase as it was, and even an ended call accepts one.
        EXPECT_EQ(machine.call()->phase, from);
        EXPECT_TRUE(machine.call()->cameraOn);
        EXPECT_EQ(machine.call()->localVideo, local);
    }
}

TEST_F(CallMachineTest, EveryStateIsANewValueAndListenersRunInsideTheChange) {
    std::vector<bool> storedFirst;
    // Compares what is published with what call() returns at that moment. A new state must be
    // stored before the listeners run, or one that reads the machine or sends it an event would
    // act on the old state.
    auto checking = machine.changes().listen([&](const CallInfoPtr& c) { storedFirst.push_back(machine.call() == c); });
    reach(CallPhase::reconnecting);
    const CallInfoPtr before = machine.call();
    machine.update(kMachineCall, [](const CallInfo& c) { return c.copyWith({}); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], machine.call());
    // Same fields, still a state of its own.
    EXPECT_NE(seen[0], before);
    ASSERT_FALSE(storedFirst.empty());
    // reach() clears seen but not this vector, so the check covers each change on the way to
    // reconnecting as well as the update.
    EXPECT_TRUE(std::all_of(storedFirst.begin(), storedFirst.end(), [](bool b) { return b; }));
    // States are told apart by their pointers. Giving CallInfo an equality operator stops the
    // build here, because equal fields must not be taken for the same state.
    static_assert(!std::equality_comparable<CallInfo>);

    // A late listener gets nothing until the next change.
    std::vector<CallInfoPtr> late;
    auto lateSub = machine.changes().listen([&](const CallInfoPtr& c) { late.push_back(c); });
    EXPECT_TRUE(late.empty());
    machine.connected(kMachineCall);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0]->phase, CallPhase::connected);
}

TEST_F(CallMachineTest, AListenerThatEndsTheCallLeavesNoTimerBehind) {
    auto ending = machine.changes().listen([&](const CallInfoPtr& c) {
        // The null check is needed because clearing the call publishes null to this listener too.
        // The phase check keeps it from reacting to the ended state that it causes itself.
        if (c && c->phase == CallPhase::incoming) machine.ended(c->callId, CallEnd::declined);
    });
    // incoming() still returns true, although the call has already ended by the time it returns.
    // Once the listeners have run, it must not start the 45 s ring timer for a call that is over.
    ringFor(*this, 45s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]->phase, CallPhase::incoming);
    EXPECT_EQ(seen[1]->end, CallEnd::declined);
    EXPECT_EQ(machine.call(), seen[1]);
    clock->advance(2min);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(machine.call(), nullptr);
}

TEST_F(CallMachineTest, AListenerThatStartsTheNextCallKeepsItsTimer) {
    // A listener declines the ringing call and at once takes an expected
    // one: the ring time-out of the first call must not land on the second,
    // nor the first call's linger clear it.
    auto next = machine.changes().listen([&](const CallInfoPtr& c) {
        // Without the phase check, the ended state of the same call would bring the listener back
        // in here a second time.
        if (!c || c->callId != kMachineCall || c->phase != CallPhase::incoming) return;
        machine.ended(kMachineCall, CallEnd::declined);
        machine.expected(kMachineRoom, kMachineOther, kMachinePeer, QString(), false);
    });
    ringFor(*this, 10s);
    // By now the listener has replaced the call that ringFor() started, so the machine already
    // holds the second one.
    const CallInfoPtr expectedCall = machine.call();
    ASSERT_EQ(expectedCall->callId, kMachineOther);
    ASSERT_EQ(expectedCall->phase, CallPhase::exchangingKeys);
    clock->advance(CallMachine::kLinger);
    EXPECT_EQ(machine.call(), expectedCall);
    // Brings the total to exactly 30 s. The ring of the first call would have fired at 10 s, so
    // the single entry shows that it was dropped and that the second call kept its own timer.
    clock->advance(30s - CallMachine::kLinger);
    EXPECT_EQ(firedNames(), std::vector<std::string>{"notConnected $call-2"});
    clock->advance(2min);
    EXPECT_EQ(fired.size(), 1u);
}

TEST(CallInfoCopy, ReplacesOnlyWhatIsGivenAndClearsWhatIsCleared) {
    CallInfo base({QStringLiteral("$c"), kMachineRoom, kMachinePeer, QStringLiteral("Bob"),
                   QStringLiteral("mxc://hs.test/a"), true, true});
    const std::shared_ptr<rtc::MediaStream> stream = std::make_shared<StandInStream>(QStringLiteral("s"));
    const QDateTime at(QDate(2026, 1, 1), QTime(12, 0));
    // Designated initialisers must follow the order in which the fields are declared, so moving a
    // field in the struct means reordering lists like this one.
    const CallInfo full = base.copyWith({.phase = CallPhase::ended,
                                         .connectedAt = at,
                                         .muted = true,
                                         .cameraOn = false,
                                         .frontCamera = false,
                                         .speaker = false,
                                         .remoteMuted = true,
                                         .remoteCameraOn = true,
                                         .end = CallEnd::answeredElsewhere,
                                         .localVideo = stream,
                                         .remoteVideo = stream});
    EXPECT_EQ(full.phase, CallPhase::ended);
    EXPECT_EQ(full.connectedAt, at);
    EXPECT_TRUE(full.muted);
    EXPECT_FALSE(full.cameraOn);
    EXPECT_FALSE(full.frontCamera);
    EXPECT_FALSE(full.speaker);
    EXPECT_TRUE(full.remoteMuted);
    EXPECT_TRUE(full.remoteCameraOn);
    EXPECT_EQ(full.end, CallEnd::answeredElsewhere);
    EXPECT_EQ(full.localVideo, stream);
    EXPECT_EQ(full.remoteVideo, stream);
    EXPECT_EQ(full.callId, base.callId);
    EXPECT_EQ(full.peerAvatar, base.peerAvatar);
    EXPECT_TRUE(full.isIncoming);
    EXPECT_TRUE(full.video);

    // A false that is given differs from a field left out: muted changes to false, while the time,
    // the end and the stream stay as they were.
    const CallInfo kept = full.copyWith({.muted = false});
    EXPECT_EQ(kept.connectedAt, at);
    EXPECT_EQ(kept.end, CallEnd::answeredElsewhere);
    EXPECT_EQ(kept.localVideo, stream);
    EXPECT_FALSE(kept.muted);

    // Leaving a field out keeps its value, so emptying an optional one needs a marker of its own.
    // clearField resets the time, the end and both streams, while muted keeps the true it has in
    // full.
    const CallInfo cleared = full.copyWith(
        {.connectedAt = clearField, .end = clearField, .localVideo = clearField, .remoteVideo = clearField});
    EXPECT_FALSE(cleared.connectedAt);
    EXPECT_FALSE(cleared.end);
    EXPECT_EQ(cleared.localVideo, nullptr);
    EXPECT_EQ(cleared.remoteVideo, nullptr);
    EXPECT_TRUE(cleared.muted);
}

} // namespace
} // namespace tolm::test
