#pragma once
// What changed between two versions of a keyed list, so that a painted list
// widget can re-measure and animate only those rows, and ListFeed: a feed of
// lists that hands each new list together with its changes.
//
// Rows are compared by key (which row it is) and by value (Row's ==; for a
// shared pointer that is the object, which a producer keeps while the row's
// content stays).

#include "base/feed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolm {

struct RowChanges {
    struct Move {
        std::size_t from = 0;  // index in the old list
        std::size_t to = 0;    // index in the new list
        bool operator==(const Move&) const = default;
    };

    // Indices into the old list, ascending.
    std::vector<std::size_t> removed;
    // Indices into the new list, ascending.
    std::vector<std::size_t> inserted;
    // Rows that stayed but left the order of the other staying rows, by new index.
    std::vector<Move> moved;
    // Indices into the new list of staying rows (moved or not) with a new value, ascending.
    std::vector<std::size_t> updated;

    bool empty() const { return removed.empty() && inserted.empty() && moved.empty() && updated.empty(); }
    bool operator==(const RowChanges&) const = default;

    // A first list: every row inserted.
    static RowChanges everything(std::size_t count) {
        RowChanges out;
        out.inserted.resize(count);
        for (std::size_t i = 0; i < count; ++i) out.inserted[i] = i;
        return out;
    }
    // Rows updated in place: same keys in the same order.
    static RowChanges updatedAt(std::vector<std::size_t> indices) {
        RowChanges out;
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        out.updated = std::move(indices);
        return out;
    }
};

// Where each row of a new list stood in the one before it (SIZE_MAX for a
// row that came), from the changes between them: moved and inserted rows at
// their places, the others in their old order between them. Empty when the
// changes do not fit lists of those sizes.
std::vector<std::size_t> placesBefore(const RowChanges& changes, std::size_t before, std::size_t after);

// The staying rows, as (old index, new index) in new order, that left the
// order of the others: all but the longest run of rising old indices.
inline std::vector<RowChanges::Move> movedAmong(const std::vector<std::pair<std::size_t, std::size_t>>& staying) {
    std::vector<RowChanges::Move> out;
    // Mostly nothing moved: one look at the order settles it.
    bool rising = true;
    for (std::size_t k = 1; k < staying.size() && rising; ++k) rising = staying[k - 1].first < staying[k].first;
    if (rising) return out;
    // Longest increasing run of old indices (patience sorting with back links).
    std::vector<std::size_t> tails;  // positions in staying
    std::vector<std::size_t> back(staying.size(), SIZE_MAX);
    for (std::size_t k = 0; k < staying.size(); ++k) {
        auto at = std::lower_bound(tails.begin(), tails.end(), staying[k].first,
                                   [&](std::size_t t, std::size_t value) { return staying[t].first < value; });
        if (at != tails.begin()) back[k] = *(at - 1);
        if (at == tails.end()) tails.push_back(k);
        else *at = k;
    }
    std::vector<char> inOrder(staying.size(), 0);
    for (std::size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = back[k]) inOrder[k] = 1;
    for (std::size_t k = 0; k < staying.size(); ++k)
        if (!inOrder[k]) out.push_back({staying[k].first, staying[k].second});
    return out;
}

// The changes that turn before into after (lists of random access: vectors,
// deques). Keys are unique within each list. The staying rows that keep
// their relative order form the longest such run; every other staying row
// counts as moved.
template <class List, class KeyOf>
RowChanges diffRows(const List& before, const List& after, KeyOf keyOf) {
    RowChanges out;
    // Equal rows at both ends stay where they are: most changes touch a few
    // rows, and comparing rows is cheaper than hashing their keys.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::size_t oldEnd = before.size() - tail, newEnd = after.size() - tail;
    using Key = std::decay_t<decltype(keyOf(before.front()))>;
    std::unordered_map<Key, std::size_t> oldIndex;
    oldIndex.reserve(oldEnd - head);
    for (std::size_t i = head; i < oldEnd; ++i) oldIndex.emplace(keyOf(before[i]), i);
    std::vector<char> stays(oldEnd - head, 0);
    // (old index, new index) of the staying rows, in new order.
    std::vector<std::pair<std::size_t, std::size_t>> staying;
    staying.reserve(newEnd - head);
    for (std::size_t j = head; j < newEnd; ++j) {
        auto it = oldIndex.find(keyOf(after[j]));
        if (it == oldIndex.end()) {
            out.inserted.push_back(j);
            continue;
        }
        stays[it->second - head] = 1;
        staying.emplace_back(it->second, j);
        if (!(before[it->second] == after[j])) out.updated.push_back(j);
    }
    for (std::size_t i = head; i < oldEnd; ++i)
        if (!stays[i - head]) out.removed.push_back(i);
    out.moved = movedAmong(staying);
    return out;
}

