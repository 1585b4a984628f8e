#pragma once
// Where a list's changes fall, for painted lists that apply them: the rows
// before the span and after it stand as they were, so only the span's rows
// are placed, built and measured again.

#include "base/row_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tolm {

// Before lowest both lists hold the same rows, and from old (in the old
// list) and fresh (in the new one) on too.
struct TouchedSpan {
    std::size_t lowest = 0;
    std::size_t old = 0;
    std::size_t fresh = 0;
};

inline TouchedSpan touchedSpan(const RowChanges& changes) {
    TouchedSpan out;
    const auto delta = std::ptrdiff_t(changes.inserted.size()) - std::ptrdiff_t(changes.removed.size());
    std::size_t lo = SIZE_MAX, newTop = 0, hiOld = 0;
    for (const auto* list : {&changes.inserted, &changes.updated})
        if (!list->empty()) {
            lo = std::min(lo, list->front());
            newTop = std::max(newTop, list->back() + 1);
        }
    for (const auto& m : changes.moved) {
        lo = std::min({lo, m.from, m.to});
        newTop = std::max(newTop, m.to + 1);
        hiOld = std::max(hiOld, m.from + 1);
    }
    if (!changes.removed.empty()) {
        lo = std::min(lo, changes.removed.front());
        hiOld = std::max(hiOld, changes.removed.back() + 1);
    }
    out.lowest = lo == SIZE_MAX ? 0 : lo;
    out.old = std::size_t(std::max(std::ptrdiff_t(hiOld), std::ptrdiff_t(newTop) - delta));
    out.fresh = std::size_t(std::ptrdiff_t(out.old) + delta);
    return out;
}

} // namespace tolm
