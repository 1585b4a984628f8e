/*
 * Shows a level from 0 to 100 on a card: a title with a fading badge, a line with both end labels
 * around the state text, and a slider. A drag only reports through onChanged; the card's texts and
 * colours change when setLevel() is called with the result. setLevel() sends the badge and the two
 * end colours to 0 or 1, and paintEvent() reads their values as opacity and colour mix.
 */
#include "widgets/settings_kit/power_level_card.h"

#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/memory_host.h"
#include "widgets/settings_kit/power_texts.h"
#include "widgets/settings_slider.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

namespace tolm {

// The three eases start at their final values, so a new card shows its level without motion.
// onChanged must hold a function, as it is called unchecked.
PowerLevelCard::PowerLevelCard(int level, bool active, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), level_(level), active_(active), badge_(this, level >= 1 && level <= 99 ? 1 : 0),
      offEnd_(this, level <= 0 ? 1 : 0), onEnd_(this, level >= 100 ? 1 : 0) {
    setObjectName(QStringLiteral("power-level-card"));
    setScaledFixedHeight(this, kSettingsKitMetrics.powerCardHeight);
    slider_ = new SettingsSlider(0, 100, 6, 16, this);
    slider_->setObjectName(QStringLiteral("power-slider"));
    // Set before the connect below, so the initial level is not reported as a change.
    slider_->setValue(level);
    slider_->setAccessibleName(stateText());
    connect(slider_, &QSlider::valueChanged, this, [onChanged = std::move(onChanged)](int v) { onChanged(v); });
}

QSize PowerLevelCard::sizeHint() const {
    return {kSettingsKitMetrics.powerHintWidth, static_cast<int>(kSettingsKitMetrics.powerCardHeight)};
}

void PowerLevelCard::setLevel(int level, bool motion) {
    // Stored first, since stateText() below reads it.
    level_ = level;
    badge_.moveTo(badgeShown() ? 1 : 0, kPowerBadgeFadeMs, motion);
    offEnd_.moveTo(level <= 0 ? 1 : 0, kPowerEndColourMs, motion);
    onEnd_.moveTo(level >= 100 ? 1 : 0, kPowerEndColourMs, motion);
    // After a drag the slider already holds the level and is left alone. For a level from
    // elsewhere the blocker keeps valueChanged from reaching onChanged as if the user had moved
    // it.
    if (slider_->value() != level) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(level);
    }
    slider_->setAccessibleName(stateText());
    update();
}

QString PowerLevelCard::stateText() const { return powerStateText(AppLocalizations::of(this), level_); }

QString PowerLevelCard::badgeText() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    return (active_ ? l10n.text("powerOn") : l10n.text("powerOff")).toUpper();
}

void PowerLevelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double k = interfaceScaleOf(this);
    // Runs from 6 to 6 before the right edge, in app pixels times the scale; a card narrower than
    // 12 gives a width of 0.
    slider_->setGeometry(QRectF(6 * k, 68 * k, std::max(0.0, width() - 12 * k), 44 * k).toRect());
}

void PowerLevelCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = theme.text.rowTitle.font();
    p.setFont(titleFont);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    const QString title = l10n.text("powerLowPowerMode");
    const QFontMetricsF titleMetrics(titleFont);
    // App pixels times the interface scale.
    const double k = interfaceScaleOf(this);
    // Keeps 42 for the two side margins and 60 for the badge: at scale 1 a card of 360 leaves the
    // title at most 258, and a longer one is elided.
    const double titleW = std::max(0.0, std::min(titleMetrics.horizontalAdvance(title), width() - (42.0 + 60) * k));
    p.drawText(QRectF(21 * k, 17 * k, titleW, 22 * k), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(title, Qt::ElideRight, titleW));
    if (badge_.value() > 0) {
        p.save();
        p.setOpacity(badge_.value());
        const QFont badgeFont = theme.text.rowSubtitle.font();
        const QString badge = badgeText();
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 2 * 5.33 * k;
        // Follows the title's drawn width by 6 and is centred on its line: 17 high in 22 leaves
        // 2.5 above.
        const QRectF box(21 * k + titleW + 6 * k, (17 + (22 - 17) / 2.0) * k, w, 17 * k);
        QColor fill = theme.colors.accent;
        fill.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 4 * k, 4 * k);
        p.setFont(badgeFont);
        p.setPen(theme.colors.accent);
        p.drawText(box, Qt::AlignCenter, badge);
        p.restore();
    }
    // Off · state · On.
    const QFont valueFont = theme.text.rowSubtitle.font();
    p.setFont(valueFont);
    const QRectF line(21 * k, 52 * k, width() - 42.0 * k, 24 * k);
    p.setPen(powerMix(theme.colors.textSecondary, theme.colors.accent, offEnd_.value()));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, l10n.text("powerOff"));
    p.setPen(powerMix(theme.colors.textSecondary, theme.colors.accent, onEnd_.value()));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, l10n.text("powerOn"));
    const QString state = stateText();
    const double stateW = QFontMetricsF(valueFont).horizontalAdvance(state);
    // The state and the battery are centred as one group: at scale 1 a text 50 wide makes 50 + 3 +
    // 20 = 73, so it starts 36.5 left of the middle.
    const double total = stateW + (batteryShown() ? (3 + 20) * k : 0);
    const double x = line.center().x() - total / 2;
    p.setPen(theme.colors.accent);
    p.drawText(QRectF(x, line.top(), stateW + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, state);
    if (batteryShown()) {
        p.save();
        p.translate(x + stateW + 3 * k, line.center().y() - 10 * k);
        // The painter carries the scale, so the glyph is given its plain size of 20 by 20; the
        // restore ends both the shift and the scale.
        p.scale(k, k);
        paintBatteryGlyph(p, QSizeF(20, 20), level_ / 100.0, theme.colors.accent);
        p.restore();
    }
}

} // namespace tolm
