/*
 * Lays out and paints a story's caption, either collapsed to a few lines or expanded and
 * scrollable, and sorts out the clicks on it. Text and markup pass through read into runs_ and
 * plain_; relayout then picks the cut, builds the FormattedText and derives the rectangles that
 * painting and hit testing use. A change of text, size, bottom or expansion therefore ends in
 * relayout, while scrolling and revealing spoilers only repaint. A click never expands the caption
 * directly: it calls onOpen, and the state turns when setExpanded is called.
 */
#include "features/stories/story_caption.h"

#include "content/link_words.h"
#include "content/text_cut.h"
#include "l10n/app_localizations.h"
#include "widgets/formatted_text.h"
#include "widgets/theme/story_overlay_metrics.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPen>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <cmath>

namespace tolm {

namespace {

const StoryCaptionMetrics& kCaptionM = kStoryOverlayMetrics.caption;

// Lines needed for the text in the given formats at width, stopping past
// the limit.
int captionLinesOf(const QString& text, const QList<QTextLayout::FormatRange>& formats, const QFont& font, double width,
            int limit) {
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Counts one line past the limit at most: with a limit of 3 the answer 4 means too long,
    // however long the text is.
    while (lines <= limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Links share the text's colour, so the underline drawn in paintEvent is what sets them apart.
FormattedTextStyle captionTextStyle() {
    FormattedTextStyle style;
    style.font = StoryCaption::bodyFont();
    style.text = QColor::fromRgba(kCaptionM.text);
    style.link = QColor::fromRgba(kCaptionM.text);
    // The caption draws its links' underlines itself, under their glyphs only.
    style.underlineLinks = false;
    style.quoteLine = QColor::fromRgba(kCaptionM.text);
    return style;
}

} // namespace

QFont StoryCaption::bodyFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(kCaptionM.bodySize));
    return font;
}

QFont StoryCaption::moreFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(kCaptionM.moreSize));
    font.setWeight(static_cast<QFont::Weight>(kCaptionM.moreWeight));
    return font;
}

