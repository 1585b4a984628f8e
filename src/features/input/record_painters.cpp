/*
 * Paints the recording animation from a RecordMotion, which is read here but not advanced.
 * RecordControlsPainter draws the floating part back to front: waves, circle, icon, lock pill and
 * hint bubble. It notes in frame_ what it drew. RecordStatusPainter draws the bar: the dot, which
 * turns into a throw into a bin, and the timer, whose text layouts are cached between frames.
 * Colours come from RecordColors, and partly transparent groups go through inLayer(). The free
 * glyph functions save and restore the painter, so they can be called from either place.
 */
#include "features/input/record_painters.h"
#include "features/chat/bubble_shape.h"

#include "widgets/glyphs.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontDatabase>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm {

namespace record_painting {

constexpr QRgb kBrandFirst = 0xFF6D5DF6u;
constexpr QRgb kBrandSecond = 0xFF3B3FC4u;

// Multiplies the alpha the colour already has: one at 0.5 with a = 0.3 ends at 0.15.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
    return c;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Draws with opacity a as one layer, so overlapping strokes do not show
// through each other; the layer is made only when a is below 1.
template <class Draw>
void inLayer(QPainter& painter, double a, const QRectF& bounds, Draw&& draw) {
    // At full opacity draw works on the caller's own painter, so a transform or pen it sets stays
    // there unless restored. In a layer it starts with a default pen, brush and font. A draw
    // function must therefore set all it uses, and its caller must undo what it leaves behind.
    if (a >= 1) {
        draw(painter);
        return;
    }
    if (a <= 0) return;
    const QTransform world = painter.worldTransform();
    // The layer covers only the mapped bounds, so whatever draw paints outside them is cut off
    // when a is below 1.
    const QRect area = world.mapRect(bounds).toAlignedRect();
    if (area.isEmpty()) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels and tagged with the ratio, so the layer stays sharp on high-density
    // screens while drawing keeps logical units.
    QImage layer((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        // The same transform as the target, then shifted so that the area's corner falls on the
        // layer's origin.
        inner.setWorldTransform(world * QTransform::fromTranslate(-area.x(), -area.y()));
        draw(inner);
    }
    painter.save();
    // area is already in mapped coordinates; keeping the transform would apply it twice.
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * a);
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A rectangle with its own radius per corner.
QPainterPath cornerRect(const QRectF& r, double tl, double tr, double br, double bl) {
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Neither easing clamps its input, unlike those in the motion model; callers pass t through
// clamp01() first.
double easeOut(double t) { return bubble::cubicEase(0, 0, 0.58, 1, t); }
double easeIn(double t) { return bubble::cubicEase(0.42, 0, 1, 1, t); }

// The icon font's microphone where it is installed.
bool hasIconFont() {
    static const bool has = QFontDatabase::families().contains(QStringLiteral("MaterialIcons"));
    return has;
}

} // namespace record_painting


// Some colours serve several parts: bin also colours the lock, the pause bars and the resume
// microphone, and pill also fills the hole in the lock.
RecordColors RecordColors::of(const Theme& theme) {
    const auto& c = theme.colors;
    RecordColors out;
    out.dot = c.recordDot;
    out.bin = c.inputIcon;
    out.glyph = QColor(Qt::white);
    out.pill = c.inputBar;
    out.shadow = c.glassShadow;
    out.hintBubble = c.servicePill;
    out.hintText = c.onServicePill;
    out.slideArrow = c.slideToCancelText;
    out.timer = c.recordTimerText;
    return out;
}

// Centred on the painter's origin, so callers translate to the target point first.
void paintMicGlyph(QPainter& painter, double size, const QColor& color) {
    painter.save();
    if (record_painting::hasIconFont()) {
        QFont font(QStringLiteral("MaterialIcons"));
        font.setPixelSize(int(std::lround(size)));
        painter.setFont(font);
        painter.setPen(color);
        const QString glyph(QChar(0xE3E1));
        // Twice as wide as the font size, which leaves the glyph room to be centred.
        const QRectF box(-size, -size / 2, 2 * size, size);
        painter.drawText(box, Qt::AlignCenter, glyph);
        painter.restore();
        return;
    }
    // The same microphone drawn on a 24 grid centred on the origin.
    painter.scale(size / 24, size / 24);
    painter.translate(-12, -12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(9, 2, 6, 12), 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.7));
    QPainterPath cup;
    cup.moveTo(17.3, 11);
    cup.cubicTo(17.3, 14, 14.8, 16.1, 12, 16.1);
    cup.cubicTo(9.2, 16.1, 6.7, 14, 6.7, 11);
    painter.drawPath(cup);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(11, 16.5, 2, 4.5));
    painter.restore();
}

