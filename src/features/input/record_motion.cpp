/*
 * Keeps the state of one recording gesture and turns it into numbers for drawing. begin() resets
 * the model, started() lets the timer run, drag() reads the finger and reports a lock or cancel
 * for the caller to act on, and lock(), pause() and leave() set a flag and zero its clock.
 * advance() moves those clocks on each frame and steps the two blobs, which follow the level given
 * to loudness(). The getters derive positions, scales and opacities from that state on demand.
 * leave() starts an exit, advance() raises done when it has played, and end() switches the model
 * off.
 */
#include "features/input/record_motion.h"

#include "features/chat/bubble_shape.h"
#include "widgets/theme/composer_metrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

namespace {

// Progress through a window that opens at start and lasts length: span(275, 100, 350) is 0.5. It
// stays 0 before the window and 1 after it, so callers need no range checks; length must not be
// zero.
double span(double t, double start, double length) { return std::clamp((t - start) / length, 0.0, 1.0); }
double smooth(double x) { return bubble::cubicEase(0.445, 0.05, 0.55, 0.95, std::clamp(x, 0.0, 1.0)); }
double both(double x) { return bubble::cubicEase(0.42, 0, 0.58, 1, std::clamp(x, 0.0, 1.0)); }
double easeOut(double x) { return bubble::cubicEase(0, 0, 0.58, 1, std::clamp(x, 0.0, 1.0)); }

// Maps a point given relative to a ray from the centre: y runs outward along the ray and x runs
// sideways, clockwise. Zero degrees points up and angles grow clockwise, because screen y grows
// downward. With x = 0 and y = r, 0 degrees lands r above the centre and 90 degrees lands r to its
// right.
QPointF turned(QPointF centre, double x, double y, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {centre.x() + x * std::cos(a) + y * std::sin(a), centre.y() + x * std::sin(a) - y * std::cos(a)};
}

} // namespace

// handle_ is the Bezier handle length, per unit of radius, that makes one of points equal arcs
// look circular. For 12 points it is 4/3 * tan(7.5 degrees), about 0.176.
RecordBlob::RecordBlob(int points, double smallest, double largest, std::uint32_t seed)
    : count_(points), minRadius_(smallest), maxRadius_(largest), random_(seed),
      handle_(4.0 / 3.0 * std::tan(std::numbers::pi / (2.0 * points))) {
    const auto n = std::size_t(points);
    // generateAt() writes by index, so the lists need their full size before generate() runs.
    for (auto* list : {&radii_, &angles_, &nextRadii_, &nextAngles_, &progress_, &speeds_}) list->assign(n, 0.0);
    generate();
}

// Random value from -0.99 to 0.99 in steps of 0.01.
double RecordBlob::hundredth() {
    std::uniform_int_distribution<int> pick(0, 198);
    return double(pick(random_) - 99) / 100.0;
}

void RecordBlob::generateAt(std::vector<double>& radii, std::vector<double>& angles, std::size_t i) {
    // The largest radius is not quite reached: with 50 and 57.2 the top value is 50 + 0.99 * 7.2,
    // about 57.13.
    radii[i] = minRadius_ + std::abs(hundredth()) * (maxRadius_ - minRadius_);
    const double spacing = 360.0 / count_;
    // The jitter stays below 5% of the spacing, so neighbours cannot change places. With 12 points
    // the spacing is 30 degrees and the jitter at most 1.485.
    angles[i] = spacing * double(i) + 0.05 * spacing * hundredth();
    // One speed serves the whole move from the current shape to the next, so picking a new target
    // also picks a new pace.
    speeds_[i] = std::abs(hundredth()) * 0.003 + 0.017;
}

void RecordBlob::generate() {
    for (std::size_t i = 0; i < std::size_t(count_); ++i) {
        generateAt(radii_, angles_, i);
        generateAt(nextRadii_, nextAngles_, i);
        progress_[i] = 0;
    }
}

void RecordBlob::reset() {
    amplitude_ = target_ = ampSpeed_ = 0;
    generate();
}

