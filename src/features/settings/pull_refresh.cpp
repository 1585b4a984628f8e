/*
 * Turns wheel and left-button drag events on a list's viewport into a pull distance, and runs the
 * refresh callback when a pull long enough is let go. The event filter feeds pull and release, and
 * both end in place, which puts the ring where the state says. A refresh lasts from release until
 * the page calls done, and further pulls are ignored meanwhile. A list must be attached first.
 */
#include "features/settings/pull_refresh.h"

#include "widgets/busy_ring.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/theme/settings_screens_metrics.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

PullRefresh::PullRefresh(std::shared_ptr<Clock> clock, std::function<void()> onRefresh)
    : clock_(std::move(clock)), onRefresh_(std::move(onRefresh)) {}

PullRefresh::~PullRefresh() {
    if (list_) list_->viewport()->removeEventFilter(this);
}

// The old ring was a child of the old list, so it is only forgotten here and place makes another.
// A running refresh carries over to the new list, while an unfinished pull or drag is dropped.
void PullRefresh::attach(GroupedList* list) {
    if (list_ == list) return;
    if (list_) list_->viewport()->removeEventFilter(this);
    list_ = list;
    ring_ = nullptr;
    dragging_ = false;
    if (!refreshing_) pulled_ = 0;
    if (!list) return;
    list->viewport()->installEventFilter(this);
    place();
}

BusyRing* PullRefresh::ring() const { return ring_; }

void PullRefresh::done() {
    refreshing_ = false;
    pulled_ = 0;
    place();
}

bool PullRefresh::atTop() const {
    return list_ && list_->verticalScrollBar()->value() <= list_->verticalScrollBar()->minimum();
}

void PullRefresh::pull(double by) {
    if (refreshing_ || !list_) return;
    pulled_ = std::clamp(pulled_ + by, 0.0, kSettingsScreensMetrics.pullRefresh.mostPull);
    place();
}

// Ends a wheel pull or a drag. The distance is judged before it is cleared, and reaching the
// trigger exactly is enough.
void PullRefresh::release() {
    // Stopped, not dropped: this may run inside that timer's own call.
    if (wheelRest_) wheelRest_->cancel();
    dragging_ = false;
    if (refreshing_) return;
    const bool armed = pulled_ >= kSettingsScreensMetrics.pullRefresh.trigger;
    pulled_ = 0;
    if (armed) refreshing_ = true;
    place();
    // Comes last because the callback may call done at once; refreshing_ must already be set then,
    // or it would be left on afterwards.
    if (armed && onRefresh_) onRefresh_();
}

// The ring's top runs from fully hidden to its resting place and stays there beyond the trigger.
// With a side of 40, a rest of 20 and a trigger of 80, a pull of 40 gives 0.5 * 60 - 40 = -10, and
// 80 gives 20.
void PullRefresh::place() {
    if (!list_) return;
    const bool shown = refreshing_ || pulled_ > 0;
    if (!shown) {
        if (ring_) ring_->hide();
        return;
    }
    if (!ring_) {
        ring_ = new BusyRing(kSettingsScreensMetrics.pullRefresh.ringSide, 2.5, std::nullopt, list_);
        ring_->setObjectName(QStringLiteral("pull-refresh"));
        // Keeps the ring from taking the mouse events that the drag needs from the viewport
        // beneath.
        ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The ring comes down with the pull, from just above the list's top.
    const double top = refreshing_ ? kSettingsScreensMetrics.pullRefresh.restTop : std::min(pulled_, kSettingsScreensMetrics.pullRefresh.trigger) / kSettingsScreensMetrics.pullRefresh.trigger * (kSettingsScreensMetrics.pullRefresh.restTop + kSettingsScreensMetrics.pullRefresh.ringSide) - kSettingsScreensMetrics.pullRefresh.ringSide;
    const int x = (list_->width() - kSettingsScreensMetrics.pullRefresh.ringSide) / 2;
    ring_->setGeometry(x, static_cast<int>(std::round(top)), kSettingsScreensMetrics.pullRefresh.ringSide, kSettingsScreensMetrics.pullRefresh.ringSide);
    ring_->show();
    ring_->raise();
}

bool PullRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (!list_ || watched != list_->viewport()) return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Pixel deltas are used as they come; otherwise 120 angle units make one notch, so 60 pull
        // half a notch's distance.
        const double dy = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                        : wheel->angleDelta().y() / 120.0 * kSettingsScreensMetrics.pullRefresh.notch;
        // Up at the top pulls; down takes the pull back before the list scrolls.
        if (refreshing_ || !(dy > 0 ? atTop() : pulled_ > 0)) return false;
        pull(dy);
        // A wheel sends no release of its own, so this timer stands in for it, started anew with
        // each step.
        wheelRest_ = clock_->startTimer(kWheelRest, [this] { release(); });
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !atTop() || refreshing_) return false;
        dragging_ = true;
        dragFrom_ = mouse->position().y();
        dragBase_ = pulled_;
        // The press still goes to the list, since it may turn out to be a plain click.
        return false;
    }
    case QEvent::MouseMove: {
        if (!dragging_) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const double way = mouse->position().y() - dragFrom_;
        // pull takes a step, not a position, so the distance already pulled is subtracted. With a
        // base of 0, a way of 60, a share of 0.5 and 20 pulled, the step is 10.
        pull(dragBase_ + way * kSettingsScreensMetrics.pullRefresh.dragShare - pulled_);
        // Once dragged back to zero, the moves go to the list again.
        return pulled_ > 0;
    }
    case QEvent::MouseButtonRelease:
        if (!dragging_) return false;
        if (pulled_ > 0) {
            release();
            return true;
        }
        dragging_ = false;
        return false;
    case QEvent::Resize:
        place();  // the ring stays centred
        return false;
    default: return false;
    }
}

} // namespace tolm
