/*
 * Runs the press-to-record button for voice and round video, from the press to the finished
 * recording handed to a hook. phase_ goes from idle through starting to running and back, and most
 * entry points check it first, so a late or repeated call does nothing. Recorder steps are
 * coroutines spawned in tasks_, while the flags and the motion change at once without waiting for
 * them. On phones a ticker drives motion_, whose exit can still be playing after phase_ is idle
 * again; leaving_ marks that time. Views learn of changes through hooks_.changed.
 */
#include "features/input/record_controller.h"

#include "base/clock.h"
#include "data/providers.h"
#include "features/media/media_formats.h"
#include "widgets/animation_ticker.h"

namespace tolm {
namespace {

// A recorder's step that failed gives fallback; a cancelled scope still
// unwinds the caller.
template <class T>
QCoro::Task<T> orOnFailure(QCoro::Task<T> guarded, std::type_identity_t<T> fallback) {
    // The fallback takes no part in template deduction, so T comes from the task alone and a bare
    // std::nullopt can stand for an empty optional.
    try {
        co_return co_await std::move(guarded);
    } catch (const TaskCancelled&) {
        // This handler has to come before the catch-all, which would otherwise turn a cancellation
        // into an ordinary fallback and let the caller carry on.
        throw;
    } catch (...) {
        co_return fallback;
    }
}

QCoro::Task<void> quietly(QCoro::Task<void> guarded) {
    try {
        co_await std::move(guarded);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
    }
}

} // namespace

Recorders::Recorders(std::unique_ptr<VoiceRecorder> voice, std::unique_ptr<RoundRecorder> round)
    : voice_(std::move(voice)), round_(std::move(round)) {}

// Spawned in the recorders' own scope, not the controller's, so the cancel can go on after the
// controller is destroyed.
void Recorders::dropVoice() { tasks_.spawn(voice_->cancel()); }
void Recorders::dropRound() { tasks_.spawn(round_->cancel()); }

const Provider<std::shared_ptr<Recorders>> recordersProvider(
    QStringLiteral("recordersProvider"), [](Ref&) {
        LevelForms forms{[](double dbfs) { return amplitudeLevel(dbfs); },
                         [](const std::vector<double>& levels) { return waveformSamples(levels); }};
        return std::make_shared<Recorders>(makeDeviceVoiceRecorder(std::move(forms)), makeDeviceRoundRecorder());
    });

const Provider<std::shared_ptr<RecordVideoMode>> recordVideoModeProvider(
    QStringLiteral("recordVideoModeProvider"), [](Ref&) { return std::make_shared<RecordVideoMode>(); });

RecordUses recordUsesOf(ProviderContainer& container) {
    RecordUses uses;
    ProviderContainer* const c = &container;
    // Read when called, unlike the three below, which are read right away. The container must
    // therefore outlive this function.
    uses.recorders = [c] { return c->read(recordersProvider); };
    uses.mode = container.read(recordVideoModeProvider);
    uses.ticker = container.read(animationTickerProvider);
    uses.clock = container.read(clockProvider);
    return uses;
}

// Static, so all controllers share one count of how often the lock hint may still appear.
int RecordController::lockHintsLeft = RecordController::kLockHints;

RecordController::RecordController(Recorders& recorders, RecordVideoMode& mode, AnimationTicker& ticker,
                                   std::shared_ptr<Clock> clock, bool desktop, Hooks hooks)
    : recorders_(recorders),
      mode_(mode),
      ticker_(ticker),
      clock_(std::move(clock)),
      desktop_(desktop),
      hooks_(std::move(hooks)) {}

RecordController::~RecordController() {
    // The callbacks of these timers and subscriptions capture this, so they are ended before
    // anything else.
    secondTimer_.reset();
    roundCap_.reset();
    ticks_.cancel();
    levels_.cancel();
    // The recorders outlive the input: they end what it left running.
    if (phase_ != RecordingPhase::idle) {
        if (round_)
            recorders_.dropRound();
        else
            recorders_.dropVoice();
    }
}

void RecordController::setScreen(double width, bool animate) {
    width_ = width;
    animate_ = animate;
}

void RecordController::changed() {
    if (hooks_.changed) hooks_.changed();
}

void RecordController::pulse() {
    if (hooks_.haptic) hooks_.haptic();
}

void RecordController::say(const char* key, std::optional<SayAction> action) {
    // Without a text hook the key itself is shown.
    if (hooks_.say) hooks_.say(hooks_.text ? hooks_.text(key) : QString::fromLatin1(key), std::move(action));
}

void RecordController::startRecording() {
    if (phase_ != RecordingPhase::idle) return;
    // The previous recording's exit may still be playing although the phase is idle. It is cut
    // short here because beginStarting does not reset leaving_.
    if (leaving_) hideMotion();
    if (hooks_.onRound && mode_.value()) {
        tasks_.spawn(startRound());
        return;
    }
    tasks_.spawn(start());
}

// round_ is set before anything is awaited, since end() and the destructor read it to choose the
// recorder.
void RecordController::beginStarting(bool round) {
    round_ = round;
    phase_ = RecordingPhase::starting;
    stopAsked_ = false;
    seconds_ = 0;
    locked_ = paused_ = slideHintGone_ = false;
    changed();
    showMotion(round);
}

void RecordController::backToIdle() {
    hideMotion();
    phase_ = RecordingPhase::idle;
    changed();
}

SayAction RecordController::settingsAction(std::function<QCoro::Task<void>()> open) {
    return SayAction{hooks_.text ? hooks_.text("recordSettings") : QStringLiteral("Settings"),
                     [this, open = std::move(open)] { tasks_.spawn(open()); }};
}

QCoro::Task<void> RecordController::start() {
    beginStarting(false);
    if (!desktop_)
        levels_ = recorders_.voice().amplitude().listen([this](const double& level) { motion_.loudness(level); });
    pulse();
    // A start that throws is treated like a refused one, so the code below always has an answer to
    // act on.
    const VoiceStart answer = co_await orOnFailure(tasks_.run(recorders_.voice().start()), VoiceStart::denied);
    if (answer == VoiceStart::started) {
        // The press ended while the recorder was still starting. What has just begun is thrown
        // away, and the button returns to idle before the cancel is awaited.
        if (stopAsked_) {
            backToIdle();
            co_await tasks_.run(recorders_.voice().cancel());
            co_return;
        }
        phase_ = RecordingPhase::running;
        motion_.started();
        if (desktop_)
            secondTimer_ = clock_->startTimer(
                std::chrono::seconds(1),
                [this] {
                    ++seconds_;
                    changed();
                },
                true);
        changed();
        co_return;
    }
    backToIdle();
    // None of these answers left a recording running. Only the blocked one offers a button that
    // opens the settings.
    switch (answer) {
    case VoiceStart::granted: say("recordHoldVoice"); break;
    case VoiceStart::blocked: {
        VoiceRecorder* recorder = &recorders_.voice();
        say("recordNoMicrophone", settingsAction([recorder] { return recorder->openSettings(); }));
        break;
    }
    default: say("recordNoMicrophone"); break;
    }
}

QCoro::Task<void> RecordController::startRound() {
    roundStartedAt_.reset();
    beginStarting(true);
    pulse();
    const RoundStart answer = co_await orOnFailure(tasks_.run(recorders_.round().start()), RoundStart::denied);
    if (answer == RoundStart::started) {
        if (stopAsked_) {
            backToIdle();
            co_await tasks_.run(recorders_.round().cancel());
            co_return;
        }
        phase_ = RecordingPhase::running;
        roundStartedAt_ = clock_->now();
        motion_.started();
        // A round that reaches the cap ends as if released, so it is sent and not dropped.
        roundCap_ = clock_->startTimer(kRoundCap, [this] { endRecording(true); });
        changed();
        co_return;
    }
    backToIdle();
    switch (answer) {
    case RoundStart::granted: say("recordHoldVideo"); break;
    case RoundStart::blocked: {
        RoundRecorder* camera = &recorders_.round();
        say("recordNoCamera", settingsAction([camera] { return camera->openSettings(); }));
        break;
    }
    case RoundStart::noCamera: say("recordCameraUnavailable"); break;
    default: say("recordNoCamera"); break;
    }
}

void RecordController::endRecording(bool send) {
    // There is nothing to stop yet, so the wish is noted and start() or startRound() acts on it.
    // The send argument is not kept: a press this short sends nothing.
    if (phase_ == RecordingPhase::starting) {
        stopAsked_ = true;
        return;
    }
    if (phase_ != RecordingPhase::running) return;
    // From here each branch sets the phase to idle before end() is spawned, so a second call
    // returns at the check above and the recorder is not stopped twice.
    secondTimer_.reset();
    roundCap_.reset();
    levels_.cancel();
    if (desktop_) {
        phase_ = RecordingPhase::idle;
        changed();
    } else if (paused_) {
        // No exit is played from a pause. The phase is set first because hideMotion, finding
        // paused_ set, is what reports the change.
        phase_ = RecordingPhase::idle;
        hideMotion();
    } else {
        phase_ = RecordingPhase::idle;
        // The exit plays on with the phase already idle, and motionTick calls hideMotion once it
        // is done. An unsent recording leaves as cancelled when it was locked, else as slid.
        leaving_ = true;
        changed();
        motion_.leave(send ? RecordExit::sent : locked_ ? RecordExit::cancelled : RecordExit::slid);
    }
    tasks_.spawn(end(send));
}

QCoro::Task<void> RecordController::end(bool send) {
    if (round_) {
        if (!send) {
            co_await tasks_.run(recorders_.round().cancel());
            co_return;
        }
        // A stop that fails counts as no recording: the hook is not called.
        const auto recording = co_await orOnFailure(tasks_.run(recorders_.round().stop()), std::nullopt);
        if (recording && hooks_.onRound) hooks_.onRound(*recording);
        co_return;
    }
    if (!send) {
        co_await quietly(tasks_.run(recorders_.voice().cancel()));
        co_return;
    }
    const auto recording = co_await orOnFailure(tasks_.run(recorders_.voice().stop()), std::nullopt);
    if (!recording) co_return;
    // A recording of exactly kShortest still goes to the hook; a shorter one is discarded.
    if (recording->duration >= kShortest) {
        if (hooks_.onVoice) hooks_.onVoice(*recording);
        co_return;
    }
    co_await quietly(tasks_.run(recorders_.voice().discard(*recording)));
}

void RecordController::pauseRecording() {
    // Pausing is for a locked voice recording; a round cannot be paused.
    if (!locked_ || paused_ || round_ || phase_ != RecordingPhase::running) return;
    motion_.pause();
    paused_ = true;
    previewWaveform_.clear();
    // Samples are scaled by 1024 for the preview, so 512 becomes 0.5. They are taken before the
    // recorder is asked to pause.
    for (int sample : recorders_.voice().waveformSoFar()) previewWaveform_.push_back(sample / 1024.0);
    changed();
    tasks_.spawn(quietly(tasks_.run(recorders_.voice().pause())));
}

void RecordController::resumeRecording() {
    if (!paused_ || phase_ != RecordingPhase::running) return;
    motion_.resume();
    // The ticker stops one second into a pause; the entrance plays again.
    if (!desktop_) startTicks();
    paused_ = false;
    changed();
    tasks_.spawn(quietly(tasks_.run(recorders_.voice().resume())));
}

void RecordController::micMoved(QPointF offset) {
    if (desktop_ || locked_ || phase_ != RecordingPhase::running) return;
    switch (motion_.drag(offset)) {
    case RecordDrag::cancel:
        pulse();
        endRecording(false);
        break;
    case RecordDrag::lock:
        pulse();
        // Locking once shows the gesture is known, so the hint is not shown again by any
        // controller.
        lockHintsLeft = 0;
        motion_.lock();
        locked_ = true;
        changed();
        break;
    case RecordDrag::none: break;
    }
}

void RecordController::pressEnded() {
    // Once locked, lifting the finger leaves the recording running.
    if (locked_) return;
    if (desktop_) {
        endRecording(true);
        return;
    }
    // A release with the slide at 0.44 drops the recording, at 0.45 it sends it.
    if (motion_.slide < 0.45) {
        pulse();
        endRecording(false);
    } else {
        endRecording(true);
    }
}

void RecordController::pressCancelled() {
    if (!locked_) endRecording(false);
}

void RecordController::tapped() {
    if (desktop_) {
        say("inputRecordHint");
        return;
    }
    if (hooks_.onRound)
        toggleVideoMode();
    else
        say("recordHoldVoice");
}

void RecordController::toggleVideoMode() {
    // The mode is read at the next startRecording; nothing is recorded here.
    const bool video = mode_.toggle();
    pulse();
    changed();
    say(video ? "recordHoldVideo" : "recordHoldAudio");
}

void RecordController::showMotion(bool video) {
    if (desktop_) return;
    // Each start on a phone uses up one hint: with one left, this start shows it and the next does
    // not.
    const bool hint = lockHintsLeft > 0;
    if (hint) --lockHintsLeft;
    motion_.begin(!video, hint, animate_, video, width_);
    startTicks();
    if (hooks_.overlay) hooks_.overlay(true);
}

void RecordController::startTicks() {
    ticks_ = ticker_.listen([this](double dt) { motionTick(dt); });
}

// Shared by failed starts, finished exits, paused endings and a new press during an exit. The
// change is reported only if a flag was really set, so calling it again is harmless to listeners.
void RecordController::hideMotion() {
    ticks_.cancel();
    levels_.cancel();
    if (motion_.active) motion_.end();
    if (hooks_.overlay) hooks_.overlay(false);
    if (leaving_ || slideHintGone_ || locked_ || paused_) {
        leaving_ = slideHintGone_ = locked_ = paused_ = false;
        changed();
    }
}

void RecordController::motionTick(double dtMs) {
    motion_.advance(dtMs);
    if (motion_.done) {
        hideMotion();
        return;
    }
    // After a second of pause the ticks stop until resumeRecording starts them again. An exit
    // under way is excluded, as it needs ticks to finish.
    if (motion_.paused && motion_.exit == RecordExit::none && motion_.pauseTime >= 1000) {
        ticks_.cancel();
        return;
    }
    // slideHintGone_ makes this report once per lock, not on every tick after the word is fully
    // in.
    if (locked_ && !slideHintGone_ && motion_.cancelWord() >= 1) {
        slideHintGone_ = true;
        changed();
    }
}

} // namespace tolm
