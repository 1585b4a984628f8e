#pragma once
// The rules behind the message list's down button and next-mention button:
// when the down button shows, what the two counters count, how the return
// to the newest message is planned and how a counter's change is animated.

#include "features/chat/chat_items.h"
#include "features/chat/list_motion.h"

#include <chrono>
#include <optional>

namespace tolm {

// When the down button shows: brought by a list update or by more than
// 100 px of travel toward newer messages; scrolling brought it, 100 px back
// toward older ones takes it away again.
class DownButtonRule {
public:
    void show() {
        shown_ = true;
        byScroll_ = false;
    }
    void hide() { shown_ = false; }
    // travel > 0 moves toward newer messages.
    void scrolled(bool newestOnScreen, double travel);
    bool shown() const { return shown_; }

private:
    bool shown_ = false;
    bool byScroll_ = false;
    double travel_ = 0;
};

// Messages newer than the seen mark (itself included), not own, not
// service lines; an album counts each of its messages. 0 without a mark or
// when the mark is not among the rows.
int unseenCount(const ChatItemList& shownNewestFirst, const std::optional<RowKey>& seenMark);
// The oldest message at or newer than the seen mark that mentions the user.
std::optional<QString> unseenMention(const ChatItemList& shownNewestFirst,
                                     const std::optional<RowKey>& seenMark);

struct ScrollDownPlan {
    std::chrono::milliseconds duration;
    double startDistance;  // jump here first when further away
};
// From below one viewport away: 600 ms from where the view is. Further: a
// jump to one viewport above the bottom, then the animated rest.
ScrollDownPlan scrollDownPlan(double distance, double viewportHeight);

enum class CounterChange { none, come, go, replace };
CounterChange counterChange(int from, int to);
// Durations of the counter's changes.
std::chrono::milliseconds counterDuration(CounterChange change);
// Scale of a counter popping in at linear progress t: overshoots to about
// 1.13 and settles at 1.
double counterComeScale(double t);
// A rising count swells the pill to 1.1 at mid-animation and back.
double counterSwell(bool rose, double x);

} // namespace tolm
