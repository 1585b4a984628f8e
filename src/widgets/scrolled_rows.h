#pragma once
// A painted list of rows of one height over the bottom of a chat (the
// mentions offered, the bots' commands): its scroll, the row under a point,
// the wheel, and the left click that picks a row.

#include <QRect>
#include <QWidget>

class QMouseEvent;
class QWheelEvent;

namespace tolm {

class ScrolledRows : public QWidget {
public:
    using QWidget::QWidget;

    int scrollOffset() const { return offset_; }
    // The row under a point of the panel, or -1.
    int rowAt(QPoint point) const;
    // The row's rectangle in the panel, at the present scroll.
    QRect rowRect(int row) const;

protected:
    virtual int rowCount() const = 0;
    virtual int rowPixels() const = 0;
    virtual void pickRow(int row) = 0;

    // Clamped to the rows' length.
    void setOffset(int offset);
    // Scrolls the least that brings the row into view.
    void keepInView(int row);

    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int offset_ = 0;
};

} // namespace tolm
