/*
 * Draws the photo being edited and turns mouse input into changes of the screen's edit, with the
 * open tab deciding what a gesture means. layoutFrame sets the image rectangle and scale that
 * painting, hit tests and point conversion share, so it must run again whenever the canvas size,
 * crop or tab changes. A press only stores its point; the first drag past the tap slop starts a
 * gesture, and the release either ends that gesture or counts as a tap. The angle wheel below
 * works on the same crop and leans it between -45 and 45 degrees.
 */
#include "features/photo_editor/photo_editor_canvas.h"

#include "data/photo/photo_render.h"
#include "features/photo_editor/photo_editor_screen.h"
#include "widgets/theme/photo_editor_metrics.h"
#include "widgets/theme/theme.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace tolm {

namespace {

// Movement below this is a tap, not a gesture.
constexpr double kEditorTapSlop = 3;
constexpr double kEditorMinSide = 32;

} // namespace

QString angleLabel(double angle) {
    // Zero has a fixed text, which also covers negative zero because it compares equal to 0. An
    // angle of 12.34 gives "12.3" before the sign.
    const QString number = angle == 0 ? QStringLiteral("0.0") : QString::number(angle, 'f', 1);
    return number + QChar(0x00BA);
}

PhotoEditorCanvas::PhotoEditorCanvas(PhotoEditorScreen* screen) : QWidget(screen), screen_(screen) {
    setObjectName(QStringLiteral("editor-canvas"));
    setMouseTracking(false);
}

