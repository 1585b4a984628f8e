#pragma once
// The full-window page of the current call: the peer (avatar and name, or
// the video), the call's state or running time, and its controls. It follows
// the call service by itself and asks to close once the call is gone.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/call_service.h"
#include "data/group_ref.h"
#include "features/calls/call_screen_open.h"
#include "features/calls/call_visuals.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

class QLabel;

namespace tolm {

class AnimatedEllipsisText;
class AppLocalizations;
class Avatar;
class MediaOps;
enum class Glyph : char16_t;

// The status line of a call; none while connected (the running time shows).
std::optional<QString> callStatusText(const AppLocalizations& l10n, const CallInfo& call);
// "00:07", "59:59", "1:02:05".
QString callTimer(std::chrono::milliseconds duration);
// "call-status-" and the phase's name.
QString callStatusKey(CallPhase phase);

// A round control with its label below.
class CallButton final : public QAbstractButton {
    Q_OBJECT
public:
    CallButton(double size, QWidget* parent = nullptr);
    void setFace(Glyph glyph, const QString& label, bool highlighted, std::optional<QRgb> fill = std::nullopt);
    bool highlighted() const { return highlighted_; }
    Glyph glyph() const { return glyph_; }
    double circle() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    Glyph glyph_{};
    bool highlighted_ = false;
    std::optional<QRgb> fill_;
};

class CallScreen final : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        CallService* calls = nullptr;         // borrowed, outlives the screen
        Clock* clock = nullptr;               // the running time and its refresh
        CallVideoViews* views = nullptr;      // null: no video is drawn
        std::shared_ptr<CallScreenOpen> open;  // null: nobody follows the screen
        // Answers the ringing call after asking for the devices; without it
        // the service answers at once.
        std::function<QCoro::Task<void>()> answer;
        // Asks for the camera and microphone; false leaves the camera off.
        // Without it the camera is allowed.
        std::function<QCoro::Task<bool>()> allowCamera;
        // Takes the page away (minimised, or the call is gone); asked once
        // for a gone call.
        std::function<void()> close;
        GroupRef<MediaOps> media;  // the peer's avatar picture
        // Above the passcode lock: leaves CallScreenOpen alone.
        bool overLock = false;
    };

    explicit CallScreen(Uses uses, QWidget* parent = nullptr);
    ~CallScreen() override;

    const CallInfoPtr& shown() const { return call_; }
    // The big video and the floating preview, when shown.
    CallVideoView* bigVideo() const { return big_.get(); }
    CallVideoView* preview() const { return preview_.get(); }
    bool closing() const { return closing_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Shade;

    void show(CallInfoPtr call);
    void refreshStatus();
    void placeParts();
    void closeOnce();
    void setCamera(bool on);
    void run(std::function<QCoro::Task<void>()> action);
    void syncVideo(std::unique_ptr<CallVideoView>& view, const std::shared_ptr<rtc::MediaStream>& stream,
                   bool mirror, const QString& key);

    Uses uses_;
    CallInfoPtr call_;
    bool closing_ = false;
    CallBackground* background_;
    std::unique_ptr<CallVideoView> big_;
    std::unique_ptr<CallVideoView> preview_;
    Shade* shadeTop_;
    Shade* shadeBottom_;
    Avatar* avatar_ = nullptr;
    QLabel* name_;
    AnimatedEllipsisText* status_;
    QAbstractButton* minimize_;
    QAbstractButton* speakerTop_;
    CallButton* flip_;
    CallButton* speaker_;
    CallButton* camera_;
    CallButton* mute_;
    CallButton* end_;
    CallButton* accept_;
    CallButton* decline_;
    CallWaves* waves_;
    Subscription changes_;
    std::unique_ptr<TimerHandle> refresh_;
    TaskScope tasks_;
};

} // namespace tolm
