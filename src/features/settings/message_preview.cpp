/*
 * Draws a small sample chat: a date pill, one incoming and one outgoing bubble over a wallpaper.
 * Two child widgets fill the sample, the wallpaper below and a transparent layer above that calls
 * back into paintSample. All geometry comes from layoutFor, which works from a width, the options
 * and the theme; its result is cached in laid_ for painting and partRect, while heightForWidth
 * runs it afresh without touching the cache. A new text size or theme needs a new layout, a new
 * corner radius only a repaint.
 */
#include "features/settings/message_preview.h"

#include "features/chat/bubble_shape.h"
#include "l10n/app_localizations.h"
#include "widgets/badges.h"
#include "widgets/panels.h"
#include "widgets/theme/settings_screens_metrics.h"
#include "widgets/theme/theme.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// The sample's fixed moment: 30 September 2026, 09:41.
QString previewTime(int minutesAfter) {
    // The moment is fixed, so the sample looks the same at any time of day. previewTime(1) adds 60
    // seconds and gives 09:42.
    const QDateTime at(QDate(2026, 9, 30), QTime(9, 41));
    return at.addSecs(minutesAfter * 60).toString(QStringLiteral("HH:mm"));
}

double previewTextWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// The lines of text wrapped at width: their count and the widest one.
std::pair<int, double> previewWrap(const QString& text, const QFont& font, double width) {
    // Lays the text out line by line without painting it, since the bubble's size depends on both
    // the line count and the widest line.
    QTextLayout layout(text, font);
    QTextOption option;
    // A single word wider than the line is broken inside the word instead of running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line is measured, because it decides how much text
        // the line takes. The floor of 1 keeps a zero or negative width out of the layout.
        line.setLineWidth(std::max(1.0, width));
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // At least one line is reported, so the text height worked out from it does not fall to zero.
    return {std::max(1, lines), widest};
}

// The pill and the bubbles over the wallpaper.
class PreviewLayer : public QWidget {
public:
    explicit PreviewLayer(MessagePreview* owner) : QWidget(owner), owner_(owner) {
        // Mouse events pass through to what lies beneath, so the layer does not block the sample.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        owner_->paintSample(p);
    }

private:
    // The owner is also the parent widget, so it outlives this pointer.
    MessagePreview* owner_;
};

} // namespace

