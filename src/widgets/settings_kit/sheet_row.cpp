#include "widgets/settings_kit/sheet_row.h"

#include "widgets/scaled_size.h"

#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

namespace tolm {

namespace {
using kit::drawElided;
using kit::replacePart;
} // namespace

SheetRow::SheetRow(Glyph icon, QString label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), label_(std::move(label)) {
    setObjectName(QStringLiteral("sheet-row"));
    setScaledFixedHeight(this, 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void SheetRow::setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

void SheetRow::setDestructive(bool destructive) {
    destructive_ = destructive;
    update();
}

void SheetRow::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void SheetRow::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    resizeEvent(nullptr);
}

QColor SheetRow::iconColor() const {
    const Theme& theme = Theme::of(this);
    if (destructive_) return theme.colors.danger;
    if (highlighted_) return theme.colors.accent;
    return theme.colors.menuIcon;
}

QColor SheetRow::labelColor() const {
    const Theme& theme = Theme::of(this);
    if (destructive_) return theme.colors.danger;
    if (highlighted_) return theme.colors.accent;
    return theme.text.menuItem.colorOr(theme.colors.menuText);
}

void SheetRow::resizeEvent(QResizeEvent*) {
    if (!trailing_) return;
    const QSize s = trailing_->sizeHint();
    trailing_->setGeometry(width() - scaledPixels(this, 16) - s.width(), (height() - s.height()) / 2, s.width(),
                           s.height());
}

void SheetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (isDown()) p.fillRect(rect(), theme.colors.splash);
    const double k = interfaceScaleOf(this);
    paintGlyph(p, QRectF(16 * k, (height() - 24 * k) / 2, 24 * k, 24 * k), icon_, iconColor(), 24 * k);
    double end = width() - 16 * k;
    if (trailing_) end -= trailing_->sizeHint().width() + 12 * k;
    drawElided(p, QRectF(60 * k, 0, std::max(0.0, end - 60 * k), height()), label_, theme.text.menuItem, labelColor(),
               Qt::AlignLeft);
}

} // namespace tolm
