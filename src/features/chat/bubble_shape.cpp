/*
 * Builds the outline of a message bubble and paints it with shadow, fill and overlay. paintBubble
 * draws one shape, or lays two over each other while one morphs into the other, and hands each to
 * paintShape. That tries a store of ready pictures, held per thread, and otherwise fills the path
 * directly. paintOne does the drawing for both ways, so they follow the same steps.
 */
#include "features/chat/bubble_shape.h"

#include "widgets/theme/message_row_metrics.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <list>

namespace tolm::bubble {

QPainterPath bubblePath(QSizeF size, const BubbleShape& shape) {
    // A scale of zero or below counts as 1. Dividing the size first makes the mapped outline fill
    // the asked size: 200 wide at scale 2 is laid out 100 wide.
    if (shape.scale > 0 && shape.scale != 1) {
        // Laid out in app pixels, then grown to the window's.
        BubbleShape plain = shape;
        plain.scale = 1;
        const double k = shape.scale;
        return QTransform::fromScale(k, k).map(bubblePath(size / k, plain));
    }
    const double w = size.width(), h = size.height();
    // Half the body's width and half the height bound each radius, so neighbouring corners never
    // overlap. A wide box 20 high holds radii up to 10.
    const double limit = std::clamp(std::min((w - kMessageRowMetrics.tailColumn) / 2, h / 2), 0.0, 17.0);
    const double base = std::clamp(shape.radius, 0.0, 17.0);
    const auto fit = [&](double r) { return std::clamp(r, 0.0, limit); };
    const double rR = fit(base);
    const double rTL = fit(shape.joinedAbove && base > 6 ? 6 : base);
    const double rBL = fit(shape.joinedBelow && base > 6 ? 6 : base);
    const double x0 = kMessageRowMetrics.tailColumn;

    QPainterPath p;
    p.moveTo(x0 + rTL, 0);
    p.lineTo(w - rR, 0);
    p.arcTo(QRectF(w - 2 * rR, 0, 2 * rR, 2 * rR), 90, -90);
    p.lineTo(w, h - rR);
    p.arcTo(QRectF(w - 2 * rR, h - 2 * rR, 2 * rR, 2 * rR), 0, -90);
    if (shape.hasTail) {
        p.lineTo(kMessageRowMetrics.tailColumn - 5.4, h);
        // In a low box the tail's curve would end above the start of the top corner. In a wide box
        // of height 20 and radius 17, rTL is 10 and h - 11 is 9, so a straight edge is used.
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
    // The whole box is mirrored, x to w - x, so the tail column moves to the right and the box
    // stays in place.
    if (shape.outgoing)
        return QTransform(-1, 0, 0, 1, w, 0).map(p);
    return p;
}

double cubicEase(double x1, double y1, double x2, double y2, double t) {
    // Written as a negation so that a NaN t also gives 0.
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
    // Forty halvings leave an interval of 2^-40, about 1e-12, however steep the curve.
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
        p.fillPath(path.translated(0, shape.scale > 0 ? shape.scale : 1), fill.shadow);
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

// Bubbles of one colour are copied from pictures kept for their size and
// shape: filling a rounded outline costs many times more than copying it,
// and every frame of a list's motion paints every bubble in view.
class KeptBubbles {
public:
    // False where a picture cannot stand for the bubble (a gradient that
    // belongs to the view, a scaled or turned painter): painted directly then.
    bool paint(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill) {
        if (fill.colors.size() >= 2 && fill.viewport) return false;
        const QTransform device = p.deviceTransform();
        if (device.type() > QTransform::TxTranslate || p.compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
        // Opacity is not in the key: the painter applies it when the picture is drawn, so a fading
        // bubble reuses one picture. Anything new that changes how paintOne draws a solid bubble
        // must be added here.
        Key key{size, shape, fill.colors.empty() ? QColor() : fill.colors.front(), fill.shadow,
                fill.overlay.value_or(QColor()), p.renderHints()};
        auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.key == key; });
        if (it == kept_.end()) {
            // The margin leaves room for antialiased edges, the extra row for the shadow: at scale
            // 1, 100 by 40 takes 102 by 43.
            const QSize pixels(int(std::ceil(size.width())) + 2 * kMargin, int(std::ceil(size.height())) + 1 + 2 * kMargin);
            QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                // The inner block ends this painter before picture is moved into the list.
                QPainter q(&picture);
                q.setRenderHints(p.renderHints());
                q.translate(kMargin, kMargin);
                paintOne(q, size, shape, fill);
            }
            bytes_ += std::size_t(picture.sizeInBytes());
            kept_.push_front(Entry{key, std::move(picture)});
            // The least recently used pictures go first. The newest stays even if it alone exceeds
            // the budget, because it is drawn from the front below.
            while (bytes_ > kBudget && kept_.size() > 1) {
                bytes_ -= std::size_t(kept_.back().picture.sizeInBytes());
                kept_.pop_back();
            }
        } else if (it != kept_.begin()) {
            // Relinks the found entry without copying its picture, so front() is the wanted one on
            // both branches.
            kept_.splice(kept_.begin(), kept_, it);
        }
        // Placed on whole pixels, as the text over it is.
        const QPointF at = device.map(QPointF(0, 0));
        p.save();
        // Only a translation can be in force here, so device and painter offsets are equal: an
        // origin at 10.4 is shifted by -0.4.
        p.translate(std::round(at.x()) - at.x(), std::round(at.y()) - at.y());
        p.drawImage(QPoint(-kMargin, -kMargin), kept_.front().picture);
        p.restore();
        return true;
    }

private:
    struct Key {
        QSizeF size;
        BubbleShape shape;
        QColor color, shadow, overlay;
        QPainter::RenderHints hints;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QImage picture;
    };
    static constexpr int kMargin = 1;
    // About two screens of bubbles.
    static constexpr std::size_t kBudget = std::size_t(3) << 20;
    std::list<Entry> kept_;
    std::size_t bytes_ = 0;
};

void paintShape(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill) {
    // One store per painting thread.
    thread_local KeptBubbles kept;
    if (!kept.paint(p, size, shape, fill)) paintOne(p, size, shape, fill);
}

} // namespace

void paintBubble(QPainter& p, QSizeF size, const BubbleShape& shape, const BubbleFill& fill,
                 const std::optional<BubbleShape>& from, double morph) {
    if (!from || *from == shape || morph >= 1) {
        paintShape(p, size, shape, fill);
        return;
    }
    const double t = cubicEase(0.19919472913616398, 0.010644531250000006, 0.27920937042459737, 0.91025390625, morph);
    // The lower shape is not faded, so the body does not turn translucent midway. A tail can come
    // or go only in the upper shape: gaining one fades the new shape in, losing one fades the old
    // shape out.
    const bool newFades = shape.hasTail || !from->hasTail;
    const BubbleShape& under = newFades ? *from : shape;
    const BubbleShape& over = newFades ? shape : *from;
    paintShape(p, size, under, fill);
    const double opacity = p.opacity();
    p.setOpacity(opacity * (newFades ? t : 1 - t));
    paintShape(p, size, over, fill);
    p.setOpacity(opacity);
}

} // namespace tolm::bubble
