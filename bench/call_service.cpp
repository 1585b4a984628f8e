// Two call services in one process, their room an in-memory relay that hands
// each sent event to the other side at once, media GStreamer's webrtcbin on
// loopback with test sources: from the caller's start to the callee ringing
// (the caller's media, offer and gathering wait included), and from the
// callee's answer to media connected on both sides. Real time; the median of
// a few repetitions is the figure.

#include "data/calls/matrix_call_service.h"
#include "platform/gst_webrtc.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

using namespace tolm;

namespace {

const QString kBenchRoom = QStringLiteral("!direct:bench");
const QString kCaller = QStringLiteral("@caller:bench");
const QString kCallee = QStringLiteral("@callee:bench");

class RelayClient;

// What one side sends reaches the other on the next pump.
struct Relay {
    struct Sent {
        RelayClient* from;
        QString type;
        nlohmann::ordered_json content;
    };
    // Filled by the clients' constructors and not owned. Nothing takes a client out again, so
    // pump() may be called only while they live.
    std::vector<RelayClient*> sides;
    std::deque<Sent> pending;
    void pump();
};

class RelayClient final : public CallClient {
public:
    RelayClient(Relay& relay, QString user, QString device, QString partner)
        : relay_(relay), user_(std::move(user)), device_(std::move(device)), partner_(std::move(partner)) {
        relay_.sides.push_back(this);
    }
    QString userId() const override { return user_; }
    QString deviceId() const override { return device_; }
    // Just queues the event and completes at once. The other side gets it from pump(), not inside
    // the sender's call, so neither service is entered while it is still sending. The room is not
    // looked at, as there is one.
    QCoro::Task<void> sendRoomEvent(QString, QString type, nlohmann::ordered_json content) override {
        relay_.pending.push_back({this, std::move(type), std::move(content)});
        co_return;
    }
    std::optional<QString> directPartner(const QString& roomId) const override {
        return roomId == kBenchRoom ? std::optional<QString>(partner_) : std::nullopt;
    }
    std::optional<Member> member(const QString&, const QString& userId) const override {
        return Member{userId, std::nullopt, true};
    }
    bool isBlocked(const QString&) const override { return false; }
    // No relay server is offered, which suits a call that stays on loopback.
    QCoro::Task<std::optional<mx::TurnServer>> turnServer() override { co_return std::nullopt; }
    EventStream<std::vector<mx::CallSignal>>& callEvents() override { return callEvents_; }
    EventStream<CallRoomEvent>& timelineEvents() override { return timeline_; }

    // Splits what arrives as the two streams expect it: types beginning with "m.call." are wrapped
    // into a full event and parsed to a signal, others go to the timeline as they are.
    void receive(const QString& sender, const QString& type, const nlohmann::ordered_json& content) {
        if (type.startsWith(QLatin1String("m.call."))) {
            // The age of 0 marks the event as just sent, so the time it spent in the relay's queue
            // is not told to the receiver.
            nlohmann::json event = {{"type", type.toStdString()},
                                    {"sender", sender.toStdString()},
                                    {"room_id", kBenchRoom.toStdString()},
                                    {"unsigned", {{"age", 0}}},
                                    {"content", nlohmann::json(content)}};
            // An event that yields no signal is dropped without a word; a wait in the benchmark
            // then shows it by running out.
            if (auto signal = mx::CallSignal::fromEvent(event)) callEvents_.emit({*signal});
        } else {
            timeline_.emit({kBenchRoom, type, sender, nlohmann::json(content)});
        }
    }

private:
    Relay& relay_;
    QString user_;
    QString device_;
    QString partner_;
    EventStream<std::vector<mx::CallSignal>> callEvents_;
    EventStream<CallRoomEvent> timeline_;
};

void Relay::pump() {
    while (!pending.empty()) {
        // Taken out of the queue before delivery, because receiving may send an answer. Such an
        // answer joins the back of the queue and is still delivered by this same call, in the
        // order sent.
        Sent s = std::move(pending.front());
        pending.pop_front();
        for (RelayClient* side : sides)
            if (side != s.from) side->receive(s.from->userId(), s.type, s.content);
    }
}

// Two services facing each other over one relay. The engine is shared and passed in, so it has to
// outlive the pair.
struct Pair {
    explicit Pair(rtc::Engine& engine) {
        MatrixCallService::Options options;
        options.loopbackOnly = true;
        // The users are given crosswise, each client naming the other as its direct partner.
        caller = std::make_unique<MatrixCallService>(std::make_unique<RelayClient>(relay, kCaller, QStringLiteral("C"), kCallee),
                                                     engine, [] { return false; }, options);
        callee = std::make_unique<MatrixCallService>(std::make_unique<RelayClient>(relay, kCallee, QStringLiteral("D"), kCaller),
                                                     engine, [] { return false; }, options);
    }
    // No call counts as ended, so ended() also holds before the first call and after a service has
    // let its call go.
    static CallPhase phaseOf(const MatrixCallService& s) {
        return s.call() ? s.call()->phase : CallPhase::ended;
    }
    // Drives both sides by hand: deliver what was sent, give the event loop up to 2 ms, look
    // again. The condition is tested before the deadline, and each wait has 30 s of its own.
    bool until(const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            relay.pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return true;
    }
    // Waits for both ends, since the callee's state and the caller's change at different moments.
    bool ringing() {
        return until([&] { return phaseOf(*callee) == CallPhase::incoming && phaseOf(*caller) == CallPhase::ringing; });
    }
    bool connected() {
        return until([&] { return phaseOf(*caller) == CallPhase::connected && phaseOf(*callee) == CallPhase::connected; });
    }
    bool ended() {
        return until([&] { return phaseOf(*caller) == CallPhase::ended && phaseOf(*callee) == CallPhase::ended; });
    }

