#pragma once
// A multi-stop linear gradient laid along an axis of a larger area (the
// whole message list, the whole wallpaper), painted into any shape as the
// few two-colour bands that the shape's bounds reach, so neighbouring shapes
// look cut from one gradient.

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;
class QPainterPath;

namespace tolm {

struct GradientBand {
    QPointF start;
    QPointF end;
    QColor startColor;
    QColor endColor;
    bool operator==(const GradientBand&) const = default;
};

// The consecutive segments of the gradient that rect reaches, first to last;
// never empty. Fewer than two colours give no band.
std::vector<GradientBand> gradientBands(const QRectF& rect, QPointF from, QPointF to, const std::vector<QColor>& colors);

// Fills path with the gradient from `from` to `to` (painter coordinates);
// alpha scales the opacity of the whole fill. No colours paint nothing.
void paintSeamlessGradient(QPainter& painter, const QPainterPath& path, QPointF from, QPointF to,
                           const std::vector<QColor>& colors, double alpha = 1.0);

} // namespace tolm