void PhotoEditorCanvas::layoutFrame() {
    // While an edge is dragged, the frame keeps its start scale. Fitting it again at each step
    // would rescale the picture under the pointer.
    if (dragRect_) {
        imageRect_ = *dragRect_;
        scale_ = startScale_;
        return;
    }
    const PhotoCrop& crop = screen_->crop();
    const double m = screen_->tab() == EditorTab::crop ? photoEditorMetrics().cropMargin : 0;
    const double freeW = std::max(1.0, width() - 2 * m), freeH = std::max(1.0, height() - 2 * m);
    // The smaller ratio makes both sides fit. On an 800 by 600 canvas with a margin of 50, a 1400
    // by 500 crop gets min(0.5, 1) = 0.5 and is shown as 700 by 250 at (50, 175).
    scale_ = std::min(freeW / crop.size().width(), freeH / crop.size().height());
    const QSizeF shown = crop.size() * scale_;
    imageRect_ = QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QPointF PhotoEditorCanvas::toSourcePoint(QPointF point) const {
    // Takes off the frame's offset and scale first, then lets the crop map the point back to the
    // source picture. The result is right only while imageRect_ and scale_ match the current crop.
    return toSource(screen_->crop(), (point - imageRect_.topLeft()) / scale_);
}

// Answers which edges a point grips: -1 for left or top, 1 for right or bottom, 0 for neither on
// that axis. With a reach of 20 and a frame from x 100 to 500, a point at x 110 halfway down gives
// {-1, 0}, and one near a corner sets both values.
std::optional<std::pair<int, int>> PhotoEditorCanvas::handleAt(QPointF p) const {
    const double reach = photoEditorMetrics().handleReach;
    const QRectF r = imageRect_;
    const QRectF grown = r.adjusted(-reach, -reach, reach, reach);
    // Without this test, a point far above the frame but in line with its left edge would count as
    // a grip.
    if (p.x() < grown.left() || p.y() < grown.top() || p.x() >= grown.right() || p.y() >= grown.bottom())
        return std::nullopt;
    // Left is tried before right, and top before bottom below, so in a frame narrower than the
    // reach the left or top edge wins.
    const int h = std::abs(p.x() - r.left()) <= reach ? -1 : std::abs(p.x() - r.right()) <= reach ? 1 : 0;
    const int v = std::abs(p.y() - r.top()) <= reach ? -1 : std::abs(p.y() - r.bottom()) <= reach ? 1 : 0;
    if (h == 0 && v == 0) return std::nullopt;
    return std::pair{h, v};
}

std::optional<std::size_t> PhotoEditorCanvas::textAt(QPointF p) const {
    const QPointF q = toSourcePoint(p);
    const auto& texts = screen_->edit().texts;
    // Runs from the back, so where texts overlap the last one in the list is hit. An empty list
    // never enters the loop.
    for (std::size_t i = texts.size(); i-- > 0;)
        if (paintTextHit(texts[i], q)) return i;
    return std::nullopt;
}

void PhotoEditorCanvas::pressAt(QPointF p) {
    pressedAt_ = p;
    last_ = p;
    moved_ = false;
}

void PhotoEditorCanvas::dragTo(QPointF p) {
    if (!last_) return;
    if (!moved_) {
        // last_ stays at the press until the slop is passed, so the first step below carries the
        // whole movement so far and none of it is lost.
        if (QLineF(pressedAt_, p).length() < kEditorTapSlop) return;
        moved_ = true;
        // The gesture starts where the press was.
        switch (screen_->tab()) {
        case EditorTab::crop:
            // No handle means the drag moves the picture instead of an edge. The crop and scale at
            // the start are kept because every resize step is worked out from them.
            handle_ = handleAt(pressedAt_);
            startCrop_ = screen_->crop();
            startScale_ = scale_;
            dragSum_ = {};
            break;
        case EditorTab::draw: screen_->beginStroke(toSourcePoint(pressedAt_)); break;
        case EditorTab::text:
            if (const auto t = textAt(pressedAt_)) {
                // A copy, since change() below may replace the edit that a reference would point
                // into.
                const PaintText text = screen_->edit().texts[*t];
                // The whole drag is one history step.
                screen_->change(screen_->edit());
                screen_->select(text.id);
            }
            break;
        }
    }
    const QPointF delta = p - *last_;
    last_ = p;
    switch (screen_->tab()) {
    case EditorTab::crop: {
        // Empty when the gesture began on another tab, so there is nothing to resize or move from.
        if (!startCrop_) break;
        if (!handle_) {
            screen_->setCrop(screen_->crop().moved(-delta / scale_));
            break;
        }
        // Resizing uses the total movement since the start, not single steps, so rounding does not
        // build up.
        dragSum_ += delta;
        const QPointF s = dragSum_ / startScale_;
        const auto [h, v] = *handle_;
        // Outward movement counts as growth on either side. At a start scale of 0.5, pulling the
        // right edge 30 to the right, or the left edge 30 to the left, adds 60 image pixels.
        const double left = h == -1 ? -s.x() : 0, right = h == 1 ? s.x() : 0;
        const double top = v == -1 ? -s.y() : 0, bottom = v == 1 ? s.y() : 0;
        const PhotoCrop candidate = startCrop_->resized(left, top, right, bottom);
        // Refused (too small or past the picture): the last accepted size stays.
        if (candidate == *startCrop_ && !dragSum_.isNull() && screen_->crop() != *startCrop_) break;
        // The frame's edges move on screen; the picture stays where it is.
        const double angle = startCrop_->angle() * std::numbers::pi / 180;
        const QPointF moved = candidate.center() - startCrop_->center();
        // Turns the shift of the centre by the crop's angle, from the picture's axes into those of
        // the frame on screen.
        const QPointF out(moved.x() * std::cos(angle) - moved.y() * std::sin(angle),
                          moved.x() * std::sin(angle) + moved.y() * std::cos(angle));
        const double dw = candidate.size().width() - startCrop_->size().width();
        const double dh = candidate.size().height() - startCrop_->size().height();
        // Splits the size change between two opposite sides using the centre's shift. If the width
        // grows by 60 at the right only, the centre moves by 30, giving gl = (60 - 60) / 2 = 0 and
        // gr = (60 + 60) / 2 = 60.
        const double gl = (dw - 2 * out.x()) / 2, gr = (dw + 2 * out.x()) / 2;
        const double gt = (dh - 2 * out.y()) / 2, gb = (dh + 2 * out.y()) / 2;
        // The start frame at the start scale, its sides moved by the growths.
        const QSizeF startShown = startCrop_->size() * startScale_;
        const QPointF startTopLeft((width() - startShown.width()) / 2, (height() - startShown.height()) / 2);
        // Must be set before layoutFrame runs below, which then takes this rectangle over as it
        // is.
        dragRect_ = QRectF(startTopLeft, startShown)
                        .adjusted(-gl * startScale_, -gt * startScale_, gr * startScale_, gb * startScale_);
        screen_->setCrop(candidate);
        layoutFrame();
        update();
        break;
    }
    case EditorTab::draw: screen_->extendStroke(toSourcePoint(p)); break;
    case EditorTab::text: {
        const PaintText* text = screen_->selectedText();
        if (!text) break;
        const PhotoCrop& crop = screen_->crop();
        // The difference of two mapped points drops the crop's offset but keeps its turn and
        // mirroring, so the text follows the pointer in a turned photo too.
        const QPointF move = toSource(crop, delta / scale_) - toSource(crop, QPointF());
        screen_->replaceText(text->copyWith({.center = text->center + move}), false);
        break;
    }
    }
}

void PhotoEditorCanvas::release(QPointF p) {
    if (!last_) return;
    last_.reset();
    if (moved_) {
        switch (screen_->tab()) {
        case EditorTab::crop:
            startCrop_.reset();
            handle_.reset();
            // With the held frame gone, layoutFrame fits the new crop to the canvas and centres it
            // again.
            dragRect_.reset();
            layoutFrame();
            update();
            break;
        case EditorTab::draw: screen_->endStroke(); break;
        case EditorTab::text: break;
        }
        return;
    }
    // From here on it was a tap: it sets a dot when drawing, and on the text tab it starts a new
    // text on an empty spot, selects an unselected text or opens the selected one for writing.
    switch (screen_->tab()) {
    case EditorTab::crop: break;
    case EditorTab::draw: screen_->dot(toSourcePoint(p)); break;
    case EditorTab::text: {
        const auto t = textAt(p);
        if (!t) {
            screen_->writeText(std::nullopt, toSourcePoint(p));
            break;
        }
        const int id = screen_->edit().texts[*t].id;
        if (screen_->selectedId() == id) {
            screen_->writeText(id);
        } else {
            screen_->select(id);
        }
        break;
    }
    }
}

void PhotoEditorCanvas::zoomAt(QPointF p, double factor) {
    // No zoom during a crop drag: the next resize step is computed from the crop at the start and
    // would overwrite it.
    if (screen_->tab() != EditorTab::crop || startCrop_ || factor == 1) return;
    const QPointF focus = (p - imageRect_.center()) / scale_;
    screen_->setCrop(screen_->crop().zoomed(focus, factor));
}

void PhotoEditorCanvas::resizeEvent(QResizeEvent*) { layoutFrame(); }

void PhotoEditorCanvas::mousePressEvent(QMouseEvent* event) {
    // Refusing the press while saving is enough to stop the gesture, because dragTo and release do
    // nothing without last_.
    if (event->button() == Qt::LeftButton && !screen_->saving()) pressAt(event->position());
}

void PhotoEditorCanvas::mouseMoveEvent(QMouseEvent* event) { dragTo(event->position()); }

void PhotoEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) release(event->position());
}

