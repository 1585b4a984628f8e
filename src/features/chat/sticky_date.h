#pragma once
// The day pill floating at the top of the message list while the user
// scrolls: which day it names, and when it shows. It steps aside while a
// day separator stands at the top line, and it goes half a second after a
// drag's scrolling ends.

#include "base/clock.h"
#include "base/feed.h"

#include <QDate>

#include <memory>
#include <optional>
#include <vector>

namespace tolm {

struct LaidRow {
    double top = 0;     // in the list's coordinates, y down
    double bottom = 0;
    QDate day;          // a day row's day, or the local day of a message row's time
    bool dayRow = false;
};

// The day of the highest row that reaches below the top line; none while a
// day row's top is within 40 px of the line, or without such a row.
std::optional<QDate> stickyDayOf(const std::vector<LaidRow>& rows, double topLine);

// Whether a user drag's scrolling is going on: set by a drag, kept through
// the fling, cleared 500 ms after the scrolling ends unless a new drag came.
class ScrollingFlag {
public:
    explicit ScrollingFlag(std::shared_ptr<Clock> clock);

    void dragStarted();
    void scrollEnded();
    Feed<bool>& scrolling() { return scrolling_; }
    bool on() const { return *scrolling_.value(); }

private:
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<TimerHandle> clear_;
    Feed<bool> scrolling_;
};

} // namespace tolm
