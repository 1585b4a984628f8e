/*
 * Draws a column of rows around a chosen index and turns it by wheel, keys and drag. User input
 * goes through turnTo, which emits turned only if setIndex really changed the index, so pushing
 * against the end of a wheel that does not loop is silent. setIndex keeps the index in range, and
 * painting wraps the neighbouring rows by the same rule. Labels are fetched through the callback
 * at each paint, not stored.
 */
#include "widgets/wheel_picker.h"

#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

WheelPicker::WheelPicker(int count, Label label, Look look, QWidget* parent)
    : QWidget(parent), count_(std::max(0, count)), label_(std::move(label)), look_(std::move(look)) {
    setFocusPolicy(Qt::StrongFocus);
    setRows(5);
}

TextStyle WheelPicker::plainLook(const Theme& theme) { return theme.text.body.withColor(theme.colors.text); }

void WheelPicker::setItems(int count, Label label, int index) {
    count_ = std::max(0, count);
    label_ = std::move(label);
    // Comes after count_ is replaced, as the index is limited by the new count.
    setIndex(index);
}

void WheelPicker::setRows(int rows) {
    rows_ = rows;
    setScaledFixedHeight(this, rows_ * kWidgetsMetrics.wheelRowHeight);
    update();
}

void WheelPicker::setOffset(double appPixels) {
    offset_ = appPixels;
    update();
}

void WheelPicker::setLooping(bool looping) {
    looping_ = looping;
    update();
}

void WheelPicker::setIndex(int index) {
    // C++ keeps the sign in a remainder, hence the second step: with 24 rows, -1 gives -1, then
    // 23. An empty wheel takes the other branch, which yields 0.
    if (looping_ && count_ > 0) index_ = ((index % count_) + count_) % count_;
    else index_ = std::clamp(index, 0, std::max(0, count_ - 1));
    update();
}

void WheelPicker::turnTo(int index) {
    const int before = index_;
    setIndex(index);
    if (index_ != before) Q_EMIT turned(index_);
}

void WheelPicker::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120 units. Finer devices send less, so the fraction is kept: two
    // events of 60 make 0.5 and then 1.0, one step. Turning away from the user lowers the index.
    wheelRest_ += event->angleDelta().y() / 120.0;
    const int steps = int(wheelRest_);
    wheelRest_ -= steps;
    if (steps) turnTo(index_ - steps);
    event->accept();
}

void WheelPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) turnTo(index_ - 1);
    else if (event->key() == Qt::Key_Down) turnTo(index_ + 1);
    else QWidget::keyPressEvent(event);
}

void WheelPicker::mousePressEvent(QMouseEvent* event) {
    // Moves are measured from the press, not from the previous move, so rounding errors do not add
    // up. At scale 1 with rows of 42, 60 pixels down is 1.43 rows, rounded to one row back.
    dragFrom_ = event->position().y();
    dragIndex_ = index_;
}

void WheelPicker::mouseMoveEvent(QMouseEvent* event) {
    // Snaps to whole rows while dragged.
    turnTo(dragIndex_ - int(std::lround((event->position().y() - dragFrom_) / (kWidgetsMetrics.wheelRowHeight * interfaceScaleOf(this)))));
}

void WheelPicker::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rows in app pixels times the scale.
    const double k = interfaceScaleOf(this);
    const double rowHeight = kWidgetsMetrics.wheelRowHeight * k;
    const TextStyle style = look_(theme);
    QFont font = style.font();
    font.setPixelSize(int(std::lround(18 * k)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(font);
    const QColor base = style.colorOr(theme.colors.text);
    const double c = rows_ * rowHeight / 2.0;
    const int half = rows_ / 2;
    // With 5 rows d runs from -2 to 2, with 3 from -1 to 1; an odd number puts the chosen row in
    // the middle.
    for (int d = -half; d <= half; ++d) {
        int i = index_ + d;
        // A short looping wheel repeats itself: with 2 rows and index 0, d = 2 shows row 0 again.
        // Without looping, places past either end stay blank.
        if (looping_ && count_ > 0) i = ((i % count_) + count_) % count_;
        if (i < 0 || i >= count_) continue;
        // The look's own alpha is multiplied by 1 in the middle, 0.55 one row away and 0.275 two
        // rows away.
        QColor color = base;
        // Rows away from the middle turn away on the cylinder: fainter.
        color.setAlphaF(float(color.alphaF() * (d == 0 ? 1.0 : 0.55 / std::abs(d))));
        p.setPen(color);
        p.drawText(QRectF(offset_ * k, c - rowHeight / 2.0 + d * rowHeight, width(), rowHeight), Qt::AlignCenter,
                   label_(i));
    }
    // The outer edges of the two lines lie 21 above and below the centre, so they enclose 42, one
    // row.
    p.fillRect(QRectF(0, c - 21 * k, width(), 2 * k), theme.colors.accent);
    p.fillRect(QRectF(0, c + (21 - 2) * k, width(), 2 * k), theme.colors.accent);
}

int wheelRowsFor(const QWidget* widget) {
    // The app's window, not the sheet's own: a dialog keeps its parent.
    while (widget && widget->parentWidget()) widget = widget->parentWidget();
    const QSize size = widget ? widget->size() : QSize();
    // A square window gets 5, and so does a null widget, whose default QSize is -1 by -1.
    return size.width() > size.height() ? 3 : 5;
}

} // namespace tolm
