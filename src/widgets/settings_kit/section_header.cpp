/*
 * Paints a one-line caption in a strip of fixed height. The text box is worked out on each paint
 * from the current width and interface scale, so setText() needs a repaint only and no new layout.
 */
#include "widgets/settings_kit/section_header.h"

#include "widgets/scaled_size.h"

#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

namespace tolm {

SectionHeader::SectionHeader(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("section-header"));
    setScaledFixedHeight(this, kSettingsKitMetrics.headerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SectionHeader::sizeHint() const {
    return {kSettingsKitMetrics.headerHintWidth, static_cast<int>(kSettingsKitMetrics.headerHeight)};
}

void SectionHeader::setText(const QString& text) {
    text_ = text;
    update();
}

void SectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.sectionHeader;
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    // The width is held at 0 or more, since a widget narrower than its two paddings would give a
    // negative box: 30 wide at scale 1 with 18 a side makes -6, held at 0.
    const QRectF box(m.headerSide * k, m.headerTop * k, std::max(0.0, width() - 2 * m.headerSide * k),
                     m.headerTextHeight * k);
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(style.colorOr(theme.colors.sectionHeaderText));
    p.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text_, Qt::ElideRight, box.width()));
}

} // namespace tolm