// Sets the speed so that the target is reached in a fixed time from wherever the amplitude is now.
// The big blob takes 100 + 300 * 0.35 = 205 ms to rise and 275 ms to fall; the small one takes 320
// ms and 375 ms.
void RecordBlob::setValue(double value, bool big) {
    target_ = value;
    const double f = big ? 0.35 : 0.55;
    const double k = value > amplitude_ ? (big ? 300 : 400) : 500;
    ampSpeed_ = (value - amplitude_) / (100 + k * f);
}

void RecordBlob::updateAmplitude(double dt) {
    if (amplitude_ == target_) return;
    amplitude_ += dt * ampSpeed_;
    // Rounding must not leave it a hair short of the target after the full time.
    constexpr double kClose = 1e-12;
    // The sign of the speed tells which side counts as past the target, so the amplitude lands on
    // it exactly and the early return above ends the motion.
    if ((ampSpeed_ > 0 && amplitude_ > target_ - kClose) || (ampSpeed_ < 0 && amplitude_ < target_ + kClose) ||
        ampSpeed_ == 0)
        amplitude_ = target_;
}

void RecordBlob::update(double amplitude, double speedScale, double frames) {
    for (std::size_t i = 0; i < std::size_t(count_); ++i) {
        // In silence a speed of 0.017 gives 0.0136 per frame, about 74 frames per move. At
        // amplitude 1 and scale 1.01 it gives about 0.154, or 7 frames.
        progress_[i] += (speeds_[i] * 0.8 + speeds_[i] * amplitude * 8.2 * speedScale) * frames;
        if (progress_[i] >= 1) {
            progress_[i] = 0;
            // The reached target becomes the start before a new target is drawn; in the other
            // order the outline would jump.
            radii_[i] = nextRadii_[i];
            angles_[i] = nextAngles_[i];
            generateAt(nextRadii_, nextAngles_, i);
        }
    }
}

QPointF RecordBlob::pointAt(QPointF centre, int i) const {
    const auto k = std::size_t(i);
    const double p = progress_[k];
    return turned(centre, 0, radii_[k] * (1 - p) + nextRadii_[k] * p, angles_[k] * (1 - p) + nextAngles_[k] * p);
}

// Builds the closed outline in the member outline_, so the returned reference shows the new shape
// after the next call.
const QPainterPath& RecordBlob::path(QPointF centre) {
    outline_.clear();
    for (std::size_t i = 0; i < std::size_t(count_); ++i) {
        const std::size_t j = i + 1 == std::size_t(count_) ? 0 : i + 1;
        const double r1 = radii_[i] * (1 - progress_[i]) + nextRadii_[i] * progress_[i];
        const double a1 = angles_[i] * (1 - progress_[i]) + nextAngles_[i] * progress_[i];
        const double r2 = radii_[j] * (1 - progress_[j]) + nextRadii_[j] * progress_[j];
        const double a2 = angles_[j] * (1 - progress_[j]) + nextAngles_[j] * progress_[j];
        // Both handles of a segment share the mean radius of its ends. They lie at right angles to
        // the ray through their point, so neighbouring curves meet without a corner.
        const double d = handle_ * (r1 + r2) / 2;
        if (i == 0) outline_.moveTo(turned(centre, 0, r1, a1));
        outline_.cubicTo(turned(centre, d, r1, a1), turned(centre, -d, r2, a2), turned(centre, 0, r2, a2));
    }
    outline_.closeSubpath();
    return outline_;
}

// Cuts off instead of rounding, so the display does not run ahead: 59999 ms gives "0:59,9" and
// 3723450 ms gives "1:02:03,4". Negative input counts as zero.
QString recordTimerText(double ms) {
    const auto total = static_cast<qint64>(std::floor(std::max(0.0, ms)));
    const qint64 tenths = (total % 1000) / 100;
    const qint64 seconds = (total / 1000) % 60;
    const qint64 minutes = total / 60000;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (minutes < 60) return QStringLiteral("%1:%2,%3").arg(minutes).arg(two(seconds)).arg(tenths);
    return QStringLiteral("%1:%2:%3,%4").arg(minutes / 60).arg(two(minutes % 60), two(seconds)).arg(tenths);
}

