#include "features/panels/panel_motion.h"

#include "widgets/animation_ticker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm::panels {

namespace {

double bezierAt(double a, double b, double s) {
    // One coordinate of the curve with end points 0 and 1.
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

} // namespace

double cubicBezierEase(double x1, double y1, double x2, double y2, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The curve's parameter whose x is t, by bisection (x grows with s).
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezierAt(x1, x2, mid) < t) lo = mid;
        else hi = mid;
    }
    return bezierAt(y1, y2, (lo + hi) / 2);
}

double easeOutCubic(double t) { return cubicBezierEase(0.215, 0.61, 0.355, 1, t); }
double easeOutCircular(double t) { return cubicBezierEase(0.075, 0.82, 0.165, 1, t); }
double easeOut(double t) { return cubicBezierEase(0, 0, 0.58, 1, t); }
double easeInOutSine(double t) { return -(std::cos(std::numbers::pi * std::clamp(t, 0.0, 1.0)) - 1) / 2; }

void PanelAnimation::set(double value) {
    tick_.cancel();
    value_ = value;
}

void PanelAnimation::animateTo(AnimationTicker& ticker, double target, std::function<void()> onTick,
                               std::function<void()> onEnd) {
    run(ticker, value_, target, std::move(onTick), std::move(onEnd));
}

void PanelAnimation::run(AnimationTicker& ticker, double from, double target, std::function<void()> onTick,
                         std::function<void()> onEnd) {
    tick_.cancel();
    value_ = from;
    if (from == target) {
        if (onTick) onTick();
        if (onEnd) onEnd();
        return;
    }
    // The whole run takes the full time scaled by the distance to go.
    const double span = std::abs(target - from);
    const double step = span > 0 ? 1.0 / (durationMs_ * span) : 1;
    tick_ = ticker.listen([this, from, target, step, onTick = std::move(onTick), onEnd = std::move(onEnd),
                           done = 0.0](double elapsedMs) mutable {
        done = std::min(1.0, done + elapsedMs * step);
        value_ = from + (target - from) * done;
        if (done >= 1) {
            value_ = target;
            // Dropping the handle may drop this call's captures: keep them.
            auto tick = std::move(onTick);
            auto end = std::move(onEnd);
            tick_.cancel();
            if (tick) tick();
            if (end) end();
            return;
        }
        if (onTick) onTick();
    });
}

} // namespace tolm::panels
