#pragma once
// A round avatar with the network badge over its edge.

#include "content/model_enums.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace tolm {

// A round avatar of side size with the network badge over its edge at 45°
// towards the bottom end corner: badge side 0.36 × size. The badge may stand
// out of the size × size box, so the widget is a little larger.
class WithTelegramBadge : public QWidget {
    Q_OBJECT
public:
    WithTelegramBadge(double size, QWidget* child, ChatNetwork network, std::optional<QColor> badgeColor = std::nullopt,
                      QWidget* parent = nullptr);
    double avatarSize() const { return size_; }
    QWidget* child() const { return child_; }
    QWidget* badge() const { return badge_; }
    // The badge's box relative to the avatar's top-left corner.
    static QRectF badgeRect(double size);

private:
    double size_;
    QWidget* child_;
    QWidget* badge_;
};

} // namespace tolm
