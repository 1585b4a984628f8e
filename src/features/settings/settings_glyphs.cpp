/*
 * Draws one font icon as a fixed-size widget, in a given colour or the theme's.
 */
#include "features/settings/settings_glyphs.h"
#include "widgets/scaled_size.h"

#include "widgets/theme/theme.h"

#include <QPainter>

namespace tolm {

SettingsGlyph::SettingsGlyph(Glyph glyph, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), color_(color) {
    setScaledFixedSize(this, QSizeF(24, 24));
    // Taps pass through to the row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The theme is asked at each paint, so no colour is stored.
    paintGlyph(p, QRectF(rect()), glyph_, color_.value_or(Theme::of(this).colors.headerIcon), 24);
}

} // namespace tolm
