/*
 * Pure functions that carry rows from one state of the list to the next. Rows are matched between
 * the old and the new list by key, indices count from the newest row at 0, and a larger index is
 * an older row. An update's index lists decide which rows slide or fade, and withGhosts then
 * splices the fading ones back among the current rows. No state is kept here, but withGhosts
 * shrinks the caller's ghost set.
 */
#include "features/chat/list_motion.h"

#include "data/chat_feeds.h"
#include "features/chat/bubble_shape.h"
#include "widgets/theme/message_list_metrics.h"

#include <algorithm>
#include <map>

namespace tolm {

namespace {

constexpr std::size_t kMostArriving = 4;
constexpr std::size_t kMostLeaving = 4;

std::set<RowKey> setOf(const std::vector<RowKey>& keys) { return {keys.begin(), keys.end()}; }

} // namespace

RowKey rowKeyOf(const ChatItem& item) {
    if (const auto* day = std::get_if<DateItem>(&item)) return day->day;
    const auto& m = std::get<MessageItem>(item);
    if (!m.message) return std::monostate{};
    if (!m.album.empty() && m.message->album) return QStringLiteral("album-") + m.message->album->id;
    return messageKey(m.message);
}

std::vector<RowKey> rowKeysOf(const ChatItemList& items) {
    std::vector<RowKey> out;
    out.reserve(items.size());
    for (const ChatItem& item : items) out.push_back(rowKeyOf(item));
    return out;
}

double motionCurve(double t) {
    return bubble::cubicEase(0.19919472913616398, 0.010644531250000006, 0.27920937042459737, 0.91025390625, t);
}

std::vector<std::size_t> arrivingRows(const RowChanges& changes, std::size_t oldCount, bool toBottom,
                                      MotionGate gate) {
    if (!gate.motionAllowed || !gate.mayAnimate || !toBottom || oldCount == 0 || !changes.removed.empty()) return {};
    std::vector<std::size_t> out;
    // Takes the unbroken run of insertions that starts at index 0: inserted {0, 1, 5} gives {0,
    // 1}, and row 5 appears without a slide.
    while (out.size() < changes.inserted.size() && changes.inserted[out.size()] == out.size()) {
        out.push_back(out.size());
        // A fifth row in the run cancels the slide for all of them; the list is not cut to four.
        if (out.size() > kMostArriving) return {};
    }
    return out;
}

std::vector<std::size_t> leavingRows(const RowChanges& changes, std::size_t newCount, MotionGate gate) {
    if (!gate.motionAllowed || !gate.mayAnimate || newCount == 0 || !changes.inserted.empty()) return {};
    if (changes.removed.empty() || changes.removed.size() > kMostLeaving) return {};
    return changes.removed;
}

ChatItemList withGhosts(const ChatItemList& oldShown, const ChatItemList& items,
                                 std::set<RowKey>& ghosts) {
    if (ghosts.empty()) return items;
    const std::vector<RowKey> keys = rowKeysOf(items);
    std::map<RowKey, std::size_t> at;
    for (std::size_t i = 0; i < keys.size(); ++i) at.emplace(keys[i], i);
    for (const RowKey& key : keys) ghosts.erase(key);
    if (ghosts.empty()) return items;

    ChatItemList out;
    std::vector<const ChatItem*> pending;
    std::size_t c = 0;
    for (const ChatItem& row : oldShown) {
        const RowKey key = rowKeyOf(row);
        const auto found = at.find(key);
        if (found == at.end()) {
            if (ghosts.count(key)) pending.push_back(&row);
            continue;
        }
        const std::size_t i = found->second;
        // c counts the items already copied. A surviving row that now stands among them was copied
        // with its new neighbours, so taking it again would show it twice.
        if (i < c) continue;
        out.insert(out.end(), items.begin() + static_cast<std::ptrdiff_t>(c), items.begin() + static_cast<std::ptrdiff_t>(i));
        // Ghosts met since the last survivor go in after any new rows and right before the next
        // one: old A, g, B with new A, N, B gives A, N, g, B.
        for (const ChatItem* g : pending) out.push_back(*g);
        pending.clear();
        out.push_back(items[i]);
        c = i + 1;
    }
    out.insert(out.end(), items.begin() + static_cast<std::ptrdiff_t>(c), items.end());
    for (const ChatItem* g : pending) out.push_back(*g);
    return out;
}

std::optional<RowKey> keptAnchor(const std::optional<RowKey>& anchor, const std::vector<RowKey>& oldShown,
                                 const std::vector<RowKey>& shown) {
    if (!anchor) return std::nullopt;
    const std::set<RowKey> now = setOf(shown);
    if (now.count(*anchor)) return anchor;
    const auto it = std::find(oldShown.begin(), oldShown.end(), *anchor);
    if (it == oldShown.end()) return std::nullopt;
    const auto n = static_cast<std::size_t>(it - oldShown.begin());
    // Looks toward older rows first, then back toward newer ones from the nearest.
    for (std::size_t i = n + 1; i < oldShown.size(); ++i)
        if (now.count(oldShown[i])) return oldShown[i];
    for (std::size_t i = n; i-- > 0;)
        if (now.count(oldShown[i])) return oldShown[i];
    return std::nullopt;
}

double slideShift(const std::vector<SlideBatch>& batches, double offBottom) {
    double sum = 0;
    for (const SlideBatch& b : batches)
        sum += std::clamp(b.blockHeight + b.startOffset, 0.0, kMessageListMetrics.mostSlide) * (1 - motionCurve(std::clamp(b.t, 0.0, 1.0)));
    // The part of the shift the view's own offset already provides is taken off: a sum of 40 with
    // the view 15 above the bottom leaves 25, and an offset of 40 or more leaves 0.
    return sum != 0 && sum - offBottom > 0 ? sum - offBottom : 0;
}

} // namespace tolm
