#include "platform/gst_webrtc.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace tolm;
using namespace tolm::rtc;

namespace {

// Media runs on real time here; waits are generous and end as soon as the
// condition holds.
bool pumpUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What a task threw, or null. (QCoro::waitFor never returns when the task throws.)
struct Failure {
    std::exception_ptr error;
};

template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    auto run = [](QCoro::Task<T> t) -> QCoro::Task<Failure> {
        try {
            co_await std::move(t);
        } catch (...) {
            co_return Failure{std::current_exception()};
        }
        co_return Failure{};
    };
    return QCoro::waitFor(run(std::move(task))).error;
}

template <class T>
void settle(QCoro::Task<T> task) {
    if (auto e = failureOf(std::move(task))) std::rethrow_exception(e);
}

// A task's value; what it threw is thrown here.
template <class T>
T resultOf(QCoro::Task<T> task) {
    using Outcome = std::pair<std::optional<T>, std::exception_ptr>;
    auto run = [](QCoro::Task<T> t) -> QCoro::Task<Outcome> {
        try {
            T value = co_await std::move(t);
            co_return Outcome{std::move(value), nullptr};
        } catch (...) {
            co_return Outcome{std::nullopt, std::current_exception()};
        }
    };
    Outcome outcome = QCoro::waitFor(run(std::move(task)));
    if (outcome.second) std::rethrow_exception(outcome.second);
    return std::move(*outcome.first);
}

void pumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One side of a call: its connection, what it sends and what it has heard.
struct Side {
    std::unique_ptr<PeerConnection> pc;
    std::shared_ptr<MediaStream> local;
    std::vector<PeerConnectionState> states;
    std::vector<IceCandidate> candidates;
    std::vector<IceGatheringState> gathering;
    std::vector<std::shared_ptr<MediaStream>> remote;
    std::vector<Subscription> subs;

    bool reached(PeerConnectionState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
};

class GstWebrtcTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList missing = missingGstElements();
        if (!missing.isEmpty()) GTEST_SKIP() << "GStreamer elements missing: " << missing.join(QLatin1Char(' ')).toStdString();
        GstEngineOptions options;
        options.testSources = true;
        options.silentOutput = true;
        options.videoWidth = 320;
        options.videoHeight = 240;
        options.framerate = 15;
        engine = makeGstEngine(options);
    }

    void open(Side& side) {
        Configuration config;
        config.loopbackOnly = true;
        side.pc = engine->createPeerConnection(config);
        side.subs.push_back(side.pc->connectionChanges().listen([&side](PeerConnectionState s) { side.states.push_back(s); }));
        side.subs.push_back(side.pc->iceGatheringChanges().listen([&side](IceGatheringState s) { side.gathering.push_back(s); }));
        side.subs.push_back(side.pc->remoteStreams().listen([&side](const std::shared_ptr<MediaStream>& s) { side.remote.push_back(s); }));
    }

    // Each side's candidates go straight to the other, as signalling would carry them.
    void trickle(Side& from, Side& to) {
        from.subs.push_back(from.pc->iceCandidates().listen([&from, &to](const IceCandidate& c) {
            from.candidates.push_back(c);
            if (to.pc) {
                EXPECT_EQ(failureOf(to.pc->addIceCandidate(c)), nullptr) << c.candidate.toStdString();
            }
        }));
    }

    void call(MediaConstraints constraints) {
        open(caller);
        open(callee);
        trickle(caller, callee);
        trickle(callee, caller);
        caller.local = resultOf(engine->mediaDevices().getUserMedia(constraints));
        callee.local = resultOf(engine->mediaDevices().getUserMedia(constraints));
        caller.pc->addStream(caller.local);
        callee.pc->addStream(callee.local);
        const SessionDescription offer = resultOf(caller.pc->createOffer());
        ASSERT_EQ(offer.type, QStringLiteral("offer"));
        settle(caller.pc->setLocalDescription(offer));
        settle(callee.pc->setRemoteDescription(offer));
        const SessionDescription answer = resultOf(callee.pc->createAnswer());
        ASSERT_EQ(answer.type, QStringLiteral("answer"));
        settle(callee.pc->setLocalDescription(answer));
        settle(caller.pc->setRemoteDescription(answer));
    }

    bool bothConnected() {
        return pumpUntil([&] {
            return caller.pc->connectionState() == PeerConnectionState::connected &&
                   callee.pc->connectionState() == PeerConnectionState::connected;
        });
    }

    std::unique_ptr<Engine> engine;
    Side caller;
    Side callee;
};