void PhotoEditorCanvas::wheelEvent(QWheelEvent* event) {
    event->accept();
    const double steps = event->angleDelta().y();
    // Equal turns up and down give inverse factors: 120 gives about 1.65 and -120 about 0.61.
    if (steps != 0) zoomAt(event->position(), std::exp(steps / 240.0));
}

void PhotoEditorCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& m = photoEditorMetrics();
    const bool cropping = screen_->tab() == EditorTab::crop;
    const PhotoEdit& edit = screen_->edit();
    painter.save();
    painter.setClipRect(rect());
    painter.translate(imageRect_.topLeft());
    painter.scale(scale_, scale_);
    const std::optional<PaintStroke>& live = screen_->stroke();
    paintPhotoEdit(painter, screen_->image(), edit, !cropping, live ? &*live : nullptr);
    const PaintText* selected = screen_->tab() == EditorTab::text ? screen_->selectedText() : nullptr;
    if (selected) {
        // The crop's matrix stands on the left and so applies first: source points go into the
        // crop, then onto the canvas. The text's own centre and angle can then be used directly.
        painter.setTransform(edit.crop.matrix() * painter.transform());
        painter.translate(selected->center);
        // The text's angle is in radians, while the painter expects degrees.
        painter.rotate(selected->angle * 180 / std::numbers::pi);
        const QSizeF box = paintTextSize(*selected);
        // The padding follows the font: size 50 adds 10 to each dimension, 5 on either side.
        const double grow = 0.2 * selected->fontSize;
        const QRectF frame(-(box.width() + grow) / 2, -(box.height() + grow) / 2, box.width() + grow,
                           box.height() + grow);
        // Divided by the scale the painter applies, so the line keeps its width on screen.
        painter.setPen(QPen(m.selection, 1.5 / scale_));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 0.3 * selected->fontSize, 0.3 * selected->fontSize);
    }
    painter.restore();
    if (!cropping) return;
    const QRectF r = imageRect_;
    QPainterPath veil;
    veil.addRect(rect());
    QPainterPath hole;
    hole.addRect(r);
    painter.fillPath(veil.subtracted(hole), m.cropVeil);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r);
    if (startCrop_) {
        painter.setPen(QPen(m.gridLine, 0.5));
        for (int i = 1; i <= 2; ++i) {
            // Lines at thirds of the frame: one 300 wide starting at x 100 gets them at 200 and
            // 300.
            const double x = r.left() + r.width() * i / 3, y = r.top() + r.height() * i / 3;
            painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
    }
    QPen corner(Qt::white, 3);
    // Square caps reach past the line ends, so the two strokes fill the outer corner without a
    // notch.
    corner.setCapStyle(Qt::SquareCap);
    painter.setPen(corner);
    const double l = m.cornerMark;
    for (const QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        // Each mark runs inwards from its corner. The exact comparison holds because the corners
        // are taken from the same rectangle.
        const double dx = c.x() == r.left() ? l : -l, dy = c.y() == r.top() ? l : -l;
        painter.drawLine(c, c + QPointF(dx, 0));
        painter.drawLine(c, c + QPointF(0, dy));
    }
}

