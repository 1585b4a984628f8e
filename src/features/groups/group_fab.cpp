#include "features/groups/group_fab.h"

#include "widgets/busy_ring.h"
#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm {

GroupFab::GroupFab(const QString& label, Glyph icon, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), action_(std::move(action)) {
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    ring_ = new BusyRing(22, 2, Theme::of(this).colors.onAccent, this);
    ring_->move((width() - 22) / 2, (height() - 22) / 2 - 1);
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

void GroupFab::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kSide) / 2.0, (height() - kSide) / 2.0 - 1, kSide, kSide);
    // The raised look: a soft shadow under the circle.
    for (int i = 3; i >= 1; --i) {
        QColor shade = theme.colors.fabShadow;
        shade.setAlphaF(static_cast<float>(shade.alphaF() * 0.3 * (4 - i) / 3));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawEllipse(circle.translated(0, 1.5).adjusted(-i, -i, i, i));
    }
    p.setBrush(isDown() ? theme.colors.accentPressed : theme.colors.accent);
    p.drawEllipse(circle);
    if (!busy_) paintGlyph(p, circle, icon_, theme.colors.onAccent, 24);
}

} // namespace tolm