TEST_F(GstWebrtcTest, AudioCallConnectsOnLoopbackAndTheRemoteAudioArrives) {
    call({.audio = true, .video = false});
    ASSERT_TRUE(bothConnected());
    EXPECT_TRUE(caller.reached(PeerConnectionState::connecting));
    ASSERT_TRUE(pumpUntil([&] { return !caller.remote.empty() && !callee.remote.empty(); }));
    for (Side* side : {&caller, &callee}) {
        ASSERT_EQ(side->remote.size(), 1u);
        const auto tracks = side->remote.front()->tracks();
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks.front()->kind(), TrackKind::audio);
        // Only host candidates on loopback were offered.
        ASSERT_FALSE(side->candidates.empty());
        for (const auto& c : side->candidates) {
            EXPECT_TRUE(c.candidate.startsWith(QStringLiteral("candidate:"))) << c.candidate.toStdString();
            EXPECT_TRUE(c.candidate.contains(QStringLiteral(" 127.0.0.1 "))) << c.candidate.toStdString();
            EXPECT_FALSE(c.sdpMid.isEmpty());
        }
    }
    // Gathering ends, and the change was told.
    ASSERT_TRUE(pumpUntil([&] { return caller.pc->iceGatheringState() == IceGatheringState::complete; }));
    EXPECT_EQ(caller.gathering.back(), IceGatheringState::complete);
    ASSERT_TRUE(caller.pc->localDescription().has_value());
    EXPECT_EQ(caller.pc->remoteDescription()->type, QStringLiteral("answer"));
    EXPECT_EQ(callee.pc->remoteDescription()->type, QStringLiteral("offer"));
}

double meanLuma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) sum += qGray(image.pixel(x, y));
    return sum / ((image.height() / 4.0) * (image.width() / 4.0));
}

TEST_F(GstWebrtcTest, VideoCallDeliversRemoteFramesOfTheSentSize) {
    call({.audio = true, .video = true});
    ASSERT_TRUE(bothConnected());
    ASSERT_TRUE(pumpUntil([&] { return !callee.remote.empty(); }));
    const auto videos = callee.remote.front()->tracksOf(TrackKind::video);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(callee.remote.front()->tracksOf(TrackKind::audio).size(), 1u);

    std::vector<QImage> remoteFrames;
    auto sub = videos.front()->frames().listen([&](const QImage& f) { remoteFrames.push_back(f); });
    std::vector<QImage> preview;
    const auto localVideo = caller.local->tracksOf(TrackKind::video);
    ASSERT_EQ(localVideo.size(), 1u);
    auto previewSub = localVideo.front()->frames().listen([&](const QImage& f) { preview.push_back(f); });
    ASSERT_TRUE(pumpUntil([&] { return remoteFrames.size() >= 3 && !preview.empty(); }));
    EXPECT_EQ(remoteFrames.back().size(), QSize(320, 240));
    EXPECT_EQ(preview.back().size(), QSize(320, 240));
    // The test picture (a moving ball on black) is not all black.
    EXPECT_GT(meanLuma(preview.back()), 0.5);
}

TEST_F(GstWebrtcTest, ADisabledCameraSendsBlackAndEnablingBringsThePictureBack) {
    call({.audio = true, .video = true});
    ASSERT_TRUE(bothConnected());
    ASSERT_TRUE(pumpUntil([&] { return !callee.remote.empty(); }));
    auto remoteVideo = callee.remote.front()->tracksOf(TrackKind::video).at(0);
    auto localVideo = caller.local->tracksOf(TrackKind::video).at(0);
    // The ball pattern is bright on black; a white-ish mean needs a lit picture, so
    // compare with the brightest frame seen.
    double brightest = 0;
    double last = 0;
    auto sub = remoteVideo->frames().listen([&](const QImage& f) {
        last = meanLuma(f);
        brightest = std::max(brightest, last);
    });
    ASSERT_TRUE(pumpUntil([&] { return brightest > 1.0; }));
    localVideo->setEnabled(false);
    EXPECT_FALSE(localVideo->enabled());
    ASSERT_TRUE(pumpUntil([&] { return last < 0.5; }));
    brightest = 0;
    localVideo->setEnabled(true);
    ASSERT_TRUE(pumpUntil([&] { return brightest > 1.0; }));
}

