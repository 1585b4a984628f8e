#pragma once
// The app's pop-up menus of icon rows (the chat's "More" menu, the mute
// menu) and where a pop-up menu opens: wholly inside the window it belongs
// to, beside the control that opened it.

#include "base/feed.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/widgets_metrics.h"

#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <QSize>

#include <optional>

namespace tolm {

// The window of widget in global coordinates.
QRect popupArea(const QWidget* widget);

// The top-left corner of a menu of the given size opened at anchor (global
// coordinates): under the anchor, growing rightward from its left edge when
// the anchor is nearer the area's left side and leftward from its right edge
// otherwise; above the anchor when there is no room under it; then pushed
// inside the area, margin from its edges. A menu larger than the area
// keeps its top-left corner margin inside.
QPoint popupMenuPlace(QSize menu, QRect area, QRect anchor, int margin = kWidgetsMetrics.popupMenu.windowMargin);
// A menu's top-left corner at, moved the least so that the menu lies inside
// the area, margin from its edges.
QPoint popupKeptInside(QPoint at, QSize menu, QRect area, int margin = kWidgetsMetrics.popupMenu.windowMargin);

// One row of such a menu: a 24 px icon 18 in from the start, a gap of 16
// and the text, 48 high; with a colour both take it, else the icon takes
// the secondary icon colour and the text the menu's. A press runs a ripple
// of the theme's splash colour from the pressed point over 200 ms.
class PopupMenuRow : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kHeight = kWidgetsMetrics.popupMenu.rowHeight;
    static constexpr int kMinWidth = kWidgetsMetrics.popupMenu.rowMinWidth;

    PopupMenuRow(Glyph glyph, const QString& text, std::optional<QColor> color, QWidget* parent);
    Glyph glyph() const { return glyph_; }
    const std::optional<QColor>& color() const { return color_; }
    // The ripple's radius now (0 while none runs).
    double rippleRadius() const;
    static constexpr double kRippleMs = kWidgetsMetrics.popupMenu.rippleMs;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Glyph glyph_;
    std::optional<QColor> color_;
    QPointF rippleFrom_;
    double rippleMs_ = -1;  // into the ripple; below 0: none
    Subscription tick_;
};

// A frameless pop-up of rows on the menu surface with rounded corners.
class PopupMenuFrame : public QDialog {
    Q_OBJECT
public:
    explicit PopupMenuFrame(QWidget* parent = nullptr);
    // Adds a row keyed key.
    PopupMenuRow* addRow(const QString& key, Glyph glyph, const QString& text,
                         std::optional<QColor> color = std::nullopt);
    // Sizes the menu and moves it to its place at anchor inside the window of
    // the parent.
    void placeAt(QRect anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Up and Down walk the rows, round at the ends; Enter chooses.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tolm
