#pragma once
// The curves and the small timed value the desktop panels move with. Every
// run steps on the shared animation ticker, so tests drive it with a fake
// clock.

#include "base/feed.h"

#include <functional>

namespace tolm {
class AnimationTicker;
}

namespace tolm::panels {

// The cubic Bezier easing through (0, 0), (x1, y1), (x2, y2), (1, 1) at t in [0, 1].
double cubicBezierEase(double x1, double y1, double x2, double y2, double t);
double easeOutCubic(double t);     // (0.215, 0.61), (0.355, 1)
double easeOutCircular(double t);  // (0.075, 0.82), (0.165, 1)
double easeOut(double t);          // (0, 0), (0.58, 1)
double easeInOutSine(double t);

// A value from 0 to 1 (or back) over a fixed time; it runs only while it moves.
class PanelAnimation {
public:
    PanelAnimation(double durationMs, double value) : durationMs_(durationMs), value_(value) {}

    double value() const { return value_; }
    bool running() const { return tick_.active(); }
    // Sets the value at once and stops a run (no end call).
    void set(double value);
    void stop() { tick_.cancel(); }
    // Runs from the present value to target; onTick after every frame,
    // onEnd once the target is reached.
    void animateTo(AnimationTicker& ticker, double target, std::function<void()> onTick,
                   std::function<void()> onEnd = {});
    // Runs from `from` to target.
    void run(AnimationTicker& ticker, double from, double target, std::function<void()> onTick,
             std::function<void()> onEnd = {});

private:
    double durationMs_;
    double value_;
    Subscription tick_;
};

} // namespace tolm::panels
