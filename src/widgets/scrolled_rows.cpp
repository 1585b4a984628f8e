/*
 * Keeps one scroll offset in pixels that turns panel points into row numbers and row numbers into
 * rectangles. The wheel and keepInView move it through setOffset, and a left release over a row
 * hands that row to pickRow.
 */
#include "widgets/scrolled_rows.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace tolm {

int ScrolledRows::rowAt(QPoint point) const {
    if (!rect().contains(point)) return -1;
    const int row = (point.y() + offset_) / rowPixels();
    return row < rowCount() ? row : -1;
}

QRect ScrolledRows::rowRect(int row) const { return QRect(0, row * rowPixels() - offset_, width(), rowPixels()); }

void ScrolledRows::setOffset(int offset) {
    const int content = rowPixels() * rowCount();
    // Rows shorter than the panel give a negative difference; the max makes it 0, so the clamp's
    // bounds stay in order.
    offset_ = std::clamp(offset, 0, std::max(0, content - height()));
}

void ScrolledRows::keepInView(int row) {
    if (row < 0) return;
    const int top = row * rowPixels();
    const int bottom = top + rowPixels();
    if (top < offset_) setOffset(top);
    else if (bottom > offset_ + height()) setOffset(bottom - height());
}

void ScrolledRows::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton) pickRow(row);
}

void ScrolledRows::wheelEvent(QWheelEvent* event) {
    setOffset(offset_ - event->pixelDelta().y() - event->angleDelta().y() / 3);
    update();
}

} // namespace tolm
