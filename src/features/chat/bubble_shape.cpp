#include "features/chat/bubble_shape.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

QPainterPath bubblePath(QSizeF size, const BubbleShape& shape) {
    const double w = size.width(), h = size.height();
    const double limit = std::clamp(std::min((w - kTailColumn) / 2, h / 2), 0.0, 17.0);
    const double base = std::clamp(shape.radius, 0.0, 17.0);
    const auto fit = [&](double r) { return std::clamp(r, 0.0, limit); };
    const double rR = fit(base);
    const double rTL = fit(shape.joinedAbove && base > 6 ? 6 : base);
    const double rBL = fit(shape.joinedBelow && base > 6 ? 6 : base);
    const double x0 = kTailColumn;

    QPainterPath p;
    p.moveTo(x0 + rTL, 0);
    p.lineTo(w - rR, 0);
    p.arcTo(QRectF(w - 2 * rR, 0, 2 * rR, 2 * rR), 90, -90);
    p.lineTo(w, h - rR);
    p.arcTo(QRectF(w - 2 * rR, h - 2 * rR, 2 * rR, 2 * rR), 0, -90);
    if (shape.hasTail) {
        p.lineTo(kTailColumn - 5.4, h);
        if (h - 11 < rTL) {
            p.lineTo(x0, rTL);
        } else {
            // The tail's curve: a quarter of the ellipse in (-7, h-21)-(6, h-1)
            // from 83 degrees down to 0, ending at (6, h - 11).
            const QRectF ellipse(QPointF(-7, h - 21), QPointF(6, h - 1));
            p.arcTo(ellipse, -83, 83);
            p.lineTo(x0, rTL);
        }
    } else {
        p.lineTo(x0 + rBL, h);
        p.arcTo(QRectF(x0, h - 2 * rBL, 2 * rBL, 2 * rBL), 270, -90);
        p.lineTo(x0, rTL);
    }
    p.arcTo(QRectF(x0, 0, 2 * rTL, 2 * rTL), 180, -90);
    p.closeSubpath();
    if (shape.outgoing)
        return QTransform(-1, 0, 0, 1, w, 0).map(p);
    return p;
}

double cubicEase(double x1, double y1, double x2, double y2, double t) {
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    const auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Solve x(s) = t by bisection; x is monotonic for control x in 0..1.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        (bez(x1, x2, s) < t ? lo : hi) = s;
    }
    return bez(y1, y2, s);
}

double easeOutQuint(double t) { return cubicEase(0.23, 1.0, 0.32, 1.0, std::clamp(t, 0.0, 1.0)); }

namespace {

void paintOne(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill) {
    const QPainterPath path = bubblePath(size, shape);
    if (fill.shadow.alpha() > 0)
        p.fillPath(path.translated(0, 1), fill.shadow);
    if (fill.colors.size() >= 2 && fill.viewport) {
        const QRectF v = *fill.viewport;
        QLinearGradient g = fill.dark ? QLinearGradient(v.topLeft(), v.bottomRight())
                                      : QLinearGradient(QPointF(0, v.top()), QPointF(0, v.bottom()));
        const double last = double(fill.colors.size() - 1);
        for (std::size_t i = 0; i < fill.colors.size(); ++i)
            g.setColorAt(double(i) / last, fill.colors[i]);
        p.fillPath(path, g);
    } else if (!fill.colors.empty()) {
        p.fillPath(path, fill.colors.front());
    }
    if (fill.overlay && fill.overlay->alpha() > 0)
        p.fillPath(path, *fill.overlay);
}

} // namespace

void paintBubble(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill,
                 const std::optional<BubbleShape>& from, double morph) {
    if (!from || *from == shape || morph >= 1) {
        paintOne(p, size, shape, fill);
        return;
    }
    const double t = cubicEase(0.19919472913616398, 0.010644531250000006, 0.27920937042459737, 0.91025390625, morph);
    const bool newFades = shape.hasTail || !from->hasTail;
    const BubbleShape& under = newFades ? *from : shape;
    const BubbleShape& over = newFades ? shape : *from;
    paintOne(p, size, under, fill);
    const double opacity = p.opacity();
    p.setOpacity(opacity * (newFades ? t : 1 - t));
    paintOne(p, size, over, fill);
    p.setOpacity(opacity);
}

} // namespace tolm::bubble
