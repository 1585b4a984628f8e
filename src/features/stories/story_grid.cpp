/*
 * Works out how many cells a story grid has, where each stands, and how one is painted.
 * storyGridCells gives the count, storyGridPlace turns it and a width into columns and sizes, and
 * StoryGridPlace::cell turns an index into a rectangle for paintStoryGridCell. The pin and
 * duration boxes share one placing helper, so their padding and inset agree.
 */
#include "features/stories/story_grid.h"

#include "features/media/media_formats.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr StoryGridMetrics kGrid = kStoryGridMetrics;

// The box is the content plus padding on both sides, set in from the chosen corner of the cell.
QRectF scrimRect(const QRectF& cell, const QSizeF& inner, bool top, bool right) {
    const QSizeF size(inner.width() + 2 * kGrid.scrimPadX, inner.height() + 2 * kGrid.scrimPadY);
    const double x = right ? cell.right() - kGrid.scrimInset - size.width() : cell.left() + kGrid.scrimInset;
    const double y = top ? cell.top() + kGrid.scrimInset : cell.bottom() - kGrid.scrimInset - size.height();
    return {QPointF(x, y), size};
}

} // namespace

// Cells fill row by row: with 3 columns, index 4 is row 1, column 1. A place without columns gives
// an empty rectangle instead of a division by zero.
QRectF StoryGridPlace::cell(int index) const {
    if (columns <= 0) return {};
    const int row = index / columns;
    const int column = index % columns;
    return {column * (cellWidth + kGrid.gap), row * (cellHeight + kGrid.gap), cellWidth, cellHeight};
}

// With 20 loaded of 100 and 30 placeholders ahead the result is 50; with a total of 25 it is 25. A
// total below the loaded number is overruled, so loaded stories keep their cells.
int storyGridCells(const PinnedStories& list) {
    if (!list.page) return 0;
    const int loaded = int(list.page->peer.stories.size());
    if (loaded == 0) return 0;
    if (list.done) return loaded;
    const std::int64_t total = std::min<std::int64_t>(list.page->count, loaded + kGrid.placeholdersAhead);
    return int(std::max<std::int64_t>(total, loaded));
}

// A short list gets one column for each cell and so fills the width in a single row. No cells or
// no width leaves columns and height at 0.
StoryGridPlace storyGridPlace(int cells, double width) {
    StoryGridPlace place;
    place.cells = std::max(0, cells);
    if (place.cells == 0 || width <= 0) return place;
    place.columns = place.cells > kGrid.fewCells ? kGrid.manyColumns : place.cells;
    place.cellWidth = (width - (place.columns - 1) * kGrid.gap) / place.columns;
    place.cellHeight = place.cellWidth * kGrid.cellRatio;
    // Rounds up so that a partly filled last row counts: 7 cells in 3 columns take 3 rows.
    const int rows = (place.cells + place.columns - 1) / place.columns;
    place.height = rows * place.cellHeight + (rows - 1) * kGrid.gap;
    return place;
}

QRectF storyGridPinRect(const QRectF& cell) {
    return scrimRect(cell, QSizeF(kGrid.pinIcon, kGrid.pinIcon), true, true);
}

// Paints from back to front: placeholder, still, then the boxes. A null story stops at the
// placeholder, while a story without a still yet gets its pin and duration over it. The still is
// stretched to the cell's rectangle.
void paintStoryGridCell(QPainter& p, const Theme& theme, const QRectF& cell, const TelegramStory* story,
                        const QImage* still, bool pinned) {
    p.fillRect(cell, theme.colors.mediaPlaceholder);
    if (!story) return;
    if (still) p.drawImage(cell, *still);
    const QColor scrim = QColor::fromRgba(kGrid.scrimColor);
    if (pinned) {
        const QRectF box = storyGridPinRect(cell);
        QPainterPath path;
        path.addRoundedRect(box, kGrid.scrimRadius, kGrid.scrimRadius);
        p.fillPath(path, scrim);
        // Takes off the padding scrimRect added, leaving the icon's own square.
        paintGlyph(p, box.adjusted(kGrid.scrimPadX, kGrid.scrimPadY, -kGrid.scrimPadX, -kGrid.scrimPadY),
                   Glyph::push_pin, theme.colors.onMediaOverlay, kGrid.pinIcon);
    }
    if (story->media == StoryMedia::video && story->duration) {
        const QString text = formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(*story->duration));
        QFont font = theme.text.mediaTime.withSize(kGrid.scrimText).font();
        // Measured with the font that draws it, so the box fits the text.
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        const QRectF box = scrimRect(cell, size, false, false);
        QPainterPath path;
        path.addRoundedRect(box, kGrid.scrimRadius, kGrid.scrimRadius);
        p.fillPath(path, scrim);
        p.setFont(font);
        p.setPen(theme.colors.onMediaOverlay);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

} // namespace tolm