    // Declared before the services, so it is destroyed after them: their clients hold a reference
    // to it.
    Relay relay;
    TaskScope scope;
    std::unique_ptr<MatrixCallService> caller;
    std::unique_ptr<MatrixCallService> callee;
};

// Answers null once it has marked the run as skipped, and the callers return on that before their
// loop starts.
std::unique_ptr<rtc::Engine> benchEngine(benchmark::State& state) {
    if (!rtc::missingGstElements().isEmpty()) {
        state.SkipWithError("GStreamer elements missing");
        return nullptr;
    }
    rtc::GstEngineOptions media;
    // Test sources and a silent output let the benchmark run on a machine with no microphone or
    // loudspeaker.
    media.testSources = true;
    media.silentOutput = true;
    return rtc::makeGstEngine(media);
}

// One pair serves all iterations, so the call has to be over on both sides before the next start.
// Hanging up and waiting for that is kept out of the time.
void BM_InviteToRinging(benchmark::State& state) {
    auto engine = benchEngine(state);
    if (!engine) return;
    Pair pair(*engine);
    for (auto _ : state) {
        pair.scope.spawn(pair.caller->start(kBenchRoom, false));
        if (!pair.ringing()) {
            state.SkipWithError("the call did not ring");
            return;
        }
        state.PauseTiming();
        pair.scope.spawn(pair.caller->hangUp());
        if (!pair.ended()) {
            state.SkipWithError("the call did not end");
            return;
        }
        state.ResumeTiming();
    }
}
// Real time, because much of the wait passes in other threads or in none, which the benchmark
// thread's CPU time would not show.
BENCHMARK(BM_InviteToRinging)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// Each iteration makes a fresh pair and brings it to ringing with the timer paused, so the clock
// covers the answer up to the connection on both sides.
void BM_AnswerToConnected(benchmark::State& state) {
    auto engine = benchEngine(state);
    if (!engine) return;
    for (auto _ : state) {
        state.PauseTiming();
        Pair pair(*engine);
        pair.scope.spawn(pair.caller->start(kBenchRoom, false));
        if (!pair.ringing()) {
            state.SkipWithError("the call did not ring");
            return;
        }
        state.ResumeTiming();
        pair.scope.spawn(pair.callee->answer());
        if (!pair.connected()) {
            state.SkipWithError("the call did not connect");
            return;
        }
        state.PauseTiming();
        pair.scope.spawn(pair.caller->hangUp());
        pair.ended();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnswerToConnected)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The process's processor time so far, all threads (GStreamer's among them).
double processorSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // Joins seconds and microseconds: 2 s and 500,000 us give 2.5. User and system time are added,
    // so work in the kernel counts as well.
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// A voice call held for the argument's seconds once connected, the event
// loop asleep between its turns: the processor time over that time as a
// share of one core, for both sides in this process and for one side (one
// app holds one side).
void BM_AudioCallProcessorShare(benchmark::State& state) {
    auto engine = benchEngine(state);
    if (!engine) return;
    for (auto _ : state) {
        Pair pair(*engine);
        pair.scope.spawn(pair.caller->start(kBenchRoom, false));
        if (!pair.ringing()) {
            state.SkipWithError("the call did not ring");
            return;
        }
        pair.scope.spawn(pair.callee->answer());
        if (!pair.connected()) {
            state.SkipWithError("the call did not connect");
            return;
        }
        // until() is not running while the call is held, so this timer carries the events across.
        // An event may wait up to 50 ms, in exchange for few wake-ups that would add to the
        // measured share.
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [&pair] { pair.relay.pump(); });
        pump.start(50);
        // Read once the call is connected, so setting it up does not count towards the share.
        const double before = processorSeconds();
        QElapsedTimer wall;
        wall.start();
        // exec() sleeps between events, while until() keeps polling and would itself use up
        // processor time.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(state.range(0)), &loop, &QEventLoop::quit);
        loop.exec();
        const double used = processorSeconds() - before;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        // A call that ended early would have used less and shown too low a share, so no figure is
        // given for it.
        if (Pair::phaseOf(*pair.caller) != CallPhase::connected) {
            state.SkipWithError("the call dropped");
            return;
        }
        // With 3 s of processor time over 60 s this is 0.05, and half of it, 0.025, for one side.
        // The halving takes the two sides to cost the same.
        state.counters["both_sides_core_share"] = used / elapsed;
        state.counters["one_side_core_share"] = used / elapsed / 2;
        // From here ended() pumps the relay itself.
        pump.stop();
        pair.scope.spawn(pair.caller->hangUp());
        pair.ended();
    }
}
// One iteration, as a single one already holds the call for the 60 s of the argument.
BENCHMARK(BM_AudioCallProcessorShare)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
