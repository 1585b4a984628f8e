/*
 * Draws icon buttons and the few icons built from shapes instead of font glyphs. A button paints
 * its whole face itself, in theme colours read at each paint, while a small helper object keeps
 * its font at the interface scale so that its requested size follows too. The drawn icons map
 * fixed design coordinates onto the given box and restore the painter afterwards. The gear and the
 * two chat bubbles are cached paths that selected and unselected states share.
 */
#include "widgets/glyphs.h"
#include "widgets/scaled_size.h"

#include "widgets/theme/theme.h"
#include "widgets/theme/theme_colors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tolm {

namespace {

// Keeps a glyph button's font, and with it the size it asks for, at the
// interface scale: again when the scale changes (a style change), when it is
// shown and when it moves under another scope.
class GlyphButtonScale final : public QObject {
public:
    // The button is the parent, so the helper dies with it and button_ stays valid for the
    // helper's working life.
    GlyphButtonScale(QAbstractButton* button, double size) : QObject(button), button_(button), size_(size) {
        button->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
            event->type() == QEvent::ParentChange)
            apply();
        // False lets the button still handle the event itself.
        return false;
    }

private:
    void apply() {
        const QFont font = glyphFont(size_ * interfaceScaleOf(button_));
        // Comparing first avoids a needless font change, and the layout work it brings, on each
        // show or style event.
        if (button_->font() != font) button_->setFont(font);
    }

    QAbstractButton* button_;
    double size_;
};

} // namespace

GlyphButton::GlyphButton(Glyph glyph, Tint tint, QWidget* parent, double size)
    : QToolButton(parent), glyph_(glyph), tint_(tint), size_(size) {
    setAutoRaise(true);
    // The glyph's text stays for accessibility and for tests that read it.
    setButtonGlyph(this, glyph, size);
    // Replaces the unscaled font set just above with the scaled one at once; owned by the button,
    // so the pointer isn't kept.
    new GlyphButtonScale(this, size);
}

void GlyphButton::setGlyph(Glyph glyph) {
    glyph_ = glyph;
    // Also brings the glyph back if the owner had cleared the text, since an empty text suppresses
    // it when painting.
    setText(glyphText(glyph));
    update();
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (disk_) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(disk_(theme));
        p.drawEllipse(QRectF(rect()));
        p.restore();
    }
    // The glyph's size is app pixels: drawn at the interface scale in force.
    paintGlyphFace(p, *this, glyph_, size_ * interfaceScaleOf(this), tint_ ? tint_(theme) : theme.colors.headerIcon,
                   theme.colors.headerIconOverlay);
}

void paintSendGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    const double s = std::min(box.width(), box.height());
    const double k = s / 640;
    const QPointF centre = box.center();
    // Design point (496, 492) lands on the box centre. In a 24 pixel box k is 0.0375, so (297,
    // 290) lies about 7.5 left of and 7.6 above it.
    auto at = [&](double x, double y) { return centre + QPointF((x - 496) * k, (y - 492) * k); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, std::max(28 * k, 0.07 * s), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(297, 290), at(727, 290));
    p.drawLine(at(297, 290), at(500, 749));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(at(297, 290), 116 * k, 116 * k);
    p.drawEllipse(at(727, 290), 85 * k, 85 * k);
    p.drawEllipse(at(500, 749), 62 * k, 62 * k);
    p.restore();
}

const QPainterPath& settingsGearPath() {
    static const QPainterPath gear = [] {
        QPainterPath path;
        constexpr double pi = std::numbers::pi;
        for (int i = 0; i < 720; ++i) {
            const double theta = i * 2 * pi / 720;
            // Folds the angle into -30 to 30 degrees around the nearest tooth, the teeth being 60
            // degrees apart: 50 degrees gives -10, so v is 1/3.
            double u = std::fmod(theta + pi / 6, pi / 3);
            if (u < 0) u += pi / 3;
            u -= pi / 6;
            const double v = std::abs(u) / (pi / 6);
            // The power keeps w below v between the ends, which broadens the teeth: halfway to the
            // valley the radius is still about 9.9, between 10.3 at the tip and 8 in the valley.
            const double w = std::pow(v, 1.9);
            const double r = (std::cos(w * pi) + 1) * 2.3000000000000007 / 2 + 8;
            const QPointF point(12 + std::sin(theta) * r, 12 - std::cos(theta) * r);
            if (i == 0) path.moveTo(point);
            else path.lineTo(point);
        }
        path.closeSubpath();
        return path;
    }();
    return gear;
}

