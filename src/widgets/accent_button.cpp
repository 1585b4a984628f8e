/*
 * Paints the button itself and lays a child ring over it, shown only while busy. setBusy switches
 * the enabled state, the ring and the label together, so the three can't disagree after it
 * returns.
 */
#include "widgets/accent_button.h"

#include "widgets/busy_ring.h"
#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm {

AccentButton::AccentButton(const QString& label, Look look, QWidget* parent) : QAbstractButton(parent), look_(look) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(look_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ring_ = new BusyRing(look_.ringSide, look_.ringStroke, Theme::of(parent ? parent : this).colors.onAccent, this);
    ring_->hide();
}

void AccentButton::setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    ring_->setVisible(busy);
    update();
}

QSize AccentButton::sizeHint() const { return {240, look_.height}; }

void AccentButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // No layout places the ring, so it is centred by hand on each resize: in a 240 by 48 button a
    // ring of 22 lands at 109, 13.
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void AccentButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
    // A negative radius such as kPill becomes half the current height, 24 for a height of 48.
    const double r = look_.radius < 0 ? height() / 2.0 : look_.radius;
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (busy_) return;
    p.setPen(theme.colors.onAccent);
    p.setFont(theme.text.buttonLabel.font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tolm
