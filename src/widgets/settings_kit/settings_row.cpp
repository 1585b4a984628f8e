/*
 * Lays out and paints the rows that share one frame. layoutRowFrame() turns a width and the parts
 * present into rectangles; relayout() places the leading and trailing widgets by them, and
 * paintEvent() asks for the layout again to draw the texts, so no stored layout can go stale.
 * SettingsRow and ChoiceTile build on this by filling the trailing slot, one with a short value,
 * the other with a check mark.
 */
#include "widgets/settings_kit/settings_row.h"

#include "widgets/scaled_size.h"

#include "widgets/glyphs.h"
#include "widgets/settings_kit/kit_drawing.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {
using kit::ceilPx;
using kit::drawElided;
using kit::replacePart;
using kit::snapped;
} // namespace

// Works from both ends inward: the leading side fixes where the text starts, the trailing part
// where it ends, and the text gets what is left. At scale 1, a row 360 wide with a leading part, a
// trailing part 40 wide and an end padding of 18 has its text from 64 (18 + 28 + 18) to 290 (360 -
// 18 - 40 - 12).
RowFrameLayout layoutRowFrame(double width, bool hasSubtitle, bool hasLeading, std::optional<QSizeF> trailing,
                              double endPadding, const Theme& theme) {
    RowFrameLayout l;
    // The measures are app pixels times the interface scale; the trailing
    // part comes measured already.
    const double k = theme.metrics.appScale();
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    l.height = std::round((hasSubtitle ? m.rowHeightWithSubtitle : m.rowHeight) * k);
    const double textStart = (hasLeading ? m.leadingStart + m.leadingSlot + m.leadingGap : m.rowStart) * k;
    if (hasLeading) l.leadingSlot = QRectF(m.leadingStart * k, 0, m.leadingSlot * k, l.height);
    const double right = width - endPadding * k;
    double textEnd = right;
    if (trailing) {
        l.trailing = QRectF(right - trailing->width(), (l.height - trailing->height()) / 2, trailing->width(),
                            trailing->height());
        textEnd = l.trailing.left() - m.trailingGap * k;
    }
    const double titleHeight = theme.text.rowTitle.lineHeight();
    const double subtitleHeight = theme.text.rowSubtitle.lineHeight();
    const double block = titleHeight + (hasSubtitle ? m.subtitleGap * k + subtitleHeight : 0);
    // Title and subtitle are centred as one block. In a row 60 high, lines of 22 and 18 with a gap
    // of 2 make a block of 42, which starts at 9.
    const double top = (l.height - block) / 2;
    // A wide trailing part in a narrow row can push textEnd before textStart; the text then gets
    // no width instead of a negative one.
    const double textWidth = std::max(0.0, textEnd - textStart);
    l.title = QRectF(textStart, top, textWidth, titleHeight);
    if (hasSubtitle) l.subtitle = QRectF(textStart, top + titleHeight + m.subtitleGap * k, textWidth, subtitleHeight);
    return l;
}

