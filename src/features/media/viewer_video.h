#pragma once
// The video page's playback in the viewer: one controller for the page on
// screen, its centre play/pause button, seek bar and time text, the ring of
// the file's download and the buffering disc. Videos of 30 s or shorter
// loop; a file that cannot be played is offered to an outside player once.
// Element keys: "video-toggle", "video-seek", "video-time",
// "viewer-progress", "viewer-buffering".

#include "base/clock.h"
#include "base/feed.h"
#include "features/media/video_playback.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;
class QWidget;

namespace tolm {

// "mm:ss" under an hour, "hh:mm:ss" from one on; a negative time counts as 0.
QString viewerTime(std::chrono::milliseconds time);

class ViewerVideo final : public QObject {
public:
    // The controls are children of viewer, hidden until a video opens.
    ViewerVideo(std::shared_ptr<VideoPlayback> playback, QWidget* viewer, std::function<void()> changed);
    ~ViewerVideo() override;

    // The buffering delay runs on it (the system clock until set).
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    // Plays the local file of the message with sound, from its start; a
    // length of 30 s or less (the attachment's, else the player's) loops.
    // A GIF plays muted and looping, without controls; an http or https
    // address plays as a stream with headers (none for an outside GIF).
    void open(const QString& eventId, const QString& path,
              std::optional<std::chrono::milliseconds> duration = std::nullopt, bool gif = false,
              std::map<QString, QString> headers = {});
    // The file is on its way: the ring shows the fraction (turning at its
    // start without one); none hides it.
    void setLoading(std::optional<double> fraction, bool loading);
    bool loading() const { return loading_; }
    // The player failed on a local file: told once per opened page.
    void onFailed(std::function<void(QString path)> failed) { failed_ = std::move(failed); }
    // A stream with headers failed before its first picture: told once, so
    // the page can fetch the whole file instead.
    void onStreamFailed(std::function<void(QString eventId)> failed) { streamFailed_ = std::move(failed); }
    // Shows or hides the viewer's controls: hidden 3 s after the last
    // touch while playing, shown again at the end.
    void onControls(std::function<void(bool shown)> set) { controls_ = std::move(set); }
    // A touch of the controls (a tap, play, a seek): the hide waits again.
    void scheduleHide();
    static constexpr std::chrono::milliseconds kHideAfter{3000};
    static constexpr std::chrono::milliseconds kLoopUpTo{30000};
    static constexpr std::chrono::milliseconds kBufferingDelay{500};
    // Drops the controller (the page left the screen).
    void close();
    const QString& eventId() const { return eventId_; }
    VideoController* controller() const { return controller_.get(); }
    // The latest picture, or none.
    QImage frame() const { return controller_ ? controller_->frame() : QImage(); }
    void toggle();
    // Lays the controls over area; hidden when shown is false. A video page
    // without a controller shows the play button alone, which asks for start.
    void place(const QRect& area, bool shown, bool videoPage);
    void onStartAsked(std::function<void()> ask) { startAsked_ = std::move(ask); }

private:
    void refresh();
    void onState(const VideoState& state);

    std::shared_ptr<VideoPlayback> playback_;
    QPointer<QWidget> viewer_;
    std::function<void()> changed_;
    QString eventId_;
    std::unique_ptr<VideoController> controller_;
    Subscription stateSub_;
    Subscription frameSub_;
    QToolButton* toggle_ = nullptr;
    QSlider* seek_ = nullptr;
    QLabel* time_ = nullptr;
    std::function<void()> startAsked_;
    std::function<void(QString)> failed_;
    std::function<void(QString)> streamFailed_;
    bool streamed_ = false;  // a stream with headers, not yet showing a picture
    std::shared_ptr<Clock> clock_ = SystemClock::shared();
    QWidget* ring_ = nullptr;       // the download's ring
    QWidget* buffering_ = nullptr;  // the buffering disc
    std::unique_ptr<TimerHandle> bufferingTimer_;
    std::unique_ptr<TimerHandle> hideTimer_;
    std::function<void(bool)> controls_;
    bool bufferingShown_ = false;
    bool loading_ = false;
    std::optional<double> fraction_;
    QString path_;
    bool loopDecided_ = false;
    bool gif_ = false;
    bool offered_ = false;
    bool shown_ = true;
    bool videoPage_ = false;
    bool seeking_ = false;
};

} // namespace tolm
