/*
 * Turns a touch or pen press held for kHold into one callback: the event filter starts a timer on
 * the press and drops it on release or cancel, so only an uninterrupted hold reaches fire().
 */
#include "widgets/long_press.h"

#include <QEvent>

namespace tolm {

LongPress::LongPress(QWidget* target, std::function<void()> onLongPress, std::shared_ptr<Clock> clock, bool haptic)
    : QObject(target), target_(target), onLongPress_(std::move(onLongPress)), clock_(std::move(clock)),
      haptic_(haptic) {
    if (!onLongPress_ || !target) return;
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->installEventFilter(this);
}

bool LongPress::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
        // Accepted, or the rest of the touch (its end) never arrives here.
        timer_ = clock_->startTimer(kHold, [this] { fire(); });
        event->accept();
        return true;
    case QEvent::TabletPress:
        // Unlike a touch, the pen press is not consumed: the filter returns false and the target
        // still handles it.
        timer_ = clock_->startTimer(kHold, [this] { fire(); });
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease:
        timer_.reset();
        break;
    default: break;
    }
    return false;
}

void LongPress::fire() {
    timer_.reset();
    if (onLongPress_) onLongPress_();
    if (haptic_ && vibrate_) vibrate_();
}

} // namespace tolm
