/*
 * Swings a child widget sideways until the motion dies out. setShakeCount() resets the elapsed
 * time and listens to the frame ticker, advance() adds each frame's time and cancels the listening
 * at the end, and place() moves the child to the current offset.
 */
#include "widgets/settings_kit/shake.h"

#include "widgets/animation_ticker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm::accounts {

Shake::Shake(int shakeCount, QWidget* child, QWidget* parent)
    : QWidget(parent), count_(shakeCount), child_(child) {
    setObjectName(QStringLiteral("shake"));
    child_->setParent(this);
    setSizePolicy(child_->sizePolicy());
}

Shake::~Shake() = default;

double Shake::offsetAt(double t) {
    if (t <= 0 || t >= 1) return 0;
    // The sine runs through three periods while (1 - t) shrinks it: t = 1/12 gives 10 × 1 × 11/12,
    // about 9.2 px to the right.
    return 10 * std::sin(6 * std::numbers::pi * t) * (1 - t);
}

double Shake::offset() const { return offsetAt(elapsed_ / kDurationMs); }

void Shake::setShakeCount(int count) {
    if (count == count_) return;
    count_ = count;
    // From the start each time, also while a shake still runs.
    elapsed_ = 0;
    // A running subscription is kept, not doubled. Steps are capped at 17 ms, so a late frame
    // slows the shake instead of skipping part of it.
    if (!frames_.active()) frames_ = AnimationTicker::of(this).listen([this](double ms) { advance(std::min(ms, 17.0)); });
    place();
}

void Shake::advance(double ms) {
    elapsed_ = std::min(kDurationMs, elapsed_ + ms);
    if (elapsed_ >= kDurationMs) frames_.cancel();
    place();
}

void Shake::place() {
    child_->setGeometry(static_cast<int>(std::round(offset())), 0, width(), height());
}

void Shake::resizeEvent(QResizeEvent*) { place(); }

QSize Shake::sizeHint() const { return child_->sizeHint(); }
QSize Shake::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool Shake::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int Shake::heightForWidth(int width) const { return child_->heightForWidth(width); }

} // namespace tolm::accounts
