#include "features/chat_list/tile_glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// The square of the shorter side of box, centred; u is one 24th of it.
QRectF square(const QRectF& box) {
    const double side = std::min(box.width(), box.height());
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

// The painter of one glyph: antialiased, given back as it was; s is the
// square the glyph is drawn in, u one 24th of its side.
struct GlyphBox {
    GlyphBox(QPainter& painter, const QRectF& box) : p(painter), s(square(box)), u(s.width() / 24) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
    }
    ~GlyphBox() { p.restore(); }
    GlyphBox(const GlyphBox&) = delete;
    GlyphBox& operator=(const GlyphBox&) = delete;

    QPainter& p;
    const QRectF s;
    const double u;
};

} // namespace

void paintCheckGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 2.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(s.topLeft() + QPointF(5 * u, 12.5 * u));
    path.lineTo(s.topLeft() + QPointF(9.5 * u, 17 * u));
    path.lineTo(s.topLeft() + QPointF(19 * u, 7.5 * u));
    p.drawPath(path);
}

void paintClockGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(s.adjusted(2 * u, 2 * u, -2 * u, -2 * u));
    QPainterPath hands(s.topLeft() + QPointF(12 * u, 7 * u));
    hands.lineTo(s.topLeft() + QPointF(12 * u, 12.5 * u));
    hands.lineTo(s.topLeft() + QPointF(16 * u, 14.5 * u));
    p.drawPath(hands);
}

void paintPinGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.translate(s.center());
    p.rotate(45);
    p.translate(-12 * u, -12 * u);
    QPainterPath head;
    head.moveTo(8 * u, 3 * u);
    head.lineTo(16 * u, 3 * u);
    head.lineTo(15 * u, 5 * u);
    head.lineTo(15 * u, 10 * u);
    head.lineTo(18 * u, 14 * u);
    head.lineTo(6 * u, 14 * u);
    head.lineTo(9 * u, 10 * u);
    head.lineTo(9 * u, 5 * u);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12 * u, 14 * u), QPointF(12 * u, 21 * u));
}

void paintDragHandleGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(s.topLeft() + QPointF(4 * u, 9.5 * u), s.topLeft() + QPointF(20 * u, 9.5 * u));
    p.drawLine(s.topLeft() + QPointF(4 * u, 14.5 * u), s.topLeft() + QPointF(20 * u, 14.5 * u));
}

void paintExclamationGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 3.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(s.topLeft() + QPointF(12 * u, 4 * u), s.topLeft() + QPointF(12 * u, 14 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(s.topLeft() + QPointF(12 * u, 19.5 * u), 2 * u, 2 * u);
}

void paintMutedGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    QPainterPath speaker;
    speaker.moveTo(s.topLeft() + QPointF(3 * u, 9 * u));
    speaker.lineTo(s.topLeft() + QPointF(7 * u, 9 * u));
    speaker.lineTo(s.topLeft() + QPointF(12 * u, 4 * u));
    speaker.lineTo(s.topLeft() + QPointF(12 * u, 20 * u));
    speaker.lineTo(s.topLeft() + QPointF(7 * u, 15 * u));
    speaker.lineTo(s.topLeft() + QPointF(3 * u, 15 * u));
    speaker.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(speaker);
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(s.topLeft() + QPointF(15 * u, 9 * u), s.topLeft() + QPointF(21 * u, 15 * u));
    p.drawLine(s.topLeft() + QPointF(21 * u, 9 * u), s.topLeft() + QPointF(15 * u, 15 * u));
}

void paintArchiveGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s.left() + 3 * u, s.top() + 4 * u, 18 * u, 5 * u));
    p.drawRect(QRectF(s.left() + 5 * u, s.top() + 9 * u, 14 * u, 11 * u));
    p.drawLine(QPointF(s.left() + 10 * u, s.top() + 13 * u), QPointF(s.left() + 14 * u, s.top() + 13 * u));
}

void paintBinGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const GlyphBox g(p, box);
    const QRectF& s = g.s;
    const double u = g.u;
    p.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s.left() + 4 * u, s.top() + 6 * u), QPointF(s.left() + 20 * u, s.top() + 6 * u));
    p.drawLine(QPointF(s.left() + 9 * u, s.top() + 3.5 * u), QPointF(s.left() + 15 * u, s.top() + 3.5 * u));
    p.drawRect(QRectF(s.left() + 6 * u, s.top() + 8 * u, 12 * u, 13 * u));
}

void paintNewChatGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // The bubble, built once: a circle and its tail.
    static const QPainterPath bubble = [] {
        QPainterPath circle;
        circle.addEllipse(QPointF(12.44, 11.55), 10.68, 10.68);
        QPainterPath tail(QPointF(3.26, 17));
        tail.cubicTo(QPointF(2.95, 18.3), QPointF(2.15, 19.6), QPointF(2.15, 20.9));
        tail.quadTo(QPointF(2.15, 21.85), QPointF(2.9, 21.85));
        tail.lineTo(QPointF(4.1, 21.75));
        tail.quadTo(QPointF(5.7, 21.45), QPointF(7.4, 20.97));
        tail.lineTo(QPointF(7.4, 15));
        tail.lineTo(QPointF(3.26, 15));
        tail.closeSubpath();
        return circle.united(tail);
    }();
    // Drawn in a layer of its own, so the cleared plus shows what lies below.
    const QSize size(static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height())));
    if (size.isEmpty()) return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage layer(size * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter l(&layer);
        l.setRenderHint(QPainter::Antialiasing);
        l.scale(box.width() / 24, box.height() / 24);
        l.fillPath(bubble, color);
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
    p.setPen(text.value_or(theme.colors.background));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("@"));
    p.restore();
}

} // namespace tolm::chatlist
