/*
 * Turns styled text blocks into laid-out lines, answers which character, link or word lies at a
 * point, and paints it all with quotes, spoilers and custom emoji. Construction runs build(),
 * which makes one QTextLayout per block; layout() then breaks the lines for a width and stores
 * glyph runs, decoration lines, emoji boxes and quote shapes, which paint() draws from. Positions
 * are UTF-16 offsets into the drawn text, in which one separator stands between blocks, while each
 * block's spans count from its own start. Rectangles and hit tests describe the last layout(), so
 * that call has to come before them and before paint().
 */
#include "widgets/formatted_text.h"
#include "widgets/emoji_selectors.h"

#include "content/link_words.h"
#include "content/mentions.h"
#include "content/message_copy.h"
#include "content/text_entities.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tolm {

namespace {

constexpr QChar kLineSeparator(0x2028);
constexpr QChar kNoBreakSpace(0x00A0);

// A font sized in points reports no pixel size, so its points are converted at 96 to the inch: 12
// pt gives 12 * 96 / 72 = 16 px. A font with neither size counts as 16 px.
qreal fontPixels(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() > 0 ? font.pointSizeF() * 96.0 / 72.0 : 16.0;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// The quote mark: two glyphs, each a dot with a curled tail. Built once.
const QPainterPath& quoteMarkPath() {
    static const QPainterPath path = [] {
        QPainterPath p;
        // The second glyph is the first one moved 5.17 to the right, so the whole mark ends at x =
        // 7.45 + 5.17 = 12.62.
        for (qreal v : {0.0, 5.17}) {
            p.addEllipse(QRectF(QPointF(3.35 + v, 0), QPointF(7.45 + v, 3.95)));
            QPainterPath tail;
            tail.moveTo(5 + v, 3);
            tail.lineTo(7.45 + v, 2.2);
            tail.quadTo(7.4 + v, 5.2, 6.15 + v, 6.9);
            tail.quadTo(5.5 + v, 7.15, 4.75 + v, 6.75);
            tail.quadTo(5.9 + v, 5, 5 + v, 3);
            tail.closeSubpath();
            p.addPath(tail);
        }
        // The tail overlaps its dot. Under the default odd-even rule that overlap would be left as
        // a hole.
        p.setFillRule(Qt::WindingFill);
        return p;
    }();
    return path;
}

// A 14 px font gives 16.8, rounded to 17. build() reserves this width in the line and
// layoutBlock() makes the box from it, so both must go on using the same function.
qreal emojiSide(const QFont& font) { return std::round(fontPixels(font) * 1.2); }

// Repeats the weight, slant and families that build() puts into the layout's formats, so metrics
// taken from this font fit the laid-out text. A change to one has to be made in the other.
QFont runFont(const QFont& base, const RunStyle& s, const QStringList& codeFamilies) {
    QFont f = base;
    if (s.bold) f.setWeight(QFont::Medium);
    if (s.italic) f.setItalic(true);
    if (s.code) f.setFamilies(codeFamilies);
    return f;
}

// The dust particle drawn once per colour, at kDotScale times its size.
constexpr int kDotScale = 4;
// The reference points into the static hash, so use it before the next call, which may insert or
// clear. The pixmap is 8 by 8 with a dot of radius 2.6; drawn at a quarter of its size, that is
// 1.3 wide.
const QPixmap& dustDot(const QColor& color) {
    static QHash<QRgb, QPixmap> dots;
    auto it = dots.find(color.rgba());
    if (it == dots.end()) {
        // Checked before the insert, so the hash holds at most 65 dots and starts over at the next
        // new colour.
        if (dots.size() > 64) dots.clear();
        QPixmap dot(2 * kDotScale, 2 * kDotScale);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(kDotScale, kDotScale), 0.65 * kDotScale, 0.65 * kDotScale);
        p.end();
        it = dots.insert(color.rgba(), dot);
    }
    return *it;
}

// The alt text of a custom emoji whose picture is not at hand, drawn once
// per text, size and colour.
const QPixmap& emojiAltPicture(const QString& alt, const QFont& base, qreal side, const QColor& color, qreal dpr) {
    static QHash<QString, QPixmap> pictures;
    // The device pixel ratio is part of the key because the picture is rendered in device pixels:
    // the same emoji on screens of ratio 1 and 2 needs two pictures.
    const QString key = alt + QLatin1Char('/') + QString::number(side) + QLatin1Char('/') +
                        QString::number(color.rgba(), 16) + QLatin1Char('/') + QString::number(dpr);
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        if (pictures.size() > 256) pictures.clear();
        // Rounded up so that the logical square fits: a side of 17 at ratio 1.5 needs 25.5 and
        // gets 26 pixels. With the ratio set on the pixmap, the drawing below works in logical
        // units.
        const int px = static_cast<int>(std::ceil(side * dpr));
        QPixmap picture(px, px);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        QFont f = base;
        // The alt text is a little smaller than its box: 17 * 0.8 = 13.6 is cut to 13. The lower
        // bound is there because QFont refuses a pixel size of zero.
        f.setPixelSize(std::max(1, static_cast<int>(side * 0.8)));
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, alt);
        p.end();
        it = pictures.insert(key, picture);
    }
    return *it;
}

} // namespace

