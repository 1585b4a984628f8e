#pragma once
// Plays a list's changes on the list before it as a painted list would:
// drop the removed rows, put the moved ones at their new places, insert the
// new ones, take the updated values. A test compares the result with the new
// list.
#include "base/row_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tolm::test {

// List is a vector or a deque of rows; the result is of the same kind.
template <class List>
List replayChanges(const List& before, const List& after, const RowChanges& c) {
    using Row = typename List::value_type;
    std::vector<std::optional<Row>> out(after.size());
    std::vector<char> gone(before.size(), 0);
    for (const auto& m : c.moved) {
        out.at(m.to) = before.at(m.from);
        gone.at(m.from) = 1;
    }
    for (std::size_t i : c.removed) gone.at(i) = 1;
    std::vector<Row> staying;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!gone[i]) staying.push_back(before[i]);
    for (std::size_t j : c.inserted) out.at(j) = after.at(j);
    std::size_t next = 0;
    for (auto& slot : out)
        if (!slot && next < staying.size()) slot = staying[next++];
    EXPECT_EQ(next, staying.size()) << "as many staying rows as free places";
    for (std::size_t j : c.updated) out.at(j) = after.at(j);
    List result;
    for (auto& slot : out) {
        EXPECT_TRUE(slot.has_value()) << "every place of the new list is filled";
        if (slot) result.push_back(*slot);
    }
    return result;
}

} // namespace tolm::test