SettingsRowFrame::SettingsRowFrame(QString title, std::optional<QString> subtitle, double endPadding, QWidget* parent)
    : TapRow(parent), titleText_(std::move(title)), subtitle_(std::move(subtitle)), endPadding_(endPadding) {
    setObjectName(QStringLiteral("settings-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setScaledFixedHeight(this, subtitle_ ? kSettingsKitMetrics.rowHeightWithSubtitle : kSettingsKitMetrics.rowHeight);
    setFocusPolicy(Qt::NoFocus);
    // The title is painted and not set as the button's text, so assistive tools learn it from this
    // name; setTitle() has to keep the two equal.
    setAccessibleName(titleText_);
}

void SettingsRowFrame::setTitle(const QString& title) {
    titleText_ = title;
    setAccessibleName(title);
    update();
}

void SettingsRowFrame::setSubtitle(std::optional<QString> subtitle) {
    subtitle_ = std::move(subtitle);
    setScaledFixedHeight(this, subtitle_ ? kSettingsKitMetrics.rowHeightWithSubtitle : kSettingsKitMetrics.rowHeight);
    // Called outright, because a resize event comes only when the height really changes, while a
    // new text at the same height still has to be repainted.
    relayout();
}

void SettingsRowFrame::setTitleColor(std::optional<QColor> color) {
    titleColor_ = std::move(color);
    update();
}

void SettingsRowFrame::setLeading(QWidget* leading) {
    replacePart(leading_, leading, this);
    // Has to follow the swap: it places whatever leading_ holds now, and the text start moves with
    // the presence of a leading part.
    relayout();
}

void SettingsRowFrame::setTrailing(QWidget* trailing) {
    replacePart(trailing_, trailing, this);
    relayout();
}

RowFrameLayout SettingsRowFrame::frameLayout() const {
    std::optional<QSizeF> trailing;
    // The hint may be smaller than a minimum size set on the part, so the larger counts in each
    // dimension. Without a trailing part the optional stays empty and the text runs up to the end
    // padding.
    if (trailing_) trailing = QSizeF(trailing_->sizeHint().expandedTo(trailing_->minimumSize()));
    return layoutRowFrame(width(), subtitle_.has_value(), leading_ != nullptr, trailing, endPadding_, Theme::of(this));
}

QSize SettingsRowFrame::sizeHint() const {
    const SettingsKitMetrics& m = kSettingsKitMetrics;
    return {scaledPixels(this, m.rowHintWidth), scaledPixels(this, subtitle_ ? m.rowHeightWithSubtitle : m.rowHeight)};
}

void SettingsRowFrame::relayout() {
    const RowFrameLayout l = frameLayout();
    if (leading_) {
        const QSize s = leading_->sizeHint().expandedTo(leading_->minimumSize());
        // The part keeps its own size around the slot's centre, so one larger than the slot
        // spreads evenly to both sides and leaves the text where it is.
        leading_->setGeometry(snapped(QRectF(l.leadingSlot.center().x() - s.width() / 2.0,
                                             l.leadingSlot.center().y() - s.height() / 2.0, s.width(), s.height())));
    }
    if (trailing_) trailing_->setGeometry(snapped(l.trailing));
    update();
}

void SettingsRowFrame::resizeEvent(QResizeEvent*) { relayout(); }

void SettingsRowFrame::paintTexts(QPainter& p, const RowFrameLayout& l) {
    const Theme& theme = Theme::of(this);
    const TextStyle& title = theme.text.rowTitle;
    // A colour from setTitleColor() wins, then the style's own, then the theme's text colour.
    drawElided(p, l.title, titleText_, title, titleColor_.value_or(title.colorOr(theme.colors.text)), Qt::AlignLeft);
    if (subtitle_) {
        const TextStyle& sub = theme.text.rowSubtitle;
        drawElided(p, l.subtitle, *subtitle_, sub, sub.colorOr(theme.colors.textSecondary), Qt::AlignLeft);
    }
}

void SettingsRowFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted before the texts, so that the splash lies under them.
    if (isDown()) paintRowFeedback(p, this);
    paintTexts(p, frameLayout());
}

namespace {

// The short current value at the end of a settings row.
class RowValue : public QWidget {
public:
    RowValue(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName(QStringLiteral("row-value"));
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const TextStyle& style = Theme::of(this).text.rowValue;
        const double advance = QFontMetricsF(style.font()).horizontalAdvance(text_);
        // Asks for the text's own width up to the limit: with a limit of 160, a text 95 wide asks
        // for 95 and one 210 wide for 160, which drawElided() then has to fit it into.
        return {ceilPx(std::min(kSettingsKitMetrics.valueMaxWidth, advance)), ceilPx(style.lineHeight())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        const TextStyle& style = theme.text.rowValue;
        drawElided(p, QRectF(rect()), text_, style, style.colorOr(theme.colors.rowValueText), Qt::AlignLeft);
    }

private:
    QString text_;
};

} // namespace

SettingsRow::SettingsRow(QString title, std::optional<QString> subtitle, QWidget* parent)
    : SettingsRowFrame(std::move(title), std::move(subtitle), kSettingsKitMetrics.rowEnd, parent) {}

void SettingsRow::setValue(std::optional<QString> value) {
    // Each call with a value makes a new RowValue, so valueLabel() returns another widget
    // afterwards and its pointer should not be kept across calls.
    setTrailing(value ? new RowValue(*value, this) : nullptr);
}

std::optional<QString> SettingsRow::value() const {
    // The trailing part may be absent or some other widget given to setTrailing(); the cast yields
    // null for both, and the row then has no value. RowValue has no Q_OBJECT, so qobject_cast
    // would not do here.
    if (const auto* v = dynamic_cast<const RowValue*>(trailing())) return v->text();
    return std::nullopt;
}

ChoiceTile::ChoiceTile(QString title, bool selected, QWidget* parent)
    : SettingsRowFrame(std::move(title), std::nullopt, kSettingsKitMetrics.rowEnd, parent) {
    setObjectName(QStringLiteral("choice-tile"));
    setCheckable(true);
    setSelected(selected);
}

// The checked state mirrors selected_. Since nextCheckState() does nothing, a tap changes neither;
// the mark moves only when the owner calls this on the tiles.
void ChoiceTile::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    if (!selected) {
        setTrailing(nullptr);
        return;
    }
    auto* check = new RowGlyph(Glyph::check, [](const Theme& t) { return t.colors.accent; }, this);
    // The key may be set before or after the mark exists: it is kept in checkKey_ for marks made
    // here, and setCheckKey() renames one already shown.
    check->setObjectName(checkKey_.isEmpty() ? QStringLiteral("choice-check") : checkKey_);
    setTrailing(check);
}

void ChoiceTile::setCheckKey(const QString& key) {
    checkKey_ = key;
    if (trailing()) trailing()->setObjectName(key);
}

} // namespace tolm
