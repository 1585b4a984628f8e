/*
 * Plays one video at a time over the viewer and keeps its controls in step with the player. open()
 * makes a controller and listens to its states and frames; onState() turns states into loop,
 * buffering and failure decisions, and refresh() then works out every control's look and
 * visibility afresh from the controller and the flags. Showing or hiding the controls is asked of
 * the owner by callback and takes effect when the owner calls place(). close() returns to the
 * state without a controller, and open() runs it first, so no flag of one page reaches the next.
 */
#include "features/media/viewer_video.h"

#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/theme/media_viewer_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// The centre disc with the play triangle or the pause bars.
class ViewerVideoToggle final : public QToolButton {
public:
    explicit ViewerVideoToggle(QWidget* parent) : QToolButton(parent) {}
    bool pause = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QRectF disc(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.mediaOverlay);
        p.drawEllipse(disc);
        const QPointF c = disc.center();
        // The glyph's numbers are for a disc 60 across. On a disc of 30, u is 0.5 and a pause bar
        // measures 3.5 by 12.
        const double u = disc.width() / 60.0;
        QPainterPath glyph;
        if (pause) {
            glyph.addRoundedRect(QRectF(c + QPointF(-10 * u, -12 * u), QSizeF(7 * u, 24 * u)), 2 * u, 2 * u);
            glyph.addRoundedRect(QRectF(c + QPointF(3 * u, -12 * u), QSizeF(7 * u, 24 * u)), 2 * u, 2 * u);
        } else {
            // The triangle reaches 7 to the left but 13 to the right, which puts its centre of
            // mass, rather than its bounding box, at about the disc's middle.
            glyph.moveTo(c + QPointF(-7 * u, -12 * u));
            glyph.lineTo(c + QPointF(13 * u, 0));
            glyph.lineTo(c + QPointF(-7 * u, 12 * u));
            glyph.closeSubpath();
        }
        p.fillPath(glyph, theme.colors.onMediaOverlay);
    }
};

// The download's ring: 48 across, stroke 3, the fraction as an arc; a
// turning ring while no fraction is known.
class ViewerVideoRing final : public QWidget {
public:
    explicit ViewerVideoRing(QWidget* parent) : QWidget(parent) {
        // Clicks pass through the ring to what lies below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        spinner_ = new BusyRing(48, 3, Theme::of(parent).colors.onMediaOverlay, this);
        spinner_->setGeometry(0, 0, 48, 48);
    }
    void setFraction(std::optional<double> fraction) {
        fraction_ = fraction;
        spinner_->setVisible(!fraction_);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!fraction_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::of(this).colors.onMediaOverlay, 3, Qt::SolidLine, Qt::RoundCap));
        const double f = std::clamp(*fraction_, 0.0, 1.0);
        // Qt counts arc angles in sixteenths of a degree: the arc starts at twelve o'clock and a
        // negative span runs clockwise, so 0.25 gives -1440, a quarter turn. At least 2 % is
        // drawn, so a download at 0 still shows a mark. The inset of 1.5 is half the stroke, which
        // keeps the line inside the widget.
        p.drawArc(QRectF(1.5, 1.5, width() - 3, height() - 3), 90 * 16, int(std::lround(-360 * 16 * std::max(f, 0.02))));
    }

private:
    BusyRing* spinner_ = nullptr;
    std::optional<double> fraction_;
};

// The buffering disc: 64 across in the overlay colour, a turning ring inside.
class ViewerVideoBuffering final : public QWidget {
public:
    explicit ViewerVideoBuffering(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* ring = new BusyRing(54, 3, Theme::of(parent).colors.onMediaOverlay, this);
        ring->setGeometry(5, 5, 54, 54);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).colors.mediaOverlay);
        p.drawEllipse(rect());
    }
};

} // namespace

