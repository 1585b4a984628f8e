// The recording controller against a fake microphone and camera on fake
// time: starts and their answers, the one-second floor, an end asked while
// starting, the touch release by slide, locking, pausing with the waveform
// preview, the exit animation and the round-video cap.

#include "base/async_errors.h"
#include "features/input/record_controller.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "widgets/animation_ticker.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace tolm::test::record_controller_cases {
namespace {

// Yields a known file and waveform; its start answer and stop length are set
// by the test; a closed gate holds the start.
class FakeVoice final : public VoiceRecorder {
public:
    QCoro::Task<VoiceStart> start() override {
        calls.push_back("start");
        // The call is logged before this wait, so a test sees "start" while the answer is still
        // held back and can act in between.
        if (hold) co_await *hold;
        // Being inside a coroutine, the error reaches whoever awaits the start, not the plain
        // call.
        if (throws) throw std::runtime_error("no microphone");
        co_return answer;
    }
    QCoro::Task<void> pause() override {
        calls.push_back("pause");
        // Comes after the log entry, as in the other steps, so a step that fails still shows up in
        // calls.
        failIf("pause");
        co_return;
    }
    QCoro::Task<void> resume() override {
        calls.push_back("resume");
        failIf("resume");
        co_return;
    }
    QCoro::Task<std::optional<VoiceRecording>> stop() override {
        calls.push_back("stop");
        failIf("stop");
        if (!makesFile) co_return std::nullopt;
        co_return VoiceRecording{QStringLiteral("/rec/voice-1.m4a"), length, waveform, QStringLiteral("audio/mp4")};
    }
    QCoro::Task<void> cancel() override {
        calls.push_back("cancel");
        failIf("cancel");
        co_return;
    }
    QCoro::Task<void> discard(VoiceRecording recording) override {
        calls.push_back("discard " + recording.path.toStdString());
        failIf("discard");
        co_return;
    }
    EventStream<double>& amplitude() override { return levels; }
    // Hands out the same levels that stop() puts into the recording, so the preview and the sent
    // waveform start from one source.
    std::vector<int> waveformSoFar() const override { return waveform; }
    QCoro::Task<void> openSettings() override {
        calls.push_back("settings");
        co_return;
    }

    void failIf(const std::string& step) const {
        if (failing.count(step)) throw std::runtime_error("device gone");
    }

    VoiceStart answer = VoiceStart::started;
    bool throws = false;
    // Holds step names as failIf receives them: "pause", "resume", "stop", "cancel" or "discard".
    // The start fails through throws instead.
    std::set<std::string> failing;
    bool makesFile = true;
    std::optional<Gate> hold;
    // Two and a half seconds, well over the one-second floor, so a test that sets no length gets a
    // recording that is sent.
    std::chrono::microseconds length{2'500'000};
    std::vector<int> waveform{0, 512, 1024, 256};
    EventStream<double> levels;
    std::vector<std::string> calls;
};

// Answers noCamera unless told otherwise, so a test that wants a running round must set answer to
// started first.
class FakeRound final : public RoundRecorder {
public:
    QCoro::Task<RoundStart> start() override {
        calls.push_back("start");
        co_return answer;
    }
    QCoro::Task<std::optional<RoundRecording>> stop() override {
        calls.push_back("stop");
        co_return RoundRecording{QStringLiteral("/rec/round-1.mp4"), std::chrono::seconds(59)};
    }
    QCoro::Task<void> cancel() override {
        calls.push_back("cancel");
        co_return;
    }
    QCoro::Task<void> flip() override { co_return; }
    QCoro::Task<void> openSettings() override { co_return; }

    RoundStart answer = RoundStart::noCamera;
    std::vector<std::string> calls;
};

// Wires a controller to both fakes and turns each hook into a field to check: what was sent, said,
// pulsed and whether the overlay shows.
struct Rig {
    explicit Rig(bool desktop, bool round = false) {
        auto v = std::make_unique<FakeVoice>();
        auto r = std::make_unique<FakeRound>();
        // Taken before the move, because Recorders becomes the owner; the raw pointers stay good
        // as long as recorders lives.
        voice = v.get();
        camera = r.get();
        recorders = std::make_unique<Recorders>(std::move(v), std::move(r));
        // The count is static and survives a controller, so each rig refills it; otherwise a test
        // that locks would take the hint away from later ones.
        RecordController::lockHintsLeft = RecordController::kLockHints;
        RecordController::Hooks hooks;
        hooks.onVoice = [this](VoiceRecording rec) { sent.push_back(rec); };
        // Left unset when round is false, and that absence alone is what keeps a tap from
        // switching to video.
        if (round) hooks.onRound = [this](RoundRecording rec) { rounds.push_back(rec); };
        hooks.say = [this](QString text, std::optional<SayAction> action) {
            said.push_back(text);
            lastAction = std::move(action);
        };
        hooks.haptic = [this] { ++pulses; };
        hooks.overlay = [this](bool shown) { overlay = shown; };
        // Returns the key itself, so the tests compare keys and do not depend on any wording.
        hooks.text = [](const char* key) { return QString::fromLatin1(key); };
        controller = std::make_unique<RecordController>(*recorders, mode, ticker, clock, desktop, hooks);
    }