double recordDotAlpha(double ms) {
    // The value is 1 at both ends of the 1200 ms cycle, so the wrap is seamless: 300 gives 0.5,
    // 600 gives 0 and 900 gives 0.5.
    const double m = std::fmod(ms, 1200.0);
    return m < 600 ? 1 - m / 600 : (m - 600) / 600;
}

// setMaxRadius() changes only the bound, so generate() must follow it to give the points radii in
// the new range.
RecordMotion::RecordMotion() : bigBlob(12, 50, 50), smallBlob(11, 47, 47), timerText(recordTimerText(0)) {
    bigBlob.setMaxRadius(57.2);
    bigBlob.generate();
    smallBlob.setMaxRadius(56);
    smallBlob.generate();
}

// The timer stands still until started() is called. Without animation, entrance starts at its end
// value of 300, which makes grown() 1 at once. width must be positive because drag() divides by
// the distance derived from it.
void RecordMotion::begin(bool pausable_, bool hint_, bool animate_, bool video_, double width_) {
    pausable = pausable_;
    hint = hint_;
    animate = animate_;
    video = video_;
    width = width_;
    active = true;
    running = locked = paused = done = false;
    exit = RecordExit::none;
    elapsed = lockTime = exitTime = clock = pauseTime = stillTime = 0;
    entrance = animate ? 0 : 300;
    slide = slideFrom = 1;
    lift = liftAtLock = level = levelTarget = levelSpeed = bounce = wavesIn = hintAlpha = wiggle = roll = 0;
    bounceUp = false;
    presence = 1;
    timerText = recordTimerText(0);
    previousText.clear();
    bigBlob.reset();
    smallBlob.reset();
    notify();
}

// 35% of the width, at most 140: a width of 360 gives 126.
double RecordMotion::cancelDistance() const { return std::min(width * 0.35, 140.0); }

// Takes the finger's offset from where it pressed, left and up being negative. At a width of 360,
// 63 to the left gives slide 0.5 and 126 gives 0, which reports cancel. Locking needs 57 upward
// while slide is still at least 0.7. The result is only a report: the state changes when the
// caller uses lock() or leave().
RecordDrag RecordMotion::drag(QPointF offset) {
    if (!active || locked || exit != RecordExit::none) return RecordDrag::none;
    slide = std::clamp(offset.x() / cancelDistance() + 1, 0.0, 1.0);
    const double up = -offset.y();
    lift = std::clamp(up, 0.0, 57.0);
    notify();
    if (slide == 0) return RecordDrag::cancel;
    if (slide >= 0.7 && up >= 57) return RecordDrag::lock;
    return RecordDrag::none;
}

void RecordMotion::lock() {
    locked = true;
    lockTime = 0;
    // advance() eases lift and slide back to rest from these two values, so they must be taken at
    // the moment of locking.
    liftAtLock = lift;
    slideFrom = slide;
    notify();
}

void RecordMotion::pause() {
    paused = true;
    pauseTime = 0;
    notify();
}

void RecordMotion::resume() {
    paused = false;
    pauseTime = 0;
    // Restarting the entrance makes the circle and the lock pill grow in again, since pausing had
    // shrunk the circle to nothing.
    entrance = animate ? 0 : 300;
    notify();
}

void RecordMotion::leave(RecordExit how) {
    // The first exit wins; a later call can neither replace it nor restart its clock.
    if (exit != RecordExit::none) return;
    exit = how;
    running = false;
    exitTime = 0;
    slideFrom = slide;
    notify();
}

void RecordMotion::end() {
    active = false;
    running = false;
    done = true;
    notify();
}

void RecordMotion::loudness(double value) {
    if (!animate) return;
    const double v = std::clamp(value, 0.0, 1.0);
    bigBlob.setValue(v, true);
    smallBlob.setValue(v, false);
    levelTarget = v;
    // The circle's level reaches its target in 375 ms, on its own track beside the two blob
    // amplitudes.
    levelSpeed = (v - level) / 375;
}