// Whole seconds, cut and not rounded: 59,999 ms gives "00:59" and 3,725,000 ms gives "01:02:05".
QString viewerTime(std::chrono::milliseconds time) {
    const long long s = std::max<long long>(0, time.count() / 1000);
    const auto two = [](long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const long long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    return h > 0 ? two(h) + u':' + two(m) + u':' + two(sec) : two(m) + u':' + two(sec);
}

// The controls become children of viewer, not of this object. The closing refresh() needs all of
// them to exist and already calls changed, before the caller holds the new object.
ViewerVideo::ViewerVideo(std::shared_ptr<VideoPlayback> playback, QWidget* viewer, std::function<void()> changed)
    : QObject(viewer), playback_(std::move(playback)), viewer_(viewer), changed_(std::move(changed)) {
    const Theme& theme = Theme::of(viewer);
    toggle_ = new ViewerVideoToggle(viewer);
    toggle_->setObjectName(QStringLiteral("video-toggle"));
    // Clicking a control must not take the keyboard focus away from the viewer.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setCursor(Qt::PointingHandCursor);
    QObject::connect(toggle_, &QToolButton::clicked, this, [this] { toggle(); });
    seek_ = new QSlider(Qt::Horizontal, viewer);
    seek_->setObjectName(QStringLiteral("video-seek"));
    seek_->setFocusPolicy(Qt::NoFocus);
    QPalette palette = seek_->palette();
    palette.setColor(QPalette::Highlight, theme.colors.onMediaOverlay);
    palette.setColor(QPalette::Button, theme.colors.onMediaOverlay);
    seek_->setPalette(palette);
    // A thin track: the played part in the overlay foreground, the rest faint.
    QColor faint = theme.colors.onMediaOverlay;
    faint.setAlphaF(0.2f);
    // Colours are written with their alpha, or the faint track would come out solid. The handle's
    // margin of -5 lets its 12 px stand centred over the 2 px groove (5 + 2 + 5).
    seek_->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:2px;background:%2;}"
                                        "QSlider::sub-page:horizontal{height:2px;background:%1;}"
                                        "QSlider::add-page:horizontal{height:2px;background:%2;}"
                                        "QSlider::handle:horizontal{background:%1;width:12px;height:12px;"
                                        "margin:-5px 0;border-radius:6px;}")
                             .arg(theme.colors.onMediaOverlay.name(QColor::HexArgb), faint.name(QColor::HexArgb)));
    // While the thumb is held, refresh() leaves the slider alone; otherwise each new state would
    // pull the thumb back to the playing position.
    QObject::connect(seek_, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
    QObject::connect(seek_, &QSlider::sliderReleased, this, [this] {
        seeking_ = false;
        if (controller_) controller_->seekTo(std::chrono::milliseconds(seek_->value()));
    });
    // A drag seeks on every move of the thumb.
    QObject::connect(seek_, &QSlider::sliderMoved, this, [this](int value) {
        if (controller_) controller_->seekTo(std::chrono::milliseconds(value));
        scheduleHide();
    });
    QObject::connect(seek_, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the track and keys move at once; a drag seeks on release.
        if (action == QAbstractSlider::SliderMove || !controller_) return;
        // Qt emits this signal after moving sliderPosition() but before value() follows, so
        // value() would still give the old place here.
        controller_->seekTo(std::chrono::milliseconds(seek_->sliderPosition()));
        scheduleHide();
    });
    time_ = new QLabel(viewer);
    time_->setObjectName(QStringLiteral("video-time"));
    time_->setFont(theme.text.viewerTime.font());
    QPalette timePalette = time_->palette();
    timePalette.setColor(QPalette::WindowText, theme.colors.onMediaOverlay);
    time_->setPalette(timePalette);
    time_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_ = new ViewerVideoRing(viewer);
    ring_->setObjectName(QStringLiteral("viewer-progress"));
    ring_->hide();
    buffering_ = new ViewerVideoBuffering(viewer);
    buffering_->setObjectName(QStringLiteral("viewer-buffering"));
    buffering_->hide();
    refresh();
}

ViewerVideo::~ViewerVideo() { close(); }