// Finds how many characters of the text can stay when the ellipsis and the label must fit in the
// allowed lines too. None means no cut, because the text fits whole or the width is not positive
// yet. A result of 0 is the search's floor and was not itself measured.
std::optional<int> StoryCaption::cutAt(const QString& text, const QString& more, const QFont& style,
                                       const QFont& moreStyle, double width) {
    if (!(width > 0)) return std::nullopt;
    if (captionLinesOf(text, {}, style, width, kCaptionM.lines) <= kCaptionM.lines) return std::nullopt;
    const QString tail = QStringLiteral("\u2026 ");
    auto fits = [&](const QString& candidate) {
        const QString whole = candidate + tail + more;
        QTextCharFormat moreFormat;
        moreFormat.setFont(moreStyle);
        // The label is measured in its own font, starting behind the two characters of the tail:
        // after a candidate of 10 characters its format begins at 12.
        QList<QTextLayout::FormatRange> formats{
            {static_cast<int>(candidate.size() + tail.size()), static_cast<int>(more.size()), moreFormat}};
        return captionLinesOf(whole, formats, style, width, kCaptionM.lines) <= kCaptionM.lines;
    };
    int lo = 0;
    int hi = static_cast<int>(text.size());
    while (lo < hi) {
        // Rounding up keeps the search moving: with lo 4 and hi 5 it tries 5, while rounding down
        // would try 4 again and never end.
        const int mid = (lo + hi + 1) / 2;
        QString candidate;
        if (mid >= text.size()) candidate = text;
        else if (mid > 0) candidate = cutText(text, mid);
        if (fits(candidate)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// Spends n characters over the runs in order and keeps the style of the run it cuts. For "Hello "
// and "world" with n at 8, the first run stays whole and the second becomes "wo".
std::vector<TextRun> StoryCaption::cutRuns(const std::vector<TextRun>& runs, int n) {
    std::vector<TextRun> out;
    for (const TextRun& run : runs) {
        if (n <= 0) break;
        if (run.text.size() <= n) {
            out.push_back(run);
            n -= static_cast<int>(run.text.size());
            continue;
        }
        TextRun part = run;
        part.text = cutText(run.text, n);
        out.push_back(std::move(part));
        n = 0;
    }
    return out;
}

StoryCaption::StoryCaption(QString text, std::optional<QString> html, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("story-caption-text"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCaption(std::move(text), std::move(html));
}

StoryCaption::~StoryCaption() = default;

void StoryCaption::read(const std::optional<QString>& html) {
    runs_.clear();
    if (html) runs_ = parseMessageHtml(*html);
    if (runs_.empty()) {
        plain_ = text_;
    } else {
        plain_.clear();
        // plain_ is the runs joined without anything between them, so a cut found in plain_ by
        // cutAt counts the same characters when cutRuns applies it.
        for (const TextRun& run : runs_) plain_ += run.text;
    }
}

void StoryCaption::setCaption(QString text, std::optional<QString> html) {
    // Compared before the members are overwritten. Setting the same caption again keeps the scroll
    // position and the revealed spoilers.
    const bool newMarkup = html != html_ || text != text_;
    text_ = std::move(text);
    html_ = std::move(html);
    if (newMarkup) {
        read(html_);
        revealed_ = false;
        scroll_ = 0;
    }
    relayout();
}

void StoryCaption::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    scroll_ = 0;
    relayout();
}

void StoryCaption::setBottom(double bottom) {
    bottom_ = bottom;
    relayout();
}

// Hiding leaves the scroll and expansion as they are, so the caption comes back where it was.
void StoryCaption::setHeld(bool held) { setVisible(!held); }

void StoryCaption::resizeEvent(QResizeEvent*) { relayout(); }

// Rebuilds everything derived from the text and the widget's size. The order matters: the cut
// decides the runs, their layout gives the height, the height places textRect_, and link areas and
// underlines are shifted by its corner.
void StoryCaption::relayout() {
    const double textWidth = width() - 2 * kCaptionM.side;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString more = l10n.text("storyCaptionShowMore");
    cut_ = expanded_ ? std::nullopt : cutAt(plain_, more, bodyFont(), moreFont(), textWidth);

    std::vector<TextRun> runs;
    if (runs_.empty()) {
        runs.push_back(TextRun{cut_ ? cutText(plain_, *cut_) : plain_, RunStyle{}});
    } else {
        runs = cut_ ? cutRuns(runs_, *cut_) : runs_;
    }
    if (cut_) {
        runs.push_back(TextRun{QStringLiteral("\u2026 "), RunStyle{}});
        RunStyle label;
        label.bold = true;
        runs.push_back(TextRun{more, label});
    }
    laid_ = std::make_unique<FormattedText>(textBlocks(runs), captionTextStyle());
    // A widget still narrower than its margins would give a width of zero or less, so the layout
    // gets at least 1.
    const QSizeF size = laid_->layout(std::max(1.0, textWidth));
    const double lineHeight = std::ceil(QFontMetricsF(bodyFont()).height() * kCaptionM.lineHeight);
    double shown = size.height();
    // cutAt measures plain text in the body font, while the styled runs may wrap differently; this
    // cap and the clip in paintEvent hold the collapsed text to its lines.
    if (cut_) shown = std::min(shown, lineHeight * kCaptionM.lines);
    fullHeight_ = size.height();
    // With a height of 600, a share of 0.5 and a vertical margin of 10, up to 280 of the text
    // shows and the rest scrolls.
    if (expanded_) shown = std::min(fullHeight_, std::max(0.0, height() * kCaptionM.openShare - 2 * kCaptionM.vertical));
    const double top = height() - bottom_ - kCaptionM.vertical - shown;
    textRect_ = QRectF(kCaptionM.side, top, textWidth, shown);
    blockRect_ = QRectF(0, top - kCaptionM.vertical - kCaptionM.shadeAbove, width(), height() - (top - kCaptionM.vertical - kCaptionM.shadeAbove));
    // A new size can shorten the scroll range, so the old position is pulled back into it.
    scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, fullHeight_ - shown));

    // The link areas of the text, so that they take clicks even where the rest does not.
    linkRects_.clear();
    underlines_.clear();
    const int length = laid_->length();
    int start = -1;
    bool spoiler = false;
    // Runs one step past the last character, where run is null, to close a link that reaches the
    // end of the text. One spoiler character marks the whole link's underline as hidden until
    // revealed.
    for (int i = 0; i <= length; ++i) {
        const TextRun* run = i < length ? laid_->runAt(i) : nullptr;
        const bool link = run && run->style.link;
        if (link && start < 0) {
            start = i;
            spoiler = false;
        }
        if (link) spoiler = spoiler || run->style.spoiler;
        if (!link && start >= 0) {
            for (QRectF r : laid_->rangeRects(start, i)) linkRects_.push_back(r.translated(textRect_.topLeft()));
            placeUnderlines(start, i, spoiler);
            start = -1;
        }
    }

    update();
}

void StoryCaption::placeUnderlines(int start, int end, bool spoiler) {
    // One line per text line from the link's first glyph there to its last:
    // white space at a line's end, where the link wraps, stays bare.
    const QString& drawn = laid_->drawnText();
    std::map<double, std::pair<double, double>> lines;  // by the line's bottom: left, right
    for (int a = start; a < end;) {
        while (a < end && drawn.at(a).isSpace()) ++a;
        int b = a;
        while (b < end && !drawn.at(b).isSpace()) ++b;
        if (a < b)
            for (const QRectF& r : laid_->rangeRects(a, b)) {
                // Words on one line share a bottom and merge: spans 10 to 40 and 45 to 80 become a
                // single line from 10 to 80, bridging the space between them.
                auto [it, fresh] = lines.try_emplace(r.bottom(), r.left(), r.right());
                if (!fresh) it->second = {std::min(it->second.first, r.left()), std::max(it->second.second, r.right())};
            }
        a = b;
    }
    const QFontMetricsF metrics(bodyFont());
    for (const auto& [bottom, span] : lines) {
        // The baseline lies one descent above the line's bottom, and the underline is placed from
        // there: bottom 20, descent 4 and position 1 give 17.
        const double y = bottom - metrics.descent() + metrics.underlinePos();
        underlines_.push_back({QLineF(span.first, y, span.second, y).translated(textRect_.topLeft()), spoiler});
    }
}

std::vector<QLineF> StoryCaption::linkUnderlines() const {
    std::vector<QLineF> out;
    out.reserve(underlines_.size());
    for (const Underline& u : underlines_) out.push_back(u.line);
    return out;
}

// Expanded, the caption takes clicks everywhere so that one beside the text can close it; cut, the
// shaded block opens it; a caption that fits takes them on its links alone.
bool StoryCaption::takesClickAt(QPointF point) const {
    if (expanded_) return rect().contains(point.toPoint());
    if (cut_) return blockRect_.contains(point);
    return std::any_of(linkRects_.begin(), linkRects_.end(), [&](const QRectF& r) { return r.contains(point); });
}

std::optional<QUrl> StoryCaption::linkAt(QPointF point) const {
    if (!laid_ || !textRect_.contains(point)) return std::nullopt;
    // Turns a widget point into a text point. With the text's top at 300 and a scroll of 40, a
    // click at 310 lands at 50 in the text.
    const QPointF inText = point - textRect_.topLeft() + QPointF(0, expanded_ ? scroll_ : 0);
    return laid_->linkAt(inText, revealed_);
}

// A click the caption does not take is left to the page under it.
void StoryCaption::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position();
    if (takesClickAt(pressAt_)) event->accept();
    else event->ignore();
}

