/*
 * Sizes and places the controls that share the end of the input bar and routes mouse presses to
 * them. One pure function, layoutSendSlot, computes the rectangles; the widget uses it for its
 * size hint, for placing its children and for testing presses, so all three rest on the same
 * geometry. New buttons, a new row, a changed state or a resize end in arrange. In the wide state
 * a press is latched and passed on to the send button until its release.
 */
#include "features/input/send_slot.h"

#include "widgets/theme/composer_metrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

// Everything is set against the right and bottom edges. Narrow, a 48 by 48 button and a 96 by 40
// row give a slot of 144 by 48, with the button at (96, 0) and the row at (0, 8). Wide, the row
// adds nothing to the width, so its rectangle may start left of zero.
SendSlotLayout layoutSendSlot(bool wide, QSizeF button, std::optional<QSizeF> attach, QSizeF min, QSizeF max) {
    SendSlotLayout out;
    double w = 0;
    double h = 0;
    if (wide) {
        w = std::isnan(button.width()) ? button.width() : std::max(button.width(), kComposerMetrics.sendSlotWideWidth);
        h = button.height();
    } else {
        w = button.width() + (attach ? attach->width() : 0);
        h = std::max(button.height(), attach ? attach->height() : 0.0);
    }
    // std::clamp needs min no larger than max. The default min is a default QSizeF, -1 by -1,
    // which holds no real size back; placeIn passes one size as both limits, which forces the
    // result to the widget's actual size.
    w = std::clamp(w, min.width(), max.width());
    h = std::clamp(h, min.height(), max.height());
    out.size = {w, h};
    out.button = QRectF(QPointF(w - button.width(), h - button.height()), button);
    if (attach)
        out.attach = QRectF(QPointF(w - button.width() - attach->width(), h - attach->height()), *attach);
    if (wide) out.sendArea = QRectF(QPointF(0, 0), out.size);
    return out;
}

// Progress may run past its ends: at 1.1 opacity stays 1 while scale, with smallest 0.5, reaches
// 1.05. Below 0 it clamps to exactly 0, the value gone compares against.
double FadeScale::opacity() const { return std::clamp(progress, 0.0, 1.0); }

SlotHit hitSendSlot(const SendSlotLayout& layout, bool wide, QPointF at, const FadeScale& attachFade) {
    if (!QRectF(QPointF(0, 0), layout.size).contains(at)) return SlotHit::none;
    if (wide) return SlotHit::button;
    if (layout.button.contains(at)) return SlotHit::button;
    if (layout.attach && layout.attach->contains(at) && !attachFade.gone()) return SlotHit::attach;
    return SlotHit::none;
}

// ---- AttachSendSlot

AttachSendSlot::AttachSendSlot(QWidget* parent) : QWidget(parent), area_(new QWidget(this)) {
    setObjectName(QStringLiteral("send-slot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    area_->setObjectName(QStringLiteral("message-send-area"));
    area_->setAttribute(Qt::WA_TransparentForMouseEvents);
    area_->hide();
}

// setParent hides a widget, so one that is already a child is left alone, and one taken over here
// has to be shown again by the caller.
void AttachSendSlot::setButtons(QWidget* send, QWidget* mic) {
    send_ = send;
    mic_ = mic;
    for (QWidget* b : {send, mic})
        if (b && b->parentWidget() != this) b->setParent(this);
    updateGeometry();
    arrange();
}

void AttachSendSlot::setAttachRow(QWidget* row) {
    row_ = row;
    if (row && row->parentWidget() != this) row->setParent(this);
    updateGeometry();
    arrange();
}

// Unlike the other setters this one does not reparent. The geometry is given in the slot's
// coordinates, so the overlay should already be its child.
void AttachSendSlot::setOverlay(QWidget* overlay) {
    overlay_ = overlay;
    arrange();
}

void AttachSendSlot::setState(bool attachAllowed, bool sending) {
    if (attachAllowed == allowed_ && sending == sending_) return;
    allowed_ = attachAllowed;
    sending_ = sending;
    updateGeometry();
    arrange();
}

QSizeF AttachSendSlot::buttonSize() const {
    QSizeF out;
    for (const QWidget* b : {send_.data(), mic_.data()})
        // As a layout would size it: a fixed size wins over the hint.
        if (b) out = out.expandedTo(QSizeF(b->sizeHint().expandedTo(b->minimumSize()).boundedTo(b->maximumSize())));
    return out;
}

SendSlotLayout AttachSendSlot::placeIn(QSizeF size) const {
    std::optional<QSizeF> row;
    if (allowed_ && row_) row = QSizeF(row_->sizeHint());
    return layoutSendSlot(wide(), buttonSize(), row, size, size);
}

SendSlotLayout AttachSendSlot::placed() const { return placeIn(QSizeF(size())); }

QSize AttachSendSlot::sizeHint() const {
    std::optional<QSizeF> row;
    if (allowed_ && row_) row = QSizeF(row_->sizeHint());
    return layoutSendSlot(wide(), buttonSize(), row).size.toSize();
}

bool AttachSendSlot::event(QEvent* event) {
    // A child changed its size or was shown or hidden: the slot changes with it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
        return true;
    }
    return QWidget::event(event);
}

void AttachSendSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void AttachSendSlot::arrange() {
    const SendSlotLayout at = placed();
    for (QWidget* b : {send_.data(), mic_.data()})
        if (b) b->setGeometry(at.button.toRect());
    if (row_) {
        if (at.attach) row_->setGeometry(at.attach->toRect());
        // A leaving row takes no press: the slot sends.
        row_->setAttribute(Qt::WA_TransparentForMouseEvents, wide());
    }
    area_->setVisible(at.sendArea.has_value());
    if (at.sendArea) area_->setGeometry(at.sendArea->toRect());
    area_->lower();
    if (overlay_) overlay_->setGeometry(rect());
}

void AttachSendSlot::forward(QMouseEvent* event) {
    QWidget* button = send_.data();
    if (!button || !button->isVisible()) return;
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent moved(event->type(), centre, button->mapToGlobal(centre), event->button(), event->buttons(),
                      event->modifiers());
    QCoreApplication::sendEvent(button, &moved);
}

void AttachSendSlot::mousePressEvent(QMouseEvent* event) {
    const SendSlotLayout at = placed();
    // Latched at the press, so moves and the release reach the send button even if the slot stops
    // being wide meanwhile. The default fade is never read, because a wide hit is decided before
    // it.
    forwarding_ = wide() && hitSendSlot(at, true, event->position(), {}) == SlotHit::button;
    if (!forwarding_) {
        QWidget::mousePressEvent(event);
        return;
    }
    forward(event);
}

void AttachSendSlot::mouseMoveEvent(QMouseEvent* event) {
    if (forwarding_) forward(event);
    else QWidget::mouseMoveEvent(event);
}

void AttachSendSlot::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the release is passed on, so whatever the button's click sets off finds the
    // gesture over.
    if (!std::exchange(forwarding_, false)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    forward(event);
}

} // namespace tolm