QFont FormattedTextStyle::defaultFont() {
    // Made once: every style starts from it, and most set a font of their own.
    static const QFont kept = [] {
        QFont f(QStringLiteral("Open Sans"));
        f.setPixelSize(14);
        return f;
    }();
    return kept;
}

// Outgoing links have the same colour as the text and are told apart by their underline. That flag
// also reaches build() and layoutBlock(), which underline by it, and paintBlock(), which then
// draws no hover line.
FormattedTextStyle FormattedTextStyle::bubble(const Theme& theme, bool outgoing, std::optional<QColor> senderColour) {
    const ThemeColors& c = theme.colors;
    FormattedTextStyle s;
    s.font = theme.text.bubbleText.font();
    s.text = outgoing ? c.bubbleOutText : c.bubbleInText;
    s.dust = s.text;
    s.selection = withAlpha(c.cursor, 102.0 / 255.0);
    if (outgoing) {
        s.link = c.bubbleOutText;
        s.underlineLinks = true;
        s.quoteLine = c.bubbleOutLink;
        s.quoteFill = c.bubbleOutQuoteFill;
        s.quoteLink = c.bubbleOutText;
    } else {
        s.link = c.accentText;
        s.quoteLine = senderColour.value_or(c.bubbleInLink);
        QColor fill = senderColour.value_or(c.bubbleInQuoteFill);
        // Whatever alpha the sender's colour carries is replaced by that of the theme's quote
        // fill, so each sender's quote is tinted equally faintly.
        fill.setAlpha(c.bubbleInQuoteFill.alpha());
        s.quoteFill = fill;
        s.quoteLink = s.quoteLine;
    }
    return s;
}

QColor FormattedTextStyle::quoteFillColor() const { return quoteFill ? *quoteFill : withAlpha(quoteLine, 0.12); }

FormattedTextStyle FormattedTextStyle::quoted() const {
    FormattedTextStyle q = *this;
    const qreal px = fontPixels(font);
    // Quotes are two pixels smaller than the text around them, 14 px becoming 12, and never below
    // 1. Setting a pixel size also replaces a size given in points.
    q.font.setPixelSize(std::max(1, static_cast<int>(std::lround(px)) - 2));
    q.link = quoteLink ? *quoteLink : link;
    q.quoteFill = quoteFillColor();
    return q;
}

// The first test that matches decides, so their order matters: with the desktop rules a user link
// is tried before the plain username. The hit's range is left unset here; hitOf() fills it in.
TextHit classifyLink(const QUrl& link, LinkRules rules) {
    if (auto tag = hashtagOfLink(link)) return {TextHitKind::hashtag, link, *tag};
    if (auto command = botCommandOfLink(link)) return {TextHitKind::command, link, *command};
    if (rules.desktop)
        if (auto user = matrixToUser(link)) return {TextHitKind::userLink, link, *user};
    if (auto name = usernameOfLink(link)) return {TextHitKind::mention, link, *name};
    return {TextHitKind::link, link, {}};
}

// Grows with the radius in device pixels, within limits: 600 at ratio 2 gives 600 * 2 * 0.3 = 360,
// while 100 at ratio 1 gives 30 and is raised to 250.
int spoilerRippleDuration(double radius, double devicePixelRatio) {
    return static_cast<int>(std::lround(std::clamp(radius * devicePixelRatio * 0.3, 250.0, 550.0)));
}

