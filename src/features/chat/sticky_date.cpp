/*
 * Picks the floating pill's day from the laid rows, and holds a scrolling flag that a delayed
 * timer clears.
 */
#include "features/chat/sticky_date.h"

#include <cmath>

namespace tolm {

std::optional<QDate> stickyDayOf(const std::vector<LaidRow>& rows, double topLine) {
    const LaidRow* highest = nullptr;
    for (const LaidRow& row : rows) {
        // The separator itself is at the top: no pill over it.
        if (row.dayRow && std::abs(row.top - topLine) < 40) return std::nullopt;
        // A row ending exactly on the line does not count.
        if (row.bottom > topLine && (!highest || row.top < highest->top)) highest = &row;
    }
    if (!highest) return std::nullopt;
    return highest->day;
}

// The first emit gives on() a value to dereference.
ScrollingFlag::ScrollingFlag(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) { scrolling_.emit(false); }

void ScrollingFlag::dragStarted() {
    // Without this, a timer from the previous scroll would clear the flag mid-drag.
    if (clear_) clear_->cancel();
    scrolling_.emitIfChanged(true);
}

void ScrollingFlag::scrollEnded() {
    if (!on()) return;
    clear_ = clock_->startTimer(std::chrono::milliseconds(500), [this] { scrolling_.emitIfChanged(false); });
}

} // namespace tolm