// A chevron that points left, 4 wide and 10 high, at the left edge and centred vertically.
void paintSlideArrow(QPainter& painter, QSizeF size, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(record_painting::roundPen(color, 1.6));
    const double h = size.height() / 2;
    const QPointF points[] = {{4, h - 5}, {0, h}, {4, h + 5}};
    painter.drawPolyline(points, 3);
    painter.restore();
}

// value is the filled share of the ring, starting at the top: 0.25 sweeps 1440 sixteenths, a
// quarter turn. Values above 1 draw a full ring and zero or less draws nothing.
void paintMinuteRing(QPainter& painter, QSizeF size, double value, const QColor& color) {
    if (value <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, so the stroke stays inside size.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts angles counter-clockwise in 1/16 degrees: clockwise is negative.
    painter.drawArc(box, 90 * 16, -int(std::lround(std::min(value, 1.0) * 360 * 16)));
    painter.restore();
}

void paintRoundVideoGlyph(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by the shorter side keeps the 24-unit drawing undistorted and centred in a box that
    // is not square.
    const double scale = std::min(box.width(), box.height()) / 24;
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-12, -12);
    painter.setPen(record_painting::roundPen(color, 1.9));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(3, 6.5), QPointF(15, 17.5)), 3.4, 3.4);
    const QPointF lens[] = {{17.6, 10.9}, {20.6, 8.9}, {20.6, 15.1}, {17.6, 13.1}};
    painter.drawPolygon(lens, 4);
    painter.restore();
}

// ---- The floating controls

RecordControlsPainter::RecordControlsPainter(RecordMotion& motion, RecordColors colors, QString hint, QFont hintFont)
    : motion_(motion), colors_(std::move(colors)) {
    const QColor first = QColor::fromRgba(record_painting::kBrandFirst);
    const QColor second = QColor::fromRgba(record_painting::kBrandSecond);
    // Both waves use the midpoint of the two gradient colours at different opacities, so they
    // match the circle.
    const QColor middle((first.red() + second.red()) / 2, (first.green() + second.green()) / 2,
                        (first.blue() + second.blue()) / 2);
    bigWave_ = record_painting::withAlpha(middle, 0.3);
    smallWave_ = record_painting::withAlpha(middle, 0.15);
    hintFont.setPixelSize(14);
    hint_ = std::make_unique<QTextLayout>(hint, hintFont);
    // The hint is laid out once here and only drawn later. Lines wrap at 220 and are stacked by
    // their heights.
    hint_->beginLayout();
    QTextLine line = hint_->createLine();
    double height = 0;
    double width = 0;
    while (line.isValid()) {
        line.setLineWidth(220);
        line.setPosition(QPointF(0, height));
        height += line.height();
        // The widest natural line, not the 220 limit, sets the bubble's width, so a short hint
        // gets a narrow bubble.
        width = std::max(width, line.naturalTextWidth());
        line = hint_->createLine();
    }
    hint_->endLayout();
    hintSize_ = QSizeF(width, height);
}

