/*
 * Draws a round icon button by hand and runs a caller's action on a click. The busy flag ties the
 * parts together: setBusy() shows the spinner child and repaints, paintEvent() then leaves the
 * glyph out, and the click handler asks active() before it calls the action. The button is not
 * disabled for this, so the circle keeps its look.
 */
#include "features/groups/group_fab.h"

#include "widgets/busy_ring.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm {

GroupFab::GroupFab(const QString& label, Glyph icon, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), action_(std::move(action)) {
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The 8 extra leave room for the shadow: with a circle of 48 the button is 56, the circle
    // spans 3 to 51 from the top, and the widest shadow ends at 55.5.
    setScaledFixedSize(this, QSizeF(kContactsMetrics.groupFabSide + 8, kContactsMetrics.groupFabSide + 8));
    ring_ = new BusyRing(22, 2, Theme::of(this).colors.onAccent, this);
    setScaledFixedSize(ring_, QSizeF(22, 22));
    ring_->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (active()) action_();
    });
}

void GroupFab::setAction(std::function<void()> action) {
    action_ = std::move(action);
    update();
}

void GroupFab::setBusy(bool busy) {
    busy_ = busy;
    ring_->setVisible(busy);
    update();
}

QSize GroupFab::sizeHint() const {
    const int side = scaledPixels(this, kContactsMetrics.groupFabSide + 8);
    return {side, side};
}

void GroupFab::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (ring_) ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2 - 1);
}

void GroupFab::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = interfaceScaleOf(this);
    const double side = kContactsMetrics.groupFabSide * scale;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0 - 1, side, side);
    // The raised look: a soft shadow under the circle.
    for (int i = 3; i >= 1; --i) {
        QColor shade = theme.colors.fabShadow;
        // The rings go from the widest to the narrowest with 0.1, 0.2 and 0.3 of the shadow's
        // alpha, and as they overlap the shade deepens towards the circle.
        shade.setAlphaF(static_cast<float>(shade.alphaF() * 0.3 * (4 - i) / 3));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        const double grow = i * scale;
        p.drawEllipse(circle.translated(0, 1.5 * scale).adjusted(-grow, -grow, grow, grow));
    }
    p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
    p.drawEllipse(circle);
    if (!busy_) paintGlyph(p, circle, icon_, theme.colors.onAccent, 24 * scale);
}

} // namespace tolm