void RecordMotion::advance(double dt) {
    if (!active || dt <= 0) return;
    // Rates written per frame are scaled by the real time step, so a step of 33.3 ms counts as two
    // frames.
    const double frames = dt / kFrame;
    if (running && !paused && exit == RecordExit::none) elapsed += dt;
    entrance = std::min(entrance + dt, 300.0);
    clock += dt;
    if (locked) lockTime += dt;
    if (paused) pauseTime += dt;

    const QString text = recordTimerText(std::floor(elapsed));
    if (text != timerText) {
        // The third character from the end is the last digit of the seconds, so a roll starts once
        // a second and not on each tenth. Texts of unequal length, such as "9:59,9" and "10:00,0",
        // do not roll because their digits do not line up.
        if (animate && text.size() == timerText.size() && text.size() > 2 &&
            text[text.size() - 3] != timerText[timerText.size() - 3]) {
            previousText = timerText;
            roll = 1;
        }
        timerText = text;
    }
    // The roll lasts 116 ms. Capping the step at 50 keeps one slow frame from skipping it, so it
    // takes at least three steps.
    if (roll != 0) roll = std::max(0.0, roll - std::min(dt, 50.0) / 116);
    if (level != levelTarget) {
        level += levelSpeed * dt;
        if ((levelSpeed > 0 && level > levelTarget - 1e-12) || (levelSpeed < 0 && level < levelTarget + 1e-12) ||
            levelSpeed == 0)
            level = levelTarget;
    }
    if (animate) {
        // Swings between 0 and 1, 100 frames each way. The first step after begin() goes below 0,
        // which turns it upward.
        bounce += (bounceUp ? 0.01 : -0.01) * frames;
        if (bounce > 1) {
            bounce = 1;
            bounceUp = false;
        } else if (bounce < 0) {
            bounce = 0;
            bounceUp = true;
        }
        bigBlob.updateAmplitude(dt);
        bigBlob.update(bigBlob.amplitude(), 1.01, frames);
        smallBlob.updateAmplitude(dt);
        smallBlob.update(smallBlob.amplitude(), 1.02, frames);
        wavesIn = std::min(1.0, wavesIn + 0.04 * frames);
        if (!locked && exit == RecordExit::none && slide > 0.8) {
            wiggle += (wiggleUp ? 0.012 : -0.012) * dt;
            if (wiggle > 6) {
                wiggle = 6;
                wiggleUp = false;
            } else if (wiggle < -6) {
                wiggle = -6;
                wiggleUp = true;
            }
        }
    }
    // 0.7 is also the limit for locking in drag(), so the pill disappears when locking is no
    // longer possible.
    const bool fading = slide < 0.7 || exit == RecordExit::slid;
    presence = std::clamp(presence + (fading ? -0.12 : 0.12) * frames, 0.0, 1.0);
    if (locked && exit == RecordExit::none) {
        // The lift returns between 100 and 450 ms after locking and the slide between 0 and 200
        // ms. The end values are assigned outright so that rounding leaves no remainder.
        const double s = smooth(span(lockTime, 100, 350));
        lift = s == 1 ? 0 : liftAtLock * (1 - s);
        const double s2 = smooth(span(lockTime, 0, 200));
        slide = s2 == 1 ? 1 : slideFrom + (1 - slideFrom) * s2;
    }
    // The hint needs a finished entrance and a finger close to its start: a lift of at most 11.4
    // passes the 0.8 test.
    if (hint && entrance >= 300 && !locked && exit == RecordExit::none && 1 - lift / 57 >= 0.8 && slide >= 0.7) {
        stillTime += dt;
        if (stillTime > 200) hintAlpha = std::min(1.0, hintAlpha + dt / 150);
    } else {
        hintAlpha = std::max(0.0, hintAlpha - dt / 150);
    }
    if (exit != RecordExit::none) {
        exitTime += dt;
        if (exit == RecordExit::slid)
            slide = exitTime >= 200 ? 1 : slideFrom + (1 - slideFrom) * both(span(exitTime, 0, 200));
        // 850 is the 490 ms wait plus the 360 ms exit that exitT() uses for a cancelled recording.
        // done is only a flag; active stays set until end().
        if (exitTime >= (exit == RecordExit::sent ? 360 : 850)) done = true;
    }
    notify();
}