// Keeps no particle state between frames: each particle's place follows from its index and the
// time alone, so the same arguments paint the same dust. The areas may differ in size and share
// one set of particles.
void paintSpoilerDust(QPainter& painter, const std::vector<QRectF>& areas, const QColor& color, double density,
                      double seconds) {
    double total = 0;
    for (const auto& a : areas) total += std::max(0.0, a.width()) * std::max(0.0, a.height());
    if (total <= 0 || density <= 0) return;
    // The density is the area per particle, so a larger value means fewer dots. A 100 by 20 area
    // at density 10 gets 200; from a total of 12000 on, the cap of 1200 holds.
    const auto count = static_cast<std::int64_t>(std::min(std::ceil(total / density), 1200.0));
    // Hashes an integer to a fraction from 0 up to but not including 1: 24 bits divided by 2^24.
    // The open upper end keeps the shade index further down within 0 to 2.
    auto unit = [](std::int64_t x) {
        auto a = static_cast<std::uint32_t>(x ^ (x >> 15));
        a *= 0x2C1B3C6Du;
        a ^= a >> 12;
        a *= 0x297A2D39u;
        a ^= a >> 15;
        return static_cast<double>(a & 0xFFFFFFu) / 16777216.0;
    };
    constexpr std::int64_t K = 0xC2B2AE3D;
    std::vector<QPointF> shades[3];
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t base = i * 0x9E3779B1LL;
        // A particle lives for 1 to 3 seconds and starts at its own point in that life, so they
        // don't all vanish together. With a lifetime of 2, a phase of 5 is cycle 2 at age 1.
        const double lifetime = unit(base ^ (1 * K)) * 2 + 1;
        const double phase = unit(base ^ (2 * K)) * lifetime + seconds;
        const double cycle = std::floor(phase / lifetime);
        const double age = phase - cycle * lifetime;
        // Mixing in the cycle gives the particle a new place, direction and speed each time it is
        // reborn. Its lifetime comes from the base instead, and must, since the cycle is worked
        // out from it.
        const std::int64_t seed = base ^ (static_cast<std::int64_t>(cycle) * 0x85EBCA77LL);
        // Picks an area with a chance in proportion to its size. For areas of 30 and 10 and a
        // start of 35, the first leaves 5 and the second -5, so the second is taken. The last area
        // is preset in case rounding leaves a small remainder.
        double r = unit(seed ^ (3 * K)) * total;
        const QRectF* area = &areas.back();
        for (const auto& a : areas) {
            r -= std::max(0.0, a.width()) * std::max(0.0, a.height());
            if (r <= 0) {
                area = &a;
                break;
            }
        }
        const double theta = unit(seed ^ (6 * K)) * 2 * std::numbers::pi;
        // A speed of 3 to 8 a second over less than 3 seconds carries a particle under 24 units.
        // One that strays more than a unit outside its area is skipped until its next cycle.
        const double drift = (unit(seed ^ (7 * K)) * 5 + 3) * age;
        const double x = area->left() + unit(seed ^ (4 * K)) * area->width() + std::cos(theta) * drift;
        const double y = area->top() + unit(seed ^ (5 * K)) * area->height() + std::sin(theta) * drift;
        if (x < area->left() - 1 || x >= area->right() + 1 || y < area->top() - 1 || y >= area->bottom() + 1)
            continue;
        shades[static_cast<int>(std::floor(unit(seed ^ (8 * K)) * 3))].emplace_back(x, y);
    }
    // Each particle is a blit of one pre-drawn round dot (a 1.3 wide round
    // point), all in one call: far cheaper than stroking points one by one.
    const QPixmap& dot = dustDot(color);
    constexpr double kAlpha[3] = {0.3, 0.6, 1.0};
    std::vector<QPainter::PixmapFragment> fragments;
    fragments.reserve(shades[0].size() + shades[1].size() + shades[2].size());
    for (int s = 0; s < 3; ++s)
        for (const QPointF& pt : shades[s])
            fragments.push_back(QPainter::PixmapFragment::create(pt, QRectF(0, 0, dot.width(), dot.height()),
                                                                 1.0 / kDotScale, 1.0 / kDotScale, 0, kAlpha[s]));
    if (!fragments.empty())
        painter.drawPixmapFragments(fragments.data(), static_cast<int>(fragments.size()), dot);
}

// Members are initialised in the order of their declaration, so style_ has to be declared before
// quotedStyle_, which is derived from it.
FormattedText::FormattedText(std::vector<TextBlock> blocks, FormattedTextStyle style, LinkRules rules)
    : blocks_(std::move(blocks)), style_(std::move(style)), quotedStyle_(style_.quoted()), rules_(rules) {
    build();
}

FormattedText::~FormattedText() = default;
// Spans in laid_ point at runs inside blocks_. Moving a vector hands over its buffer, so the runs
// keep their addresses and the pointers stay good in the new object.
FormattedText::FormattedText(FormattedText&&) noexcept = default;
FormattedText& FormattedText::operator=(FormattedText&&) noexcept = default;

FormattedText FormattedText::fromMessage(const QString& body, const std::optional<QString>& html,
                                         FormattedTextStyle style, LinkRules rules) {
    return FormattedText(textBlocks(messageRuns(body, html, rules)), std::move(style), rules);
}

// Ranges may overlap and come in any order. Cutting the text at each boundary gives pieces with
// one set of styles: in "abcdef", bold 0 to 4 and italic 2 to 6 cut at 0, 2, 4, 6 and yield bold,
// bold italic, italic.
FormattedText FormattedText::fromStyles(const QString& text, const StyleRanges& ranges, FormattedTextStyle style) {
    const int length = textOffset(text.size());
    // Every range boundary that lies inside the text cuts a run there.
    std::vector<int> cuts{0, length};
    StyleRanges usable;
    for (const auto& r : ranges) {
        const int s = std::clamp(r.start, 0, length);
        const int e = std::clamp(r.end, 0, length);
        if (s >= e) continue;
        StyleRange kept = r;
        kept.start = s;
        kept.end = e;
        usable.push_back(kept);
        cuts.push_back(s);
        cuts.push_back(e);
    }
    std::sort(cuts.begin(), cuts.end());
    // Without this, shared boundaries would make empty runs. For an empty text both starting cuts
    // are 0, one of them remains, and no run is made.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<TextRun> runs;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int s = cuts[i], e = cuts[i + 1];
        RunStyle st;
        for (const auto& r : usable) {
            // A piece never crosses a boundary, so a range either covers it whole or doesn't touch
            // it.
            if (r.start > s || r.end < e) continue;
            switch (r.kind) {
            case StyleKind::bold: st.bold = true; break;
            case StyleKind::italic: st.italic = true; break;
            case StyleKind::mono:
            case StyleKind::pre: st.code = true; break;
            case StyleKind::strike: st.strike = true; break;
            case StyleKind::underline: st.underline = true; break;
            case StyleKind::spoiler: st.spoiler = true; break;
            case StyleKind::quote: st.quote = true; break;
            // When several link ranges with an address cover a piece, the last one in the list
            // decides.
            case StyleKind::link:
                if (r.url) st.link = safeLinkOf(*r.url);
                break;
            }
        }
        // A quoted stretch starts its lines with the bar marker, as the
        // reader of formatted bodies gives them.
        const QString piece = text.mid(s, e - s);
        // Only the first piece of a quoted stretch gets the marker. A quote cut in two by a bold
        // range stays one quote, because its second piece follows a quoted run.
        if (st.quote && (runs.empty() || !runs.back().style.quote)) {
            RunStyle bar;
            bar.bar = true;
            bar.quote = true;
            runs.push_back({QString(), bar});
        }
        runs.push_back({piece, st});
    }
    return FormattedText(textBlocks(runs), std::move(style));
}

