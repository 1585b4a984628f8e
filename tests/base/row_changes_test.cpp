// What changed between two keyed lists, and the list feed that hands each
// list with its changes.

#include "base/row_changes.h"
#include "support/replay_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolm {
namespace {

// A row: its key and a version that stands for its content.
struct Item {
    std::string key;
    int content = 0;
    bool operator==(const Item&) const = default;
};

std::string keyOf(const Item& item) {
    return item.key;
}

std::vector<Item> items(const std::string& keys, int content = 0) {
    std::vector<Item> out;
    for (char c : keys) out.push_back({std::string(1, c), content});
    return out;
}

std::vector<Item> bumped(std::vector<Item> list, std::size_t at) {
    ++list[at].content;
    return list;
}

using Indices = std::vector<std::size_t>;
using Moves = std::vector<RowChanges::Move>;

// Where each row of after was in before, as a producer that follows its
// rows knows it.
Indices placesOf(const std::vector<Item>& before, const std::vector<Item>& after) {
    Indices out(after.size(), SIZE_MAX);
    for (std::size_t j = 0; j < after.size(); ++j)
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].key == after[j].key) out[j] = i;
    return out;
}

TEST(RowChanges, DiffNamesEachKindOfChange) {
    struct Case {
        const char* what;
        std::vector<Item> before, after;
        RowChanges expected;
    };
    const std::vector<Case> cases = {
        {"nothing", items("abc"), items("abc"), {}},
        {"one updated in place", items("abc"), bumped(items("abc"), 1), {{}, {}, {}, {1}}},
        {"inserted at the top", items("abc"), items("xabc"), {{}, {0}, {}, {}}},
        {"inserted in the middle and at the end", items("abc"), items("axbcy"), {{}, {1, 4}, {}, {}}},
        {"removed", items("abcd"), items("acd"), {{1}, {}, {}, {}}},
        {"moved to the top", items("abcd"), items("dabc"), {{}, {}, {{3, 0}}, {}}},
        {"moved to the top and updated", items("abcd"), bumped(items("cabd"), 0), {{}, {}, {{2, 0}}, {0}}},
        {"moved down", items("abcd"), items("bcad"), {{}, {}, {{0, 2}}, {}}},
        {"all at once", items("abcde"), items("exacz"), {{1, 3}, {1, 4}, {{4, 0}}, {}}},
        {"from empty", {}, items("ab"), {{}, {0, 1}, {}, {}}},
        {"to empty", items("ab"), {}, {{0, 1}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto changes = diffRows(c.before, c.after, keyOf);
        EXPECT_EQ(changes.removed, c.expected.removed);
        EXPECT_EQ(changes.inserted, c.expected.inserted);
        EXPECT_EQ(changes.moved, c.expected.moved);
        EXPECT_EQ(changes.updated, c.expected.updated);
        EXPECT_EQ(changes.empty(), c.expected.empty());
        EXPECT_EQ(test::replayChanges(c.before, c.after, changes), c.after);
        EXPECT_EQ(changesFromPlaces(c.before, c.after, placesOf(c.before, c.after)), c.expected)
            << "told from the rows' places, the changes are the same";
    }
}

TEST(RowChanges, AReversedListMovesAllButOneRow) {
    const auto changes = diffRows(items("abcdef"), items("fedcba"), keyOf);
    EXPECT_EQ(changes.moved.size(), 5u);
    EXPECT_EQ(changesFromPlaces(items("abcdef"), items("fedcba"), placesOf(items("abcdef"), items("fedcba"))), changes);
    EXPECT_EQ(test::replayChanges(items("abcdef"), items("fedcba"), changes), items("fedcba"));
}

TEST(RowChanges, UpdatedAtSortsAndDropsRepeats) {
    EXPECT_EQ(RowChanges::updatedAt({4, 1, 4}).updated, (Indices{1, 4}));
    EXPECT_EQ(RowChanges::everything(3).inserted, (Indices{0, 1, 2}));
}

TEST(ListFeed, PlainListenersGetListsAndChangeListenersGetChangesToo) {
    ListFeed<Item, std::string> feed(keyOf);
    std::vector<std::vector<Item>> lists;
    std::vector<RowChanges> changes;
    auto plain = feed.listen([&](const std::vector<Item>& list) { lists.push_back(list); });
    auto rich = feed.listenChanges([&](const std::vector<Item>& list, const RowChanges& c) {
        EXPECT_EQ(list, *feed.value());
        changes.push_back(c);
    });
    EXPECT_TRUE(changes.empty()) << "no list yet";

    feed.emit(items("ab"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].inserted, (Indices{0, 1}));

    // The producer's own changes are handed on as they are.
    feed.emit(bumped(items("ab"), 1), RowChanges::updatedAt({1}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].updated, (Indices{1}));

    // Without them, the feed works them out against its current list.
    feed.emit(items("cab", 0));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].inserted, (Indices{0}));
    EXPECT_EQ(changes[2].updated, (Indices{2})) << "b's content went back";

    feed.emitIfChanged(items("cab", 0));
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(lists.size(), 3u);

    // A late change listener starts from the whole current list.
    std::vector<RowChanges> late;
    auto second = feed.listenChanges([&](const std::vector<Item>&, const RowChanges& c) { late.push_back(c); });
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].inserted, (Indices{0, 1, 2}));
}

