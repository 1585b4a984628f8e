#include "widgets/settings_kit/icon_square.h"

#include "widgets/scaled_size.h"

#include "widgets/panels.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm {

IconSquare::IconSquare(Glyph glyph, int index, QWidget* parent) : QWidget(parent), glyph_(glyph), index_(index) {
    setObjectName(QStringLiteral("icon-square"));
    setScaledFixedSize(this, QSizeF(kSettingsKitMetrics.iconSquare, kSettingsKitMetrics.iconSquare));
}

void IconSquare::paintEvent(QPaintEvent*) {
    // Painted in app pixels.
    QPainter p(this);
    const double k = interfaceScaleOf(this);
    p.scale(k, k);
    const Glyph glyph = glyph_;
    paintIconSquare(p, QPointF(0, 0), index_, Theme::of(this),
                    [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
                        paintGlyph(painter, box, glyph, color, 24);
                    });
}

} // namespace tolm