// Prepares what doesn't depend on the width. Spans keep pointers to the runs in blocks_, so
// blocks_ must not change afterwards without building again.
void FormattedText::build() {
    drawn_ = tolm::drawnText(blocks_);
    laid_.clear();
    laid_.reserve(blocks_.size());
    int start = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const TextBlock& tb = blocks_[i];
        const FormattedTextStyle& st = tb.quote ? quotedStyle_ : style_;
        Block b;
        b.quote = tb.quote;
        b.start = start;
        b.first = i == 0;
        b.last = i + 1 == blocks_.size();
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& run : tb.runs) {
            const int s = textOffset(text.size());
            QString piece = run.text;
            const RunStyle& rs = run.style;
            if (rs.spoiler) hasSpoiler_ = true;
            // Same length, so offsets stay those of the drawn text: forced
            // breaks as line separators, custom emoji as a space as wide as
            // the emoji (painted over afterwards).
            piece.replace(QLatin1Char('\n'), kLineSeparator);
            if (rs.emoji) {
                for (int k = 0; k < piece.size(); ++k)
                    if (piece[k] == kObjectChar) {
                        piece[k] = kNoBreakSpace;
                        b.emoji.push_back(s + k);
                    }
            }
            text += piece;
            const int e = textOffset(text.size());
            // Empty runs, such as the bar marker, get a span too, which is why the loops over
            // spans check that the end is past the start.
            b.spans.push_back({s, e, &run});
            if (s == e) continue;
            QTextCharFormat f;
            if (rs.bold) f.setFontWeight(QFont::Medium);
            if (rs.italic) f.setFontItalic(true);
            if (rs.code) f.setFontFamilies(st.codeFamilies);
            if (rs.strike) f.setFontStrikeOut(true);
            // The underline and colour choices here are made again in layoutBlock(), which
            // prepares the glyphs and lines that are painted. The two have to agree.
            if (rs.underline || (rs.link && st.underlineLinks)) f.setFontUnderline(true);
            if (rs.link) f.setForeground(st.link);
            else if (rs.color) f.setForeground(QColor::fromRgb(*rs.color));
            if (!f.isEmpty()) formats.push_back({s, e - s, f});
            if (rs.emoji && !b.emoji.empty()) {
                const QFont font = runFont(st.font, rs, st.codeFamilies);
                // Letter spacing widens the single space to the emoji's side: for a side of 17 and
                // a space 4 wide, 13 is added.
                const qreal gap = emojiSide(font) - QFontMetricsF(font).horizontalAdvance(kNoBreakSpace);
                for (int k = s; k < e; ++k) {
                    // Looks at the run's own text, since in the laid-out text the placeholder is
                    // already a no-break space and couldn't be told from one that was typed.
                    if (run.text[k - s] != kObjectChar) continue;
                    QTextCharFormat ef = f;
                    ef.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                    ef.setFontLetterSpacing(gap);
                    formats.push_back({k, 1, ef});
                }
            }
        }
        b.length = textOffset(text.size());
        // Moving the selectors keeps the length, so the formats and spans computed from the
        // unmoved text still fit.
        b.layout = std::make_unique<QTextLayout>(selectorsAfterJoins(text), st.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        b.layout->setTextOption(option);
        // Keeps the line data after endLayout(); hit tests and painting go on asking the lines for
        // positions.
        b.layout->setCacheEnabled(true);
        b.layout->setFormats(formats);
        // The extra one is the separator between blocks. Blocks of 5 and 3 characters start at 0
        // and 6, and position 5 belongs to neither.
        start += b.length + 1;
        laid_.push_back(std::move(b));
    }
    // Marks the text as not laid out. layout() works with widths of at least 1, so it can't take
    // this for a cached width, and paint() returns while it is negative.
    laidWidth_ = -1;
}