    // Frames of 16 ms on the fake clock drive the ticker.
    void frames(int count) {
        // Steps frame by frame instead of in one leap, so the animation runs through its
        // in-between states; 30 frames are 480 ms.
        for (int i = 0; i < count; ++i) clock->advance(AnimationTicker::kFrame);
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Built from clock, which therefore has to be declared above it.
    AnimationTicker ticker{clock};
    RecordVideoMode mode;
    FakeVoice* voice = nullptr;
    FakeRound* camera = nullptr;
    std::unique_ptr<Recorders> recorders;
    std::vector<VoiceRecording> sent;
    std::vector<RoundRecording> rounds;
    std::vector<QString> said;
    std::optional<SayAction> lastAction;
    int pulses = 0;
    bool overlay = false;
    // Declared last so that it is destroyed first: its hooks write into the fields above, and a
    // cancel on the way out still needs the recorders.
    std::unique_ptr<RecordController> controller;
};

TEST(RecordController, SendsOnlyRecordingsOfOneSecondOrMore) {
    struct Case {
        std::chrono::microseconds length;
        bool sent;
    };
    // The floor is inclusive: 900,000 microseconds are dropped, exactly 1,000,000 are sent.
    for (const Case c : {Case{std::chrono::microseconds(900'000), false}, Case{std::chrono::microseconds(1'000'000), true},
                         Case{std::chrono::microseconds(2'500'000), true}}) {
        Rig rig(true);
        rig.voice->length = c.length;
        rig.controller->startRecording();
        // Holds right after the call, with no event loop, because the fake's start has nothing to
        // wait for and finishes at once.
        ASSERT_EQ(rig.controller->phase(), RecordingPhase::running);
        rig.controller->endRecording(true);
        EXPECT_EQ(rig.controller->phase(), RecordingPhase::idle);
        ASSERT_EQ(rig.sent.size(), c.sent ? 1u : 0u) << c.length.count();
        if (c.sent) {
            EXPECT_EQ(rig.sent[0].path, QStringLiteral("/rec/voice-1.m4a"));
            EXPECT_EQ(rig.sent[0].waveform, (std::vector<int>{0, 512, 1024, 256}));
            EXPECT_EQ(rig.voice->calls, (std::vector<std::string>{"start", "stop"}));
        } else {
            // The length is known only after the stop, so a short recording is first stopped and
            // then its file is discarded.
            EXPECT_EQ(rig.voice->calls, (std::vector<std::string>{"start", "stop", "discard /rec/voice-1.m4a"}));
        }
    }
}

TEST(RecordController, StartAnswersBecomeNotices) {
    struct Case {
        const char* name;
        VoiceStart answer;
        bool throws;
        const char* notice;
        bool action;
    };
    // Each of these answers ends at idle with one notice. In "no device" the throw comes first, so
    // its started answer is never returned. Only blocked adds an action, since there the way on
    // leads through the settings.
    const std::vector<Case> cases = {
        {"granted", VoiceStart::granted, false, "recordHoldVoice", false},
        {"no device", VoiceStart::started, true, "recordNoMicrophone", false},
        {"denied", VoiceStart::denied, false, "recordNoMicrophone", false},
        {"blocked", VoiceStart::blocked, false, "recordNoMicrophone", true},
    };
    for (const auto& c : cases) {
        Rig rig(false);
        rig.voice->answer = c.answer;
        rig.voice->throws = c.throws;
        rig.controller->startRecording();
        EXPECT_EQ(rig.controller->phase(), RecordingPhase::idle) << c.name;
        EXPECT_FALSE(rig.overlay) << c.name;
        EXPECT_FALSE(rig.controller->ticking()) << c.name;
        ASSERT_EQ(rig.said.size(), 1u) << c.name;
        EXPECT_EQ(rig.said[0], QString::fromLatin1(c.notice)) << c.name;
        EXPECT_EQ(rig.lastAction.has_value(), c.action) << c.name;
        if (c.action) {
            EXPECT_EQ(rig.lastAction->label, QStringLiteral("recordSettings"));
            // The action outlives the notice as a copy in the rig; running it must reach the
            // recorder's openSettings.
            rig.lastAction->run();
            EXPECT_EQ(rig.voice->calls.back(), "settings");
        }
        EXPECT_TRUE(rig.sent.empty());
    }
}

TEST(RecordController, ReleaseBeforeTheStartCancelsQuietly) {
    Rig rig(false);
    // Creates the gate closed, so the start stays pending until open().
    rig.voice->hold.emplace();
    rig.controller->startRecording();
    EXPECT_EQ(rig.controller->phase(), RecordingPhase::starting);
    EXPECT_TRUE(rig.overlay);
    // There is no recording to end yet, so the controller has to remember the release and act on
    // it when the start answers.
    rig.controller->pressEnded();
    rig.controller->startRecording();  // ignored while starting
    rig.voice->hold->open();
    EXPECT_EQ(rig.controller->phase(), RecordingPhase::idle);
    // A single "start" shows that the second press was ignored. The late start is cancelled
    // instead of stopped, so no file comes out of it.
    EXPECT_EQ(rig.voice->calls, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_TRUE(rig.said.empty());
    EXPECT_FALSE(rig.overlay);
    EXPECT_TRUE(rig.sent.empty());
}

TEST(RecordController, TouchReleaseSendsFromSlideOf045) {
    struct Case {
        double slide;  // 1 at rest, 0 at the full cancel distance
        bool sent;
        int pulses;
    };
    // From 0.45 up the release sends, and 0.44 cancels. A sent recording pulses once in all, a
    // cancelled one twice.
    for (const Case c : {Case{0.45, true, 1}, Case{0.44, false, 2}, Case{1, true, 1}}) {
        Rig rig(false);
        rig.controller->setScreen(360, true);
        rig.controller->startRecording();
        // At this screen setting the full cancel distance is 126, so moving a fifth of it to the
        // left, 25.2, takes slide from 1 to 0.8.
        rig.controller->micMoved({-126 * 0.2, 0});
        EXPECT_NEAR(rig.controller->motion().slide, 0.8, 1e-9);
        // Written directly so the release sees the exact boundary value, free of the rounding a
        // real move would bring.
        rig.controller->motion().slide = c.slide;
        rig.controller->pressEnded();
        EXPECT_EQ(rig.sent.size(), c.sent ? 1u : 0u) << c.slide;
        EXPECT_EQ(rig.pulses, c.pulses) << c.slide;
        EXPECT_EQ(rig.controller->motion().exit, c.sent ? RecordExit::sent : RecordExit::slid) << c.slide;
        if (!c.sent) {
            EXPECT_EQ(rig.voice->calls.back(), "cancel");
        }
    }
}

TEST(RecordController, ExitAnimationHidesTheOverlayWhenDone) {
    Rig rig(false);
    rig.controller->startRecording();
    rig.frames(30);
    EXPECT_GT(rig.controller->motion().elapsed, 400);
    // Cancels on the move itself, while the finger is still down; no pressEnded is needed.
    rig.controller->micMoved({-200, 0});  // past the cancel distance
    EXPECT_EQ(rig.voice->calls.back(), "cancel");
    EXPECT_TRUE(rig.controller->leaving());
    EXPECT_TRUE(rig.overlay);
    // After 10 frames, 160 ms, the exit is still playing and must keep the overlay. The 100 frames
    // after that, 1.6 s, let it finish, and then the ticker stops as well.
    rig.frames(10);
    EXPECT_TRUE(rig.overlay);
    rig.frames(100);
    EXPECT_FALSE(rig.overlay);
    EXPECT_FALSE(rig.controller->leaving());
    EXPECT_FALSE(rig.controller->ticking());
    EXPECT_FALSE(rig.ticker.running());
}

TEST(RecordController, NewStartCutsTheExitShort) {
    Rig rig(false);
    rig.controller->startRecording();
    rig.controller->pressEnded();
    ASSERT_TRUE(rig.controller->leaving());
    // Started while the exit still plays: the new recording must not wait for it, and the exit
    // mark has to go back to none or the fresh recording would look like one that is leaving.
    rig.controller->startRecording();
    EXPECT_FALSE(rig.controller->leaving());
    EXPECT_EQ(rig.controller->phase(), RecordingPhase::running);
    EXPECT_EQ(rig.controller->motion().exit, RecordExit::none);
}

TEST(RecordController, LockPauseAndResumeWithThePreview) {
    Rig rig(false);
    rig.controller->setScreen(360, true);
    rig.controller->startRecording();
    EXPECT_TRUE(rig.controller->motion().hint);
    rig.frames(20);
    // Up is negative y, and 57 is enough to lock.
    rig.controller->micMoved({0, -57});
    EXPECT_TRUE(rig.controller->locked());
    // One successful lock uses up all the remaining hints, not just one of them.
    EXPECT_EQ(RecordController::lockHintsLeft, 0);
    rig.controller->pressEnded();  // lifting a locked finger does nothing
    EXPECT_EQ(rig.controller->phase(), RecordingPhase::running);
    EXPECT_TRUE(rig.controller->offersSend());
    rig.frames(30);
    EXPECT_TRUE(rig.controller->slideHintGone());

    rig.controller->pauseRecording();
    EXPECT_TRUE(rig.controller->paused());
    // Levels are scaled by 1024 into the range 0 to 1: 512 becomes 0.5 and 256 becomes 0.25.
    EXPECT_EQ(rig.controller->previewWaveform(), (std::vector<double>{0, 0.5, 1, 0.25}));
    // Kept to show that paused time is not counted: 70 frames, 1.12 s, pass and elapsed must not
    // move.
    const double recorded = rig.controller->motion().elapsed;
    rig.frames(70);  // the ticker stops a second into the pause
    EXPECT_FALSE(rig.controller->ticking());
    EXPECT_DOUBLE_EQ(rig.controller->motion().elapsed, recorded);
    rig.controller->resumeRecording();
    EXPECT_FALSE(rig.controller->paused());
    EXPECT_TRUE(rig.controller->ticking());

    rig.controller->pauseRecording();
    rig.controller->endRecording(true);  // from the pause: no exit animation
    EXPECT_FALSE(rig.controller->leaving());
    EXPECT_FALSE(rig.overlay);
    EXPECT_EQ(rig.sent.size(), 1u);
    // The last pause goes straight to stop, so ending a paused recording does not resume it first.
    EXPECT_EQ(rig.voice->calls, (std::vector<std::string>{"start", "pause", "resume", "pause", "stop"}));

    // Later recordings of the run show no lock hint.
    rig.controller->startRecording();
    // Needs the same rig, since a new one would refill the hint count.
    EXPECT_FALSE(rig.controller->motion().hint);
}

// A device that fails after the start loses nothing else: the bar goes back
// to rest and no error escapes the controller.
TEST(RecordController, StepsThatFailAfterTheStartEndQuietly) {
    struct Case {
        const char* name;
        std::set<std::string> failing;
        std::chrono::microseconds length;
        bool send;
        std::vector<std::string> calls;
    };
    const std::chrono::microseconds kLong{2'500'000}, kShort{500'000};
    // Each case locks, pauses and resumes before ending, so all the calls up to the failing step
    // are expected too. The discard case is 500 ms long because only a recording under the floor
    // reaches that step.
    const std::vector<Case> cases = {
        {"stop", {"stop"}, kLong, true, {"start", "pause", "resume", "stop"}},
        {"cancel", {"cancel"}, kLong, false, {"start", "pause", "resume", "cancel"}},
        {"discard", {"discard"}, kShort, true, {"start", "pause", "resume", "stop", "discard /rec/voice-1.m4a"}},
        {"pause and resume", {"pause", "resume"}, kLong, true, {"start", "pause", "resume", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int escaped = 0;
        // Counts errors that nobody caught. The rig lives in the inner block, so errors raised
        // while it is torn down are counted too, before the previous handler is put back.
        auto previous = setUncaughtErrorHandler([&](std::exception_ptr, const QString&) { return ++escaped > 0; });
        {
            Rig rig(false);
            rig.voice->failing = c.failing;
            rig.voice->length = c.length;
            rig.controller->startRecording();
            rig.frames(20);
            rig.controller->micMoved({0, -57});
            ASSERT_TRUE(rig.controller->locked());
            rig.controller->pauseRecording();
            EXPECT_TRUE(rig.controller->paused());
            rig.controller->resumeRecording();
            // The state follows the request and not the device: even when pause and resume both
            // throw, paused() turns true and then false.
            EXPECT_FALSE(rig.controller->paused());
            rig.controller->endRecording(c.send);
            EXPECT_EQ(rig.controller->phase(), RecordingPhase::idle);
            EXPECT_EQ(rig.voice->calls, c.calls);
            // Only the case with failing pause and resume sends: a failed stop yields no
            // recording, the cancel case ends without sending, and the discard case is too short.
            EXPECT_EQ(rig.sent.size(), c.failing.count("pause") ? 1u : 0u);
        }
        setUncaughtErrorHandler(std::move(previous));
        EXPECT_EQ(escaped, 0);
    }
}

TEST(RecordController, DesktopCountsSecondsAndAnswersAClick) {
    Rig rig(true);
    rig.controller->tapped();
    EXPECT_EQ(rig.said, (std::vector<QString>{QStringLiteral("inputRecordHint")}));
    rig.controller->startRecording();
    EXPECT_FALSE(rig.overlay);  // no motion on the desktop
    rig.clock->advance(std::chrono::milliseconds(3500));
    // Whole seconds, rounded down: 3.5 s show as 3.
    EXPECT_EQ(rig.controller->seconds(), 3);
    rig.controller->micMoved({0, -100});  // moves are ignored
    EXPECT_FALSE(rig.controller->locked());
    rig.controller->endRecording(false);
    EXPECT_EQ(rig.voice->calls.back(), "cancel");
    rig.clock->advance(std::chrono::seconds(2));
    // Two more seconds after the end leave the count at 3, so the counting stops with the
    // recording.
    EXPECT_EQ(rig.controller->seconds(), 3);
}

TEST(RecordController, RoundVideo) {
    {
        // Without a camera: the notice, nothing recorded.
        Rig rig(false, true);
        rig.controller->tapped();
        EXPECT_TRUE(rig.mode.value());
        EXPECT_EQ(rig.said.back(), QStringLiteral("recordHoldVideo"));
        rig.controller->startRecording();
        EXPECT_EQ(rig.said.back(), QStringLiteral("recordCameraUnavailable"));
        EXPECT_EQ(rig.controller->phase(), RecordingPhase::idle);
        // A missing camera does not fall back to a voice recording; the microphone is never
        // touched.
        EXPECT_TRUE(rig.voice->calls.empty());
        rig.controller->tapped();
        EXPECT_EQ(rig.said.back(), QStringLiteral("recordHoldAudio"));
    }
    {
        // With one: locked rounds cannot pause, and 59.5 s end them with a send.
        Rig rig(false, true);
        rig.camera->answer = RoundStart::started;
        // Switches the mode directly, which skips the notice a tap would give.
        rig.mode.toggle();
        rig.controller->startRecording();
        ASSERT_EQ(rig.controller->phase(), RecordingPhase::running);
        EXPECT_TRUE(rig.controller->round());
        EXPECT_EQ(rig.controller->roundStartedAt(), rig.clock->now());
        // Locks first, so that the refused pause can only come from the recording being a round.
        rig.controller->micMoved({0, -60});
        rig.controller->pauseRecording();
        EXPECT_FALSE(rig.controller->paused());
        // Pins the cap from both sides: nothing is sent at 59,499 ms, and one more millisecond
        // ends the round and sends it without any release.
        rig.clock->advance(std::chrono::milliseconds(59'499));
        EXPECT_TRUE(rig.rounds.empty());
        rig.clock->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(rig.rounds.size(), 1u);
        EXPECT_EQ(rig.camera->calls, (std::vector<std::string>{"start", "stop"}));
    }
    {
        // Without onRound a tap only says how to record.
        Rig rig(false);
        rig.controller->tapped();
        EXPECT_FALSE(rig.mode.value());
        EXPECT_EQ(rig.said.back(), QStringLiteral("recordHoldVoice"));
    }
}

TEST(RecordController, GoingAwayCancelsTheRunningRecording) {
    Rig rig(false);
    rig.controller->startRecording();
    // Only the controller goes; the recorders stay with the rig, so the cancel it issues can still
    // be read from calls.
    rig.controller.reset();
    EXPECT_EQ(rig.voice->calls.back(), "cancel");
}

TEST(RecordController, LevelsReachTheMotionInTheTouchStyleOnly) {
    Rig touch(false);
    touch.controller->startRecording();
    touch.voice->levels.emit(0.8);
    // The level lands in levelTarget, with no frame needed in between.
    EXPECT_DOUBLE_EQ(touch.controller->motion().levelTarget, 0.8);
    Rig desk(true);
    desk.controller->startRecording();
    // The desktop style does not even subscribe, so there is nothing to filter later.
    EXPECT_FALSE(desk.voice->levels.hasListeners());
}

} // namespace
} // namespace tolm::test::record_controller_cases