MessagePreview::MessagePreview(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    wallpaper_ = new ChatWallpaper(this);
    wallpaper_->setAttribute(Qt::WA_TransparentForMouseEvents);
    wallpaper_->setColors(WallpaperColors::of(Theme::of(this)));
    if (options_.look) wallpaper_->setLook(options_.look);
    wallpaper_->lower();
    // Created after the wallpaper, which is also lowered, so the bubbles are painted above it.
    layer_ = new PreviewLayer(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The text size changes line breaks and heights, so the whole sample is laid out again. An equal
// value returns early and costs nothing.
void MessagePreview::setTextSize(double size) {
    if (options_.textSize == size) return;
    options_.textSize = size;
    relayout();
}

// The radius plays no part in layoutFor, so repainting the layer is enough and the sample keeps
// its height.
void MessagePreview::setBubbleRadius(double radius) {
    if (options_.bubbleRadius == radius) return;
    options_.bubbleRadius = radius;
    layer_->update();
}

// A text given by the owner wins even when it is empty. The localized one is looked up on each
// call, so a language change shows at the next layout.
QString MessagePreview::incomingText() const {
    if (options_.incomingText) return *options_.incomingText;
    return AppLocalizations::of(this).text("settingsPreviewIncoming");
}

QString MessagePreview::outgoingText() const {
    if (options_.outgoingText) return *options_.outgoingText;
    return AppLocalizations::of(this).text("settingsPreviewOutgoing");
}

QFont MessagePreview::bubbleFont() const { return Theme::of(this).text.bubbleText.withSize(options_.textSize).font(); }

// Measures both bubbles at y = 0 first, then stacks them under the pill once their heights are
// known. The result depends on the width passed in, not the widget's own, so heights can be asked
// for widths not yet applied. With fill set it also reads the widget's current height.
MessagePreview::Laid MessagePreview::layoutFor(double width) const {
    const Theme& theme = Theme::of(this);
    Laid laid;
    laid.width = width;
    const QFont textFont = bubbleFont();
    const double lineHeight = theme.text.bubbleText.withSize(options_.textSize).lineHeight();
    const QFont timeFont = theme.text.bubbleTime.font();
    const double timeHeight = theme.text.bubbleTime.lineHeight();
    const QFont dateFont = theme.text.datePill.font();
    const QString today = AppLocalizations::of(this).text("dayToday");
    const auto& pm = kSettingsScreensMetrics.messagePreview;
    const double dateW = previewTextWidth(today, dateFont) + pm.datePadX;
    const double dateH = theme.text.datePill.lineHeight() + pm.datePadY;
    // Below bubbleRoom the difference would be negative; it is held at zero.
    const double maxWidth = std::max(0.0, width - pm.bubbleRoom);

    auto bubble = [&](const QString& body, const QString& time, bool outgoing) {
        Bubble b;
        b.body = body;
        b.time = time;
        b.outgoing = outgoing;
        double metaW = previewTextWidth(time, timeFont);
        // An outgoing bubble also shows check marks, so its meta block is wider by the gap and the
        // marks.
        if (outgoing) metaW += kSettingsScreensMetrics.messagePreview.checkGap + doubleCheckSize(kSettingsScreensMetrics.messagePreview.checkSize).width();
        // The widest a text line may be: the largest box less the padding on both sides, at least
        // 1 so wrapping has a positive width.
        const double inner = std::max(1.0, maxWidth + pm.tail - kSettingsScreensMetrics.messagePreview.tailSide - kSettingsScreensMetrics.messagePreview.otherSide);
        const auto [lines, widest] = previewWrap(body, textFont, inner);
        const double textH = lines * lineHeight;
        // The time sits beside the text only when the text is one line and both fit. Say inner is
        // 200, the gap 8 and the meta 40: a text of 120 needs 168 and shares the line, while one
        // of 170 would need 218, so the time moves below and the content is 170 wide.
        const bool oneRun = lines == 1 && widest + kSettingsScreensMetrics.messagePreview.metaGap + metaW <= inner;
        const double contentW = oneRun ? widest + kSettingsScreensMetrics.messagePreview.metaGap + metaW : std::max(std::min(widest, inner), metaW);
        const double contentH = oneRun ? std::max(textH, timeHeight) : textH + timeHeight;
        const double boxW = std::min(maxWidth + pm.tail, contentW + kSettingsScreensMetrics.messagePreview.tailSide + kSettingsScreensMetrics.messagePreview.otherSide);
        const double boxH = kSettingsScreensMetrics.messagePreview.textTop + contentH + kSettingsScreensMetrics.messagePreview.textBottom;
        // An outgoing bubble is anchored by its right edge, so a longer text grows to the left; an
        // incoming one starts at a fixed left offset.
        const double x = outgoing ? width - pm.outgoingEnd - boxW : pm.incomingStart;
        b.box = QRectF(x, 0, boxW, boxH);
        // The tail is on the right of an outgoing bubble and on the left of an incoming one, so
        // the two paddings swap sides. The text and meta boxes are relative to the bubble's own
        // corner.
        const double left = outgoing ? kSettingsScreensMetrics.messagePreview.otherSide : kSettingsScreensMetrics.messagePreview.tailSide;
        b.text = QRectF(left, kSettingsScreensMetrics.messagePreview.textTop, std::min(widest, inner), textH);
        const double right = boxW - (outgoing ? kSettingsScreensMetrics.messagePreview.tailSide : kSettingsScreensMetrics.messagePreview.otherSide);
        // The meta ends at the right padding and one pixel above the content's bottom. With a text
        // height of 20 and a time height of 14 in one run, its top is 5 below textTop.
        b.meta = QRectF(right - metaW, kSettingsScreensMetrics.messagePreview.textTop + contentH - timeHeight - 1, metaW, timeHeight);
        return b;
    };
    laid.in = bubble(incomingText(), previewTime(0), false);
    laid.out = bubble(outgoingText(), previewTime(1), true);
    const double content = dateH + kSettingsScreensMetrics.messagePreview.dateGap + laid.in.box.height() + kSettingsScreensMetrics.messagePreview.bubbleGap + laid.out.box.height();
    laid.contentHeight = kSettingsScreensMetrics.messagePreview.padTop + content + kSettingsScreensMetrics.messagePreview.padBottom + options_.bottomPadding;
    // The total is at least contentHeight, so the free space below cannot be negative.
    const double total = std::max({kSettingsScreensMetrics.messagePreview.minHeight, laid.contentHeight, options_.fill ? double(height()) : 0.0});
    const double free = total - laid.contentHeight;
    // With fill all free space goes above, which puts the bubbles at the bottom; otherwise it is
    // halved to centre them. With a minimum of 200 and a content of 160, the sample starts 20
    // lower.
    double y = kSettingsScreensMetrics.messagePreview.padTop + (options_.fill ? free : free / 2);
    laid.date = QRectF((width - dateW) / 2, y, dateW, dateH);
    y += dateH + kSettingsScreensMetrics.messagePreview.dateGap;
    laid.in.box.moveTop(y);
    y += laid.in.box.height() + kSettingsScreensMetrics.messagePreview.bubbleGap;
    laid.out.box.moveTop(y);
    return laid;
}

// The new height has to be announced to the parent layout. The repaint is asked for separately,
// because no resize follows when the height stays the same.
void MessagePreview::relayout() {
    laid_ = layoutFor(width());
    updateGeometry();
    layer_->update();
}

// Rounded up so a fractional height does not cut off the last pixel row. The fill height is left
// out, so the wish does not depend on the current size.
int MessagePreview::heightForWidth(int width) const {
    return int(std::ceil(std::max(kSettingsScreensMetrics.messagePreview.minHeight, layoutFor(width).contentHeight)));
}

QSize MessagePreview::sizeHint() const { return {360, heightForWidth(360)}; }

// The text boxes are stored relative to their bubble, so they are moved by the bubble's corner
// here. An unknown name gives an empty rectangle.
QRectF MessagePreview::partRect(const QString& name) const {
    if (name == QLatin1String("date")) return laid_.date;
    if (name == QLatin1String("bubble-in")) return laid_.in.box;
    if (name == QLatin1String("bubble-out")) return laid_.out.box;
    if (name == QLatin1String("bubble-text-in")) return laid_.in.text.translated(laid_.in.box.topLeft());
    if (name == QLatin1String("bubble-text-out")) return laid_.out.text.translated(laid_.out.box.topLeft());
    return {};
}

void MessagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the two children, so they are sized by hand.
    wallpaper_->setGeometry(rect());
    layer_->setGeometry(rect());
    laid_ = layoutFor(width());
}

void MessagePreview::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The wallpaper was handed its colours at construction and needs the new theme's set.
        wallpaper_->setColors(WallpaperColors::of(Theme::of(this)));
        relayout();
    }
}