void paintSettingsGlyph(QPainter& p, const QRectF& box, bool selected, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3, 3);
    if (selected) {
        p.fillPath(settingsGearPath().subtracted(hole), color);
    } else {
        p.save();
        // The clip hides the outer half of the 4 unit stroke, leaving a 2 unit outline that
        // doesn't grow past the filled shape.
        p.setClipPath(settingsGearPath());
        p.strokePath(settingsGearPath(), QPen(color, 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.restore();
        p.strokePath(hole, QPen(color, 2));
    }
    p.restore();
}

namespace {

const QPainterPath& chatsFront() {
    static const QPainterPath front = [] {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(QPointF(1.2, 1.85), QPointF(18.8, 18.15)));
        QPainterPath tail;
        tail.moveTo(2.66, 14.5);
        tail.cubicTo(2.6, 16, 2, 17.3, 1.82, 18.1);
        tail.quadTo(1.82, 18.75, 2.5, 18.75);
        tail.lineTo(4.4, 18.62);
        tail.quadTo(5.6, 18.35, 7.3, 17.76);
        tail.lineTo(7.3, 12);
        tail.lineTo(2.66, 12);
        tail.closeSubpath();
        // Uniting the two leaves one outline, so stroking it draws no seam where the tail meets
        // the bubble.
        return ellipse.united(tail);
    }();
    return front;
}

const QPainterPath& chatsBack() {
    static const QPainterPath back = [] {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(QPointF(8.7, 7.15), QPointF(23.1, 20.45)));
        QPainterPath tail;
        tail.moveTo(22.21, 17);
        tail.cubicTo(21.85, 18.2, 22.4, 19.6, 22.55, 20.75);
        tail.quadTo(22.6, 21.4, 21.9, 21.4);
        tail.lineTo(20.5, 21.3);
        tail.quadTo(19.4, 20.8, 18.1, 20.13);
        tail.lineTo(18.1, 15);
        tail.lineTo(22.21, 15);
        tail.closeSubpath();
        QPainterPath gap;
        // Same centre as the front ellipse but 1.8 units larger all round; cutting it out keeps a
        // clear gap between the bubbles.
        gap.addEllipse(QRectF(QPointF(-0.6, 0.05), QPointF(20.6, 19.95)));
        return ellipse.united(tail).subtracted(gap);
    }();
    return back;
}

} // namespace

void paintChatsGlyph(QPainter& p, const QRectF& box, bool selected, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    if (selected) {
        p.fillPath(chatsFront(), color);
    } else {
        p.save();
        p.setClipPath(chatsFront());
        p.strokePath(chatsFront(), QPen(color, 4));
        p.restore();
    }
    // The back bubble is filled in both states; only the front one changes.
    p.fillPath(chatsBack(), color);
    p.restore();
}

double switchKnobX(double canvasWidth, double position) {
    const double trackLeft = (canvasWidth - 31) / 2;
    // At width 37 the track starts at 3, so the centre runs from 10 to 27. Position isn't clamped
    // here; paintSwitch does that before calling.
    return trackLeft + 7 + position * 17;
}

void paintSwitch(QPainter& p, const QRectF& box, double position, const QColor& trackOff, const QColor& trackOn,
                 const QColor& knob) {
    const double t = std::clamp(position, 0.0, 1.0);
    const QColor c = lerpColor(trackOff, trackOn, t);
    const QRectF track(box.left() + (box.width() - 31) / 2, box.top() + (box.height() - 14) / 2, 31, 14);
    const QPointF knobCentre(box.left() + switchKnobX(box.width(), t), box.top() + box.height() / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(track, 7, 7);
    // A disk in the track's colour, 2 units wider in radius than the knob, forms a ring around it.
    // The sizes are fixed: a larger box only centres the switch.
    p.drawEllipse(knobCentre, 10, 10);
    p.setBrush(knob);
    p.drawEllipse(knobCentre, 8, 8);
    p.restore();
}

} // namespace tolm
