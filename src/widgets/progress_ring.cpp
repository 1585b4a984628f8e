/*
 * Draws a turning progress ring and eases its arc toward the latest value. RadialProgressMotion
 * holds the numbers, paintRadialProgress draws them without keeping state, and RadialProgress
 * joins the two. While the widget is shown, the ticker steps the motion and asks for a repaint;
 * while it is hidden, the motion stands still and later goes on from where it was.
 */
#include "widgets/progress_ring.h"

#include "widgets/animation_ticker.h"

#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// NaN and both infinities become 0, so a fraction computed from an unknown total shows an empty
// ring.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

} // namespace

RadialProgressMotion::RadialProgressMotion(double value) : target_(clamp01(value)), shown_(target_), from_(shown_) {}

void RadialProgressMotion::setValue(double value) {
    const double next = clamp01(value);
    // Repeating the current target must not restart the easing, or frequent equal reports would
    // keep the arc from arriving.
    if (next == target_) return;
    target_ = next;
    // With 0.5 drawn, a new value of 0.3 sets the drawn, starting and target fractions all to 0.3,
    // and tick has nothing left to ease.
    if (next < shown_) shown_ = next;
    from_ = shown_;
    elapsed_ = 0;
}

void RadialProgressMotion::tick(double elapsedMs) {
    // Whole milliseconds, at most 17 a frame: after a stall the ring turns by no more than 360 *
    // 17 / 2500, about 2.4 degrees, instead of jumping.
    const double dt = std::clamp(std::floor(elapsedMs), 0.0, 17.0);
    angle_ = std::fmod(angle_ + 360 * dt / 2500, 360);
    if (!(target_ > from_)) return;
    elapsed_ += dt;
    if (elapsed_ >= 200) {
        // Landing exactly on the target also makes from_ equal to it, which ends the easing on
        // later ticks.
        shown_ = from_ = target_;
        elapsed_ = 0;
        return;
    }
    // From 0.2 to 0.6 after 100 ms, k is 0.5 and the drawn fraction is 0.2 + 0.4 * 0.75 = 0.5.
    const double k = 1 - elapsed_ / 200;
    shown_ = from_ + (target_ - from_) * (1 - k * k);
}

void paintRadialProgress(QPainter& p, const QRectF& box, double shown, double angle, const RadialProgressLook& look) {
    const double m = std::min(box.width(), box.height());
    const QPointF c = box.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (look.disc.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.disc);
        p.drawEllipse(c, m / 2, m / 2);
    }
    const QRectF arc = QRectF(c.x() - m / 2, c.y() - m / 2, m, m).adjusted(kWidgetsMetrics.progressRing.inset, kWidgetsMetrics.progressRing.inset, -kWidgetsMetrics.progressRing.inset, -kWidgetsMetrics.progressRing.inset);
    p.setPen(QPen(look.foreground, kWidgetsMetrics.progressRing.stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The least sweep keeps the turning visible at 0. A fraction of 0.25 sweeps 90 degrees, passed
    // to Qt as -1440 to run clockwise.
    const double sweep = std::max(shown * 360, 4.0);
    // Qt measures counter-clockwise from 3 o'clock in 1/16 degrees.
    p.drawArc(arc, static_cast<int>(std::lround(-angle * 16)), static_cast<int>(std::lround(-sweep * 16)));
    p.drawLine(c + QPointF(-kWidgetsMetrics.progressRing.cross, -kWidgetsMetrics.progressRing.cross), c + QPointF(kWidgetsMetrics.progressRing.cross, kWidgetsMetrics.progressRing.cross));
    p.drawLine(c + QPointF(kWidgetsMetrics.progressRing.cross, -kWidgetsMetrics.progressRing.cross), c + QPointF(-kWidgetsMetrics.progressRing.cross, kWidgetsMetrics.progressRing.cross));
    p.restore();
}

RadialProgress::RadialProgress(double value, double size, QWidget* parent)
    : QWidget(parent), value_(value), motion_(value) {
    setObjectName(QStringLiteral("radial-progress"));
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadialProgress::setValue(double value) {
    // The value is kept as given, while the motion clamps its own copy to 0 to 1.
    value_ = value;
    motion_.setValue(value);
    update();
}

void RadialProgress::setOnCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    // Without a cancel action taps pass through to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !onCancel_);
    if (onCancel_) setObjectName(QStringLiteral("radial-cancel"));
    setAccessibleName(QString::number(std::lround(value_ * 100)) + QLatin1Char('%'));
}

void RadialProgress::setColors(std::optional<QColor> disc, std::optional<QColor> foreground) {
    disc_ = std::move(disc);
    foreground_ = std::move(foreground);
    update();
}

void RadialProgress::showEvent(QShowEvent*) {
    // The ring turns for as long as it is shown.
    frames_ = AnimationTicker::of(this).listen([this](double ms) {
        motion_.tick(ms);
        update();
    });
}

void RadialProgress::hideEvent(QHideEvent*) { frames_.cancel(); }

void RadialProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    // Colours left unset come from the theme at paint time.
    paintRadialProgress(p, rect(), motion_.shown(), motion_.angle(),
                        {disc_.value_or(theme.colors.mediaOverlay), foreground_.value_or(theme.colors.onMediaOverlay)});
}

void RadialProgress::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the ring does not cancel, so a press can be abandoned by dragging away.
    if (onCancel_ && rect().contains(event->position().toPoint())) onCancel_();
}

} // namespace tolm
