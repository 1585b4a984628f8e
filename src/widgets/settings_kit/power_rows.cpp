/*
 * Paints the option and part rows by hand and turns mouse releases into callbacks. The rows have
 * no setter for their value: a release only calls a stored function, and a new state is shown by
 * building a new row that eases from the state it is told came before. PowerPartsArea keeps its
 * rows in a layout and sets its own height from the values of its ease. Both kinds of row end
 * their painting with the same hairline helper.
 */
#include "widgets/settings_kit/power_rows.h"

#include "widgets/scaled_size.h"

#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Without an inset nothing is drawn. The line is one device pixel thick: a pixel ratio of 2 gives
// 0.5 logical pixels, and a ratio under 1 counts as 1. The inset is scaled here, so callers pass
// plain app pixels.
void powerHairline(QPainter& p, const QWidget* w, std::optional<double> inset) {
    if (!inset) return;
    const double line = 1.0 / std::max(1.0, w->devicePixelRatioF());
    const double from = *inset * interfaceScaleOf(w);
    p.fillRect(QRectF(from, w->height() - line, w->width() - from, line), Theme::of(w).colors.divider);
}

} // namespace

// The eases start from the earlier state if one is given, else from the present one. They read the
// member options_, as the parameter has been moved from by then, so options_ must stay declared
// before fade_ and turn_.
PowerOptionRow::PowerOptionRow(char16_t glyph, Options options, QWidget* parent)
    : QWidget(parent), glyph_(glyph), options_(std::move(options)),
      fade_(this, options_.wasRestricted.value_or(options_.restricted) ? 0.5 : 1),
      turn_(this, options_.wasExpanded.value_or(options_.expanded) ? 1 : 0) {
    setScaledFixedHeight(this, kSettingsKitMetrics.powerRowHeight);
    setCursor(Qt::PointingHandCursor);
    const bool motion = options_.motion;
    fade_.moveTo(options_.restricted ? 0.5 : 1, kPowerRestrictMs, motion);
    turn_.moveTo(options_.expanded ? 1 : 0, kPowerArrowMs, motion);
    // The switch slides from what it showed before this build.
    switch_ = new VantorSwitch(motion ? options_.wasValue.value_or(options_.value) : options_.value, this);
    switch_->setValue(options_.value);
    // The switch takes no mouse events, so a release over it is handled by the row, which tests
    // for restriction before it toggles.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (options_.onExpand) {
        switchArea_ = new QWidget(this);
        switchArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setAccessibleName(options_.title);
}

QSize PowerOptionRow::sizeHint() const {
    return {kSettingsKitMetrics.powerHintWidth, static_cast<int>(kSettingsKitMetrics.powerRowHeight)};
}

void PowerOptionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double k = interfaceScaleOf(this);
    const QSize s = switch_->size();
    const int x = int(width() - kSettingsKitMetrics.switchEnd * k - s.width());
    switch_->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
    const int area = x - scaledPixels(this, 14);
    if (switchArea_) switchArea_->setGeometry(area, 0, width() - area, height());
}

// A release outside the row does nothing. Restriction comes first and blocks both expanding and
// toggling. After that a release outside the switch area expands and one inside it toggles;
// without a switch area the whole row toggles.
void PowerOptionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (options_.restricted) {
        if (options_.onRestricted) options_.onRestricted();
        return;
    }
    if (switchArea_ && !switchArea_->geometry().contains(event->position().toPoint())) {
        if (options_.onExpand) options_.onExpand();
        return;
    }
    if (options_.onToggle) options_.onToggle();
}

void PowerOptionRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade_.value());
    // App pixels times the interface scale.
    const double k = interfaceScaleOf(this);
    const double h = height();
    paintGlyph(p, QRectF(20 * k, 13 * k, 24 * k, 24 * k), static_cast<Glyph>(glyph_), theme.colors.headerIcon, 24 * k);
    const QFont font = theme.text.rowTitle.font();
    const QFontMetricsF metrics(font);
    const double end = (switchArea_ ? switchArea_->x() : switch_->x() - 12 * k) - 8 * k;
    double x = 64 * k;
    double room = end - x;
    double countW = 0;
    // The count needs 6 before it, 2 after it and 16 for the arrow. At scale 1, with 236 of room
    // and a count 30 wide, countW is 54 and the title is elided to 182.
    if (options_.count)
        countW = (6 + 2 + 16) * k + QFontMetricsF(theme.text.rowSubtitle.font()).horizontalAdvance(*options_.count);
    const QString title = metrics.elidedText(options_.title, Qt::ElideRight, std::max(0.0, room - countW));
    p.setFont(font);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const double titleW = metrics.horizontalAdvance(title);
    p.drawText(QRectF(x, 0, titleW + 1, h), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (options_.count) {
        x += titleW + 6 * k;
        p.setFont(theme.text.rowSubtitle.font());
        p.setPen(theme.colors.textSecondary);
        const double w = QFontMetricsF(theme.text.rowSubtitle.font()).horizontalAdvance(*options_.count);
        p.drawText(QRectF(x, 0, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, *options_.count);
        x += w + 2 * k;
        // The origin moves to the arrow's centre so that it turns in place; a turn of 0.5 is 90
        // degrees. The restore keeps the rotation away from the dividers drawn afterwards.
        p.save();
        p.translate(x + 8 * k, h / 2);
        p.rotate(180 * turn_.value());
        paintGlyph(p, QRectF(-8 * k, -8 * k, 16 * k, 16 * k), Glyph::expand_more, theme.colors.textSecondary, 16 * k);
        p.restore();
    }
    if (switchArea_) p.fillRect(QRectF(switchArea_->x(), 15 * k, 1, 20 * k), theme.colors.divider);
    // Back to full opacity, or the hairline of a restricted row would fade with its content.
    p.setOpacity(1);
    powerHairline(p, this, options_.dividerInset);
}

// The row starts at rest in its final state; only a later moveFrom makes it ease.
PowerPartRow::PowerPartRow(QString title, bool value, bool restricted, std::function<void()> onToggle,
                           std::function<void()> onRestricted, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), restricted_(restricted), onToggle_(std::move(onToggle)),
      onRestricted_(std::move(onRestricted)), check_(this, value ? 1 : 0), fade_(this, restricted ? 0.5 : 1) {
    setScaledFixedHeight(this, kSettingsKitMetrics.powerRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_);
}

QSize PowerPartRow::sizeHint() const {
    return {kSettingsKitMetrics.powerHintWidth, static_cast<int>(kSettingsKitMetrics.powerRowHeight)};
}

void PowerPartRow::moveFrom(std::optional<bool> wasValue, std::optional<bool> wasRestricted, bool motion) {
    if (!motion) return;
    if (wasValue && *wasValue != value_) {
        // The first call jumps to the old state without motion, the second eases back to the new
        // one. Alone, the second would start where it ends.
        check_.moveTo(*wasValue ? 1 : 0, 0, false);
        check_.moveTo(value_ ? 1 : 0, kPowerCheckMs, true);
    }
    if (wasRestricted && *wasRestricted != restricted_) {
        fade_.moveTo(*wasRestricted ? 0.5 : 1, 0, false);
        fade_.moveTo(restricted_ ? 0.5 : 1, kPowerRestrictMs, true);
    }
}

void PowerPartRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (restricted_) {
        if (onRestricted_) onRestricted_();
    } else if (onToggle_) {
        onToggle_();
    }
}

void PowerPartRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade_.value());
    const double k = interfaceScaleOf(this);
    const QRectF check(64 * k, 14.5 * k, 21 * k, 21 * k);
    // The fill and the mark come in together as the check eases.
    const double on = check_.value();
    p.setPen(QPen(powerMix(theme.colors.textSecondary, theme.colors.accent, on), 1.5 * k));
    QColor fill = theme.colors.accent;
    // Multiplying keeps the accent's own transparency: with the check halfway in, an opaque accent
    // fills at 0.5.
    fill.setAlphaF(float(on * fill.alphaF()));
    p.setBrush(on > 0 ? QBrush(fill) : Qt::NoBrush);
    p.drawEllipse(check.adjusted(0.75 * k, 0.75 * k, -0.75 * k, -0.75 * k));
    if (on > 0) {
        p.save();
        // Multiplies the row's opacity instead of replacing it: at 0.5 for a restricted row and a
        // check halfway in, the mark is drawn at 0.25.
        p.setOpacity(p.opacity() * on);
        paintGlyph(p, check.adjusted(3 * k, 3 * k, -3 * k, -3 * k), Glyph::check, theme.colors.onAccent, 15 * k);
        p.restore();
    }
    const QFont font = theme.text.rowTitle.font();
    p.setFont(font);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const double left = (64 + 21 + 20) * k;
    const double room = std::max(0.0, width() - left - 8 * k);
    p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(title_, Qt::ElideRight, room));
    p.setOpacity(1);
    // 105 is 64 + 21 + 20, the left edge of the title, left unscaled because powerHairline scales
    // it.
    powerHairline(p, this, 105);
}

PowerPartsArea::PowerPartsArea(bool wasOpen, bool open, bool motion, QWidget* parent)
    : QWidget(parent), open_(this, wasOpen ? 1 : 0) {
    setObjectName(QStringLiteral("power-parts"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Aligned to its top: the rows stay put while the area opens under them.
    rows_->setAlignment(Qt::AlignTop);
    // The handler is set before the move starts, so its steps reach place; the direct call below
    // gives the starting height and visibility.
    open_.onStep = [this](double v) { place(v); };
    place(open_.value());
    open_.moveTo(open ? 1 : 0, kPowerExpandMs, motion);
}

void PowerPartsArea::place(double openness) {
    const double open = kSettingsKitMetrics.powerPartsOpenHeight;
    setFixedHeight(static_cast<int>(std::round(open * interfaceScaleOf(this) * openness)));
    // Shown only inside its card: a widget without a parent would open a window.
    if (openness <= 0) hide();
    else if (isHidden() && parentWidget()) show();
    // Shut, the area is empty.
    if (openness <= 0 && open_.target() <= 0)
        for (QWidget* row : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) row->deleteLater();
}

} // namespace tolm
