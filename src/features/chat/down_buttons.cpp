/*
 * Works out the down button's state, the unseen counts and the timing of the return and of counter
 * changes. Only DownButtonRule keeps state, turning scroll steps into a shown flag; the rest are
 * plain functions of their arguments. Both unseen functions read newest-first rows against the
 * seen mark, one down to it, the other up from it.
 */
#include "features/chat/down_buttons.h"

#include "features/chat/bubble_shape.h"
#include "widgets/theme/message_list_metrics.h"

#include <algorithm>

namespace tolm {

namespace {

constexpr std::chrono::milliseconds kShortReturn{600};
// The return from one viewport away or more; the surrounding rule bounds
// it to 300..1300 ms.
constexpr std::chrono::milliseconds kLongReturn{400};

double easeIn(double t) { return bubble::cubicEase(0.42, 0, 1, 1, t); }
double easeOut(double t) { return bubble::cubicEase(0, 0, 0.58, 1, t); }

} // namespace

// Steps add up in travel_ and must pass the limit: 60 and then 50 toward newer messages make 110,
// past 100. After show(), byScroll_ is false, so scrolling back does not take the button away.
void DownButtonRule::scrolled(bool newestOnScreen, double travel) {
    if (newestOnScreen) {
        if (travel >= 0) shown_ = false;
    } else if (travel > 0 && !shown_) {
        travel_ += travel;
        if (travel_ > kMessageListMetrics.downTravelToShow) {
            travel_ = 0;
            shown_ = true;
            byScroll_ = true;
        }
    } else if (travel <= 0 && shown_ && byScroll_) {
        travel_ += travel;
        if (travel_ < -kMessageListMetrics.downTravelToShow) {
            shown_ = false;
            travel_ = 0;
        }
    }
}

// A row is counted before its key is compared, so the marked one is included: a single message, an
// album of 3 and the marked message, none of them own, give 5.
int unseenCount(const ChatItemList& shownNewestFirst, const std::optional<RowKey>& seenMark) {
    if (!seenMark) return 0;
    int sum = 0;
    for (const ChatItem& item : shownNewestFirst) {
        if (const auto* m = std::get_if<MessageItem>(&item); m && m->message) {
            if (!m->message->isMine && !m->message->asLine)
                sum += m->album.empty() ? 1 : static_cast<int>(m->album.size());
        }
        if (rowKeyOf(item) == *seenMark) return sum;
    }
    return 0;
}

std::optional<QString> unseenMention(const ChatItemList& shownNewestFirst,
                                     const std::optional<RowKey>& seenMark) {
    if (!seenMark) return std::nullopt;
    const auto keys = rowKeysOf(shownNewestFirst);
    const auto mark = std::find(keys.begin(), keys.end(), *seenMark);
    if (mark == keys.end()) return std::nullopt;
    // From the mark toward the newest: the oldest mention first.
    for (auto i = static_cast<std::ptrdiff_t>(mark - keys.begin()); i >= 0; --i) {
        const auto* m = std::get_if<MessageItem>(&shownNewestFirst[static_cast<std::size_t>(i)]);
        if (!m || !m->message) continue;
        if (m->album.empty()) {
            if (m->message->mentionsMe) return m->message->id;
            continue;
        }
        for (const ChatMessagePtr& a : m->album)
            if (a->mentionsMe) return a->id;
    }
    return std::nullopt;
}

// With a viewport of 800, a distance of 5000 starts at 800 and takes 400 ms; a distance of 500
// starts there and takes 600 ms.
ScrollDownPlan scrollDownPlan(double distance, double viewportHeight) {
    if (viewportHeight <= 0 || distance < viewportHeight) return {kShortReturn, distance};
    return {std::clamp(kLongReturn, std::chrono::milliseconds(300), std::chrono::milliseconds(1300)), viewportHeight};
}

// 0 to 3 comes, 3 to 5 is replaced, 3 to 0 goes; a leap of 100 or more is not animated.
CounterChange counterChange(int from, int to) {
    if (from == to || std::abs(to - from) > 99) return CounterChange::none;
    if (from < 1) return CounterChange::come;
    if (to > 0) return CounterChange::replace;
    return CounterChange::go;
}

std::chrono::milliseconds counterDuration(CounterChange change) {
    switch (change) {
    case CounterChange::come: return std::chrono::milliseconds(220);
    case CounterChange::go: return std::chrono::milliseconds(150);
    case CounterChange::replace: return std::chrono::milliseconds(430);
    case CounterChange::none: break;
    }
    return std::chrono::milliseconds(0);
}

// g runs from -1 to 0; the peak lies at g = -4/9, where 16/81 * 2/3 + 1 is about 1.13.
double counterComeScale(double t) {
    const double g = std::clamp(t, 0.0, 1.0) - 1;
    return g * g * (3 * g + 2) + 1;
}

// The second half plays easeIn backwards: x = 0.75 reads it at 0.5, x = 1 at 0.
double counterSwell(bool rose, double x) {
    if (!rose) return 1;
    if (x > 0.5) return 1 + 0.1 * easeIn(std::clamp(1 - (x - 0.5) * 2, 0.0, 1.0));
    return 1 + 0.1 * easeOut(std::clamp(2 * x, 0.0, 1.0));
}

} // namespace tolm