void RecordControlsPainter::paint(QPainter& painter) const {
    // Cleared before the early return, so an inactive model leaves an empty record and not that of
    // the last frame.
    frame_ = {};
    if (!motion_.active) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    frame_.drawn = true;
    // Only the circle, its waves and its icon follow the finger sideways; the pill and the hint
    // keep their place.
    const QPointF c(kCentre.x() + motion_.circleShift(), kCentre.y());
    frame_.centre = c;
    if (motion_.wavesShown()) {
        frame_.waves = motion_.bigWaveScale() > 0 || motion_.tinyWaveScale() > 0;
        wave(painter, motion_.bigBlob, bigWave_, c, motion_.bigWaveScale());
        wave(painter, motion_.smallBlob, smallWave_, c, motion_.tinyWaveScale());
    }
    const double r = motion_.circleRadius();
    const double a = motion_.circleAlpha();
    if (r > 0 && a > 0) {
        frame_.radius = r;
        painter.save();
        painter.translate(c);
        // The circle is drawn with radius 1 and scaled, so the gradient defined on the unit square
        // grows with it.
        painter.scale(r, r);
        QLinearGradient gradient(QPointF(-1, -1), QPointF(1, 1));
        gradient.setColorAt(0, QColor::fromRgba(record_painting::kBrandFirst));
        gradient.setColorAt(1, QColor::fromRgba(record_painting::kBrandSecond));
        painter.setOpacity(painter.opacity() * std::min(a, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(0, 0), 1.0, 1.0);
        painter.restore();
        // The icon comes after the restore, so it does not scale with the radius. It is drawn only
        // while the circle is.
        marks(painter, c);
    }
    lock(painter);
    hint(painter);
    painter.restore();
}

// The blob is not const because path() rebuilds its stored outline. It is drawn around the origin
// so that scaling leaves its centre at c.
void RecordControlsPainter::wave(QPainter& painter, RecordBlob& blob, const QColor& color, QPointF c,
                                 double scale) const {
    if (scale <= 0) return;
    painter.save();
    painter.translate(c);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(blob.path(QPointF(0, 0)));
    painter.restore();
}

// Exchanges the microphone or camera for the send icon as sendShown() rises. At 0.5 both are drawn
// at half size and half of the icon opacity.
void RecordControlsPainter::marks(QPainter& painter, QPointF c) const {
    const double a = motion_.iconAlpha();
    const double s = motion_.sendShown();
    if (a <= 0) return;
    if (s < 1) mark(painter, c, false, 1 - s, a * (1 - s));
    if (s > 0) mark(painter, c, true, s, a * s);
}

void RecordControlsPainter::mark(QPainter& painter, QPointF c, bool send, double scale, double opacity) const {
    if (scale <= 0 || opacity <= 0) return;
    (send ? frame_.send : frame_.mark) = true;
    painter.save();
    painter.translate(c);
    painter.scale(scale, scale);
    // The bounds leave a margin around the 26 and 24 unit glyphs. The translations inside are
    // undone by the restore below.
    record_painting::inLayer(painter, opacity, QRectF(-16, -16, 32, 32), [&](QPainter& p) {
        if (send) {
            p.translate(-13, -13);
            paintSendGlyph(p, QRectF(0, 0, 26, 26), colors_.glyph);
        } else if (motion_.video) {
            p.translate(-12, -12);
            paintRoundVideoGlyph(p, QRectF(0, 0, 24, 24), colors_.glyph);
        } else {
            paintMicGlyph(p, 24, colors_.glyph);
        }
    });
    painter.restore();
}

// Draws the pill and one glyph that changes with the gesture. The padlock's shackle sinks while
// its body splits into two pause bars, and after a pause these give way to a microphone. p runs
// from 0 to 1 as lock turns to pause, u is 1 at rest and 0 at full lift, and q fades in the
// microphone.
void RecordControlsPainter::lock(QPainter& painter) const {
    const double s = motion_.lockScale();
    if (s <= 0) return;
    frame_.lockScale = s;
    const QRectF R = motion_.lockRect().translated(kCentre);
    const double m = motion_.lockMiddle() + kCentre.y();
    const double p = motion_.pauseShown();
    const double u = 1 - motion_.lift / 57;
    painter.save();
    // Scales about the glyph's height in the middle column, so the pill grows and shrinks in
    // place.
    painter.translate(48, m);
    painter.scale(s, s);
    painter.translate(-48, -m);

    // A soft shadow (blur of sigma 3 as widening rings), then the pill.
    painter.setPen(Qt::NoPen);
    const QColor shadow = record_painting::withAlpha(colors_.shadow, 0.25);
    // The rings reach 4, 3 and 2 beyond the pill and overlap, each with a third of the shadow's
    // opacity, so the shadow darkens in steps toward the edge.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setBrush(record_painting::withAlpha(shadow, 1.0 / 3));
        const double grow = 1 + ring;
        painter.drawRoundedRect(R.adjusted(-grow, -grow, grow, grow), kComposerMetrics.record.lockPillRadius + grow,
                                kComposerMetrics.record.lockPillRadius + grow);
    }
    painter.setBrush(colors_.pill);
    painter.drawRoundedRect(R, kComposerMetrics.record.lockPillRadius, kComposerMetrics.record.lockPillRadius);

    // The padlock body is 2 larger on each side than the pause glyph. k falls to 0 as p reaches 1,
    // and it is also the radius of the hole.
    const double k = (1 - p) * 2;
    const auto& rm = kComposerMetrics.record;
    const QRectF G(QPointF(rm.lockGlyphLeft - k, m - k),
                   QPointF(rm.lockGlyphLeft + rm.lockGlyphSide + k, m + rm.lockGlyphSide + k));
    frame_.lockGlyph = G;
    const QPointF g = G.center();
    const double q = motion_.resumeShown();
    if (q < 1) {
        record_painting::inLayer(painter, 1 - q, QRectF(g.x() - 24, g.y() - 24, 48, 48), [&](QPainter& d) {
            d.save();
            d.translate(0, (1 - u) * 2);
            const double rotation = motion_.lockRotation();
            // Rotates about the glyph's centre; moving back by -g afterwards keeps the coordinates
            // below unchanged.
            d.translate(g);
            d.rotate(rotation);
            d.translate(-g);
            if (p != 1) {
                d.save();
                // Gap between shackle and body: at rest it moves between 0 and 1.5 with the
                // bounce, and at full lift it is 2.
                const double e = 2 + ((1 - motion_.bounce) * 1.5 - 2) * u;
                // The 12 * p term lowers the shackle into the body while the bars form, so nothing
                // stands out when it stops being drawn at p = 1.
                d.translate(44, m - k - 6 - e + 12 * p + 2 * motion_.snap());
                // A positive tilt turns the shackle further than the body, about a point on its
                // right leg, so the lock looks open. Once the tilt is zero or negative the two
                // move together.
                if (rotation > 0) {
                    d.translate(8, 8);
                    d.rotate(rotation);
                    d.translate(-8, -8);
                }
                d.setPen(record_painting::roundPen(colors_.bin, 1.7));
                d.setBrush(Qt::NoBrush);
                d.drawLine(QPointF(8, 4), QPointF(8, 6 + 4 * (1 - p)));
                QPainterPath arc;
                // Without this move the path would begin at its origin and draw an extra line to
                // the arc.
                arc.arcMoveTo(QRectF(0, 0, 8, 8), 0);
                arc.arcTo(QRectF(0, 0, 8, 8), 0, 180);
                d.drawPath(arc);
                // The left leg starts at 4, so a value of 4 shows only the pen's round end.
                // Unlocked it grows with the bounce; after locking at full lift it extends to 8 as
                // snap() reaches 1, which closes the shackle.
                const double leg = 4 + (motion_.locked ? 0 : 4 * motion_.bounce * u) + 4 * motion_.snap() * (1 - u);
                d.drawLine(QPointF(0, 4), QPointF(0, leg));
                d.restore();
            }
            d.setPen(Qt::NoPen);
            d.setBrush(colors_.bin);
            if (p > 0) {
                frame_.pauseBars = true;
                // The outer corners go from 3 to 1.5 and the inner ones from 0 to 1.5. Near p = 0
                // the halves therefore still look like the one rounded body; at p = 0.5 the radii
                // are 2.25 and 0.75 with a gap of 1.66.
                const double outer = 3 + (1.5 - 3) * p;
                const double inner = 1.5 * p;
                d.drawPath(record_painting::cornerRect(QRectF(QPointF(G.left(), G.top()), QPointF(g.x() - 1.66 * p, G.bottom())),
                                      outer, inner, inner, outer));
                d.drawPath(record_painting::cornerRect(QRectF(QPointF(g.x() + 1.66 * p, G.top()), QPointF(G.right(), G.bottom())),
                                      inner, outer, outer, inner));
            } else {
                d.drawRoundedRect(G, 3, 3);
            }
            // The keyhole is painted in the pill's colour over the body and shrinks away with k.
            if (p != 1) {
                d.setBrush(colors_.pill);
                d.drawEllipse(g, k, k);
            }
            d.restore();
        });
    }
    if (q > 0) {
        frame_.resume = true;
        // Fades in at the same centre while the layer above fades out, so the two opacities add up
        // to 1.
        record_painting::inLayer(painter, q, QRectF(g.x() - 16, g.y() - 16, 32, 32), [&](QPainter& d) {
            d.save();
            d.translate(g);
            paintMicGlyph(d, 22, colors_.bin);
            d.restore();
        });
    }
    painter.restore();
}

