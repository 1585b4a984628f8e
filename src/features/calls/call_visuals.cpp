/*
 * Draws the moving parts of the call page. Free functions turn a progress t into a radius, an
 * alpha, colours or a gradient; CallWaves and CallBackground keep t, advance it from the ticker
 * between show and hide, and paint with those functions. RendererView keeps the latest frame of
 * one video track and scales it to cover the view, and WebRtcVideoViews creates such views.
 */
#include "features/calls/call_visuals.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/call_metrics.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tolm {

namespace {

// Drops the whole turns: 1.3 gives 0.3 and -0.25 gives 0.75.
double wrapped(double t) { return t - std::floor(t); }

QColor blend(QRgb a, QRgb b, double f) {
    const auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return QColor(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

} // namespace

double callWavesRadius(double t) {
    return kCallMetrics.waves.radius + kCallMetrics.waves.growth * std::clamp(t, 0.0, 1.0);
}

double callWavesAlpha(double t) { return (1 - std::clamp(t, 0.0, 1.0)) * kCallMetrics.waves.alpha; }

std::array<QColor, 4> callBackgroundColors(CallPhase phase, double t) {
    std::array<QColor, 4> out;
    const bool live = phase == CallPhase::connected || phase == CallPhase::reconnecting;
    // Runs from 0 at t = 0 to 1 at t = 0.5 and back to 0, so the colours do not jump when t wraps.
    const double f = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = live ? QColor::fromRgb(kCallMetrics.connected[i])
                      : blend(kCallMetrics.settingUp[i], kCallMetrics.settingUpTurn[i], f);
    return out;
}

QLinearGradient callBackgroundGradient(const QRectF& page, CallPhase phase, double t) {
    const double a = 2 * std::numbers::pi * t;
    const QPointF c = page.center();
    const double hw = page.width() / 2, hh = page.height() / 2;
    // The two ends lie opposite each other on the ellipse that fits the page. At t = 0 the first
    // colour sits at the right edge, at t = 0.25 at the bottom, since y grows downwards.
    QLinearGradient g(c + QPointF(std::cos(a) * hw, std::sin(a) * hh), c - QPointF(std::cos(a) * hw, std::sin(a) * hh));
    const auto colors = callBackgroundColors(phase, t);
    for (std::size_t i = 0; i < colors.size(); ++i)
        g.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
    return g;
}

CallWaves::CallWaves(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CallWaves::setProgress(double t) {
    t_ = wrapped(t);
    update();
}

void CallWaves::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = QColor::fromRgb(kCallMetrics.green);
    c.setAlphaF(static_cast<float>(callWavesAlpha(t_)));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double r = callWavesRadius(t_);
    // Placed over the accept column grown by the rings' growth on each side,
    // so the centre is the accept circle's.
    p.drawEllipse(QPointF(width() / 2.0, kCallMetrics.waves.growth + kCallMetrics.waves.radius), r, r);
}

void CallWaves::showEvent(QShowEvent*) {
    // Each tick adds its ms as a share of the period. t_ survives hiding, so the next show carries
    // on from the same place.
    frames_ = AnimationTicker::of(this).listen([this](double ms) { setProgress(t_ + ms / kCallMetrics.waves.periodMs); });
}

void CallWaves::hideEvent(QHideEvent*) { frames_.cancel(); }

CallBackground::CallBackground(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("call-background"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CallBackground::setPhase(CallPhase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    update();
}

void CallBackground::setProgress(double t) {
    t_ = wrapped(t);
    update();
}

void CallBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), callBackgroundGradient(QRectF(rect()), phase_, t_));
}

void CallBackground::showEvent(QShowEvent*) {
    frames_ = AnimationTicker::of(this).listen(
        [this](double ms) { setProgress(t_ + ms / kCallMetrics.backgroundPeriodMs); });
}

void CallBackground::hideEvent(QHideEvent*) { frames_.cancel(); }

// The id is fixed here and setSource does not update it, which is why a stream with another id
// needs a new view.
RendererView::RendererView(std::shared_ptr<rtc::MediaStream> stream, bool mirror, QWidget* parent)
    : CallVideoView(parent), id_(stream ? stream->id() : QString()), mirror_(mirror) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    follow(stream);
}

void RendererView::setSource(std::shared_ptr<rtc::MediaStream> stream, bool mirror) {
    if (mirror != mirror_) {
        mirror_ = mirror;
        update();
    }
    if (stream != stream_) follow(stream);
}

void RendererView::follow(const std::shared_ptr<rtc::MediaStream>& stream) {
    // Cancelling first keeps frames of the old track out. frame_ is not cleared, so the last
    // picture stays until the new track delivers one, and remains if there is no stream or video
    // track.
    frames_.cancel();
    stream_ = stream;
    if (!stream_) return;
    const auto video = stream_->tracksOf(rtc::TrackKind::video);
    if (video.empty()) return;
    frames_ = video.front()->frames().listen([this](const QImage& frame) {
        frame_ = frame;
        update();
    });
}

QRectF RendererView::coverRect(QSize frame, const QRectF& rect) {
    if (frame.isEmpty() || rect.isEmpty()) return rect;
    // The larger scale fills both directions and lets the other one overflow: a 640 x 480 frame in
    // a 300 x 300 view gets k = 0.625 and becomes 400 x 300, with 50 cut off left and right.
    const double k = std::max(rect.width() / frame.width(), rect.height() / frame.height());
    QRectF out(0, 0, frame.width() * k, frame.height() * k);
    out.moveCenter(rect.center());
    return out;
}

void RendererView::paintEvent(QPaintEvent*) {
    if (frame_.isNull()) return;
    QPainter p(this);
    if (cornerRadius() > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(clip);
    } else {
        p.setClipRect(rect());
    }
    // Low filter quality: a scaled frame is drawn without smoothing.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (mirror_) {
        // Together these map x to width - x. The shift has to come first; after the flip it would
        // move the frame out of the view.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawImage(coverRect(frame_.size(), QRectF(rect())), frame_);
}

std::unique_ptr<CallVideoView> WebRtcVideoViews::view(std::shared_ptr<rtc::MediaStream> stream, bool mirror,
                                                      QWidget* parent) {
    auto out = std::make_unique<RendererView>(std::move(stream), mirror, parent);
    // The stream has been moved from by now, so the id is taken from the view.
    out->setObjectName(out->streamId());
    return out;
}

} // namespace tolm
