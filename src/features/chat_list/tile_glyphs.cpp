/*
 * Paints the small icons of a chat row into a box the caller gives. Most go through square and
 * paintGlyph, which draw one glyph of the icon font centred at the size of the shorter side. The
 * pin adds a rotation, and the new-chat glyph and the mention badge are built from shapes and
 * text. Where a function changes the caller's painter itself, it saves and restores the state.
 */
#include "features/chat_list/tile_glyphs.h"

#include "widgets/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// The square of the shorter side of box, centred.
QRectF square(const QRectF& box) {
    // A box of 30 x 20 at (0, 0) gives a side of 20 and the square (5, 0, 20, 20).
    const double side = std::min(box.width(), box.height());
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

} // namespace

void paintCheckGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::check, color, b.width());
}

void paintClockGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::schedule, color, b.width());
}

void paintPinGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // The icon font's pin, turned by 45 degrees about the box's centre.
    const QRectF b = square(box);
    p.save();
    // The origin moves to the centre first, as rotate turns about the origin. The glyph's square
    // is then laid around it: a side of 20 gives (-10, -10, 20, 20).
    p.translate(b.center());
    p.rotate(45);
    paintGlyph(p, QRectF(-b.width() / 2, -b.height() / 2, b.width(), b.height()), Glyph::push_pin, color, b.width());
    p.restore();
}

void paintDragHandleGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::drag_handle, color, b.width());
}

void paintExclamationGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::priority_high, color, b.width());
}

void paintMutedGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::volume_off, color, b.width());
}

void paintArchiveGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::archive, color, b.width());
}

void paintBinGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const QRectF b = square(box);
    paintGlyph(p, b, Glyph::delete_outline, color, b.width());
}

void paintNewChatGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // The bubble, built once: a circle and its tail.
    static const QPainterPath bubble = [] {
        QPainterPath circle;
        // The circle spans 1.76 to 23.12 across and 0.87 to 22.23 down, so it stays inside the
        // 24-unit grid.
        circle.addEllipse(QPointF(12.44, 11.55), 10.68, 10.68);
        // The tail starts on the circle's rim at (3.26, 17), swings out to the lower left and
        // meets the rim again at (7.4, 20.97). Its last two corners lie inside the circle, so no
        // gap shows between the two.
        QPainterPath tail(QPointF(3.26, 17));
        tail.cubicTo(QPointF(2.95, 18.3), QPointF(2.15, 19.6), QPointF(2.15, 20.9));
        tail.quadTo(QPointF(2.15, 21.85), QPointF(2.9, 21.85));
        tail.lineTo(QPointF(4.1, 21.75));
        tail.quadTo(QPointF(5.7, 21.45), QPointF(7.4, 20.97));
        tail.lineTo(QPointF(7.4, 15));
        tail.lineTo(QPointF(3.26, 15));
        tail.closeSubpath();
        // United into one outline: with the path's default odd-even fill, simply adding the tail
        // would leave the overlap unfilled.
        return circle.united(tail);
    }();
    // Drawn in a layer of its own, so the cleared plus shows what lies below.
    const QSize size(static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height())));
    // A box without width or height would give a null image, which can't be painted on.
    if (size.isEmpty()) return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The layer has the device's pixels: 24 units at a ratio of 1.5 make 36 pixels. The ratio set
    // on it keeps the drawing below in logical units.
    QImage layer(size * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has ended before the layer is drawn.
        QPainter l(&layer);
        l.setRenderHint(QPainter::Antialiasing);
        // Each axis is scaled on its own, so a box that isn't square stretches the bubble.
        l.scale(box.width() / 24, box.height() / 24);
        l.fillPath(bubble, color);
        // Clear removes what the pen covers, so the pen's black is never seen; its width and round
        // caps shape the plus. Each stroke is 7.3 long plus the caps, 9.8 units in all.
        l.setCompositionMode(QPainter::CompositionMode_Clear);
        l.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
        l.drawLine(QPointF(12.44 - 3.65, 11.55), QPointF(12.44 + 3.65, 11.55));
        l.drawLine(QPointF(12.44, 11.55 - 3.65), QPointF(12.44, 11.55 + 3.65));
    }
    p.drawImage(box.topLeft(), layer);
}

void paintMentionBadge(QPainter& p, const QRectF& box, const Theme& theme, std::optional<QColor> fill,
                       std::optional<QColor> text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill.value_or(theme.colors.mentionBadge));
    p.drawEllipse(box);
    TextStyle style = theme.text.badge.withWeight(700);
    style.height = 1.0;
    p.setFont(style.font());
    // The pen was off to leave the circle without an outline; text is drawn with the pen, so it is
    // set again here.
    p.setPen(text.value_or(theme.colors.background));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("@"));
    p.restore();
}

} // namespace tolm::chatlist