void StoryCaption::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!takesClickAt(at)) {
        event->ignore();
        return;
    }
    event->accept();
    // A link goes first, then a hidden spoiler, and only then opening or closing, so following a
    // link does not also fold the caption.
    if (auto link = linkAt(at)) {
        // The words shown for the link go along with its address; they stay empty for plain text
        // or when the address is not among them.
        const auto words = runs_.empty() ? std::map<QString, QString>{} : linkWords(runs_);
        const auto it = words.find(link->toString());
        if (onLink) onLink(*link, it == words.end() ? QString() : it->second);
        return;
    }
    if (laid_ && laid_->hasSpoiler() && !revealed_ && textRect_.contains(at)) {
        const QPointF inText = at - textRect_.topLeft() + QPointF(0, expanded_ ? scroll_ : 0);
        if (laid_->hitAt(inText, false).kind == TextHitKind::spoiler) {
            // One flag serves the whole caption, and it also lets the underlines of spoiler links
            // be drawn. No rectangle changes, so a repaint is enough.
            revealed_ = true;
            update();
            return;
        }
    }
    if (expanded_) {
        if (onOpen) onOpen(false);
    } else if (cut_) {
        if (onOpen) onOpen(true);
    }
}

void StoryCaption::wheelEvent(QWheelEvent* event) {
    if (!expanded_) {
        event->ignore();
        return;
    }
    const double most = std::max(0.0, fullHeight_ - textRect_.height());
    // A usual wheel notch of 120 moves the text by 30 pixels, and turning up goes back towards the
    // start. The event is accepted even at either end, so the page below does not react to it.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 4.0, 0.0, most);
    update();
    event->accept();
}

void StoryCaption::paintEvent(QPaintEvent*) {
    if (!laid_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (expanded_) p.fillRect(rect(), QColor::fromRgba(kCaptionM.scrim));
    QLinearGradient shade(blockRect_.topLeft(), blockRect_.bottomLeft());
    const QColor dark = QColor::fromRgba(kCaptionM.shade);
    // Fading from the same colour at zero alpha changes only the opacity along the gradient, not
    // the hue.
    QColor clear = dark;
    clear.setAlpha(0);
    shade.setColorAt(0, clear);
    shade.setColorAt(0.5, dark);
    shade.setColorAt(1, dark);
    p.fillRect(blockRect_, shade);
    p.save();
    // Keeps scrolled text and its underlines from painting outside the visible part.
    p.setClipRect(textRect_);
    FormattedTextPaint look;
    look.revealed = revealed_;
    laid_->paint(p, textRect_.topLeft() - QPointF(0, expanded_ ? scroll_ : 0), look);
    // Flat ends: the line stops where the glyphs do.
    const QFontMetricsF metrics(bodyFont());
    p.setPen(QPen(QColor::fromRgba(kCaptionM.text), std::max<qreal>(1, metrics.lineWidth()), Qt::SolidLine, Qt::FlatCap));
    for (const Underline& u : underlines_)
        if (!u.spoiler || revealed_) p.drawLine(u.line.translated(0, expanded_ ? -scroll_ : 0));
    p.restore();
}

} // namespace tolm
