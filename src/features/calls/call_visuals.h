#pragma once
// The call screen's visuals: the rings that pulse behind the accept button,
// the slowly turning gradient behind the page, and the views that draw a
// call's video. The screen gets its video views through CallVideoViews, so
// it never reaches the media stack itself.

#include "base/feed.h"
#include "data/calls/call_info.h"
#include "platform/webrtc.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QWidget>

#include <array>
#include <memory>

namespace tolm {

// The ring at t (0..1) of its 1.5 s cycle: radius and alpha (0..1).
double callWavesRadius(double t);
double callWavesAlpha(double t);

// The four stops of the page gradient at t (0..1) of its 24 s turn.
std::array<QColor, 4> callBackgroundColors(CallPhase phase, double t);
QLinearGradient callBackgroundGradient(const QRectF& page, CallPhase phase, double t);

// Animations run on the ticker of the nearest provider scope while shown;
// setProgress places them at t for stills and tests.
class CallWaves : public QWidget {
    Q_OBJECT
public:
    explicit CallWaves(QWidget* parent = nullptr);
    double progress() const { return t_; }
    void setProgress(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double t_ = 0;
    Subscription frames_;
};

class CallBackground : public QWidget {
    Q_OBJECT
public:
    explicit CallBackground(QWidget* parent = nullptr);
    void setPhase(CallPhase phase);
    CallPhase phase() const { return phase_; }
    double progress() const { return t_; }
    void setProgress(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CallPhase phase_ = CallPhase::requesting;
    double t_ = 0;
    Subscription frames_;
};

// One call video: the latest picture of the stream's first video track,
// covering the view (cropped, never barred), mirrored on request.
class CallVideoView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QString streamId() const = 0;
    // A stream of the same id switches the source; the screen makes a new
    // view for another id.
    virtual void setSource(std::shared_ptr<rtc::MediaStream> stream, bool mirror) = 0;
    // Rounded corners (the floating preview); 0 for square ones.
    void setCornerRadius(double radius) {
        radius_ = radius;
        update();
    }
    double cornerRadius() const { return radius_; }

private:
    double radius_ = 0;
};

class CallVideoViews {
public:
    virtual ~CallVideoViews() = default;
    virtual std::unique_ptr<CallVideoView> view(std::shared_ptr<rtc::MediaStream> stream, bool mirror,
                                                QWidget* parent) = 0;
};

// Draws the frames the media stack hands over on the UI thread.
class RendererView final : public CallVideoView {
    Q_OBJECT
public:
    RendererView(std::shared_ptr<rtc::MediaStream> stream, bool mirror, QWidget* parent = nullptr);
    QString streamId() const override { return id_; }
    void setSource(std::shared_ptr<rtc::MediaStream> stream, bool mirror) override;
    bool mirrored() const { return mirror_; }
    const QImage& frame() const { return frame_; }
    // Where the frame lands: the frame scaled to cover rect, centred.
    static QRectF coverRect(QSize frame, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(const std::shared_ptr<rtc::MediaStream>& stream);

    QString id_;
    bool mirror_ = false;
    std::shared_ptr<rtc::MediaStream> stream_;
    QImage frame_;
    Subscription frames_;
};

class WebRtcVideoViews final : public CallVideoViews {
public:
    std::unique_ptr<CallVideoView> view(std::shared_ptr<rtc::MediaStream> stream, bool mirror,
                                        QWidget* parent) override;
};

} // namespace tolm
