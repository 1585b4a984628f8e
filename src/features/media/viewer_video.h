#pragma once
// The video page's playback in the viewer: one controller for the page on
// screen, its centre play/pause button, seek bar and time text.
// Element keys: "video-toggle", "video-seek", "video-time".

#include "base/feed.h"
#include "features/media/video_playback.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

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

    // Plays the local file of the message with sound, from its start.
    void open(const QString& eventId, const QString& path);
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
    bool shown_ = true;
    bool videoPage_ = false;
    bool seeking_ = false;
};

} // namespace tolm