// A known duration settles looping at once: 30,000 ms loops, 30,001 ms does not. Without one,
// onState() decides from the length the player reports.
void ViewerVideo::open(const QString& eventId, const QString& path, std::optional<std::chrono::milliseconds> duration,
                       bool gif, std::map<QString, QString> headers) {
    close();
    eventId_ = eventId;
    gif_ = gif;
    const bool web = path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                     path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    path_ = web ? QString() : path;  // only a local file is offered elsewhere
    // Short clips loop; without a known length the player's decides once.
    loopDecided_ = gif || duration.has_value();
    // Read before the next statement moves headers away. Only a stream with headers can later ask
    // for the whole file.
    streamed_ = web && !headers.empty();
    const VideoSource source = web ? VideoSource::network(QUrl(path), std::move(headers)) : VideoSource::file(path);
    controller_ = playback_->open(source, true, gif || (duration && *duration <= kLoopUpTo), gif);
    stateSub_ = controller_->changes().listen([this](const VideoState& state) { onState(state); });
    scheduleHide();
    frameSub_ = controller_->frames().listen([this](const QImage&) {
        if (changed_) changed_();
    });
    refresh();
}

// The subscriptions end before the controller they listen to is destroyed. shown_ and videoPage_
// stay as they are, since they describe the layout last given to place(), not the video.
void ViewerVideo::close() {
    stateSub_.cancel();
    frameSub_.cancel();
    controller_.reset();
    eventId_.clear();
    path_.clear();
    gif_ = false;
    bufferingTimer_.reset();
    hideTimer_.reset();
    bufferingShown_ = false;
    loading_ = false;
    fraction_.reset();
    offered_ = false;
    streamed_ = false;
    refresh();
}

void ViewerVideo::setLoading(std::optional<double> fraction, bool loading) {
    loading_ = loading;
    fraction_ = fraction;
    refresh();
}

void ViewerVideo::onState(const VideoState& state) {
    // Decided at the first ready state and not again: a clip reported as 12 s is switched to
    // looping here, while an unknown length of 0 leaves it off.
    if (!loopDecided_ && state.ready) {
        loopDecided_ = true;
        if (state.duration.count() > 0 && state.duration <= kLoopUpTo && controller_) controller_->setLooping(true);
    }
    // Buffering shows once it has lasted a moment.
    if (state.ready && state.buffering && !state.failed) {
        // One timer covers a whole stall; further buffering states do not restart it. A stall of
        // 300 ms ends in the branch below and never shows the disc.
        if (!bufferingTimer_ && !bufferingShown_)
            bufferingTimer_ = clock_->startTimer(kBufferingDelay, [this] {
                if (controller_ && controller_->value().buffering) {
                    bufferingShown_ = true;
                    refresh();
                }
            });
    } else {
        bufferingTimer_.reset();
        bufferingShown_ = false;
    }
    // At the end of a video the controls come back.
    if (state.finished && !shown_ && controls_) controls_(true);
    // Once a picture size is known the stream counts as started, so a later failure no longer asks
    // for the whole file. This runs before the failure check, so a state that is both counts as
    // started.
    if (state.ready && state.size.width() > 0) streamed_ = false;
    if (state.failed && streamed_) {
        streamed_ = false;
        if (streamFailed_) {
            // The id is copied because close() may clear eventId_ before the queued call runs.
            // Queuing also lets the listener close the player without destroying the controller in
            // the middle of its own notification.
            const QString id = eventId_;
            auto failed = streamFailed_;
            QMetaObject::invokeMethod(this, [failed, id] { failed(id); }, Qt::QueuedConnection);
        }
    }
    if (state.failed && !offered_ && !path_.isEmpty()) {
        offered_ = true;
        // Told a turn later: the listener may close this page's player.
        if (failed_) {
            const QString path = path_;
            auto failed = failed_;
            QMetaObject::invokeMethod(this, [failed, path] { failed(path); }, Qt::QueuedConnection);
        }
    }
    refresh();
}

// Without a controller the button asks the owner to start the video, which is how a page showing
// just its still begins to play.
void ViewerVideo::toggle() {
    if (!controller_) {
        if (videoPage_ && startAsked_) startAsked_();
        return;
    }
    if (controller_->value().playing) {
        // Paused, the controls stay.
        controller_->pause();
        hideTimer_.reset();
    } else {
        controller_->play();
        scheduleHide();
    }
}

