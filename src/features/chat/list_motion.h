#pragma once
// What the message list does with a new set of rows: which rows slide in at
// the newest end or fade out, which removed rows stay as ghosts until their
// motion ends, where the anchor row goes when it left, and how far the rows
// are shifted while new ones slide up. Bulk changes go without motion.

#include "base/row_changes.h"
#include "features/chat/chat_items.h"

#include <QDate>
#include <QString>

#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace tolm {

// A row's identity across updates: "album-<id>" for an album, the
// transaction id or event id for a message, the day for a day row.
using RowKey = std::variant<std::monostate, QString, QDate>;

RowKey rowKeyOf(const ChatItem& item);
std::vector<RowKey> rowKeysOf(const ChatItemList& items);

struct MotionGate {
    bool motionAllowed = true;  // power saving lets chat motion run
    bool mayAnimate = true;     // opened, not being placed, with a scroll position
};

// Read from the changes of an update (rows newest first): up to four new
// rows at the newest end of an update that goes to the bottom, when nothing
// also left, as indices into the new rows; else none.
std::vector<std::size_t> arrivingRows(const RowChanges& changes, std::size_t oldCount, bool toBottom,
                                      MotionGate gate);
// Up to four rows that left, as indices into the old rows, when nothing
// also arrived and rows are left; else none.
std::vector<std::size_t> leavingRows(const RowChanges& changes, std::size_t newCount, MotionGate gate);

// The rows to show: the new ones with the ghosts (removed rows still fading)
// kept just newer than the next older row that survived. A ghost whose row
// came back stops being one.
ChatItemList withGhosts(const ChatItemList& oldShown, const ChatItemList& items,
                                 std::set<RowKey>& ghosts);

// The anchor once its row is gone: the next older row still shown, else the
// next newer one; none when neither is left. An anchor still shown stays.
std::optional<RowKey> keptAnchor(const std::optional<RowKey>& anchor, const std::vector<RowKey>& oldShown,
                                 const std::vector<RowKey>& shown);

// One running slide: the arriving rows' height, the distance from the
// bottom when it started (within 5 px), its linear progress.
struct SlideBatch {
    double blockHeight = 0;
    double startOffset = 0;
    double t = 0;
};
// The downward shift of every row while batches slide; a view that has not
// reached the new bottom yet (offBottom) is not shifted twice.
double slideShift(const std::vector<SlideBatch>& batches, double offBottom);

// The list's motion curve (row motion, slides, the send flight).
double motionCurve(double t);

} // namespace tolm
