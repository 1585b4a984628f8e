/*
 * Records finished spans in a fixed ring, keeps counts and totals that outlive overwritten
 * entries, and sums the ring's overlap with a window.
 */
#include "base/spans.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tolm {

std::int64_t Spans::traceNow() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.nsecsElapsed() / 1000;
}

Spans& Spans::shared() {
    // Never freed: spans may be recorded until the process ends.
    static auto* spans = new Spans();
    return *spans;
}

void Spans::add(const QString& name, std::int64_t start, std::int64_t duration) {
    std::lock_guard lock(mutex_);
    ++counts_[name];
    totals_[name] += duration;
    names_[std::size_t(next_)] = name;
    starts_[std::size_t(next_)] = start;
    durations_[std::size_t(next_)] = duration;
    // The mask wraps only because kCapacity is a power of two: 511 + 1 becomes 0, the oldest slot.
    next_ = (next_ + 1) & (kCapacity - 1);
    if (filled_ < kCapacity) ++filled_;
}

std::vector<std::pair<QString, std::int64_t>> Spans::during(std::int64_t from, std::int64_t to) const {
    std::map<QString, std::int64_t> sums;
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < filled_; ++i) {
            const std::int64_t s = starts_[std::size_t(i)];
            // A span at 100 lasting 50, asked for 120 to 200, gives 150 - 120 = 30; one outside
            // gives zero or less.
            const std::int64_t overlap = std::min(s + durations_[std::size_t(i)], to) - std::max(from, s);
            if (overlap > 0) sums[names_[std::size_t(i)]] += overlap;
        }
    }
    std::vector<std::pair<QString, std::int64_t>> out(sums.begin(), sums.end());
    // The map's order and a stable sort leave equal sums in name order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

} // namespace tolm
