/*
 * Recovers each new row's old index from the changes alone, by marking the places they name and
 * pairing off the rest.
 */
#include "base/row_changes.h"

#include <cstdint>

namespace tolm {

std::vector<std::size_t> placesBefore(const RowChanges& changes, std::size_t before, std::size_t after) {
    if (before + changes.inserted.size() != after + changes.removed.size()) return {};
    std::vector<std::size_t> out(after, SIZE_MAX);
    std::vector<char> taken(before, 0), fixed(after, 0);
    for (std::size_t j : changes.inserted) {
        if (j >= after) return {};
        fixed[j] = 1;
    }
    for (std::size_t i : changes.removed) {
        if (i >= before) return {};
        taken[i] = 1;
    }
    for (const auto& m : changes.moved) {
        if (m.to >= after || m.from >= before) return {};
        fixed[m.to] = 1;
        taken[m.from] = 1;
        out[m.to] = m.from;
    }
    // Unnamed rows pair up in rising order: with 3 rows before and after, removed {0} and inserted
    // {2}, new rows 0 and 1 get old 1 and 2.
    for (std::size_t i = 0, j = 0; j < after; ++j) {
        if (fixed[j]) continue;
        while (i < before && taken[i]) ++i;
        if (i < before) out[j] = i++;
    }
    for (std::size_t j : changes.updated)
        if (j >= after || out[j] == SIZE_MAX) return {};
    return out;
}

} // namespace tolm
