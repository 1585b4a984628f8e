/*
 * Wraps a text over as many lines as it needs and reports the height this takes at a given width.
 * heightForWidth() and paintEvent() each break the text themselves, so font, side padding and line
 * limit must stay the same in both, or the drawn lines no longer fit the reported height.
 */
#include "widgets/settings_kit/section_note.h"

#include "widgets/scaled_size.h"

#include "widgets/settings_kit/elided_lines.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace tolm {

namespace {
using kit::ceilPx;
} // namespace

SectionNote::SectionNote(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("section-note"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SectionNote::setText(const QString& text) {
    text_ = text;
    // The new text may break into another number of lines, so the layout has to ask for the height
    // again; update() alone would repaint inside the old one.
    updateGeometry();
    update();
}

int SectionNote::heightForWidth(int width) const {
    const TextStyle& style = Theme::of(this).text.sectionNote;
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const auto lines = elidedLines(text_, style.font(), std::max(1.0, width - 2 * m.noteSide * k), INT_MAX);
    // Only the paddings are multiplied by k; the line height is used as the style gives it. Three
    // lines of 18.5 with 10 above and 16 below at scale 1 come to 81.5 before ceilPx().
    return ceilPx((m.noteTop + m.noteBottom) * k + static_cast<double>(lines.size()) * style.lineHeight());
}

QSize SectionNote::sizeHint() const {
    const int width = kSettingsKitMetrics.noteHintWidth;
    return {width, heightForWidth(width)};
}

void SectionNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    const TextStyle& style = theme.text.sectionNote;
    p.setFont(style.font());
    p.setPen(style.colorOr(theme.colors.textSecondary));
    const double lineHeight = style.lineHeight();
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const double width = std::max(1.0, this->width() - 2 * m.noteSide * k);
    double y = m.noteTop * k;
    for (const QString& line : elidedLines(text_, style.font(), width, INT_MAX)) {
        p.drawText(QRectF(m.noteSide * k, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        y += lineHeight;
    }
}

} // namespace tolm
