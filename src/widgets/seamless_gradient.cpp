/*
 * Cuts a multi-colour linear gradient into two-colour bands and paints those that a shape's bounds
 * reach. paintSeamlessGradient takes the path's bounding box, gradientBands projects the box onto
 * the axis to choose the segments, and each band then becomes one strip clipped to the path. A
 * single colour or a single band fills the path directly, without a clip.
 */
#include "widgets/seamless_gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

qreal dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }

GradientBand bandOf(int segment, QPointF from, QPointF d, int segments, const std::vector<QColor>& colors) {
    // With four colours there are three segments; segment 1 runs from 1/3 to 2/3 of the axis and
    // takes colours 1 and 2.
    const qreal a = static_cast<qreal>(segment) / segments;
    const qreal b = static_cast<qreal>(segment + 1) / segments;
    return {from + d * a, from + d * b, colors[static_cast<size_t>(segment)], colors[static_cast<size_t>(segment + 1)]};
}

QBrush brushOf(const GradientBand& band, double alpha) {
    QLinearGradient g(band.start, band.end);
    QColor s = band.startColor, e = band.endColor;
    s.setAlphaF(static_cast<float>(s.alphaF() * alpha));
    e.setAlphaF(static_cast<float>(e.alphaF() * alpha));
    g.setColorAt(0, s);
    g.setColorAt(1, e);
    g.setSpread(QGradient::PadSpread);
    return QBrush(g);
}

} // namespace

std::vector<GradientBand> gradientBands(const QRectF& rect, QPointF from, QPointF to, const std::vector<QColor>& colors) {
    const int n = static_cast<int>(colors.size());
    if (n < 2) return {};
    const int s = n - 1;
    const QPointF d = to - from;
    const qreal q = dot(d, d);
    // An axis of no length would divide by zero below, so the last two colours make the one band.
    if (q == 0) return {{from, from, colors[static_cast<size_t>(n - 2)], colors[static_cast<size_t>(n - 1)]}};
    qreal tmin = 0, tmax = 0;
    bool firstCorner = true;
    for (QPointF c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        // t is 0 at from and 1 at to, and goes below or above that outside the axis. It is linear
        // over the rectangle, so its extremes lie at corners.
        const qreal t = dot(c - from, d) / q;
        tmin = firstCorner ? t : std::min(tmin, t);
        tmax = firstCorner ? t : std::max(tmax, t);
        firstCorner = false;
    }
    auto clampSegment = [s](double v) {
        // Infinities and NaN must not reach the cast to int.
        if (!std::isfinite(v)) return v > 0 ? s - 1 : 0;
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(s - 1)));
    };
    const int first = clampSegment(std::floor(tmin * s));
    // A box that ends on a boundary stays out of the next segment: with two segments and tmax 0.5,
    // ceil(1) - 1 gives 0.
    const int last = clampSegment(std::ceil(tmax * s) - 1);
    std::vector<GradientBand> bands{bandOf(first, from, d, s, colors)};
    for (int i = first + 1; i <= last; ++i) bands.push_back(bandOf(i, from, d, s, colors));
    return bands;
}

void paintSeamlessGradient(QPainter& painter, const QPainterPath& path, QPointF from, QPointF to,
                           const std::vector<QColor>& colors, double alpha) {
    if (colors.empty()) return;
    if (colors.size() == 1) {
        QColor c = colors.front();
        c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
        painter.fillPath(path, c);
        return;
    }
    const QRectF box = path.boundingRect();
    const auto bands = gradientBands(box, from, to, colors);
    if (bands.size() == 1) {
        painter.fillPath(path, brushOf(bands.front(), alpha));
        return;
    }
    // Each band fills only the stretch from its own start line to the next
    // band's, so translucent fills never pile up where bands meet; the
    // first and the last band run on past the box.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path, Qt::IntersectClip);
    // Strips meet at hard edges; smoothed ones would both be part transparent there and show a
    // seam. The path's clip was set before this.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const QPointF axis = to - from;
    // The axis has a length here, since a zero axis gives one band and has returned above.
    const QPointF u = axis / std::sqrt(dot(axis, axis));
    const QPointF v(-u.y(), u.x());
    qreal reach = 0;
    for (const auto& band : bands)
        for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            reach = std::max(reach, std::hypot(c.x() - band.start.x(), c.y() - band.start.y()));
    // No box corner is farther than this from a band's start, so strips reaching l to both sides
    // cover the box.
    const qreal l = reach + 1;
    for (size_t i = 0; i < bands.size(); ++i) {
        const QPointF a = i == 0 ? bands[i].start - u * l : bands[i].start;
        const QPointF b = i + 1 == bands.size() ? bands[i].start + u * l : bands[i + 1].start;
        const QPointF quad[4] = {a + v * l, a - v * l, b - v * l, b + v * l};
        painter.setBrush(brushOf(bands[i], alpha));
        painter.drawPolygon(quad, 4);
    }
    painter.restore();
}

} // namespace tolm
