/*
 * Eases a number to a target on the widget's animation ticker, repainting the widget and calling
 * onStep after each change, and mixes colours by such a number.
 */
#include "widgets/settings_kit/power_ease.h"

#include "widgets/animation_ticker.h"

#include <QEasingCurve>
#include <QPointF>
#include <QWidget>

#include <algorithm>

namespace tolm {

namespace {

// Fast at first, then slow: a third of the way through the time, about 0.88 of the distance is
// done.
double powerQuint(double t) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.23, 1), QPointF(0.32, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

QColor powerMix(const QColor& from, const QColor& to, double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor c;
    c.setRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
              float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
    return c;
}

void PowerEase::moveTo(double target, double durationMs, bool motion) {
    if (target == to_ && (moving() || value_ == target)) return;
    // Starts from the current value, so a change of target midway doesn't jump: at 0.5 on the way
    // to 1, a move to 0 runs from 0.5.
    from_ = value_;
    to_ = target;
    elapsed_ = 0;
    duration_ = durationMs;
    if (!motion || durationMs <= 0 || from_ == to_) {
        frames_ = {};
        value_ = to_;
        if (owner_) owner_->update();
        if (onStep) onStep(value_);
        return;
    }
    if (!frames_.active()) frames_ = AnimationTicker::of(owner_).listen([this](double ms) { step(ms); });
}

void PowerEase::step(double ms) {
    elapsed_ += ms;
    const double t = std::min(1.0, elapsed_ / duration_);
    value_ = from_ + (to_ - from_) * powerQuint(t);
    if (t >= 1) {
        // Lands exactly on the target and unsubscribes before onStep, which therefore sees
        // moving() false on the last step.
        value_ = to_;
        frames_ = {};
    }
    if (owner_) owner_->update();
    if (onStep) onStep(value_);
}

} // namespace tolm
