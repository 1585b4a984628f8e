#pragma once
// The outline of a message bubble: rounded corners and, for the last bubble
// of a sender's run, a tail at the bottom corner on the sender's side. One
// definition serves painting, the menu's highlight and the send flight.

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace tolm::bubble {

struct BubbleShape {
    bool outgoing = false;     // drawn mirrored, tail on the right
    bool hasTail = false;
    bool joinedAbove = false;  // the run goes on above: a small top corner on the tail side
    bool joinedBelow = false;
    double radius = 17;
    // Window pixels per app pixel: the outline, its corners and its tail are
    // drawn at this scale (the tail's column is kMessageRowMetrics.tailColumn times it).
    double scale = 1;

    bool operator==(const BubbleShape&) const = default;
};

// The outline of a box of size (origin top left).
QPainterPath bubblePath(QSizeF size, const BubbleShape& shape);

// A cubic ease through (x1, y1) and (x2, y2), as CSS gives it.
double cubicEase(double x1, double y1, double x2, double y2, double t);
// The ease-out-quint curve of slides and snaps: the cubic (0.23, 1, 0.32, 1),
// t held to 0..1.
double easeOutQuint(double t);

struct BubbleFill {
    std::vector<QColor> colors;  // one colour, or a gradient of two or more
    bool dark = false;
    QColor shadow;
    std::optional<QColor> overlay;
    // The gradient belongs to the viewport, so neighbouring bubbles show one
    // continuous gradient: the viewport's rectangle in the bubble's coordinates.
    std::optional<QRectF> viewport;
};

// Paints shape, cross-fading from `from` at morph progress 0..1 (the shape
// with the tail is the one that fades).
void paintBubble(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill,
                 const std::optional<BubbleShape>& from = std::nullopt, double morph = 1);

} // namespace tolm::bubble