// The changes that turn before into after when the producer knows where each
// new row was: placeOf[j] is the index in before of after[j]'s row, or
// SIZE_MAX for a new row (each old index named at most once). Costs one pass
// over both lists, with no keys read.
template <class List>
RowChanges changesFromPlaces(const List& before, const List& after, const std::vector<std::size_t>& placeOf) {
    RowChanges out;
    std::vector<char> stays(before.size(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> staying;
    staying.reserve(after.size());
    for (std::size_t j = 0; j < after.size(); ++j) {
        const std::size_t i = placeOf[j];
        if (i == SIZE_MAX) {
            out.inserted.push_back(j);
            continue;
        }
        stays[i] = 1;
        staying.emplace_back(i, j);
        if (!(before[i] == after[j])) out.updated.push_back(j);
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!stays[i]) out.removed.push_back(i);
    out.moved = movedAmong(staying);
    return out;
}

// A feed of lists that also tells each change. Plain listeners (listen) get
// the whole list as from any feed; change listeners (listenChanges) get the
// current list first as all inserted, then each list with what changed.
// List is a vector or, where rows come at the front, a deque.
template <class Row, class Key, class List = std::vector<Row>>
class ListFeed : public Feed<List> {
public:
    using Rows = List;
    using KeyOf = std::function<Key(const Row&)>;
    using ChangeListener = std::function<void(const Rows&, const RowChanges&)>;

    explicit ListFeed(KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

    [[nodiscard]] Subscription listenChanges(ChangeListener onChange, typename Feed<Rows>::ErrorListener onError = {}) {
        if (this->value()) onChange(*this->value(), RowChanges::everything(this->value()->size()));
        else if (this->error() && onError) onError(this->error());
        return changes_.listen(
            [onChange = std::move(onChange)](const Update& update) { onChange(*update.rows, *update.changes); },
            std::move(onError));
    }

    // The producer knows what changed since the current list.
    void emit(const Rows& rows, const RowChanges& changes) {
        // A few rows changed, none moved: the current list takes just those,
        // where a copy of the whole would touch every row of a long list.
        if (this->value() && changes.moved.empty() && changes.removed.size() + changes.inserted.size() <= kFewRows
            && this->value()->size() + changes.inserted.size() == rows.size() + changes.removed.size())
            this->emitInPlace([&](Rows& current) {
                for (auto it = changes.removed.rbegin(); it != changes.removed.rend(); ++it)
                    current.erase(current.begin() + std::ptrdiff_t(*it));
                for (std::size_t i : changes.inserted) current.insert(current.begin() + std::ptrdiff_t(i), rows[i]);
                for (std::size_t i : changes.updated) current[i] = rows[i];
            });
        else
            Feed<Rows>::emit(rows);
        const Update update{&*this->value(), &changes};
        changes_.emit(update);
    }
    // What changed is worked out from the current list.
    void emit(const Rows& rows) {
        const RowChanges changes = this->value() ? diffRows(*this->value(), rows, keyOf_)
                                                 : RowChanges::everything(rows.size());
        emit(rows, changes);
    }
    void emitIfChanged(const Rows& rows) {
        if (this->value() && *this->value() == rows) return;
        emit(rows);
    }
    void emitError(std::exception_ptr error) {
        Feed<Rows>::emitError(error);
        changes_.emitError(error);
    }

private:
    // Each removal or insertion in place shifts the rows behind it.
    static constexpr std::size_t kFewRows = 8;
    struct Update {
        const Rows* rows;
        const RowChanges* changes;
    };
    KeyOf keyOf_;
    EventStream<Update> changes_;
};

} // namespace tolm
