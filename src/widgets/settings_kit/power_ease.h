#pragma once
// The motions of the power usage page: their times, the value that eases
// along them and the colour between two others.

#include "base/feed.h"

#include <QColor>

#include <functional>

class QWidget;

namespace tolm {

// How long the page's motions take, in ms; all ease out (quint).
inline constexpr double kPowerBadgeFadeMs = 220;
inline constexpr double kPowerEndColourMs = 320;
inline constexpr double kPowerExpandMs = 350;
inline constexpr double kPowerArrowMs = 240;
inline constexpr double kPowerRestrictMs = 220;
inline constexpr double kPowerCheckMs = 200;

// A value that eases to its target on the shared ticker of its widget, or
// jumps there without motion (while power saving is on).
class PowerEase {
public:
    PowerEase(QWidget* owner, double value) : owner_(owner), from_(value), to_(value), value_(value) {}
    void moveTo(double target, double durationMs, bool motion);
    double value() const { return value_; }
    double target() const { return to_; }
    bool moving() const { return frames_.active(); }
    // Told after each step (the widget repaints by itself).
    std::function<void(double)> onStep;

private:
    void step(double ms);
    QWidget* owner_;
    double from_;
    double to_;
    double value_;
    double elapsed_ = 0;
    double duration_ = 0;
    Subscription frames_;
};

// The colour t of the way from one colour to another (0..1).
QColor powerMix(const QColor& from, const QColor& to, double t);

} // namespace tolm