AngleWheel::AngleWheel(PhotoEditorScreen* screen, QWidget* parent) : QWidget(parent), screen_(screen) {
    setObjectName(QStringLiteral("editor-wheel"));
    setFixedHeight(int(photoEditorMetrics().wheelHeight));
    setCursor(Qt::SizeHorCursor);
}

void AngleWheel::dragBy(double dx) {
    // Dragging right lowers the angle: at 0.1 degrees a pixel, a drag of 50 takes 10 degrees to 5.
    const double angle = std::clamp(screen_->crop().angle() - dx * photoEditorMetrics().wheelDegreesPerPixel, -45.0, 45.0);
    screen_->setCrop(screen_->crop().leaning(angle));
}

void AngleWheel::mousePressEvent(QMouseEvent* event) { lastX_ = event->position().x(); }

void AngleWheel::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    dragBy(x - lastX_);
    lastX_ = x;
}

void AngleWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QColor color = theme.colors.onMediaOverlay;
    const double w = width(), h = height(), c = w / 2;
    const double angle = screen_->crop().angle();
    const double perPixel = photoEditorMetrics().wheelDegreesPerPixel;
    for (int v = -45; v <= 45; v += 5) {
        // The current angle always falls at the centre, and a lower angle moves the ticks right,
        // so the scale follows the pointer.
        const double x = (v - angle) / perPixel + c;
        if (x < 0 || x > w) continue;
        const double d = std::min(1.0, std::abs(x - c) / c);
        QColor tick = color;
        // Ticks fade towards the ends: opacity is 0.8 at the centre, 0.6 halfway out and 0 at the
        // edge.
        tick.setAlphaF(float((1 - d * d) * 0.8));
        painter.setPen(QPen(tick, 1.5));
        // Multiples of 15 get the longer tick, negative ones too, as their remainder is also 0.
        const double length = v % 15 == 0 ? 12 : 7;
        painter.drawLine(QPointF(x, h - 6 - length), QPointF(x, h - 6));
    }
    painter.setPen(QPen(color, 2.5));
    painter.drawLine(QPointF(c, h - 24), QPointF(c, h - 2));
    painter.setFont(theme.text.mediaTime.font());
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, w, 16), Qt::AlignHCenter | Qt::AlignTop, angleLabel(angle));
}

} // namespace tolm
