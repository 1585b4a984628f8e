/*
 * Sets a badge on the rim of an avatar and keeps both fitted to the interface scale. badgeRect()
 * gives the badge's place in unscaled units; a BadgedAvatarLayout, made last in the constructor,
 * multiplies it by the scale and sizes the widget, the avatar and the badge together.
 */
#include "widgets/settings_kit/with_telegram_badge.h"

#include "widgets/scaled_size.h"

#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {
using kit::ceilPx;
} // namespace

QRectF WithTelegramBadge::badgeRect(double size) {
    const double side = kSettingsKitMetrics.networkBadgeShare * size;
    // The factor is 1 + sin 45°, which puts the badge's centre on the avatar's circle along the
    // diagonal. For size 100 the centre is at 85.36; with a side of 36 the badge runs from 67.36
    // to 103.36, past the avatar's own edge.
    const double at = size / 2 * 1.7071067811865475 - side / 2;
    return {at, at, side, side};
}

namespace {

// Lays a badged avatar out at the interface scale: again when the scale
// changes (a style change), when it is shown and when it moves under
// another scope.
class BadgedAvatarLayout final : public QObject {
public:
    BadgedAvatarLayout(WithTelegramBadge* owner, QWidget* child, QWidget* badge)
        : QObject(owner), owner_(owner), child_(child), badge_(badge) {
        owner->installEventFilter(this);
        if (auto* round = qobject_cast<Avatar*>(child)) {
            round->followScale();
            // From here on apply() only moves an Avatar and leaves its size alone; another kind of
            // child gets its size from apply().
            followsScale_ = true;
        }
        apply();
    }

    void apply() {
        const double k = interfaceScaleOf(owner_);
        const double size = owner_->avatarSize();
        const QRectF badge = WithTelegramBadge::badgeRect(size);
        // The farther of the two edges counts, or the badge would be cut off: 103.36 and not 100
        // for size 100 at scale 1.
        const int side = ceilPx(std::max(size, badge.right()) * k);
        owner_->setFixedSize(side, side);
        if (followsScale_) child_->move(0, 0);
        else child_->setGeometry(0, 0, ceilPx(size * k), ceilPx(size * k));
        badge_->setFixedSize(ceilPx(badge.width() * k), ceilPx(badge.height() * k));
        badge_->move(static_cast<int>(std::round(badge.x() * k)), static_cast<int>(std::round(badge.y() * k)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
                                  event->type() == QEvent::ParentChange))
            apply();
        // The filter only listens; returning false lets the widget handle the event as well.
        return false;
    }

private:
    WithTelegramBadge* owner_;
    QWidget* child_;
    QWidget* badge_;
    bool followsScale_ = false;
};

} // namespace

WithTelegramBadge::WithTelegramBadge(double size, QWidget* child, ChatNetwork network, std::optional<QColor> badgeColor,
                                     QWidget* parent)
    : QWidget(parent), size_(size), child_(child) {
    setObjectName(QStringLiteral("with-network-badge"));
    child_->setParent(this);
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new NetworkBadge(network, badgeRect(size).width(), std::move(badgeColor), this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->raise();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Owned by this widget as its QObject parent. It has to come after the badge is made, since
    // its constructor lays out both at once.
    new BadgedAvatarLayout(this, child_, badge_);
}

} // namespace tolm