void RecordControlsPainter::hint(QPainter& painter) const {
    const double a = motion_.hintAlpha;
    if (a <= 0) return;
    const double w = hintSize_.width();
    const double h = hintSize_.height();
    // The bubble extends to the left with the text width. The text begins 8 inside its left edge,
    // and the height is the text height plus 6.
    const QRectF B(QPointF(22 - w, 44), QPointF(kComposerMetrics.record.hintRight, h + 50));
    frame_.hintBubble = B;
    // The margin of 8 makes room for the tail, which reaches 6 below the bubble.
    record_painting::inLayer(painter, a, B.adjusted(-8, -8, 8, 8), [&](QPainter& d) {
        d.setPen(Qt::NoPen);
        d.setBrush(colors_.hintBubble);
        d.drawRoundedRect(B, kComposerMetrics.record.hintRadius, kComposerMetrics.record.hintRadius);
        const QPointF tail[] = {{42, B.bottom()}, {48, B.bottom() + 6}, {54, B.bottom()}};
        d.drawPolygon(tail, 3);
        d.setPen(colors_.hintText);
        hint_->draw(&d, QPointF(30 - w, 46));
        // h / 2 + 47 is the bubble's vertical middle; the bounce lifts the arrow by up to 3.
        const double y = h / 2 + 47 - 3 * motion_.bounce;
        d.setPen(record_painting::roundPen(colors_.hintText, 1.5));
        const QPointF arrow[] = {{43, y + 4}, {48, y}, {53, y + 4}};
        d.drawPolyline(arrow, 3);
    });
}