// Each call starts the wait over: touches at 0 s and 2 s hide the controls at 5 s. Playing is
// checked when the timer fires, so a video that is paused or at its end by then keeps its
// controls.
void ViewerVideo::scheduleHide() {
    hideTimer_.reset();
    if (!controller_ || !shown_) return;
    hideTimer_ = clock_->startTimer(kHideAfter, [this] {
        if (controller_ && controller_->value().playing && controls_) controls_(false);
    });
}

// Ends in refresh() and so in changed_, which therefore must not call place() straight back
// without a condition, or the two would call each other endlessly.
void ViewerVideo::place(const QRect& area, bool shown, bool videoPage) {
    shown_ = shown;
    videoPage_ = videoPage;
    const int disc = kMediaViewerMetrics.video.toggleDisc;
    toggle_->setGeometry(area.center().x() - disc / 2, area.center().y() - disc / 2, disc, disc);
    const int timeWidth = time_->sizeHint().width();
    const int bottom = area.bottom() - kMediaViewerMetrics.video.barBelow;
    const int left = area.left() + kMediaViewerMetrics.video.barSide;
    const int right = area.right() - kMediaViewerMetrics.video.barSide;
    time_->setGeometry(right - timeWidth, bottom - kMediaViewerMetrics.video.seekHeight, timeWidth, kMediaViewerMetrics.video.seekHeight);
    // The seek bar takes what the time text leaves over; in a very narrow area that is 0 and never
    // negative.
    seek_->setGeometry(left, bottom - kMediaViewerMetrics.video.seekHeight, std::max(0, right - timeWidth - kMediaViewerMetrics.video.timeGap - left),
                       kMediaViewerMetrics.video.seekHeight);
    refresh();
}

// Safe to call at any moment with or without a controller: a default VideoState stands in for the
// missing one. GIFs get no button, seek bar or time text.
void ViewerVideo::refresh() {
    const VideoState state = controller_ ? controller_->value() : VideoState{};
    const AppLocalizations l10n = AppLocalizations::of(viewer_ ? viewer_.data() : nullptr);
    static_cast<ViewerVideoToggle*>(toggle_)->pause = state.playing;
    toggle_->setToolTip(l10n.text(state.playing ? "videoPause" : "videoPlay"));
    const bool on = controller_ && shown_ && videoPage_ && !gif_;
    toggle_->setVisible(controller_ ? on && state.ready && !state.failed : shown_ && videoPage_);
    toggle_->update();
    const qint64 d = state.duration.count();
    const qint64 p = std::clamp<qint64>(state.position.count(), 0, std::max<qint64>(d, 0));
    seek_->setEnabled(d > 0);
    // The slider counts in milliseconds. Setting it here starts no seek, because the connected
    // signals come from the user's handling of the slider.
    if (!seeking_) {
        seek_->setRange(0, int(std::max<qint64>(d, 0)));
        seek_->setValue(int(d > 0 ? p : 0));
    }
    seek_->setVisible(on);
    time_->setText(viewerTime(std::chrono::milliseconds(p)) + QStringLiteral(" / ") +
                   viewerTime(std::chrono::milliseconds(std::max<qint64>(d, 0))));
    time_->setVisible(on);
    const QPoint centre = toggle_->geometry().center();
    ring_->setGeometry(centre.x() - 24, centre.y() - 24, 48, 48);
    static_cast<ViewerVideoRing*>(ring_)->setFraction(fraction_);
    ring_->setVisible(!controller_ && loading_ && videoPage_);
    buffering_->setGeometry(centre.x() - 32, centre.y() - 32, 64, 64);
    // Opening shows the disc at once, while a stall during play waits for bufferingShown_. Neither
    // depends on shown_, so the disc also appears while the controls are hidden.
    const bool opening = controller_ && !state.ready && !state.failed;
    buffering_->setVisible(controller_ && videoPage_ && (opening || bufferingShown_));
    // The ring, the disc and the button share one centre, so the button gives way. This has to
    // follow the visibility set above.
    if (ring_->isVisible() || buffering_->isVisible()) toggle_->setVisible(false);
    if (changed_) changed_();
}

} // namespace tolm
