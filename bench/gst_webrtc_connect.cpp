// A voice call set up on loopback over GStreamer's webrtcbin: from the
// caller's offer to both sides connected, candidates handed over directly.
// Real time (media and ICE run on their own threads); the median of a few
// repetitions is the figure.

#include "platform/gst_webrtc.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tolm;
using namespace tolm::rtc;

namespace {

// Checks the states before the deadline, so a connection made at the last moment still counts.
// Both sides must report connected; after 30 seconds it gives up and returns false. Events have to
// be processed here for work queued to this thread to run.
bool pumpUntilConnected(PeerConnection& a, PeerConnection& b) {
    QDeadlineTimer deadline(30000);
    while (a.connectionState() != PeerConnectionState::connected || b.connectionState() != PeerConnectionState::connected) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_OfferToConnected(benchmark::State& state) {
    if (!missingGstElements().isEmpty()) {
        // Marks the run as skipped but does not leave the function, hence the return before an
        // engine is made.
        state.SkipWithError("GStreamer elements missing");
        return;
    }
    GstEngineOptions options;
    options.testSources = true;
    options.silentOutput = true;
    auto engine = makeGstEngine(options);
    Configuration config;
    config.loopbackOnly = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto caller = engine->createPeerConnection(config);
        auto callee = engine->createPeerConnection(config);
        std::vector<Subscription> subs;
        // Each side's candidates go straight to the other. The listeners are in place before any
        // description is set, since setting the local one starts the gathering. They capture the
        // two connections by reference.
        subs.push_back(caller->iceCandidates().listen([&](const IceCandidate& c) { QCoro::waitFor(callee->addIceCandidate(c)); }));
        subs.push_back(callee->iceCandidates().listen([&](const IceCandidate& c) { QCoro::waitFor(caller->addIceCandidate(c)); }));
        auto mine = QCoro::waitFor(engine->mediaDevices().getUserMedia({}));
        auto theirs = QCoro::waitFor(engine->mediaDevices().getUserMedia({}));
        caller->addStream(mine);
        callee->addStream(theirs);
        state.ResumeTiming();

        const SessionDescription offer = QCoro::waitFor(caller->createOffer());
        QCoro::waitFor(caller->setLocalDescription(offer));
        QCoro::waitFor(callee->setRemoteDescription(offer));
        // The answer can be made only once the callee holds the caller's offer.
        const SessionDescription answer = QCoro::waitFor(callee->createAnswer());
        QCoro::waitFor(callee->setLocalDescription(answer));
        QCoro::waitFor(caller->setRemoteDescription(answer));
        if (!pumpUntilConnected(*caller, *callee)) {
            state.SkipWithError("the call did not connect");
            return;
        }

        state.PauseTiming();
        // The listeners go first because they refer to both connections, which are released next,
        // all off the clock.
        subs.clear();
        caller.reset();
        callee.reset();
        state.ResumeTiming();
    }
}
// Each repetition averages three calls, and only the aggregates over the five repetitions are
// printed.
BENCHMARK(BM_OfferToConnected)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
