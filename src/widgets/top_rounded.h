#pragma once
// The surface of a panel that rises from the bottom edge: its top corners
// curved by radius, its bottom square.

#include <QPainterPath>
#include <QRectF>

namespace tolm {

inline QPainterPath topRoundedPath(const QRectF& all, double radius) {
    QPainterPath surface;
    surface.moveTo(all.bottomLeft());
    surface.lineTo(all.left(), all.top() + radius);
    surface.quadTo(all.topLeft(), QPointF(all.left() + radius, all.top()));
    surface.lineTo(all.right() - radius, all.top());
    surface.quadTo(all.topRight(), QPointF(all.right(), all.top() + radius));
    surface.lineTo(all.bottomRight());
    surface.closeSubpath();
    return surface;
}

} // namespace tolm
