/*
 * Draws a settings row of a wrapped value over an optional caption, with optional widgets at both
 * ends. The width drives the layout: textWidth() takes off the text start, the end margin and the
 * trailing part, valueLines() and captionLines() wrap within that, and heightForWidth() turns the
 * line counts into a height. paintEvent() asks the same functions again, so measured and drawn
 * lines agree. Setters that can change the height or the place of a part end in relayout().
 */
#include "widgets/settings_kit/info_row.h"

#include "widgets/scaled_size.h"

#include "widgets/animation_ticker.h"
#include "widgets/long_press.h"
#include "widgets/settings_kit/elided_lines.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

namespace tolm {

namespace {
using kit::ceilPx;
using kit::drawElided;
using kit::replacePart;
using kit::snapped;
} // namespace

InfoRow::InfoRow(QString value, std::optional<QString> caption, QWidget* parent)
    : TapRow(parent), valueText_(std::move(value)), caption_(std::move(caption)) {
    setObjectName(QStringLiteral("info-row"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(valueText_);
}

InfoRow::~InfoRow() = default;

void InfoRow::setValue(const QString& value) {
    valueText_ = value;
    setAccessibleName(value);
    relayout();
}

void InfoRow::setCaption(std::optional<QString> caption) {
    caption_ = std::move(caption);
    relayout();
}

void InfoRow::setValueColor(std::optional<QColor> color) {
    valueColor_ = std::move(color);
    update();
}

// Resolved at each call, first the row's own colour, then the title style's, then the theme's text
// colour, so a row without its own colour follows the theme.
QColor InfoRow::valueColor() const {
    const Theme& theme = Theme::of(this);
    return valueColor_.value_or(theme.text.rowTitle.colorOr(theme.colors.text));
}

void InfoRow::setMaxLines(int lines) {
    // A limit of 0 or less becomes 1, so elidedLines() gets a positive count.
    maxLines_ = std::max(1, lines);
    relayout();
}

void InfoRow::setCaptionMaxLines(int lines) {
    captionMaxLines_ = std::max(1, lines);
    relayout();
}

void InfoRow::setLeading(QWidget* leading) {
    // The row owns its parts: replacePart() deletes the one held before and makes the new one a
    // shown child; null just empties the slot.
    replacePart(leading_, leading, this);
    relayout();
}

void InfoRow::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    relayout();
}

void InfoRow::setOnLongPress(std::function<void()> onLongPress) {
    // The old recognizer goes first, so the row has one at most; an empty function leaves none and
    // hasLongPress() turns false.
    delete longPress_;
    longPress_ = nullptr;
    if (onLongPress) longPress_ = new LongPress(this, std::move(onLongPress), AnimationTicker::of(this).clock(), true);
}

void InfoRow::setLeadingSpace(bool on) {
    if (leadingSpace_ == on) return;
    leadingSpace_ = on;
    relayout();
}

double InfoRow::textStart() const {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    const double start = leading_ || leadingSpace_ ? m.leadingStart + m.leadingSlot + m.leadingGap : m.rowStart;
    return start * interfaceScaleOf(this);
}

namespace {
// A part's size: parts that only fix their size give no size hint.
QSize infoRowPartSize(const QWidget* part) { return part->sizeHint().expandedTo(part->minimumSize()); }
} // namespace

// In a row too narrow for its parts the result stops at 1, so the wrapping gets a positive width.
// If texts start at 60, the end margin is 20 and a trailing part with its gap takes 40, a row of
// 360 leaves 360 - 20 - 40 - 60 = 240.
double InfoRow::textWidth(double width) const {
    const double k = interfaceScaleOf(this);
    double end = width - kSettingsKitMetrics.rowEnd * k;
    if (trailing_) end -= infoRowPartSize(trailing_).width() + kSettingsKitMetrics.trailingGap * k;
    return std::max(1.0, end - textStart());
}

QStringList InfoRow::valueLines(double width) const {
    return elidedLines(valueText_, Theme::of(this).text.rowTitle.font(), textWidth(width), maxLines_);
}

QStringList InfoRow::captionLines(double width) const {
    // A caption with an empty text is still a caption: heightForWidth() adds its gap and takes the
    // taller minimum.
    if (!caption_) return {};
    return elidedLines(*caption_, Theme::of(this).text.rowSubtitle.font(), textWidth(width), captionMaxLines_);
}

int InfoRow::heightForWidth(int width) const {
    const Theme& theme = Theme::of(this);
    const double k = interfaceScaleOf(this);
    double column = static_cast<double>(valueLines(width).size()) * theme.text.rowTitle.lineHeight();
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    if (caption_)
        column += m.subtitleGap * k +
                  static_cast<double>(captionLines(width).size()) * theme.text.rowSubtitle.lineHeight();
    // The row grows once the texts and their padding exceed the minimum: at scale 1, two value
    // lines of 20 need 40 + 2 * 9 = 58, more than the 50 of a row without a caption. Rounding up
    // avoids cutting a fraction of a pixel.
    return ceilPx(std::max((caption_ ? m.rowHeightWithSubtitle : m.rowHeight) * k, column + 2 * m.infoRowPadding * k));
}

QSize InfoRow::sizeHint() const {
    const int width = scaledPixels(this, kSettingsKitMetrics.rowHintWidth);
    return {width, heightForWidth(width)};
}

void InfoRow::relayout() {
    // The parts below are placed for the present size; if the parent layout then changes it,
    // resizeEvent() places them again.
    updateGeometry();
    const double k = interfaceScaleOf(this);
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    if (leading_) {
        const QSize s = infoRowPartSize(leading_);
        // Centred on the middle of the slot, so leading parts of different widths share one axis.
        leading_->setGeometry(snapped(QRectF((m.leadingStart + m.leadingSlot / 2) * k - s.width() / 2.0,
                                             (height() - s.height()) / 2.0, s.width(), s.height())));
    }
    if (trailing_) {
        const QSize s = infoRowPartSize(trailing_);
        trailing_->setGeometry(snapped(QRectF(width() - m.rowEnd * k - s.width(), (height() - s.height()) / 2.0,
                                              s.width(), s.height())));
    }
    update();
}

void InfoRow::resizeEvent(QResizeEvent*) { relayout(); }

void InfoRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted first so that the texts lie over it.
    if (isDown()) paintRowFeedback(p, this);
    const Theme& theme = Theme::of(this);
    const TextStyle& valueStyle = theme.text.rowTitle;
    const TextStyle& captionStyle = theme.text.rowSubtitle;
    const QStringList values = valueLines(width());
    const QStringList captions = captionLines(width());
    const double gap = kSettingsKitMetrics.subtitleGap * interfaceScaleOf(this);
    double column = static_cast<double>(values.size()) * valueStyle.lineHeight();
    if (caption_) column += gap + static_cast<double>(captions.size()) * captionStyle.lineHeight();
    // Centres the text block: one line of 20 in a row of 50 starts at y = 15.
    double y = (height() - column) / 2;
    const double x = textStart();
    const double w = textWidth(width());
    for (const QString& line : values) {
        drawElided(p, QRectF(x, y, w, valueStyle.lineHeight()), line, valueStyle, valueColor(), Qt::AlignLeft);
        y += valueStyle.lineHeight();
    }
    if (caption_) {
        y += gap;
        for (const QString& line : captions) {
            drawElided(p, QRectF(x, y, w, captionStyle.lineHeight()), line, captionStyle,
                       captionStyle.colorOr(theme.colors.textSecondary), Qt::AlignLeft);
            y += captionStyle.lineHeight();
        }
    }
}

} // namespace tolm