// Pausing plays over 580 ms in three parts that follow each other: up to 0.38, up to 0.63 and up
// to 1.
double RecordMotion::stripT() const { return paused ? span(pauseTime, 0, 580) : 0; }
double RecordMotion::strip1() const { return both(stripT() / 0.38); }
double RecordMotion::strip2() const { return both((stripT() - 0.38) / 0.25); }
double RecordMotion::strip3() const { return both((stripT() - 0.63) / 0.37); }

double RecordMotion::exitT() const {
    if (exit == RecordExit::sent) return span(exitTime, 0, 360);
    // A cancelled recording holds for 490 ms, while the dot is thrown into the bin, and then plays
    // the same 360 ms exit as a sent one.
    if (exit == RecordExit::cancelled) return span(exitTime, 490, 360);
    return 0;
}
double RecordMotion::exitStep1() const { return both(exitT() / 0.6); }
double RecordMotion::exitStep2() const { return both((exitT() - 0.6) / 0.4); }
// Fast at first, then slowing: halfway through the entrance, at 150 ms, it is already 0.75.
double RecordMotion::grown() const {
    const double t = 1 - entrance / 300;
    return 1 - t * t;
}

// Adds a small bounce to grown(): 0.5 gives full size, 0.75 dips to 0.9 and 1 is full size again.
// The pieces meet at those points.
double RecordMotion::growth() const {
    const double g = grown();
    if (g <= 0.5) return g / 0.5;
    if (g <= 0.75) return 1 - (g - 0.5) / 0.25 * 0.1;
    return 0.9 + (g - 0.75) / 0.25 * 0.1;
}

// How far the pill sits below its place: 72 at the start of the entrance and the end of an exit,
// 24 once paused. The factor (1 - b) fades the second part out as the first grows, and the cap
// holds the sum at 72.
double RecordMotion::lockDrop() const {
    const double g = grown();
    const double b = g < 1 ? 1 - g : exitStep2();
    const double c = paused ? strip1() : exitStep1();
    return std::min(72.0, b * 72 + c * 24 * (1 - b) + (1 - presence) * 72);
}

double RecordMotion::wavesScale() const {
    const double x = paused ? stripT() / 0.38 : exitT() / 0.6;
    const double a = slide > 0.7 ? 1 : slide / 0.7;
    return grown() * (1 - both(x)) * a * easeOut(wavesIn);
}

double RecordMotion::snap() const { return locked ? bubble::easeOutQuint(span(lockTime, 0, 250)) : 0; }
double RecordMotion::cancelWord() const { return locked ? smooth(span(lockTime, 0, 300)) : 0; }
double RecordMotion::sendShown() const { return locked ? std::clamp(lockTime / 150, 0.0, 1.0) : 0; }
double RecordMotion::pauseShown() const { return locked ? 1 - lift / 57 : 0; }
double RecordMotion::resumeShown() const { return std::clamp(stripT() * 2, 0.0, 1.0); }

// The lock tilts up to 9 degrees as the finger lifts. After locking from full lift it starts at 9,
// swings toward -15 as snap() rises, and returns to 0 as the lift falls back.
double RecordMotion::lockRotation() const {
    if (!locked) return lift / 57 * 9;
    const double a = 1 - lift / 57;
    const double b = a > 0.4 ? 1 : a / 0.4;
    const double s = snap();
    return (1 - a) * 9 * (1 - s) - s * 15 * (1 - b);
}

