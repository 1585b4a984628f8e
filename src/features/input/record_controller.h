#pragma once
// The recording side of the message input: starts and ends voice and
// round-video recordings on the microphone button's gestures, drives the
// recording motion on the frame ticker, and hands finished voice messages to
// the owner. Desktop style: hold to record, release inside the bar to send.
// Touch style: slide left to cancel, up to lock; a locked voice recording
// pauses, resumes, is sent or deleted.

#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "features/input/record_motion.h"
#include "platform/voice_recorder.h"

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AnimationTicker;
class Clock;
class TimerHandle;

// The recorders of the run and the scope of what outlives one input: a
// recording cancelled when its input goes is ended here.
class Recorders {
public:
    Recorders(std::unique_ptr<VoiceRecorder> voice, std::unique_ptr<RoundRecorder> round);
    VoiceRecorder& voice() { return *voice_; }
    RoundRecorder& round() { return *round_; }
    // Ends a recording whose input went away, without anyone waiting.
    void dropVoice();
    void dropRound();

private:
    std::unique_ptr<VoiceRecorder> voice_;
    std::unique_ptr<RoundRecorder> round_;
    TaskScope tasks_;
};

// The device's microphone and camera (Qt Multimedia); tests override it.
extern const Provider<std::shared_ptr<Recorders>> recordersProvider;

// Voice or round video for the whole run; each start of the app is voice.
class RecordVideoMode {
public:
    bool value() const { return video_; }
    bool toggle() { return video_ = !video_; }

private:
    bool video_ = false;
};
extern const Provider<std::shared_ptr<RecordVideoMode>> recordVideoModeProvider;

// What an input's recording reads, from whoever makes the input. An empty
// member takes its default: the device's recorders, a mode of the input's
// own, the system's ticker and clock.
struct RecordUses {
    // Read once, when the input first records.
    std::function<std::shared_ptr<Recorders>()> recorders;
    std::shared_ptr<RecordVideoMode> mode;
    std::shared_ptr<AnimationTicker> ticker;
    std::shared_ptr<Clock> clock;
};
// The app's, from its providers.
RecordUses recordUsesOf(ProviderContainer& container);

enum class RecordingPhase { idle, starting, running };

// A snack's action: its label and what it does.
struct SayAction {
    QString label;
    std::function<void()> run;
};

class RecordController {
public:
    static constexpr std::chrono::milliseconds kRoundCap{59'500};
    static constexpr std::chrono::microseconds kShortest{1'000'000};
    // Recordings in a run that may show the lock hint before the first lock.
    static constexpr int kLockHints = 3;

    struct Hooks {
        std::function<void(VoiceRecording)> onVoice;
        // Empty: the owner takes no round videos.
        std::function<void(RoundRecording)> onRound;
        std::function<void(QString text, std::optional<SayAction> action)> say;
        std::function<void()> haptic;
        // Something the bar shows changed.
        std::function<void()> changed;
        // The overlay with the floating controls, touch style only.
        std::function<void(bool shown)> overlay;
        // Localised text by key.
        std::function<QString(const char* key)> text;
    };

    RecordController(Recorders& recorders, RecordVideoMode& mode, AnimationTicker& ticker,
                     std::shared_ptr<Clock> clock, bool desktop, Hooks hooks);
    ~RecordController();
    RecordController(const RecordController&) = delete;
    RecordController& operator=(const RecordController&) = delete;

    // Gestures of the microphone button.
    void startRecording();
    void endRecording(bool send);
    void pauseRecording();
    void resumeRecording();
    void micMoved(QPointF offset);
    // Touch: the held press ended; by the slide it sends or cancels.
    void pressEnded();
    // The held press was taken away (not a release).
    void pressCancelled();
    // A tap (touch) or click (desktop) on the button.
    void tapped();
    void toggleVideoMode();
    void motionTick(double dtMs);
    // The screen's logical width and whether motion is allowed, read at
    // each start.
    void setScreen(double width, bool animate);

    RecordingPhase phase() const { return phase_; }
    bool desktop() const { return desktop_; }
    bool round() const { return round_; }
    bool locked() const { return locked_; }
    bool paused() const { return paused_; }
    bool leaving() const { return leaving_; }
    bool slideHintGone() const { return slideHintGone_; }
    int seconds() const { return seconds_; }
    std::optional<QDateTime> roundStartedAt() const { return roundStartedAt_; }
    const std::vector<double>& previewWaveform() const { return previewWaveform_; }
    bool ticking() const { return ticks_.active(); }
    bool offersSend() const { return locked_ && !leaving_; }
    RecordMotion& motion() { return motion_; }
    RecordVideoMode& mode() { return mode_; }
    bool takesRound() const { return bool(hooks_.onRound); }

    // Lock hints left in this run (tests set it back).
    static int lockHintsLeft;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> startRound();
    QCoro::Task<void> end(bool send);
    // The fields a new recording starts from, shown.
    void beginStarting(bool round);
    void backToIdle();
    // The snack's action that opens the device's settings.
    SayAction settingsAction(std::function<QCoro::Task<void>()> open);
    void showMotion(bool video);
    void hideMotion();
    void startTicks();
    void say(const char* key, std::optional<SayAction> action = std::nullopt);
    void changed();
    void pulse();

    Recorders& recorders_;
    RecordVideoMode& mode_;
    AnimationTicker& ticker_;
    std::shared_ptr<Clock> clock_;
    bool desktop_;
    Hooks hooks_;
    double width_ = 360;
    bool animate_ = true;

    RecordingPhase phase_ = RecordingPhase::idle;
    bool stopAsked_ = false;
    bool round_ = false;
    std::optional<QDateTime> roundStartedAt_;
    int seconds_ = 0;
    std::unique_ptr<TimerHandle> secondTimer_;
    std::unique_ptr<TimerHandle> roundCap_;
    bool locked_ = false;
    bool paused_ = false;
    bool leaving_ = false;
    bool slideHintGone_ = false;
    std::vector<double> previewWaveform_;
    Subscription levels_;
    RecordMotion motion_;
    Subscription ticks_;
    TaskScope tasks_;
};

} // namespace tolm