void MessagePreview::paintSample(QPainter& p) {
    // The cached width starts at -1, so a paint that comes before any resize still finds a layout.
    if (laid_.width != width()) laid_ = layoutFor(width());
    const Theme& theme = Theme::of(this);
    const ThemeColors& c = theme.colors;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    paintPill(p, laid_.date, c.servicePill);
    p.setFont(theme.text.datePill.font());
    p.setPen(c.onServicePill);
    p.drawText(laid_.date, Qt::AlignCenter,
               AppLocalizations::of(this).text("dayToday"));

    const QFont textFont = bubbleFont();
    for (const Bubble* b : {&laid_.in, &laid_.out}) {
        bubble::BubbleShape shape;
        shape.outgoing = b->outgoing;
        shape.hasTail = true;
        shape.radius = options_.bubbleRadius;
        bubble::BubbleFill fill;
        // A theme without gradient stops falls back to a single accent colour.
        fill.colors = b->outgoing ? (c.bubbleOutGradient.empty() ? std::vector<QColor>{c.bubbleOutAccent} : c.bubbleOutGradient)
                                  : std::vector<QColor>{c.bubbleIn};
        fill.dark = theme.isDark();
        fill.shadow = c.bubbleShadow;
        // One gradient over the whole sample.
        fill.viewport = QRectF(-b->box.topLeft(), QSizeF(size()));
        // The shift to the bubble's corner must be undone, or the second bubble would be placed
        // relative to the first.
        p.save();
        p.translate(b->box.topLeft());
        bubble::paintBubble(p, b->box.size(), shape, fill);
        p.setFont(textFont);
        p.setPen(b->outgoing ? c.bubbleOutText : c.bubbleInText);
        // One extra pixel of width leaves room for rounding, so a line that just fitted when
        // measured does not wrap here.
        p.drawText(b->text.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, b->body);
        const QColor meta = b->outgoing ? c.bubbleOutMeta : c.bubbleInMeta;
        p.setFont(theme.text.bubbleTime.font());
        p.setPen(meta);
        p.drawText(b->meta, Qt::AlignLeft | Qt::AlignVCenter, b->time);
        if (b->outgoing) {
            const QSizeF check = doubleCheckSize(kSettingsScreensMetrics.messagePreview.checkSize);
            // The marks take the right end of the meta box and the time its left end; the box was
            // measured to hold both with the gap between.
            const QRectF box(b->meta.right() - check.width(), b->meta.center().y() - check.height() / 2, check.width(),
                             check.height());
            paintChecks(p, box, kSettingsScreensMetrics.messagePreview.checkSize, meta, true);
        }
        p.restore();
    }
}

} // namespace tolm
