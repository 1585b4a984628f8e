#pragma once
// Where the cells of a story grid stand and how one cell is painted, for
// ProfileStoriesGrid (a profile's pinned stories, My stories, the archive).

#include "data/stories/pinned_stories.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

namespace tolm {

struct Theme;

// Where the cells stand for a number of them at a width.
struct StoryGridPlace {
    int cells = 0;
    int columns = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    double height = 0;

    bool operator==(const StoryGridPlace&) const = default;
    QRectF cell(int index) const;
};
// Loaded stories, and placeholders for more up to the total (no more than
// 30 beyond those loaded) while the list is not done.
int storyGridCells(const PinnedStories& list);
StoryGridPlace storyGridPlace(int cells, double width);

// One cell of a story grid: the placeholder; for a loaded story its still,
// the pin of a pinned-to-top one and a video's duration over it.
void paintStoryGridCell(QPainter& p, const Theme& theme, const QRectF& cell, const TelegramStory* story,
                        const QImage* still, bool pinned);
// Where a cell's pin stands.
QRectF storyGridPinRect(const QRectF& cell);

} // namespace tolm