// ---- The bar's status

RecordStatusPainter::RecordStatusPainter(const RecordMotion& motion, RecordColors colors, QFont font)
    : motion_(motion), colors_(std::move(colors)), font_(std::move(font)) {}

// Lays out the whole text but makes part of it transparent: either the rolling characters or all
// the others. Hidden characters still take up their space, so the separately drawn layouts line
// up. layOut() must fill rolled_ first.
std::unique_ptr<QTextLayout> RecordStatusPainter::line(const QString& text, bool visibleWhenRolled) const {
    auto layout = std::make_unique<QTextLayout>(text, font_);
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < text.size(); ++i) {
        const bool rolled = std::size_t(i) < rolled_.size() && rolled_[std::size_t(i)];
        if (rolled == visibleWhenRolled) continue;
        QTextCharFormat hidden;
        hidden.setForeground(QColor(Qt::transparent));
        formats.push_back({i, 1, hidden});
    }
    layout->setFormats(formats);
    layout->beginLayout();
    QTextLine l = layout->createLine();
    if (l.isValid()) {
        // Wide enough that the timer stays on one line.
        l.setLineWidth(1e6);
        l.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

// Rebuilds the layouts only when a text has changed; a frame that only moves the roll reuses them.
// layouts_ counts the rebuilds.
void RecordStatusPainter::layOut() {
    const QString text = motion_.timerText;
    // The model keeps previousText after the roll has ended, so roll decides whether it still
    // matters.
    const QString previous = motion_.roll > 0 ? motion_.previousText : QString();
    if (main_ && text == laidText_ && previous == laidPrevious_) return;
    laidText_ = text;
    laidPrevious_ = previous;
    ++layouts_;
    rolled_.assign(std::size_t(text.size()), false);
    // Equal lengths keep previous[i] in range. The last character, the tenths, is left out and
    // changes in place. From "0:06,9" to "0:07,0" only the 7 rolls. Without a previous text
    // nothing is marked, and main_ shows it all.
    if (previous.size() == text.size())
        for (qsizetype i = 0; i + 1 < text.size(); ++i) rolled_[std::size_t(i)] = previous[i] != text[i];
    main_ = line(text, false);
    if (!previous.isEmpty()) {
        newDigits_ = line(text, true);
        oldDigits_ = line(previous, true);
    } else {
        newDigits_.reset();
        oldDigits_.reset();
    }
}

void RecordStatusPainter::paint(QPainter& painter, QSizeF size) {
    if (!motion_.active) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn before the shift and the bar's opacity apply, because the dot has its own exit and
    // must stay put while the text slides away.
    dot(painter, QPointF(17, size.height() / 2));
    const double a = motion_.barAlpha();
    if (a > 0) {
        layOut();
        // Must follow layOut(), which creates main_ on the first call.
        const double t = main_->lineCount() ? main_->lineAt(0).height() : 0;
        painter.translate(motion_.barShift() + 30, 0);
        record_painting::inLayer(painter, a, QRectF(QPointF(0, 0), size), [&](QPainter& d) {
            d.setPen(colors_.timer);
            const double y = size.height() / 2 - t / 2;
            main_->draw(&d, QPointF(0, y));
            const double r = motion_.roll;
            if (r > 0 && newDigits_ && oldDigits_) {
                const QRectF area(QPointF(0, -size.height()), QSizeF(size.width(), 3 * size.height()));
                // New digits come down from 15 above while the old ones sink by 15. At r = 0.4 the
                // new ones are 6 above their place at opacity 0.6, and the old ones 9 below at
                // 0.4.
                record_painting::inLayer(d, 1 - r, area, [&](QPainter& n) { newDigits_->draw(&n, QPointF(0, y - 15 * r)); });
                record_painting::inLayer(d, r, area, [&](QPainter& o) { oldDigits_->draw(&o, QPointF(0, y + 15 * (1 - r))); });
            }
        });
    }
    painter.restore();
}

// Draws the plain dot until bin() leaves 0, then the throw. Over its range the bin rises between
// 0.1 and 0.4, the dot lands at 0.6, the lid closes by 0.72, and the bin sinks and fades from 0.8.
void RecordStatusPainter::dot(QPainter& painter, QPointF centre) const {
    const double s = motion_.dotScale();
    if (s <= 0) return;
    const double b = motion_.bin();
    painter.save();
    painter.translate(centre);
    painter.scale(s, s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(record_painting::withAlpha(colors_.dot, motion_.dotAlpha()));
    if (b == 0) {
        painter.drawEllipse(QPointF(0, 0), 5.0, 5.0);
        painter.restore();
        return;
    }
    const double j = record_painting::clamp01(b / 0.6);
    const double e = record_painting::easeOut(record_painting::clamp01((b - 0.1) / 0.3));
    const double f = record_painting::easeIn(record_painting::clamp01((b - 0.8) / 0.2));
    const double g = record_painting::clamp01((b - 0.6) / 0.12);
    if (j < 1) {
        const double radius = 5 - 2 * j;
        // Half a sine wave: the dot climbs 14, returns to its start height at j = 1 and is then no
        // longer drawn. Its radius shrinks from 5 to 3.
        painter.drawEllipse(QPointF(0, -14 * std::sin(std::numbers::pi * j)), radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(record_painting::roundPen(record_painting::withAlpha(colors_.bin, e * (1 - f)), 1.5));
    // The bin comes up from 10 below as e grows and goes down by 8 as f grows.
    painter.translate(0, 10 * (1 - e) + 8 * f);
    const QPointF body[] = {{-5.5, -3}, {-4.5, 7}, {4.5, 7}, {5.5, -3}};
    painter.drawPolyline(body, 4);
    // Moves the origin to the lid's right end, which serves as its hinge.
    painter.translate(6.5, -5);
    // The lid opens with e up to 0.6 radians, about 34 degrees, with its left end raised. g brings
    // it back to level after the dot has landed.
    painter.rotate((1 - g) * 0.6 * e * 180 / std::numbers::pi);
    painter.drawLine(QPointF(-13, 0), QPointF(0, 0));
    painter.drawLine(QPointF(-8.5, -2), QPointF(-4.5, -2));
    painter.restore();
}

} // namespace tolm