// Relative to the circle's resting centre. At rest and unlocked the pill spans -110 to -60, and at
// full lift -167 to -131. Both branches agree at full lift, so locking causes no jump; once the
// lift has returned, the locked pill spans -96 to -60.
QRectF RecordMotion::lockRect() const {
    const double a = (1 - growth()) * 30 + 60;
    const double rest = 1 - lift / 57;
    double c = 0;
    double h = 36;
    if (locked) {
        c = a - lift + 14 * rest;
    } else {
        c = a - lift - 8 * rest * bounce;
        h = 36 + 14 * rest;
    }
    return QRectF(-18, c - 170 + lockDrop(), 36, h);
}

double RecordMotion::lockMiddle() const {
    const QRectF r = lockRect();
    return r.center().y() - 6 + (locked ? 0 : (1 - lift / 57) * 2);
}

double RecordMotion::lockScale() const {
    double s = grown() * (1 - exitStep2()) * presence;
    // A locked video recording has no use for the pill here, so it shrinks away as snap() reaches
    // 1.
    if (locked && video) s *= 1 - snap();
    return s;
}

double RecordMotion::circleShift() const { return -cancelDistance() * (1 - slide); }

double RecordMotion::circleRadius() const {
    const double a = exit == RecordExit::slid ? easeOut(1 - slide) * 0.7 : slide * 0.3 + 0.7;
    double r = (level * kComposerMetrics.record.levelGrowth + kComposerMetrics.record.circleRadius) * growth() * a;
    // With all three steps at 0 this is r itself. The circle then swells to r + 16, shrinks to 8
    // and vanishes, so a radius of 40 goes 40, 56, 8, 0.
    if (paused) r = ((r + strip1() * 16 - 8) * (1 - strip2()) + 8) * (1 - strip3());
    else if (exitT() != 0) r = (r + exitStep1() * 16) * (1 - exitStep2());
    // Keeps the circle visible on its way back; at slide 1 the floor ends and the radius drops to
    // 0, by when circleAlpha() has faded it out.
    if (exit == RecordExit::slid && slide < 1) r = std::max(r, 19.0);
    return r;
}

double RecordMotion::circleAlpha() const {
    double a = 1;
    const double t = exitT();
    if (t > 0.6) a *= std::max(0.0, 1 - (t - 0.6) / 0.4);
    if (exit == RecordExit::slid && slide > 0.7) a *= 1 - (slide - 0.7) / 0.3;
    return std::clamp(a, 0.0, 1.0);
}

double RecordMotion::iconAlpha() const {
    if (exit == RecordExit::slid) return circleAlpha();
    return (1 - strip2()) * (1 - exitStep2());
}

bool RecordMotion::wavesShown() const {
    if (!animate || exit == RecordExit::slid || strip2() == 1 || exitStep2() >= 0.4) return false;
    return slide > 0;
}

// In silence the wave is drawn at 0.878 of its blob's size, and at full amplitude at 2.278.
double RecordMotion::bigWaveScale() const { return wavesScale() * (bigBlob.amplitude() * 1.4 + 0.878); }
double RecordMotion::tinyWaveScale() const { return wavesScale() * (smallBlob.amplitude() * 1.4 + 0.926); }
double RecordMotion::dotAlpha() const {
    return animate && !paused && exit == RecordExit::none ? recordDotAlpha(clock) : 1;
}
double RecordMotion::dotScale() const {
    if (exit == RecordExit::none) return 1;
    // The dot shrinks over 150 ms. Outside the sent case this waits until 700 ms, when bin() has
    // reached 1.
    return 1 - span(exitTime, exit == RecordExit::sent ? 200 : 700, 150);
}
double RecordMotion::bin() const {
    return exit == RecordExit::slid || exit == RecordExit::cancelled ? span(exitTime, 0, 700) : 0;
}
double RecordMotion::barAlpha() const {
    if (exit == RecordExit::none) return 1;
    if (exit == RecordExit::sent) return 1 - span(exitTime, 0, 150);
    return 1 - span(exitTime, 200, 200);
}
double RecordMotion::barShift() const {
    if (exit == RecordExit::none || exit == RecordExit::sent) return 0;
    return -20 * span(exitTime, 200, 200);
}

} // namespace tolm