// Breaks one block into lines and collects what painting needs, in coordinates that start at the
// block's own text corner. Everything collected is cleared first, as this runs again for each new
// width.
void FormattedText::layoutBlock(Block& b, qreal width) const {
    QTextLayout& l = *b.layout;
    l.beginLayout();
    qreal y = 0;
    qreal natural = 0;
    while (true) {
        QTextLine line = l.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    l.endLayout();
    // The natural width lets a short text take less room than it was offered.
    b.textSize = QSizeF(std::ceil(natural), std::ceil(y));
    const FormattedTextStyle& st = b.quote ? quotedStyle_ : style_;
    b.glyphs.clear();
    b.decorations.clear();
    for (const Span& s : b.spans) {
        if (s.end <= s.start) continue;
        // No colour means the pen in force when painting, so plain text follows the text colour
        // that paint() sets.
        const std::optional<QColor> color = s.run->style.link    ? std::optional(st.link)
                                             : s.run->style.color ? std::optional(QColor::fromRgb(*s.run->style.color))
                                                                  : std::nullopt;
        for (QGlyphRun& run : l.glyphRuns(s.start, s.end - s.start)) b.glyphs.emplace_back(std::move(run), color);
        const RunStyle& rs = s.run->style;
        const bool under = rs.underline || (rs.link && st.underlineLinks);
        if (!under && !rs.strike) continue;
        const QFontMetricsF m(runFont(st.font, rs, st.codeFamilies));
        const qreal thickness = std::max<qreal>(1, m.lineWidth());
        for (int i = 0; i < l.lineCount(); ++i) {
            const QTextLine line = l.lineAt(i);
            const int a = std::max(s.start, line.textStart());
            const int z = std::min(s.end, line.textStart() + line.textLength());
            if (a >= z) continue;
            const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(z);
            const qreal baseline = line.y() + line.ascent();
            if (under) {
                const qreal underY = baseline + m.underlinePos();
                b.decorations.push_back({QLineF(x1, underY, x2, underY), thickness, color});
            }
            if (rs.strike) {
                const qreal strikeY = baseline - m.strikeOutPos();
                b.decorations.push_back({QLineF(x1, strikeY, x2, strikeY), thickness, color});
            }
        }
    }
    // Emoji places are found once per width, not on every paint.
    b.emojiBoxes.clear();
    for (int pos : b.emoji) {
        const TextRun* run = nullptr;
        for (const Span& s : b.spans)
            if (pos >= s.start && pos < s.end) run = s.run;
        if (!run || !run->style.emoji) continue;
        const QTextLine line = l.lineForTextPosition(pos);
        if (!line.isValid()) continue;
        const qreal side = emojiSide(runFont(st.font, run->style, st.codeFamilies));
        // The box begins where its reserved space begins and is centred on the line's height, as
        // neighbouring text may make the line taller or lower than the emoji.
        const QPointF corner(line.cursorToX(pos), line.y() + (line.height() - side) / 2);
        Block::EmojiBox emoji;
        emoji.box = QRectF(corner, QSizeF(side, side));
        emoji.run = run;
        b.emojiBoxes.push_back(std::move(emoji));
    }
}

// The caller's pen serves glyphs without a colour of their own and is put back at the end, so the
// caller can go on drawing with it.
void FormattedText::drawGlyphs(QPainter& p, const Block& b, QPointF at) const {
    const QPen text = p.pen();
    // Runs of one colour follow each other; the pen changes only between them.
    std::optional<QColor> current;
    for (const auto& [run, color] : b.glyphs) {
        if (color != current) {
            p.setPen(color ? QPen(*color) : text);
            current = color;
        }
        p.drawGlyphRun(at, run);
    }
    for (const auto& d : b.decorations) {
        p.setPen(QPen(d.color ? *d.color : text.color(), d.width));
        p.drawLine(d.line.translated(at));
    }
    p.setPen(text);
}

// Stacks the blocks from the top and returns the size they really use. The same width again
// returns the stored size at once, so a resize that changes only the height costs nothing.
QSizeF FormattedText::layout(qreal width) {
    width = std::max<qreal>(1, width);
    if (width == laidWidth_) return size_;
    laidWidth_ = width;
    qreal y = 0;
    qreal w = 0;
    for (Block& b : laid_) {
        if (b.quote) {
            const auto& qm = kWidgetsMetrics.quote;
            const qreal top = (b.first && !b.last) ? qm.textTopFirstOfSeveral : qm.textTop;
            const qreal bottom = (b.first && b.last) ? qm.textBottomLone : qm.textBottom;
            layoutBlock(b, std::max<qreal>(1, width - kWidgetsMetrics.quote.room));
            qreal bw = b.textSize.width() + kWidgetsMetrics.quote.room;
            // A quote that nearly fills the width is widened to all of it; a shorter one keeps a
            // box fitted to its text.
            if (bw > kWidgetsMetrics.quote.stretch * width) bw = width;
            b.textPos = QPointF(kWidgetsMetrics.quote.inset, y + top);
            b.rect = QRectF(0, y, bw, top + b.textSize.height() + bottom);
            const QRectF box(QPointF(0, y + (b.first ? 4.66 : 3)),
                             QPointF(bw, b.textPos.y() + b.textSize.height() + 4));
            b.quoteBox = QPainterPath();
            b.quoteBox.addRoundedRect(box, kWidgetsMetrics.quote.radius, kWidgetsMetrics.quote.radius);
            QPainterPath bar;
            bar.addRect(QRectF(box.left(), box.top(), kWidgetsMetrics.quote.bar, box.height()));
            // Cutting the bar out of the rounded box gives it the box's rounded corners on the
            // left.
            b.quoteBar = b.quoteBox.intersected(bar);
            b.quoteMark = quoteMarkPath().translated(box.right() - 3 - kWidgetsMetrics.quote.markSlot, box.top() + 3);
        } else {
            layoutBlock(b, width);
            b.textPos = QPointF(0, y);
            b.rect = QRectF(QPointF(0, y), b.textSize);
        }
        y += b.rect.height();
        w = std::max(w, b.rect.width());
    }
    size_ = QSizeF(w, y);
    spoilerRects_.clear();
    for (const Block& b : laid_)
        for (const Span& s : b.spans)
            if (s.run->style.spoiler && s.end > s.start) {
                // blockRangeRects() appends, so only the rectangles added for this span are grown;
                // starting from zero would grow the earlier ones again.
                const size_t from = spoilerRects_.size();
                blockRangeRects(b, s.start, s.end, spoilerRects_);
                for (size_t k = from; k < spoilerRects_.size(); ++k) spoilerRects_[k].adjust(-1, -1, 1, 1);
            }
    return size_;
}

// Takes offsets within the block but returns rectangles in the coordinates of the whole text, one
// for each line touched. Callers that paint still have to add their origin.
void FormattedText::blockRangeRects(const Block& b, int from, int to, std::vector<QRectF>& out) const {
    const QTextLayout& l = *b.layout;
    for (int i = 0; i < l.lineCount(); ++i) {
        const QTextLine line = l.lineAt(i);
        const int ls = line.textStart();
        int le = ls + line.textLength();
        // A line's trailing separator is no character to paint.
        if (le > ls && b.layout->text().at(le - 1) == kLineSeparator) --le;
        const int a = std::max(from, ls);
        const int z = std::min(to, le);
        if (a >= z) continue;
        const qreal x1 = line.cursorToX(a);
        const qreal x2 = line.cursorToX(z);
        // In right-to-left text the later character lies further left, so the two x positions are
        // put in order.
        out.emplace_back(QPointF(std::min(x1, x2), line.y()) + b.textPos,
                         QSizeF(std::abs(x2 - x1), line.height()));
    }
}

std::vector<QRectF> FormattedText::rangeRects(int start, int end) const {
    std::vector<QRectF> out;
    for (const Block& b : laid_) {
        // Clips the range to the block and makes it local: for 4 to 8 and a block of 3 characters
        // starting at 6, that is 0 to 2.
        const int s = std::max(start, b.start) - b.start;
        const int e = std::min(end, b.start + b.length) - b.start;
        if (s < e) blockRangeRects(b, s, e, out);
    }
    return out;
}

const FormattedText::Block* FormattedText::blockAt(QPointF point) const {
    for (const Block& b : laid_) {
        const QPointF local = point - b.textPos;
        if (local.x() >= 0 && local.y() >= 0 && local.x() < b.textSize.width() && local.y() < b.textSize.height())
            return &b;
    }
    return nullptr;
}

std::optional<int> FormattedText::charAt(QPointF point) const {
    const Block* b = blockAt(point);
    if (!b) return std::nullopt;
    const QPointF local = point - b->textPos;
    const QTextLayout& l = *b->layout;
    for (int i = 0; i < l.lineCount(); ++i) {
        const QTextLine line = l.lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) continue;
        const int p = line.xToCursor(local.x());
        // xToCursor() gives the nearest gap between characters, which may lie on either side of
        // the one under the point. With characters 10 wide, x = 17 gives gap 2 though the point is
        // on character 1, so the one before is tried too.
        for (int a : {p, p - 1}) {
            if (a < 0 || a >= b->length) continue;
            std::vector<QRectF> boxes;
            blockRangeRects(*b, a, a + 1, boxes);
            for (const auto& r : boxes)
                if (r.contains(point)) return b->start + a;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns null for a separator between blocks or an offset past the end, and then leaves runStart
// untouched.
const TextRun* FormattedText::runAt(int offset, int* runStart) const {
    for (const Block& b : laid_) {
        if (offset < b.start || offset >= b.start + b.length) continue;
        for (const Span& s : b.spans)
            if (offset - b.start >= s.start && offset - b.start < s.end) {
                if (runStart) *runStart = b.start + s.start;
                return s.run;
            }
    }
    return nullptr;
}

TextHit FormattedText::hitOf(int offset, bool revealed) const {
    int start = 0;
    const TextRun* run = runAt(offset, &start);
    if (!run) return {};
    const int end = start + textOffset(run->text.size());
    // Comes before the link and code tests, so a covered spoiler gives away nothing of what it
    // hides.
    if (run->style.spoiler && !revealed) return {TextHitKind::spoiler, {}, {}, start, end};
    if (run->style.link) {
        TextHit hit = classifyLink(*run->style.link, rules_);
        hit.start = start;
        hit.end = end;
        return hit;
    }
    if (run->style.code) return {TextHitKind::code, {}, trimmedText(run->text), start, end};
    return {};
}

TextHit FormattedText::hitAt(QPointF point, bool revealed) const {
    const auto at = charAt(point);
    return at ? hitOf(*at, revealed) : TextHit{};
}

std::optional<QUrl> FormattedText::linkAt(QPointF point, bool revealed) const {
    const auto at = charAt(point);
    if (!at) return std::nullopt;
    const TextRun* run = runAt(*at);
    if (!run || (run->style.spoiler && !revealed)) return std::nullopt;
    return run->style.link;
}

bool FormattedText::overText(QPointF point) const { return blockAt(point) != nullptr; }

// Unlike charAt(), this gives an offset for any point, as dragging a selection needs: the block
// nearest in height is taken, then the nearest line and gap in it.
int FormattedText::offsetAt(QPointF point) const {
    const Block* best = nullptr;
    qreal bestDistance = 0;
    for (const Block& b : laid_) {
        const qreal y = point.y() - b.textPos.y();
        const qreal h = b.textSize.height();
        const qreal d = y < 0 ? -y : (y > h ? y - h : 0);
        if (!best || d < bestDistance) {
            best = &b;
            bestDistance = d;
        }
    }
    if (!best) return 0;
    const QTextLayout& l = *best->layout;
    const qreal h = best->textSize.height();
    // Kept just inside the block so that a line is found. A height below 1 is handled apart,
    // because std::clamp needs its lower bound not to exceed the upper one.
    const qreal y = h < 1 ? 0 : std::clamp(point.y() - best->textPos.y(), 0.0, h - 1);
    const qreal x = point.x() - best->textPos.x();
    for (int i = 0; i < l.lineCount(); ++i) {
        const QTextLine line = l.lineAt(i);
        if (y >= line.y() + line.height() && i + 1 < l.lineCount()) continue;
        int p = line.xToCursor(x);
        // Past a forced break the cursor stays before the separator.
        const int lineEnd = line.textStart() + line.textLength();
        if (p == lineEnd && p > line.textStart() && l.text().at(p - 1) == kLineSeparator) --p;
        return best->start + std::clamp(p, 0, best->length);
    }
    return best->start;
}

std::pair<int, int> FormattedText::wordAt(int offset) const {
    for (const Block& b : laid_) {
        if (offset < b.start || offset > b.start + b.length) continue;
        if (b.length == 0) return {offset, offset};
        // An offset at the block's end counts as its last character, so a caret after "Hello" at 5
        // still selects 0 to 5.
        const int local = std::min(offset - b.start, b.length - 1);
        const QString& text = b.layout->text();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        finder.setPosition(local);
        int s = local;
        if (!finder.isAtBoundary()) {
            const auto prev = finder.toPreviousBoundary();
            s = prev < 0 ? 0 : static_cast<int>(prev);
        }
        // Looking for the previous boundary moved the finder, so it has to be set back before
        // looking forward.
        finder.setPosition(local);
        const auto next = finder.toNextBoundary();
        const int e = next < 0 ? b.length : static_cast<int>(next);
        return {b.start + s, b.start + std::min(e, b.length)};
    }
    return {offset, offset};
}

// The range leaves out the newlines. In "ab\ncd", offset 4 gives 3 to 5, and offset 2, on the
// newline itself, gives 0 to 2.
std::pair<int, int> FormattedText::paragraphAt(int offset) const {
    const int len = length();
    offset = std::clamp(offset, 0, len);
    int start = 0;
    // At 0 the search would be given -1, which lastIndexOf() takes as the last character, and it
    // would find a newline further on.
    if (offset > 0) {
        const auto nl = drawn_.lastIndexOf(QLatin1Char('\n'), offset - 1);
        start = nl < 0 ? 0 : textOffset(nl) + 1;
    }
    const auto nl = drawn_.indexOf(QLatin1Char('\n'), offset);
    return {start, nl < 0 ? len : textOffset(nl)};
}

QString FormattedText::plain(int start, int end) const { return copiedText(blocks_, start, end, false); }
QString FormattedText::copy(int start, int end) const { return copiedText(blocks_, start, end, true); }

void FormattedText::paintEmoji(QPainter& p, const Block& b, QPointF at, bool spoilersHidden) const {
    const FormattedTextStyle& st = b.quote ? quotedStyle_ : style_;
    for (const Block::EmojiBox& e : b.emojiBoxes) {
        if (spoilersHidden && e.run->style.spoiler) continue;
        const QRectF box = e.box.translated(at);
        if (emojiPainter_) {
            emojiPainter_(p, box, *e.run->style.emoji);
            continue;
        }
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // The picture is kept with its box and made again only when the text is painted on a
        // device with another pixel ratio.
        if (e.picture.isNull() || e.pictureDpr != dpr) {
            e.picture = emojiAltPicture(e.run->style.emoji->alt, st.font, box.width(), st.text, dpr);
            e.pictureDpr = dpr;
        }
        p.drawPixmap(box.topLeft(), e.picture);
    }
}

// Paints from back to front: quote shapes, highlight, selection, text and emoji, spoiler dust,
// hover line. The fills must come before the text, or they would cover it.
void FormattedText::paintBlock(QPainter& p, const Block& b, QPointF origin, const FormattedTextPaint& state) const {
    const FormattedTextStyle& st = b.quote ? quotedStyle_ : style_;
    if (b.quote) {
        // The shapes are made at layout; painting only fills them.
        p.setPen(Qt::NoPen);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin);
        p.fillPath(b.quoteBox, style_.quoteFillColor());
        p.fillPath(b.quoteBar, style_.quoteLine);
        p.fillPath(b.quoteMark, style_.quoteLine);
        p.translate(-origin);
        p.setPen(st.text);  // the text below is drawn with the pen
    }
    const QPointF at = origin + b.textPos;
    auto fillRange = [&](int s, int e, const QColor& color) {
        s = std::max(s, b.start) - b.start;
        e = std::min(e, b.start + b.length) - b.start;
        if (s >= e) return;
        std::vector<QRectF> rects;
        blockRangeRects(b, s, e, rects);
        for (const auto& r : rects) p.fillRect(r.translated(origin), color);
    };
    if (state.lit) fillRange(state.lit->first, state.lit->second, style_.highlight);
    if (state.selectionStart < state.selectionEnd) fillRange(state.selectionStart, state.selectionEnd, style_.selection);

    bool blockHasSpoiler = false;
    for (const Span& s : b.spans) blockHasSpoiler = blockHasSpoiler || (s.run->style.spoiler && s.end > s.start);
    const bool covered = !state.revealed && blockHasSpoiler;
    if (!covered) {
        drawGlyphs(p, b, at);
        paintEmoji(p, b, at, false);
    } else {
        std::vector<QRectF> hidden;
        for (const Span& s : b.spans)
            if (s.run->style.spoiler && s.end > s.start) blockRangeRects(b, s.start, s.end, hidden);
        QPainterPath spoilerArea;
        for (auto& r : hidden) {
            // Changes the list in place, so the dust below covers the same grown and moved
            // rectangles that the text is clipped by.
            r = r.translated(origin).adjusted(-1, -1, 1, 1);
            spoilerArea.addRect(r);
        }
        QPainterPath circle;
        if (state.rippleCentre && state.rippleRadius > 0)
            circle.addEllipse(*state.rippleCentre + origin, state.rippleRadius, state.rippleRadius);
        // Reaches 2 units past the block, so that glyphs overhanging their line aren't cut off by
        // the clip.
        QPainterPath all;
        all.addRect(b.rect.translated(origin).adjusted(-2, -2, 2, 2).united(QRectF(at, b.textSize).adjusted(-2, -2, 2, 2)));
        // Text outside the spoilers, and inside the opening circle.
        p.save();
        p.setClipPath(all.subtracted(spoilerArea).united(circle));
        drawGlyphs(p, b, at);
        // Until the circle opens, emoji in spoilers are skipped outright; afterwards they are
        // drawn and the clip shows only the part inside the circle.
        paintEmoji(p, b, at, circle.isEmpty());
        p.restore();
        p.save();
        // Dust stays outside the circle, the reverse of the clip used for the text. The restore
        // before it has already dropped that first clip.
        if (!circle.isEmpty()) p.setClipPath(all.subtracted(circle));
        paintSpoilerDust(p, hidden, st.dust ? *st.dust : st.text, 10, state.dustTime);
        p.restore();
    }
    if (state.hovered && !st.underlineLinks) {
        for (const Span& s : b.spans) {
            // Compares addresses rather than runs, so a link split into several runs, say by a
            // bold word, is underlined in all of its parts within the block.
            if (!s.run->style.link || *s.run->style.link != *state.hovered || s.end <= s.start) continue;
            if (covered && s.run->style.spoiler) continue;
            std::vector<QRectF> rects;
            blockRangeRects(b, s.start, s.end, rects);
            const qreal descent = QFontMetricsF(st.font).descent();
            p.setPen(QPen(st.link, 1));
            for (const auto& r : rects) {
                const QRectF rr = r.translated(origin);
                // The half unit centres a pen of width 1 on a pixel row at ratio 1. For a bottom
                // of 20 and a descent of 3.4, 17.6 rounds to 18 and the line lies at 18.5.
                const qreal y = std::round(rr.bottom() - descent + 1) + 0.5;
                p.drawLine(QPointF(rr.left(), y), QPointF(rr.right(), y));
            }
        }
    }
}

void FormattedText::paint(QPainter& painter, QPointF origin, const FormattedTextPaint& state) const {
    if (laidWidth_ < 0) return;
    painter.save();
    painter.setPen(style_.text);
    for (const Block& b : laid_) {
        // Set again for each block, because a hover line in the one before leaves the link's pen
        // behind.
        painter.setPen(b.quote ? quotedStyle_.text : style_.text);
        paintBlock(painter, b, origin, state);
    }
    painter.restore();
}

} // namespace tolm