TEST_F(GstWebrtcTest, AVoiceCallTurnedVideoByANewOfferDeliversTheNewPicture) {
    call({.audio = true, .video = false});
    ASSERT_TRUE(bothConnected());
    ASSERT_TRUE(pumpUntil([&] { return !callee.remote.empty(); }));
    int negotiations = 0;
    auto sub = caller.pc->negotiationNeeded().listen([&](bool) { ++negotiations; });
    auto camera = resultOf(engine->mediaDevices().getUserMedia({.audio = false, .video = true}));
    caller.pc->addStream(camera);
    ASSERT_TRUE(pumpUntil([&] { return negotiations > 0; }));
    const SessionDescription offer = resultOf(caller.pc->createOffer());
    settle(caller.pc->setLocalDescription(offer));
    settle(callee.pc->setRemoteDescription(offer));
    const SessionDescription answer = resultOf(callee.pc->createAnswer());
    settle(callee.pc->setLocalDescription(answer));
    settle(caller.pc->setRemoteDescription(answer));

    ASSERT_TRUE(pumpUntil([&] { return !callee.remote.back()->tracksOf(TrackKind::video).empty(); }));
    auto video = callee.remote.back()->tracksOf(TrackKind::video).at(0);
    std::vector<QImage> frames;
    auto framesSub = video->frames().listen([&](const QImage& f) { frames.push_back(f); });
    ASSERT_TRUE(pumpUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(frames.back().size(), QSize(320, 240));
    EXPECT_EQ(callee.pc->connectionState(), PeerConnectionState::connected);
}

TEST_F(GstWebrtcTest, ClosingOneSideTakesTheOtherOutOfConnected) {
    call({.audio = true, .video = false});
    ASSERT_TRUE(bothConnected());
    caller.pc->close();
    EXPECT_EQ(caller.pc->connectionState(), PeerConnectionState::closed);
    EXPECT_EQ(caller.states.back(), PeerConnectionState::closed);
    ASSERT_TRUE(pumpUntil([&] { return callee.pc->connectionState() != PeerConnectionState::connected; }));
    EXPECT_EQ(callee.pc->connectionState(), PeerConnectionState::disconnected);
    // A closed connection takes no more work.
    EXPECT_THROW(settle(caller.pc->createOffer()), std::runtime_error);
}

TEST_F(GstWebrtcTest, AConnectionDestroyedWhileItsMediaRunsTakesNothingWithIt) {
    call({.audio = true, .video = true});
    // Destroy mid-connection, with candidates and state changes still queued.
    pumpFor(300);
    callee.subs.clear();
    callee.pc.reset();
    pumpFor(500);
    caller.pc.reset();
    pumpFor(200);
    SUCCEED();
}

std::string sdpWithout(const std::string& sdp, const std::string& prefix) {
    std::string out;
    std::size_t pos = 0;
    while (pos < sdp.size()) {
        std::size_t end = sdp.find('\n', pos);
        if (end == std::string::npos) end = sdp.size() - 1;
        const std::string line = sdp.substr(pos, end - pos + 1);
        if (line.rfind(prefix, 0) != 0) out += line;
        pos = end + 1;
    }
    return out;
}

TEST_F(GstWebrtcTest, AMalformedRemoteDescriptionIsAnErrorAndTheConnectionStaysUsable) {
    // A well-formed offer to take apart.
    Side source;
    open(source);
    source.local = resultOf(engine->mediaDevices().getUserMedia({}));
    source.pc->addStream(source.local);
    const std::string good = resultOf(source.pc->createOffer()).sdp.toStdString();

    struct Case {
        const char* name;
        QString type;
        QString sdp;
    };
    const std::vector<Case> cases = {
        {"not SDP at all", "offer", "this is not a session description"},
        {"empty", "offer", ""},
        {"unknown type", "pranswer", QString::fromStdString(good)},
        {"no media", "offer", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"},
        {"no fingerprint", "offer", QString::fromStdString(sdpWithout(good, "a=fingerprint"))},
        {"no ICE credentials", "offer", QString::fromStdString(sdpWithout(good, "a=ice-pwd"))},
        {"huge", "offer", QString::fromStdString(good) + QString(70000, QLatin1Char('a'))},
        {"NUL inside", "offer", QString::fromStdString(good).insert(20, QChar(0))},
    };
    Side target;
    open(target);
    for (const auto& c : cases) {
        EXPECT_THROW(settle(target.pc->setRemoteDescription({c.type, c.sdp})), std::runtime_error) << c.name;
        EXPECT_FALSE(target.pc->remoteDescription().has_value()) << c.name;
    }
    // A description webrtcbin itself refuses: an answer with no offer made.
    try {
        settle(target.pc->setRemoteDescription({QStringLiteral("answer"), QString::fromStdString(good)}));
        ADD_FAILURE() << "an answer without an offer was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
    // The connection still takes the good offer.
    settle(target.pc->setRemoteDescription({QStringLiteral("offer"), QString::fromStdString(good)}));
    EXPECT_TRUE(target.pc->remoteDescription().has_value());
}

TEST_F(GstWebrtcTest, MalformedRemoteCandidatesAreRefused) {
    Side source;
    open(source);
    source.local = resultOf(engine->mediaDevices().getUserMedia({}));
    source.pc->addStream(source.local);
    const SessionDescription offer = resultOf(source.pc->createOffer());
    Side target;
    open(target);
    settle(target.pc->setRemoteDescription(offer));
    const QString good = QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host");

    const std::vector<std::pair<const char*, IceCandidate>> bad = {
        {"not a candidate", {QStringLiteral("hello"), {}, 0}},
        {"too long", {good + QStringLiteral(" x") + QString(600, QLatin1Char('y')), {}, 0}},
        {"line break", {good + QStringLiteral("\r\na=fingerprint:sha-256 00"), {}, 0}},
        {"bad address", {QStringLiteral("candidate:1 1 UDP 2015363327 ../etc 40000 typ host"), {}, 0}},
        {"unknown type", {QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ bogus"), {}, 0}},
        {"unknown m-line", {good, {}, 7}},
        {"negative m-line", {good, {}, -1}},
    };
    for (const auto& [name, c] : bad)
        EXPECT_THROW(settle(target.pc->addIceCandidate(c)), std::runtime_error) << name;
    // A good one, with or without its "a=" prefix, and the end-of-candidates mark.
    settle(target.pc->addIceCandidate({good, {}, 0}));
    settle(target.pc->addIceCandidate({QStringLiteral("a=") + good, {}, 0}));
    settle(target.pc->addIceCandidate({QString(), {}, 0}));
}

TEST_F(GstWebrtcTest, TestSourcesHaveNoOtherCameraAndMuteKeepsTheTrack) {
    auto stream = resultOf(engine->mediaDevices().getUserMedia({.audio = true, .video = true}));
    ASSERT_EQ(stream->tracks().size(), 2u);
    auto video = stream->tracksOf(TrackKind::video).at(0);
    EXPECT_FALSE(engine->mediaDevices().switchCamera(*video));
    auto audio = stream->tracksOf(TrackKind::audio).at(0);
    EXPECT_FALSE(engine->mediaDevices().switchCamera(*audio));
    audio->setEnabled(false);
    EXPECT_FALSE(audio->enabled());
    audio->setEnabled(true);
    EXPECT_TRUE(audio->enabled());
    engine->mediaDevices().setSpeakerphone(true);
    // Without video asked for, no camera track is made.
    auto voice = resultOf(engine->mediaDevices().getUserMedia({.audio = true, .video = false}));
    EXPECT_TRUE(voice->tracksOf(TrackKind::video).empty());
}

TEST(WebrtcbinIceUri, TakesWellFormedServersAndEncodesTheirCredentials) {
    struct Case {
        QString url, user, pass;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"stun:stun.example.org:3478", "", "", QString("stun://stun.example.org:3478")},
        {"stun:stun.example.org", "u", "p", QString("stun://stun.example.org")},
        {"turn:turn.example.org:3478?transport=udp", "1700000000:@alice:example.org", "c2VjcmV0/+=",
         QString("turn://1700000000%3A%40alice%3Aexample.org:c2VjcmV0%2F%2B%3D@turn.example.org:3478?transport=udp")},
        {"turns:turn.example.org:5349?transport=tcp", "u", "p", QString("turns://u:p@turn.example.org:5349?transport=tcp")},
        {"turn:[2001:db8::1]:3478", "u", "p", QString("turn://u:p@[2001:db8::1]:3478")},
        // What webrtcbin cannot take, or an address trying to smuggle in another host.
        {"turn:turn.example.org:3478", "", "p", std::nullopt},
        {"turn:evil@turn.example.org:3478", "u", "p", std::nullopt},
        {"turn:turn.example.org:3478/path", "u", "p", std::nullopt},
        {"turn:turn.example.org:99999", "u", "p", std::nullopt},
        {"stuns:stun.example.org", "", "", std::nullopt},
        {"http://turn.example.org", "u", "p", std::nullopt},
        {"turn:turn.example.org?transport=sctp", "u", "p", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webrtcbinIceUri(c.url, c.user, c.pass), c.expected) << c.url.toStdString();
}

} // namespace