// A list the producer says changed only in place is taken row by row; the
// current value, what plain listeners get and what change listeners get must
// all be the new list, and the one after it must start from that.
TEST(ListFeed, ChangesInPlaceLeaveTheWholeNewList) {
    struct Case {
        const char* name;
        std::vector<Item> before;
        std::vector<Item> after;
        RowChanges changes;
    };
    const std::vector<Case> cases = {
        {"one row", items("abc"), bumped(items("abc"), 1), RowChanges::updatedAt({1})},
        {"first and last", items("abcd"), bumped(bumped(items("abcd"), 0), 3), RowChanges::updatedAt({3, 0})},
        {"a row inserted", items("ab"), items("abc"), diffRows(items("ab"), items("abc"), keyOf)},
        {"a row removed", items("abc"), items("ac"), diffRows(items("abc"), items("ac"), keyOf)},
        {"rows moved", items("abc"), items("cab"), diffRows(items("abc"), items("cab"), keyOf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListFeed<Item, std::string> feed(keyOf);
        feed.emit(c.before);
        std::vector<Item> plain;
        std::vector<Item> rich;
        auto a = feed.listen([&](const std::vector<Item>& list) { plain = list; });
        auto b = feed.listenChanges([&](const std::vector<Item>& list, const RowChanges&) { rich = list; });
        feed.emit(c.after, c.changes);
        EXPECT_EQ(*feed.value(), c.after);
        EXPECT_EQ(plain, c.after);
        EXPECT_EQ(rich, c.after);
        // The next in-place change applies to the list just handed out.
        auto next = bumped(c.after, 0);
        feed.emit(next, RowChanges::updatedAt({0}));
        EXPECT_EQ(*feed.value(), next);
        EXPECT_EQ(plain, next);
    }
}


TEST(ListFeed, AFeedOfDequesTakesRowsAtTheFrontInPlace) {
    // Rows arriving at the newest end go in front of a deque; the feed's
    // list, and the changes a diff names, are those of the same lists held
    // in vectors.
    using Rows = std::deque<Item>;
    const auto deque = [](const std::vector<Item>& list) { return Rows(list.begin(), list.end()); };
    struct Case {
        const char* name;
        std::vector<Item> before;
        std::vector<Item> after;
    };
    const std::vector<Case> cases = {
        {"one row in front", items("abc"), items("zabc")},
        {"three rows in front", items("abc"), items("xyzabc")},
        {"a row in front and one behind updated", items("abc"), bumped(items("zabc"), 2)},
        {"the newest removed", items("abc"), items("bc")},
        {"a row among the others", items("abc"), items("abzc")},
        {"more rows than are put in place", items("ab"), items("0123456789ab")},
        {"rows moved", items("abc"), items("cab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RowChanges changes = diffRows(deque(c.before), deque(c.after), keyOf);
        EXPECT_EQ(changes, diffRows(c.before, c.after, keyOf));
        EXPECT_EQ(changesFromPlaces(deque(c.before), deque(c.after), placesOf(c.before, c.after)),
                  changesFromPlaces(c.before, c.after, placesOf(c.before, c.after)));
        ListFeed<Item, std::string, Rows> feed(keyOf);
        feed.emit(deque(c.before));
        Rows told;
        auto watch = feed.listenChanges([&](const Rows& list, const RowChanges&) { told = list; });
        feed.emit(deque(c.after), changes);
        EXPECT_EQ(*feed.value(), deque(c.after));
        EXPECT_EQ(told, deque(c.after));
        // Worked out by the feed from the list it holds.
        Rows next = deque(c.after);
        next.push_front({"n", 0});
        feed.emit(next);
        EXPECT_EQ(*feed.value(), next);
        EXPECT_EQ(told, next);
    }
}

} // namespace
} // namespace tolm
