/*
 * Paints one glyph whose colour is looked up at each paint, so a new theme needs no call here.
 * Without a tint function it takes the theme's menu icon colour. Widget and glyph use the same
 * scaled measure.
 */
#include "widgets/settings_kit/row_glyph.h"

#include "widgets/scaled_size.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <QPainter>

namespace tolm {

RowGlyph::RowGlyph(Glyph glyph, Tint tint, QWidget* parent) : QWidget(parent), glyph_(glyph), tint_(tint) {
    setObjectName(QStringLiteral("row-glyph"));
    setScaledFixedSize(this, QSizeF(kSettingsKitMetrics.rowGlyph, kSettingsKitMetrics.rowGlyph));
}

QColor RowGlyph::color() const {
    const Theme& theme = Theme::of(this);
    return tint_ ? tint_(theme) : theme.colors.menuIcon;
}

void RowGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(rect()), glyph_, color(), kSettingsKitMetrics.rowGlyph * interfaceScaleOf(this));
}

} // namespace tolm
