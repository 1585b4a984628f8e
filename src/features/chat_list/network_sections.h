#pragma once
// The main list divided by network: the rows of each section under its
// header (none for a folded section), and the header's painting with the
// network's mark, the folded section's counters and the chevron.

#include "data/folder_rules.h"
#include "features/chat_list/chat_list_model.h"
#include "features/chat_list/chat_rows_view.h"

#include <QPainter>

#include <functional>
#include <vector>

namespace tolm {
struct Theme;
}

namespace tolm::chatlist {

struct SectionedRows {
    std::vector<RowEntry> rows;
    std::vector<SectionHead> heads;  // empty when fewer than two sections
};

// Each section's pinned then other rows under its header; a folded section
// keeps only its header. With fewer than two sections, the plain rows.
SectionedRows sectionedRows(const TabChats& main, const ChatFolders& folders, const ChatListPlace& place,
                            bool selecting, ChatSwipe swipe, const std::function<bool(const ChatSummary&)>& canArchive);

// The own network's mark: a disc in the accent colour with three dots and
// two strokes in the second colour, on a 760-unit grid 0.52 of the side.
void paintTolmSign(QPainter& painter, const QRectF& box, const QColor& disc, const QColor& figure);
// One header row: hairline, title and mark, hairline, then while folded the
// "@" badge and the unread counter, and the chevron: down while open, a
// quarter turn counter-clockwise at turn 1.
void paintSectionHead(QPainter& painter, const QRectF& box, const SectionHead& head, const Theme& theme,
                      double turn);

} // namespace tolm::chatlist
