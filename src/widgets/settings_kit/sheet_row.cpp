/*
 * A button that paints its icon and label and holds an optional trailing widget. resizeEvent()
 * places that widget while paintEvent() keeps the label clear of it; both work from its size hint
 * and the same side padding, so a change to one needs the same change in the other.
 */
#include "widgets/settings_kit/sheet_row.h"

#include "widgets/scaled_size.h"

#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"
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
    setScaledFixedHeight(this, kSettingsKitMetrics.sheetRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // onTap_ is looked up at each click, so setOnTap() can replace it without a new
        // connection, and an empty one makes the click do nothing.
        if (onTap_) onTap_();
    });
}

QSize SheetRow::sizeHint() const {
    return {kSettingsKitMetrics.sheetRowHintWidth, static_cast<int>(kSettingsKitMetrics.sheetRowHeight)};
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
    // Places a new part at once instead of at the next resize. Null will do, as resizeEvent() does
    // not read its event.
    resizeEvent(nullptr);
}

// Destructive wins over highlighted when both are set. labelColor() tests in the same order, so
// that icon and label agree.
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
    const int side = scaledPixels(this, kSettingsKitMetrics.sheetRowSide);
    trailing_->setGeometry(width() - side - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void SheetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    if (isDown()) p.fillRect(rect(), theme.colors.splash);
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const double icon = m.sheetIcon * k;
    paintGlyph(p, QRectF(m.sheetRowSide * k, (height() - icon) / 2, icon, icon), icon_, iconColor(), icon);
    double end = width() - m.sheetRowSide * k;
    // Room for the trailing part comes off the label's end: at scale 1, a row 360 wide with sides
    // of 16, a part of 24 and a gap of 12 ends its label at 308.
    if (trailing_) end -= trailing_->sizeHint().width() + m.sheetTrailingGap * k;
    const double start = m.sheetLabelStart * k;
    drawElided(p, QRectF(start, 0, std::max(0.0, end - start), height()), label_, theme.text.menuItem, labelColor(),
               Qt::AlignLeft);
}

} // namespace tolm
