/*
 * Lays out and paints one chat message, or an album of several, as a bubble, as a bubbleless
 * sticker, round video or big emoji, or as a centred service pill. Layout comes first:
 * resizeGetHeight compares the context with what the row was last laid out with and, when
 * something differs, runs build, which fills layout_ with named rectangles and a height. Painting,
 * hit testing and picture requests then look those rectangles up by name, so a row has to be laid
 * out for a context before it is painted with it. Inside a bubble the add methods append parts to
 * a Frame, and placeBubble stacks them, fits the time and moves them into row coordinates. The
 * free functions at the end follow the same split into layout and paint for the date pill, the
 * unread line and the empty saved card.
 */
#include "features/chat/message_row.h"

#include "features/chat/post_comments_button.h"
#include "widgets/theme/comments_metrics.h"

#include "data/message_search.h"
#include "content/emoji_only.h"
#include "features/chat/album_layout.h"
#include "features/chat/bot_key_presses.h"
#include "features/chat/bubble_widths.h"
#include "features/chat/kind_bodies.h"
#include "features/chat/reaction_chips.h"
#include "features/chat/row_gaps.h"
#include "features/chat/row_painters.h"
#include "features/chat/story_rows.h"
#include "features/chat/under_bubble.h"
#include "content/shared_contact.h"
#include "features/media/media_formats.h"
#include "data/telegram/telegram_text.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/panels.h"
#include "widgets/progress_ring.h"
#include "widgets/texts/bubble_text.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/service_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/widgets_metrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace tolm::bubble {
namespace {

// The font of a text style, made again only when the style changes: the
// rows' texts then share one font and its loaded engine.
const QFont& keptFont(const TextStyle& style) {
    // One style and its font are held per thread. The reference answered stays good until the next
    // call on the same thread with another style, which replaces the pair, so a caller should copy
    // the font at once rather than hold the reference.
    thread_local std::optional<std::pair<TextStyle, QFont>> kept;
    if (!kept || !(kept->first == style)) kept.emplace(style, style.font());
    return kept->second;
}

// Widths of short texts (times, counts, names) are kept by style: every row
// built or painted measures the same few of them again.
double textWidth(const TextStyle& style, const QString& text) {
    // Texts longer than this are measured directly and leave no entry, since they seldom repeat
    // and would make long keys. A time such as "12:45" is kept; a file name of 60 characters is
    // measured on each call.
    constexpr qsizetype kKeptLength = 48;
    constexpr qsizetype kKeptWidths = 4096;
    if (text.size() > kKeptLength) return QFontMetricsF(style.font()).horizontalAdvance(text);
    thread_local QHash<QString, double> kept;
    // The key holds the numbers' bits: writing a double out as text costs
    // more than the look-up it serves.
    QString key = style.family;
    // A double is eight bytes, which makes exactly four UTF-16 units. The units need not form
    // readable text: the key is hashed and compared unit by unit, so two styles share a key just
    // when the bits of their numbers agree.
    const auto addBits = [&key](double value) {
        const auto bits = std::bit_cast<std::array<char16_t, 4>>(value);
        key.append(reinterpret_cast<const QChar*>(bits.data()), qsizetype(bits.size()));
    };
    // The separators keep pieces of varying length apart: 0x1f ends the family and the list of
    // fallbacks, 0x1e stands between fallback names. The three numbers take a fixed twelve units
    // and the figure flag one, so they need none. A style field that changes glyph advances has to
    // be part of this key, or two styles would answer one another's widths.
    key += QChar(0x1f);
    addBits(style.size.value_or(-1));
    addBits(double(style.weight));
    addBits(style.letterSpacing);
    key += QChar(style.tabularFigures ? u'1' : u'0') + style.fallback.join(QChar(0x1e)) + QChar(0x1f) + text;
    if (const auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    const double width = QFontMetricsF(style.font()).horizontalAdvance(text);
    // The table is emptied whole when it is full rather than entry by entry. The few texts in use
    // are measured again on their next call, and no order of use has to be kept.
    if (kept.size() >= kKeptWidths) kept.clear();
    kept.insert(key, width);
    return width;
}

// The side of a forward origin's avatar by the header's text size; 0 for
// an origin without an id (a hidden user), which shows none.
double forwardAvatarSide(const ForwardedFrom& origin, const TextStyle& style) {
    if (!origin.userId && !origin.roomId) return 0;
    // There is no interface scale in this product, because theme text sizes are taken to hold it
    // already; dateSeparatorLayout divides by the scale to get back to app pixels. Layout calls
    // this twice, for the header's height and for the avatar's place, and both must pass the same
    // style.
    return style.size.value_or(14) * kMessageRowMetrics.forwardAvatarScale;
}

// The rounded block of a reply quote or link preview with its bar on the
// left; answers the box its text goes in.
// k: window pixels per app pixel.
// "via @bot": the word in normal weight, the name in bold, after a space
// when it follows the sender's name.
struct ViaLabel {
    QString word;
    QString name;
    TextStyle wordStyle;
    TextStyle nameStyle;
};
// The space after the word, and the one before it when it follows a name, belong to the word
// itself. viaLabelWidth therefore counts them, and paintViaLabel can start the name right at the
// word's width. Layout and paint must pass the same value for leading: true beside a sender's
// name, false on a line of its own.
ViaLabel viaLabelOf(const TextStyle& style, const QString& bot, bool leading, bool russian) {
    const QString word = AppLocalizations::forRussian(russian).text("botViaWord") + QLatin1Char(' ');
    return {leading ? QLatin1Char(' ') + word : word, QStringLiteral("@") + bot, style.withWeight(400),
            style.withWeight(700)};
}
double viaLabelWidth(const ViaLabel& label) {
    return textWidth(label.wordStyle, label.word) + textWidth(label.nameStyle, label.name);
}
// The word keeps its full width and the name takes what is left, elided. In a box 50 wide with a
// word of 24 the name gets 26. If the box is narrower than the word, the name gets a width of 0
// and the clip cuts the word. The clip intersects the one already set, so the label stays inside
// whatever the caller clipped to.
void paintViaLabel(QPainter& p, const ViaLabel& label, const QRectF& r, const QColor& colour) {
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(colour);
    p.setFont(label.wordStyle.font());
    const double word = textWidth(label.wordStyle, label.word);
    p.drawText(QRectF(r.left(), r.top(), word, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label.word);
    p.setFont(label.nameStyle.font());
    p.drawText(QRectF(r.left() + word, r.top(), std::max(0.0, r.width() - word), r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, elided(label.nameStyle, label.name, std::max(0.0, r.width() - word)));
    p.restore();
}

// These insets are counted again wherever a block is sized: the 9 and 6 at the sides in the reply,
// story reply and preview widths, and the 2 above and below as the 4 added to their heights. A
// change here has to be made in those sums too, or the text is elided early or leaves the block.
QRectF quoteTextBox(const QRectF& r, double k) { return r.adjusted(9 * k, 2 * k, -6 * k, -2 * k); }

QRectF paintQuoteBlock(QPainter& p, const QRectF& r, const QColor& fill, const QColor& bar, double k) {
    QPainterPath block;
    block.addRoundedRect(r, 5 * k, 5 * k);
    p.fillPath(block, fill);
    p.save();
    // The bar is a plain rectangle cut by the block's rounded outline, which gives its left
    // corners the block's curve. The restore ends this clip before the caller draws text into the
    // box answered here.
    p.setClipPath(block);
    p.fillRect(QRectF(r.left(), r.top(), kMessageRowMetrics.quoteBar * k, r.height()), bar);
    p.restore();
    return quoteTextBox(r, k);
}

// Up to maxLines lines of wrapped text, spaced by the style's own line height
// (the height the layout counted), the last one elided.
void paintLines(QPainter& p, const TextStyle& style, const QString& text, const QRectF& box, int maxLines) {
    // The text is wrapped first and drawn afterwards, because the line to elide is known only once
    // the wrapping has stopped. The layout object serves to find the breaks; the drawing below
    // goes line by line with drawText.
    const QFont font = style.font();
    QStringList lines;
    QTextLayout wrap(text, font);
    wrap.beginLayout();
    for (QTextLine line = wrap.createLine(); line.isValid(); line = wrap.createLine()) {
        line.setLineWidth(box.width());
        if (lines.size() + 1 == maxLines) {
            // The last line allowed takes the whole rest of the text, not just what fits, so that
            // elided has something to cut and shows its mark. With two lines allowed and a text
            // that wraps to three, the second entry holds the words of lines two and three
            // together.
            lines << text.mid(line.textStart());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    wrap.endLayout();
    const QFontMetricsF fm(font);
    const double step = style.lineHeight();
    p.setFont(font);
    // y is a baseline, as drawText with a point expects. The glyphs are centred in the style's
    // line step: with a step of 20, a font height of 16 and an ascent of 12, the first baseline
    // lies 2 + 12 = 14 below the top of the box, and the next one 20 further down.
    double y = box.top() + (step - fm.height()) / 2 + fm.ascent();
    for (qsizetype i = 0; i < lines.size(); ++i, y += step) {
        // A wrapped line keeps the blank it was broken at. Trimming it keeps that blank out of the
        // width that elided compares with the box.
        const QString shown = lines[i].trimmed();
        p.drawText(QPointF(box.left(), y), i + 1 == lines.size() ? elided(style, shown, box.width()) : shown);
    }
}


// A picture too blurred to make out: scaled far down and back up.
QImage veiled(const QImage& image) {
    // A 400 by 300 picture goes down to 24 by 18 and back up, which leaves only broad patches of
    // colour. A very flat one, say 1000 by 10, would come out 24 by 0, and scaling to an empty
    // size gives a null image; expandedTo makes it 24 by 1.
    const QSize small = image.size().scaled(24, 24, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A download ring: a faint circle and the received part as an arc.
void paintRing(QPainter& p, const QRectF& disc, std::optional<double> progress, const QColor& fill, const QColor& on,
               double k) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    const QRectF ring = disc.adjusted(10 * k, 10 * k, -10 * k, -10 * k);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on, 2.5 * k, Qt::SolidLine, Qt::RoundCap));
    const double fraction = std::clamp(progress.value_or(0), 0.0, 1.0);
    // Without a report yet, a short arc stands for "starting".
    const int span = int(std::lround(-360 * 16 * std::max(fraction, 0.08)));
    // Qt counts arcs in sixteenths of a degree from three o'clock, anticlockwise. Starting at 90 *
    // 16 puts the beginning at the top, and the negative span runs clockwise. Half received gives
    // -2880, which is 180 degrees; with no progress the least share of 0.08 gives -461, about 29
    // degrees.
    p.drawArc(ring, 90 * 16, span);
}

} // namespace

// Answers an empty line when no total is known, one size for a message at rest, and "done / total"
// while it is being sent with progress reported. addFile measures this line for the body's width.
QString fileSizeLine(const ChatMessage& m, bool russian) {
    // While sent: the bytes uploaded of the total.
    const std::optional<UploadProgress> progress =
        m.status == MessageStatus::sending ? m.progress : std::nullopt;
    // The upload's own total goes before the attachment's size, as the bytes sent may differ from
    // the file described. Without either there is nothing to show, even if a fraction is known.
    const std::optional<std::int64_t> total =
        progress && progress->total ? progress->total : m.attachment ? m.attachment->size : std::nullopt;
    if (!total)
        return {};
    if (!progress)
        return formatFileSize(*total, russian);
    // The share is clamped, so a report a little above 1 cannot show more bytes sent than the
    // total. With a total of 1000 and a fraction of 0.25 the line reads 250 of 1000, both written
    // out by formatFileSize.
    const auto done = std::int64_t(std::llround(double(*total) * std::clamp(progress->fraction, 0.0, 1.0)));
    return formatFileSize(done, russian) + QStringLiteral(" / ") + formatFileSize(*total, russian);
}

namespace {

// The line a reply block shows: the quoted part when the reply quotes one.
QString replyBlockLine(const ReplyPreview& reply, bool russian) {
    // A quote made of blanks counts as no quote and falls through to the message's own text. The
    // quoted part comes back with its line breaks already folded into spaces; the last return does
    // not, which is why the painters call simplified() on the answer.
    if (reply.quote && !reply.quote->text.trimmed().isEmpty()) return reply.quote->text.simplified();
    if (reply.kind == MessageKind::encrypted)
        return messagePreview(AppLocalizations::forRussian(russian), reply.kind, reply.text);
    return reply.text;
}

// A reply quote over the wallpaper: the quote on a service pill, all in
// the pill's text colour.
void paintServiceQuote(QPainter& p, const Theme& th, const ReplyPreview& reply, const QRectF& r, bool russian) {
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const double k = th.metrics.appScale();
    const auto& mm = kMessageRowMetrics;
    p.setPen(Qt::NoPen);
    p.setBrush(tc.servicePill);
    p.drawRoundedRect(r, mm.serviceQuoteRadius * k, mm.serviceQuoteRadius * k);
    // The block lies inside the pill by the same inset on its four sides. serviceQuoteSize adds
    // twice this inset to the width and to the height, so the two must change together.
    const QRectF block = r.adjusted(mm.serviceQuoteInset * k, mm.serviceQuoteInset * k, -mm.serviceQuoteInset * k,
                                    -mm.serviceQuoteInset * k);
    QPainterPath shape;
    shape.addRoundedRect(block, mm.quoteBarRadius * k, mm.quoteBarRadius * k);
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(block.left(), block.top(), mm.quoteBar * k, block.height()), tc.onServicePill);
    p.restore();
    const bool part = reply.quote.has_value();
    // A quoted part needs more room on the right, for the quote sign painted in the corner.
    // serviceQuoteSize makes the same choice between quotePartRight and 6; if the two differed,
    // text that was measured to fit would be elided or would run under the sign.
    const QRectF inner = block.adjusted(9 * k, 2 * k, -(part ? mm.quotePartRight : 6) * k, -2 * k);
    if (part)
        paintGlyph(p, QRectF(block.right() - (4 + mm.quoteSign) * k, block.top() + 3 * k, mm.quoteSign * k, mm.quoteSign * k),
                   Glyph::format_quote, tc.onServicePill, mm.quoteSign * k);
    const double nh = ts.quoteName.lineHeight();
    p.setFont(ts.quoteName.font());
    p.setPen(tc.onServicePill);
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), nh), Qt::AlignLeft | Qt::AlignVCenter,
               elided(ts.quoteName, reply.senderName, inner.width()));
    p.setFont(ts.quoteText.font());
    p.drawText(QRectF(inner.left(), inner.top() + nh, inner.width(), ts.quoteText.lineHeight()),
               Qt::AlignLeft | Qt::AlignVCenter,
               elided(ts.quoteText, replyBlockLine(reply, russian).simplified(), inner.width()));
}

// The words for a message that has no body of its own kind, tried from the most telling to the
// least: the undecrypted notice, the message's text, the file's name, and last the general word
// for a file. The last step means the answer does not depend on the message holding anything at
// all.
QString kindPreview(const ChatMessage& m, bool russian) {
    // An event the app cannot decrypt says so; it has neither text nor file.
    if (m.kind == MessageKind::encrypted)
        return messagePreview(AppLocalizations::forRussian(russian), m.kind, m.text);
    if (!m.text.isEmpty())
        return m.text;
    if (m.attachment && !m.attachment->name.isEmpty())
        return m.attachment->name;
    return bubble_text::file(russian);
}

// The text of a message shown as a centred line: its service line's words,
// else its own text.
QString lineText(const ChatMessage& m, bool russian) {
    if (!m.service) return m.text;
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    // The wording depends on who acted, so the service text is told whether the message is the
    // user's own and what the sender is called. Both buildLine and paint go through lineText,
    // which keeps the measured words and the painted ones the same.
    ServiceTextOptions options;
    options.mine = m.isMine;
    options.sender = m.senderName;
    return telegramServiceText(l10n, *m.service, options);
}

// True promises that either an attachment or an outside GIF is present. addPicture relies on this:
// when there is no attachment it reads the GIF without a check. An image or video without an
// attachment is no picture and falls through to the later kinds of body.
bool isPicture(const ChatMessage& m) {
    // A GIF of the outside service has no file of its own: its clip plays in the box.
    return ((m.kind == MessageKind::image || m.kind == MessageKind::video || m.kind == MessageKind::gif) &&
            m.attachment.has_value()) ||
           (m.kind == MessageKind::gif && m.gif.has_value());
}

// The caption of a picture, file or voice message: its text unless that is
// only the file's own name, as bridges send it.
QString captionOf(const ChatMessage& m) {
    // A photo named "IMG_1.jpg" whose text is also "IMG_1.jpg" has no caption, while the text "At
    // the lake" is one. A message without an attachment answers empty too, so an outside GIF shows
    // none.
    if (!m.attachment || m.text == m.attachment->name)
        return {};
    return m.text;
}

// Answers the time and hands the room of the edited mark back through the pointer, 0 when the
// message was not edited. The 4 is the gap between mark and time; paint takes off the same gap and
// the same text width, so a change on one side alone would shift what stands to the left.
QString metaText(const ChatMessage& m, bool russian, double* editedWidth, const TextStyle& style, double k) {
    *editedWidth = m.isEdited ? textWidth(style, bubble_text::edited(russian)) + 4 * k : 0;
    return messageTime(m.time);
}

// A channel post signed by its author: the name, cut at 140, and ", ".
QString metaAuthor(const ChatMessage& m, const TextStyle& style, double k) {
    if (!m.author || m.author->trimmed().isEmpty())
        return {};
    return elided(style, *m.author, kMessageRowMetrics.authorMaxWidth * k);
}
// Measured on the name as elided, since that is what paint draws, with the comma and space added
// after it. An author of blanks counts as none and takes no room, not even for the comma.
double metaAuthorWidth(const ChatMessage& m, const TextStyle& style, double k) {
    const QString author = metaAuthor(m, style, k);
    return author.isEmpty() ? 0 : textWidth(style, author) + textWidth(style, QStringLiteral(", "));
}

} // namespace

// Works from laidViews_, the count stored at layout, and not from the context, so that paint draws
// the number the meta's width was computed for. A new count first shows as a difference in
// viewsMoved and causes another layout. A post with 0 views is shown as 1.
std::optional<MetaViews> MessageRow::metaViewsOf(const TextStyle& style) const {
    if (!laidViews_) return std::nullopt;
    const QString count = telegramShortNumber(std::max<std::int64_t>(*laidViews_, 1));
    return metaViews(laidViews_, style.size, textWidth(style, count));
}

namespace {

// One block of the stack inside a bubble. size is the content alone, and the four numbers are the
// space around it, which counts towards the bubble's width and height. The name becomes the key of
// the part's rectangle in layout_.rects, and placeBubble also tells the media, text and kind
// bodies apart by it.
struct Part {
    QString name;
    QSizeF size;
    double left = 0, top = 0, right = 0, bottom = 0;
    // Leaves the part out of the bubble's width: it is cut to whatever the others need. The
    // headers above a picture are set so, which keeps a long name from making the bubble wider
    // than the picture.
    bool follow = false;
    // Gives the part the bubble's whole inner width less its own side spaces, even when the
    // content asked for less. A preview block then reaches across a bubble that a longer text has
    // widened.
    bool stretch = false;
};

void paintTick(QPainter& p, QPointF at, double size, const QColor& color) {
    QPainterPath path;
    path.moveTo(at + QPointF(0, size * 0.5));
    path.lineTo(at + QPointF(size * 0.33, size * 0.83));
    path.lineTo(at + QPointF(size * 0.95, size * 0.17));
    p.strokePath(path, QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void paintMark(QPainter& p, const QRectF& box, const MarkFrame& frame, const QColor& mark, const QColor& clock,
               const Theme& theme) {
    p.save();
    // The frame's opacity multiplies the painter's own rather than replacing it, so a row that is
    // itself painted half transparent fades its marks along with the rest.
    p.setOpacity(p.opacity() * frame.opacity);
    // Drawn in app pixels about the box's middle: the box is at the interface scale.
    const double k = theme.metrics.appScale();
    p.translate(box.center() + QPointF(frame.dx * k, 0));
    p.scale(frame.scale * k, frame.scale * k);
    // The right edge of the box in the translated and scaled coordinates, where the middle is 0. A
    // box 30 window pixels wide at a scale of 1.5 is 20 app pixels, so right is 10. The marks
    // below measure back from this edge and stay aligned at the right whatever their own width.
    const double right = box.width() / k / 2;
    const double mid = 0;
    switch (frame.status) {
    case MessageStatus::sending: {
        const QRectF c(right - 11, mid - 5.5, 11, 11);
        p.setPen(QPen(clock, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c);
        p.drawLine(c.center(), c.center() + QPointF(0, -3.5));
        p.drawLine(c.center(), c.center() + QPointF(2.5, 0));
        break;
    }
    case MessageStatus::sent:
        paintTick(p, QPointF(right - 12, mid - 6), 12, mark);
        break;
    case MessageStatus::read:
        paintTick(p, QPointF(right - 16.7, mid - 6), 12, mark);
        paintTick(p, QPointF(right - 12, mid - 6), 12, mark);
        break;
    case MessageStatus::error: {
        const QRectF c(right - 13, mid - 6.5, 13, 13);
        p.setPen(QPen(theme.colors.danger, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c);
        p.drawLine(QPointF(c.center().x(), c.top() + 3), QPointF(c.center().x(), c.center().y() + 1));
        p.drawPoint(QPointF(c.center().x(), c.bottom() - 3));
        break;
    }
    case MessageStatus::failed: {
        const QRectF c(right - 14, mid - 7, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.dangerFill);
        p.drawEllipse(c);
        p.setPen(QPen(theme.colors.onAccent, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.center().x(), c.top() + 3.5), QPointF(c.center().x(), c.center().y() + 1.5));
        p.drawPoint(QPointF(c.center().x(), c.bottom() - 3.5));
        break;
    }
    }
    p.restore();
}

} // namespace

// A missing part answers a null rectangle instead of failing. Callers use isNull() as the question
// whether the part was laid out, so a part that must not be painted or hit should get no entry at
// all rather than an empty one.
QRectF RowLayout::rect(const QString& name) const {
    const auto it = rects.find(name);
    return it == rects.end() ? QRectF() : it->second;
}

// Of the parts under the point the one with the smallest area wins, because parts are nested: a
// key lies in its panel, the disc in its file, the forward's avatar in its header. Equal areas
// keep the one met first. The bubble's own rectangle is skipped, since it would count the corners
// and the empty tail side; its real outline is asked last.
std::optional<QString> hitTest(const RowLayout& layout, const QPainterPath& outline, QPointF point) {
    std::optional<QString> best;
    double bestArea = 0;
    for (const auto& [name, r] : layout.rects) {
        if (name == u"bubble" || !r.contains(point))
            continue;
        const double area = r.width() * r.height();
        if (!best || area < bestArea) {
            best = name;
            bestArea = area;
        }
    }
    if (best)
        return best;
    if (outline.contains(point))
        return QStringLiteral("bubble");
    return std::nullopt;
}

QString dateTooltipText(const ChatMessage& message, bool russian, const std::optional<QString>& author) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    const QLocale locale(l10n.localeName());
    const QString pattern = l10n.text("chatDateTooltipFormat");
    // Times are turned to local time before they are written with the localized pattern. The
    // edited line below appears only when the message holds a valid time of editing, since an
    // edited message may come without one.
    const auto shown = [&](const QDateTime& t) { return locale.toString(t.toLocalTime(), pattern); };
    QStringList lines{shown(message.time)};
    if (message.isEdited && message.editedAt && message.editedAt->isValid())
        lines << bubble_text::editedAt(shown(*message.editedAt), russian);
    if (author && !author->isEmpty())
        lines << *author;
    return lines.join(QLatin1Char('\n'));
}

// The status animation starts at the last item's status, so a new row does not play a change. The
// initializer of status_ reads items_, not the moved-from parameter, which means items_ has to be
// declared before status_ in the class.
MessageRow::MessageRow(std::vector<ChatMessage> items, RunFlags flags)
    : items_(std::move(items)), flags_(flags),
      status_(items_.empty() ? MessageStatus::sent : items_.back().status) {
    // A row built from nothing gets one default message. Later code calls items_.back() and
    // message() without checking, so the vector must hold at least one entry for the life of the
    // row.
    if (items_.empty())
        items_.emplace_back();
}

// A laid out time, shared through the table in metaTime by the rows of a thread that show the same
// time. Font, dots per inch and direction are what a kept layout is compared by; the width is the
// one the meta's sum was made with.
struct MessageRow::MetaTime {
    QFont font;  // the painter's, as the time is drawn with it
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    QString text;
    double width = 0;  // the text's advance as the meta measures it
    QTextLayout layout;
};

MessageRow::~MessageRow() = default;

// Looks in three places: the row's own last layout, the thread's shared table, and then a new
// layout. The painter must already carry the time's font when this is called, as the font is read
// from it and not from style, which serves for the width alone.
const MessageRow::MetaTime& MessageRow::metaTime(QPainter& p, const TextStyle& style) const {
    const QFont& font = p.font();
    const int dpi = p.device() ? p.device()->logicalDpiY() : 0;
    if (metaTime_ && metaTime_->dpi == dpi && metaTime_->direction == p.layoutDirection() && metaTime_->font == font)
        return *metaTime_;
    // A day has 1,440 times: the layouts are shared by time, and among the
    // few of one time by font, dots per inch and direction (compared, not
    // spelt out into a key). The text is the one the build measured.
    constexpr qsizetype kKeptTimes = 2048;
    thread_local QHash<QString, std::vector<std::shared_ptr<const MetaTime>>> shared;
    const QString text = laidTime_.isNull() ? messageTime(message().time) : laidTime_;
    auto& sameTime = shared[text];
    for (const auto& kept : sameTime)
        if (kept->dpi == dpi && kept->direction == p.layoutDirection() && kept->font == font) {
            metaTime_ = kept;
            return *metaTime_;
        }
    auto kept = std::make_shared<MetaTime>();
    kept->font = font;
    kept->dpi = dpi;
    kept->direction = p.layoutDirection();
    kept->text = text;
    kept->width = textWidth(style, kept->text);
    // As QPainter::drawText lays out a line it does not wrap.
    kept->layout.setText(kept->text);
    // With a device the font is bound to it, so the glyph sizes follow the device's dots per inch,
    // as they would in drawText. This is also why the dpi is part of what a kept layout is
    // compared by.
    kept->layout.setFont(p.device() ? QFont(font, p.device()) : font);
    QTextOption option;
    option.setTextDirection(kept->direction);
    option.setAlignment(Qt::AlignLeft);
    kept->layout.setTextOption(option);
    // Keeps the shaped glyphs after the layout ends, so drawing the same time in many rows does
    // not shape it again.
    kept->layout.setCacheEnabled(true);
    kept->layout.beginLayout();
    if (!kept->text.isEmpty()) {
        QTextLine line = kept->layout.createLine();
        // A width far beyond that of a time text, so the one line takes the whole text without a
        // break. An empty text gets no line at all, and paint checks lineCount() before it asks
        // for the first one.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    kept->layout.endLayout();
    // Clearing the table destroys the list sameTime refers to, so the new layout is added through
    // a fresh look-up and the reference is not touched again. Rows that still hold an old layout
    // keep it alive through their shared pointer.
    if (shared.size() >= kKeptTimes) {
        shared.clear();
        shared[text].push_back(kept);
    } else {
        if (sameTime.size() >= 8) sameTime.clear();  // fonts of a scale left behind
        sameTime.push_back(kept);
    }
    metaTime_ = std::move(kept);
    return *metaTime_;
}

void MessageRow::setFlags(RunFlags flags, const QDateTime& now, bool motion) {
    if (flags == flags_)
        return;
    // The old shape has to be taken before flags_ changes, as shape() reads the flags. When a
    // second message of the same sender arrives below, lastOfRun goes from true to false, and the
    // bubble morphs from this kept shape to the one without a tail.
    const BubbleShape before = shape();
    const bool tailChanged = flags.lastOfRun != flags_.lastOfRun;
    flags_ = flags;
    // No row is laid out at a width of -1, so the next question for the height finds a difference
    // and builds again. The gaps, the sender's name and the avatar depend on these flags.
    laidWidth_ = -1;
    if (tailChanged && motion) {
        fadingFrom_ = before;
        fadeStart_ = now;
    } else {
        // A change without motion, or one that leaves the tail as it was, also ends a morph still
        // running, since its starting shape belongs to the flags before.
        fadingFrom_.reset();
    }
}

// The status is written to the last item and to the animation together. items_.back() needs no
// check, because the constructor leaves at least one message.
void MessageRow::setStatus(MessageStatus status, const QDateTime& now, bool motion) {
    items_.back().status = status;
    status_.setStatus(status, now, motion);
}

BubbleShape MessageRow::shape() const {
    const ChatMessage& m = message();
    // On the phone a single picture without caption or reactions fills its bubble, and such a
    // bubble has no tail even as the last of its run. Before the first layout there is no theme to
    // ask, and the bubble counts as an ordinary one.
    const bool filledPicture = items_.size() < 2 && isPicture(m) && captionOf(m).isEmpty() && m.reactions.empty() &&
                               laidTheme_ && !laidTheme_->desktop;
    return BubbleShape{m.isMine,           flags_.lastOfRun && !filledPicture, !flags_.firstOfRun, !flags_.lastOfRun,
                       laidRadius_, laidScale_};
}

// The path is in row coordinates, like the rectangles in layout_. A bubbleless row answers an
// empty path, which contains no point, so a click beside a sticker hits nothing.
QPainterPath MessageRow::outline() const {
    if (layout_.bubbleless)
        return {};
    const QRectF r = layout_.rect(QStringLiteral("bubble"));
    return bubblePath(r.size(), shape()).translated(r.topLeft());
}

QRectF MessageRow::paintedBounds() const {
    QRectF parts;
    for (const auto& [name, r] : layout_.rects) parts |= r;
    if (parts.isEmpty()) return QRectF(0, 0, layout_.width, layout_.height);
    // The tail stands beside the bubble; the shadow lies one scaled pixel
    // below it, and smoothed edges reach into one pixel more.
    const double k = laidScale_ > 0 ? laidScale_ : 1;
    // The sides are widened alike on left and right, so it does not matter on which one the tail
    // stands. At a scale of 2 the bounds reach 3 pixels above and below: 2 for the shadow and 1
    // for the smoothed edges.
    return parts.adjusted(-kMessageRowMetrics.tailBleed * k, -(1 + k), kMessageRowMetrics.tailBleed * k, 1 + k);
}

// The last two flags are set by paint and describe the frame painted last: a key waiting for its
// answer, or a poll that is moving. A row that is no longer painted therefore keeps its last
// answer until the next paint.
bool MessageRow::animating(const QDateTime& now) const {
    return status_.frameAt(now).running || (fadingFrom_ && double(fadeStart_.msecsTo(now)) < kMessageRowMetrics.morphMs) ||
           paintedBusy_ || paintedPollMoving_;
}

bool MessageRow::paintsByPlace(const Theme& theme) const {
    // A row not laid out yet counts as a bubble.
    return message().isMine && !layout_.bubbleless && layout_.rect(QStringLiteral("service-pill")).isNull()
           && theme.colors.bubbleOutGradient.size() > 1;
}

// Requests the pictures ahead of painting and drops the answers. The sizes are computed as in
// painting: the tile's or media's rectangle as it is, the preview's box times the pixel ratio. If
// one side changed its rule, this would ask for another size than paint then uses.
void MessageRow::askPictures(const RowContext& ctx) const {
    if (!ctx.pictures) return;
    const auto ask = [&](const ChatMessage& item, const QString& part) {
        if (const QRectF r = layout_.rect(part); !r.isNull() && item.attachment) ctx.pictures(item.id, r.size().toSize());
    };
    const ChatMessage& m = message();
    if (items_.size() >= 2) {
        for (std::size_t i = 0; i < items_.size(); ++i) ask(items_[i], QStringLiteral("album-%1").arg(i));
    } else {
        ask(m, QStringLiteral("media"));
        ask(m, QStringLiteral("sticker"));
        if (m.attachment && m.attachment->hasThumbnail) ask(m, QStringLiteral("round-video"));
    }
    // A link preview's picture, in the box its block gives it.
    if (const QRectF r = layout_.rect(QStringLiteral("preview")); !r.isNull() && m.linkPreview && m.linkPreview->image) {
        const double k = laidScale_;
        const QRectF inner = quoteTextBox(r, k);
        // The preview's picture is worked out from the laid rectangle's width, just as paintBody
        // does it. A small picture takes its fixed side, a large one the inner width at the height
        // answered; a preview without a picture leaves the box empty, and nothing is asked for.
        const PreviewPicture shown = previewPictureOf(*m.linkPreview, r.width(), k);
        QSizeF box;
        if (shown.small) box = QSizeF(kMessageRowMetrics.previewSmall, kMessageRowMetrics.previewSmall) * k;
        else if (shown.height > 0) box = QSizeF(inner.width(), shown.height);
        if (!box.isEmpty()) ctx.pictures(*m.linkPreview->image, (box * ctx.pixelRatio).toSize());
    }
}

void MessageRow::releaseHeavy() {
    // Drops the text and the row's hold on its time layout. released_ is not part of laidFor, so
    // heightAt and knownHeight go on answering from layout_, while resizeGetHeight sees the flag
    // and builds again. A released row has to go through resizeGetHeight before it is painted, as
    // its text is skipped while text_ is null.
    text_.reset();
    metaTime_.reset();
    released_ = true;  // the height stays known; the layout is built again on return
}

// A theme keeps its address through a change of interface scale.
static double scaleOf(const RowContext& context) {
    return context.theme ? context.theme->metrics.appScale() : 1;
}

// Tells whether the kept height holds for this width and context. resizeGetHeight compares more
// before it keeps the whole layout, such as released_, the text colours and the stories' states,
// so a true answer here speaks for the height and not for text_ being there.
bool MessageRow::laidFor(double width, const RowContext& context) const {
    return width == laidWidth_ && context.theme == laidTheme_ && scaleOf(context) == laidScale_ &&
           context.window == laidWindow_ && !viewsMoved(context) && keysShownOf(context) == laidKeysShown_;
}

// The call that may lay the row out. A released row that is otherwise unchanged answers its known
// height without being built again, which keeps scrolling past many rows cheap.
double MessageRow::heightAt(double width, const RowContext& context) {
    if (laidFor(width, context)) return layout_.height;
    return resizeGetHeight(width, context);
}

// The same question as heightAt without the work: it does not build, and answers nothing when the
// kept height no longer fits. A caller then has to lay the row out or make do with
// estimatedHeight.
std::optional<double> MessageRow::knownHeight(double width, const RowContext& context) const {
    if (laidFor(width, context)) return layout_.height;
    return std::nullopt;
}

// These colours are set into the formatted text when it is made, not when it is painted.
// resizeGetHeight compares them separately, since comparing the theme's address alone would miss
// colours changed within the same theme.
MessageRow::TextColors MessageRow::textColorsOf(const RowContext& context) const {
    if (!context.theme) return {};
    const ThemeColors& tc = context.theme->colors;
    if (message().isMine) return {tc.bubbleOutText, tc.bubbleOutLink, tc.bubbleOutQuoteFill};
    return {tc.bubbleInText, tc.bubbleInLink, tc.bubbleInQuoteFill};
}

double MessageRow::estimatedHeight(double width) const {
    const ChatMessage& m = message();
    if (m.asLine) return 32;
    switch (m.kind) {
    case MessageKind::image:
    case MessageKind::video:
    case MessageKind::gif:
    case MessageKind::location: return items_.size() > 1 ? 380 : 300;
    case MessageKind::sticker:
    case MessageKind::roundVideo: return 200;
    case MessageKind::file:
    case MessageKind::audio:
    case MessageKind::voice: return 72;
    default: break;
    }
    // About 7 px a character over two thirds of the width, 20 px a line.
    const double perLine = std::max(10.0, width * 0.66 / 7.0);
    // An empty text counts as one character and so as one line. At a width of 600 about 56.6
    // characters go on a line; 200 characters make 4 lines, and the estimate is 36 + 80 = 116, or
    // 160 with a reply above. The result is a rough figure for rows not laid out yet and does not
    // read the interface scale.
    const double lines = std::ceil(double(std::max<qsizetype>(1, m.text.size())) / perLine);
    return 36 + 20 * lines + (m.replyTo ? 44 : 0) + (m.reactions.empty() ? 0 : 34) + (m.forwardedFrom ? 36 : 0);
}

// A delivered round video carries its transcribe button beside the circle,
// once transcriptions can be had.
static bool roundRowTranscribes(const ChatMessage& m, const RowContext& ctx) {
    return m.kind == MessageKind::roundVideo && ctx.voice.transcribe &&
           (m.status == MessageStatus::sent || m.status == MessageStatus::read);
}

// The transcript a row was laid out with: whether the button stands there,
// and the text under the circle or the voice player while it shows.
static MessageRow::LaidTranscript laidTranscriptOf(const ChatMessage& m, const RowContext& ctx) {
    // The text is filled in only when the button stands and the transcript is open. Opening,
    // closing or receiving a transcript therefore changes the value, viewsMoved notices it, and
    // the row is laid out again at its new height.
    MessageRow::LaidTranscript out;
    out.button = roundRowTranscribes(m, ctx) ||
                 (m.kind == MessageKind::voice && ctx.voice.transcribe &&
                  (m.status == MessageStatus::sent || m.status == MessageStatus::read));
    if (out.button)
        if (const auto t = ctx.voice.transcriptOf(m.id); t && t->shown()) out.text = transcriptText(*t, ctx.russian);
    return out;
}

double MessageRow::roundGrowthOf(const RowContext& context) const {
    // The desktop look keeps its circle whatever plays.
    if (!context.media.roundGrowth || !context.theme || context.theme->desktop) return 0;
    // The answer is clamped, so a motion that overshoots cannot make the circle larger than its
    // full growth. The share is stored as laidGrowth_ at layout, and a different share on the next
    // question causes another layout, step by step through the motion.
    return std::clamp(context.media.roundGrowth(message().id), 0.0, 1.0);
}

bool MessageRow::viewsMoved(const RowContext& context) const {
    // Despite its name the method covers more than the view count: each piece of outside state
    // that changes the layout is asked again and compared with its stored copy. Something new that
    // build reads from the context needs three steps: a stored field, a line in resizeGetHeight
    // that fills it, and a comparison here. Without the last, the row keeps its old height.
    const std::optional<std::int64_t> views = context.postViews ? context.postViews(message().id) : std::nullopt;
    // The transcript of a round video or voice note is measured too.
    if ((message().kind == MessageKind::roundVideo || message().kind == MessageKind::voice) &&
        laidTranscriptOf(message(), context) != laidTranscript_)
        return true;
    // A round video's circle grows and shrinks row by row of the motion.
    if (message().kind == MessageKind::roundVideo && roundGrowthOf(context) != laidGrowth_) return true;
    if (learntShape(context) != laidShape_) return true;
    if (emojiAnimatedOf(context) != laidEmojiAnimated_) return true;
    if (commentsOf(context) != laidComments_) return true;
    if (message().poll && !(laidPollOf(context) == laidPoll_)) return true;
    return views != laidViews_;
}

// An album is one post made of several messages, so the ids of its delivered items are asked about
// together. Service lines, rows still being sent and posts whose counters hold no comments answer
// nothing, and then no button is laid out.
std::optional<PostCounters> MessageRow::commentsOf(const RowContext& context) const {
    if (!context.postComments || message().asLine) return std::nullopt;
    // Only delivered posts have counters.
    std::vector<QString> ids;
    for (const ChatMessage& item : items_)
        if (item.status == MessageStatus::sent || item.status == MessageStatus::read) ids.push_back(item.id);
    if (ids.empty()) return std::nullopt;
    std::optional<PostCounters> counters = context.postComments(ids);
    if (!counters || !counters->comments) return std::nullopt;
    return counters;
}

// Matters only for a single picture sent without a usable width and height. Until its bytes are
// read the callback may answer nothing and the picture takes the default shape; once a size is
// known it differs from laidShape_, and the row is laid out anew. A picture with its own size is
// not asked about.
std::optional<QSize> MessageRow::learntShape(const RowContext& context) const {
    const ChatMessage& m = message();
    if (!context.pictureShapes || items_.size() >= 2 || !m.attachment || !isPicture(m)) return std::nullopt;
    const Attachment& a = *m.attachment;
    if (a.width && a.height && *a.width >= 1 && *a.height >= 1) return std::nullopt;
    return context.pictureShapes(m.id);
}

bool MessageRow::emojiAnimatedOf(const RowContext& context) const {
    const ChatMessage& m = message();
    // Only a short text can be one emoji: longer ones are never looked at.
    if (!context.media.emojiAnimated || !context.largeEmoji || items_.size() >= 2 || m.emote || m.asLine ||
        m.kind != MessageKind::text || m.text.size() > 32)
        return false;
    // Asked on every layout of a row in view: the message's text is read once.
    if (!onePlainEmoji_) {
        const EmojiCandidate candidate{m.kind, m.attachment.has_value(), m.asLine, m.update.has_value(), m.text, m.html};
        // The answer is kept in onePlainEmoji_ and depends on the message alone: exactly one
        // emoji, and not a custom one. Whether an animation exists for it can change later, so
        // that is asked afresh in the return below.
        const auto big = bigEmojiOf(candidate);
        onePlainEmoji_ = big && big->count == 1 && big->custom == 0;
    }
    return *onePlainEmoji_ && context.media.emojiAnimated(m.text.trimmed());
}

double MessageRow::resizeGetHeight(double width, const RowContext& context) {
    const double scale = scaleOf(context);
    const TextColors colors = textColorsOf(context);
    if (released_ || width != laidWidth_ || context.theme != laidTheme_ || scale != laidScale_ ||
        context.window != laidWindow_ || viewsMoved(context) || !(colors == laidTextColors_) ||
        keysShownOf(context) != laidKeysShown_ || !(laidStoriesOf(context) == laidStories_)) {
        // What the builders read from the laid fields must be stored before build runs: the width,
        // the scale, the comments, the transcript, the growth and the learnt shape. The same
        // values are what the next call compares with, so layout and comparison cannot drift
        // apart.
        released_ = false;
        laidStories_ = laidStoriesOf(context);
        laidKeysShown_ = keysShownOf(context);
        laidViews_ = context.postViews ? context.postViews(message().id) : std::nullopt;
        laidComments_ = commentsOf(context);
        laidShape_ = learntShape(context);
        laidTranscript_ = laidTranscriptOf(message(), context);
        laidGrowth_ = message().kind == MessageKind::roundVideo ? roundGrowthOf(context) : 0;
        laidEmojiAnimated_ = emojiAnimatedOf(context);
        laidPoll_ = laidPollOf(context);
        laidWidth_ = width;
        laidWindow_ = context.window;
        // This test has to come before the assignments below, which overwrite the values it
        // compares with. The formatted text is dropped only when its font or colours change; a new
        // width alone keeps it, and addText just lays the same text out again.
        if (context.theme != laidTheme_ || scale != laidScale_ || context.textSize != laidTextSize_
            || !(colors == laidTextColors_))
            text_.reset();
        laidTextColors_ = colors;
        laidTheme_ = context.theme;
        laidScale_ = scale;
        laidTextSize_ = context.textSize;
        laidRadius_ = context.radius;
        build(context);
    }
    return layout_.height;
}

// The theme's message text scaled from its 16-px base to the user's size.
TextStyle messageTextOf(const ThemeText& ts, const RowContext& context) {
    // Scales the theme's size by the user's instead of replacing it, so the interface scale in the
    // theme's size is kept. With a theme size of 24 and a user's size of 20 the result is 24 * 20
    // / 16 = 30.
    if (context.textSize == 16 || !ts.bubbleText.size) return ts.bubbleText;
    return ts.bubbleText.withSize(*ts.bubbleText.size * context.textSize / 16);
}

// What every builder of a bubble reads: the message, the widths the window
// leaves, the meta's size, and the parts laid so far.
struct MessageRow::Frame {
    // The frame holds references to the context, the theme and the message, so it must not outlive
    // the build that made it. The message text's style is a copy of its own, as it is computed for
    // the user's text size.
    Frame(const RowContext& context, const Theme& theme, const ChatMessage& message)
        : ctx(context), ts(theme.text), tc(theme.colors), m(message), bubbleText(messageTextOf(theme.text, context)) {}
    const RowContext& ctx;
    const ThemeText& ts;
    const ThemeColors& tc;
    const ChatMessage& m;
    // The message text at the user's text size.
    const TextStyle bubbleText;
    bool own = false;
    bool desk = false;
    bool group = false;
    bool album = false;
    // The widest bubble by the window's rule, in window pixels like the other lengths here.
    // textMax is the corresponding limit for the text and is the width the text is wrapped to.
    double maxW = 0;
    double textMax = 0;
    double l = 0;  // the text's inset from the bubble's sides
    // The widest content box the bubble may have, without the tail's column. placeBubble does not
    // go beyond it, and the parts cap themselves by it.
    double innerMax = 0;
    double topGap = 0;
    double bottomGap = 0;
    double k = 1;  // window pixels per app pixel
    double avatarCol = 0;
    // The sum of views, author, time, edited mark and status mark, without the padding of a pill.
    // paint takes the same widths off one by one from the right.
    double metaW = 0;
    QString time;  // the meta's time text
    double metaH = 0;
    bool picture = false;
    // The words under a picture, file, voice note or place. A shared story replaces them with its
    // own caption, which is why addStoryBody has to run before addText.
    QString caption;
    std::vector<Part> parts;
    // The space under the last part or the time. It starts with the value for text, and the file,
    // voice, kind and reaction builders put their own in its place; placeBubble uses the picture's
    // inset when a picture comes last.
    double bottomInset = 0;
    // Set by parts the time cannot share a line with: a voice note, an update card, a preview and
    // reaction chips. The time then goes on a line below them.
    bool metaOwnLine = false;
    bool kindBody = false;          // a body of its kind (music, a place, a contact, a call)
    bool noMeta = false;            // the body shows no time
    std::optional<QPointF> metaAt;  // the time inside the last part, relative to it
};

void MessageRow::build(const RowContext& ctx) {
    // The builders append to these lists and look rectangles up by name, so what the last layout
    // left must go first. A body name or a tile kept from before would be placed again in the new
    // layout.
    layout_ = RowLayout{};
    layout_.width = laidWidth_;
    albumTiles_.clear();
    emojiPieces_.clear();
    kindPieces_.clear();
    kindBodyName_.clear();
    bodyKind_ = BodyKind::none;
    keys_ = {};
    keysAt_ = {};
    if (message().asLine) {
        // A line has no bubble, no time and no frame. A story mention is laid out as a whole by
        // its own function when stories can be had; otherwise the row falls back to the service
        // pill with its words.
        if (ctx.stories && isStoryMention(message()))
            buildStoryMention(ctx);
        else
            buildLine(ctx);
        return;
    }
    Frame f = frameOf(ctx);
    // Kept for metaTime, so that the text drawn is the one whose width went into the meta's size.
    laidTime_ = f.time;
    // Bubbleless sticker: the time pill stands over its lower right corner.
    if ((f.m.kind == MessageKind::sticker || f.m.kind == MessageKind::roundVideo) && f.m.attachment) {
        bodyKind_ = f.m.kind == MessageKind::roundVideo ? BodyKind::roundVideo : BodyKind::sticker;
        buildSticker(f);
        return;
    }
    if (f.ctx.largeEmoji && !f.album && !f.m.emote) {
        EmojiCandidate candidate{f.m.kind, f.m.attachment.has_value(), f.m.asLine, f.m.update.has_value(), f.m.text,
                                 f.m.html};
        if (const auto big = bigEmojiOf(candidate)) {
            bodyKind_ = BodyKind::emoji;
            // One custom emoji and one animated emoji each take a square; the rest go through
            // buildEmoji as text or as pieces. The three paths share bodyKind_, so paintBody
            // handles them in one branch and tells the animation apart by its extra rectangle.
            if (const auto single = big->single()) buildCustomEmoji(f, *single);
            else if (laidEmojiAnimated_) buildEmojiAnimation(f);
            else buildEmoji(f, *big);
            return;
        }
    }
    // Parts are stacked in the order they are added: headers, body, text, preview, reactions. The
    // order also carries data: the body step sets kindBody and may change the caption, and both
    // the card and the text step read them.
    addHeaderParts(f);
    // The body, by its kind.
    if (f.album) addAlbum(f), bodyKind_ = BodyKind::album;
    else if (addStoryBody(f)) bodyKind_ = BodyKind::none;
    else if (isPicture(f.m)) addPicture(f), bodyKind_ = BodyKind::picture;
    else if (f.m.kind == MessageKind::file && f.m.attachment) addFile(f), bodyKind_ = BodyKind::file;
    else if (f.m.kind == MessageKind::voice) addVoice(f), bodyKind_ = BodyKind::voice;
    else if (addPollBody(f)) bodyKind_ = BodyKind::poll;
    else addKindBody(f), bodyKind_ = BodyKind::kinds;
    if (!addCard(f)) {
        addText(f);
        addPreview(f);
    }
    addReactions(f);
    // placeBubble looks at the first and the last part without checking, so the list must not be
    // empty. A message with nothing to show becomes an empty line of text, one line high, with its
    // time.
    if (f.parts.empty()) {
        Part p{QStringLiteral("text"), {0, f.bubbleText.lineHeight()}};
        p.left = f.l, p.right = f.l;
        f.parts.push_back(p);
    }
    placeBubble(f);
}

void MessageRow::buildLine(const RowContext& ctx) {
    // A service pill in the middle of the row, as much room above as below,
    // its text wrapped to the row.
    const TextStyle& style = ctx.theme->text.datePill;
    const QString text = lineText(message(), ctx.russian);
    const QFontMetricsF metrics(style.font());
    const double k = ctx.theme->metrics.appScale();
    const ServicePillMetrics& sp = kWidgetsMetrics.servicePill;
    const double top = kMessageRowMetrics.lines.servicePillTop;
    const double maxWidth = std::max(0.0, laidWidth_ - sp.room * k);
    // The text's own width limits the wrap, so a short line gets a short pill; a longer one wraps
    // at the room left inside the padding. The lower bound of 0 keeps a very narrow row from
    // passing a negative width.
    const double wrap = std::min(metrics.horizontalAdvance(text), std::max(0.0, maxWidth - 2 * sp.padX * k));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, wrap, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text);
    const double w = std::min(maxWidth, std::ceil(bounds.width()) + 2 * sp.padX * k);
    const double h = std::ceil(bounds.height()) + 2 * sp.padY * k;
    layout_.bubbleless = true;
    layout_.rects[QStringLiteral("service-pill")] = QRectF((laidWidth_ - w) / 2, top * k, w, h);
    layout_.height = h + 2 * top * k;
    // Keys under a service line stand centred under its pill.
    const bool inlineKeys = inlineKeysShow(message(), ctx.botKeys);
    if (inlineKeys || messageButtonsShow(message(), ctx.botKeys)) {
        // The keys' panel is at least as wide as the pill and may grow to a bubble's greatest
        // width, but does not pass the pill's own limit in the row. Its top is the bottom of the
        // pill, and layKeysIn answers the height to add to the row.
        const double panelW = std::min(maxWidth, std::max(w, bubbleMaxWidth(ctx.window / k, false, ctx.theme->desktop) * k));
        layout_.height += layKeysIn(ctx, QRectF((laidWidth_ - panelW) / 2, (top + h / k) * k, panelW, 0), inlineKeys);
    }
}

MessageRow::Frame MessageRow::frameOf(const RowContext& ctx) const {
    const Theme& th = *ctx.theme;
    const ChatMessage& m = message();
    Frame f(ctx, th, m);
    f.own = m.isMine;
    f.desk = th.desktop;
    f.group = flags_.groupIncoming && !f.own;
    f.album = items_.size() >= 2;
    f.k = th.metrics.appScale();
    const double k = f.k;
    // The width rules read the window in app pixels; their widths come back
    // in window pixels.
    const QSizeF appWindow = ctx.window / k;
    f.maxW = bubbleMaxWidth(appWindow, f.group, f.desk) * k;
    f.textMax = messageTextMaxWidth(appWindow, f.group, f.desk) * k;
    // The phone's inset follows the corner radius, so that text keeps clear of rounder corners:
    // one more from a radius of 11 and two more from 15. The desktop look uses one value.
    f.l = (f.desk ? kMessageRowMetrics.textSideDesktop
                  : kMessageRowMetrics.textSidePhone + (ctx.radius >= 15 ? 2 : ctx.radius >= 11 ? 1 : 0)) * k;
    f.avatarCol = f.group ? kMessageRowMetrics.avatarColumn * k : 0;
    // Never wider than the row leaves, whatever the window says.
    const double roomMax = std::max(0.0, laidWidth_ - f.avatarCol - (kMessageRowMetrics.tailSpace + kMessageRowMetrics.tailColumn + kMessageRowMetrics.tailSpace) * k);
    // On the phone the limit is the larger of the text with its insets and the bubble's width plus
    // 20; the desktop takes the text alone. The room in the row bounds both. With a text limit of
    // 300, insets of 10 and a bubble width of 320 the phone gets max(320, 340) = 340, or 310 if
    // the row leaves only that.
    f.innerMax = std::min(std::max(2 * f.l + f.textMax, f.desk ? 0 : f.maxW + 20 * k), roomMax);
    const RowGaps gaps = bubbleRowGaps(flags_.firstOfRun, flags_.lastOfRun);
    f.topGap = gaps.top * k;
    f.bottomGap = gaps.bottom * k;
    // Meta size.
    double editedW = 0;
    f.time = metaText(m, ctx.russian, &editedW, f.ts.bubbleTime, k);
    const std::optional<MetaViews> views = metaViewsOf(f.ts.bubbleTime);
    // The number before markBoxWidth is the gap between the time and the status mark. paint takes
    // the same gap off when it places the time, so the two places must change together.
    f.metaW = (views ? views->width : 0) + metaAuthorWidth(m, f.ts.bubbleTime, k) + textWidth(f.ts.bubbleTime, f.time) +
              editedW + (f.own ? (3.7857142857142847 + kMessageRowMetrics.markBoxWidth) * k : 0);
    f.metaH = f.ts.bubbleTime.lineHeight();
    f.picture = f.album || isPicture(m);
    // Which words go under the body depends on its kind. A place takes the message's text as it
    // is; the kinds with files go through captionOf, which leaves out a text that only repeats the
    // file's name. Other kinds have no caption, and addText picks their words itself.
    f.caption = f.picture || m.kind == MessageKind::file || m.kind == MessageKind::voice || m.kind == MessageKind::audio
                    ? captionOf(m)
                    : m.kind == MessageKind::location ? m.text : QString();
    f.bottomInset = (f.desk ? 5.5 : 6.5) * k;
    return f;
}

void MessageRow::buildSticker(const Frame& f) {
    const ChatMessage& m = f.m;
    layout_.bubbleless = true;
    // Never wider than the row leaves, whatever the window says.
    const double k = f.k;
    const double room = std::max(0.0, laidWidth_ - f.avatarCol - (kMessageRowMetrics.ownBubblelessInset + kMessageRowMetrics.otherBubblelessInset) * k);
    const bool round = m.kind == MessageKind::roundVideo;
    const LaidTranscript transcript = laidTranscriptOf(m, f.ctx);
    // The transcribe button stands beside the circle, so its side and gap are taken from the room
    // before the circle is sized. In a narrow row the circle shrinks and the button stays.
    const double side = transcript.button ? (kMessageRowMetrics.roundSideGap + kMessageRowMetrics.roundTranscribe) * k : 0;
    // The side rules read the window in app pixels.
    const double roundSide =
        std::min(roundVideoSide(f.ctx.window / k, f.desk, laidGrowth_) * k, std::max(0.0, room - side));
    const QSizeF sticker = round ? QSizeF(roundSide, roundSide)
                                 : stickerSize(m.attachment->width.value_or(0), m.attachment->height.value_or(0),
                                               std::min(stickerSide(f.ctx.window / k, f.desk) * k, room));
    // An own message stands at the right edge of the row, the others after the avatar's column.
    // The height begins after topGap, which already holds the distance to the row before.
    const double x =
        f.own ? laidWidth_ - kMessageRowMetrics.ownBubblelessInset * k - sticker.width() : f.avatarCol + kMessageRowMetrics.otherBubblelessInset * k;
    const QRectF r(QPointF(x, f.topGap), sticker);
    layout_.rects[round ? QStringLiteral("round-video") : QStringLiteral("sticker")] = r;
    placeBubblelessMeta(f, r);
    // The steps follow from one another: the transcribe button comes first, the comments stand
    // above it, the quote keeps clear of both, and the chips go under whichever of these reaches
    // lowest. Moved out of order, a step would not find the rectangle it has to avoid and the two
    // would overlap.
    double below = r.bottom();
    if (round) below = placeRoundParts(f, r, transcript);
    // The quote stands beside the circle and its transcribe button.
    const QRectF beside = r.united(layout_.rect(QStringLiteral("round-transcribe")));
    placeSideComments(f, r);
    below = std::max(below, placeBubblelessQuote(f, beside.united(layout_.rect(QStringLiteral("comments-side"))),
                                                r.width()));
    const double bottom = placeBubblelessChips(f, r, below);
    layout_.height = bottom + f.bottomGap;
    placeAvatar(f, bottom);
}

// Places the square that a single custom emoji and an animated one share, and marks the row as
// bubbleless. finishEmojiSquare must follow with the square answered here, since it adds the time
// and sets the row's height.
QRectF MessageRow::placeEmojiSquare(const Frame& f) {
    layout_.bubbleless = true;
    const double k = f.k;
    const auto& mm = kMessageRowMetrics;
    const double room = std::max(1.0, laidWidth_ - f.avatarCol - (mm.ownBubblelessInset + mm.otherBubblelessInset) * k);
    // The side rules read the window in app pixels.
    const double wanted =
        f.desk ? mm.emojiSquareDesktopSide : stickerSide(f.ctx.window / k, false) * mm.emojiSquarePhoneShare;
    // The wanted side is in app pixels and scaled here, while the room is already in window
    // pixels. The room is at least 1, so a row narrower than its insets still gives a square with
    // a size.
    const double side = std::min(wanted * k, room);
    const double x = f.own ? laidWidth_ - mm.ownBubblelessInset * k - side : f.avatarCol + mm.otherBubblelessInset * k;
    const QRectF r(x, f.topGap, side, side);
    layout_.rects[QStringLiteral("emoji")] = r;
    return r;
}

// The second half of an emoji square: time pill, comments, quote and chips, then the height. The
// quote is placed after the comments so that it starts beyond them, and the avatar comes last
// because it hangs from the final bottom edge.
void MessageRow::finishEmojiSquare(const Frame& f, const QRectF& r) {
    placeBubblelessMeta(f, r);
    placeSideComments(f, r);
    const double below = std::max(
        r.bottom(), placeBubblelessQuote(f, r.united(layout_.rect(QStringLiteral("comments-side"))), r.width()));
    const double bottom = placeBubblelessChips(f, r, below);
    layout_.height = bottom + f.bottomGap;
    placeAvatar(f, bottom);
}

void MessageRow::buildCustomEmoji(const Frame& f, const InlineEmoji& emoji) {
    const QRectF r = placeEmojiSquare(f);
    // A custom emoji is a piece with its picture set and no text or font size; the piece's
    // rectangle is the square itself, in row coordinates.
    emojiPieces_.push_back(EmojiPiece{r, QString(), 0, emoji});
    finishEmojiSquare(f, r);
}

void MessageRow::placeSideComments(const Frame& f, const QRectF& content) {
    if (!laidComments_) return;
    const double k = f.k;
    // The size comes from the stored counters, so the button measured here is the one painted. A
    // row whose counters change is laid out again, as viewsMoved compares them.
    const QSizeF size = commentsSideSize(*laidComments_, k);
    const double gap = kCommentsSide.sideGap * k;
    // Beside the content, bottom-aligned: before an own message, after the
    // others; above a round video's transcribe button when it has one.
    double bottom = content.bottom();
    if (const QRectF button = layout_.rect(QStringLiteral("round-transcribe")); !button.isNull())
        bottom = button.top() - gap;
    // The same gap is used between content and comments as between comments and transcribe button.
    // Mirroring by side keeps the button towards the middle of the chat, where the row has room.
    const double x = f.own ? content.left() - gap - size.width() : content.right() + gap;
    layout_.rects[QStringLiteral("comments-side")] = QRectF(QPointF(x, bottom - size.height()), size);
}

// For a bubbleless row the meta rectangle is the whole pill: the meta's size plus 6 at either side
// and 2 above and below. paint takes that padding off again to find the text, and the status box
// here lies inside the same padding.
void MessageRow::placeBubblelessMeta(const Frame& f, const QRectF& r) {
    const double k = f.k;
    const QSizeF pill(f.metaW + 12 * k, f.metaH + 4 * k);
    const QRectF meta(QPointF(r.right() - kMessageRowMetrics.stickerPillInset * k - pill.width(),
                              r.bottom() - kMessageRowMetrics.stickerPillInset * k - pill.height()),
                      pill);
    layout_.rects[QStringLiteral("meta")] = meta;
    if (f.own)
        layout_.rects[QStringLiteral("status")] =
            QRectF(meta.right() - (6 + kMessageRowMetrics.markBoxWidth) * k, meta.top() + 2 * k, kMessageRowMetrics.markBoxWidth * k, f.metaH);
}

// The message must have a reply; the callers check for it before they come here. The width is what
// the longer of name and quoted line needs, cut to the limit, and the height is fixed at two
// lines, so the painters elide rather than wrap.
QSizeF MessageRow::serviceQuoteSize(const Frame& f, double maxWidth) const {
    const ReplyPreview& reply = *f.m.replyTo;
    const auto& mm = kMessageRowMetrics;
    const double k = f.k;
    const double inset = mm.serviceQuoteInset * k;
    const double right = reply.quote ? mm.quotePartRight : 6;
    const double natural = 2 * inset + (9 + right) * k +
                           std::max(textWidth(f.ts.quoteName, reply.senderName),
                                    textWidth(f.ts.quoteText, replyBlockLine(reply, f.ctx.russian)));
    return {std::min(natural, maxWidth),
            2 * inset + 4 * k + f.ts.quoteName.lineHeight() + f.ts.quoteText.lineHeight()};
}

// Answers the quote's bottom edge, or topGap when there is none. The callers take the larger of
// this and the content's bottom, so a row without a quote keeps its height.
double MessageRow::placeBubblelessQuote(const Frame& f, const QRectF& beside, double contentWidth) {
    if (!f.m.replyTo) return f.topGap;
    const auto& mm = kMessageRowMetrics;
    const double k = f.k;
    // The width rules read the window in app pixels.
    const double limit = (f.desk ? mm.bubblelessQuoteDesktopMax
                                 : stickerQuoteMaxWidth(f.ctx.window / k, f.group, contentWidth / k)) * k;
    // An own message's quote stands before its content, the others' after
    // it; the row is no wider than what it holds, so the quote keeps close
    // to the content and the own one's start inset only bounds its room.
    const double left = f.own ? mm.ownBubblelessQuoteStart * k : beside.right() + mm.otherBubblelessQuoteGap * k;
    const double right = f.own ? beside.left() - mm.ownBubblelessQuoteGap * k : laidWidth_;
    const QSizeF size = serviceQuoteSize(f, std::min(limit, right - left));
    // The limit can be smaller than the quote's own insets or even negative when the content fills
    // the row, for instance if it ends at the right edge of a narrow one. The quote is then left
    // out, and with no rectangle it is neither painted nor clickable.
    if (size.width() <= 2 * mm.serviceQuoteInset * k) return f.topGap;  // no room beside the content
    const QRectF quote(QPointF(f.own ? right - size.width() : left, beside.top() + mm.bubblelessQuoteTop * k), size);
    layout_.rects[QStringLiteral("reply")] = quote;
    return quote.bottom();
}

double MessageRow::placeRoundParts(const Frame& f, const QRectF& circle, const LaidTranscript& transcript) {
    // The speed pill's place beside the duration pill (it shows only while
    // the video plays with sound); the duration measured at the length.
    const double k = f.k;
    const TextStyle& time = f.ts.mediaTime;
    // A round video sent without a duration is measured as one of zero length, so the speed pill
    // still gets a place beside it.
    const QString length = formatDuration(f.m.attachment->duration.value_or(std::chrono::milliseconds(0)));
    const QSizeF duration(textWidth(time, length) + 12 * k, time.lineHeight() + 4 * k);
    const TextStyle label = time.withSize(10 * k).withWeight(700);
    const QSizeF speed(textWidth(label, QStringLiteral("1.5X")) + 12 * k, QFontMetricsF(label.font()).height() + 6 * k);
    // The duration and speed pills differ in height, so they share a middle line rather than a
    // bottom edge. The higher of the two rests on the circle's inset.
    const double middle = circle.bottom() - kMessageRowMetrics.roundPillInset * k - std::max(duration.height(), speed.height()) / 2;
    layout_.rects[QStringLiteral("round-speed")] = QRectF(
        QPointF(circle.left() + kMessageRowMetrics.roundPillInset * k + duration.width() + kMessageRowMetrics.roundPillGap * k,
                middle - speed.height() / 2),
        speed);
    if (!transcript.button) return circle.bottom();
    // The button beside the circle, bottom-aligned: before it for an own
    // message, after it for the others.
    const double button = kMessageRowMetrics.roundTranscribe * k;
    const double x = f.own ? circle.left() - kMessageRowMetrics.roundSideGap * k - button : circle.right() + kMessageRowMetrics.roundSideGap * k;
    layout_.rects[QStringLiteral("round-transcribe")] = QRectF(x, circle.bottom() - button, button, button);
    if (!transcript.text) return circle.bottom();
    // The transcript under the circle, on the sender's side, no wider than
    // the circle and a little more.
    const TextStyle& style = f.ts.bubbleText;
    const auto& mm = kMessageRowMetrics;
    // The padding is taken off before wrapping and put back when the panel is sized, so the panel
    // as a whole goes at most roundTranscriptBeyond past the circle's width. The lower bound of 1
    // keeps the text box from vanishing beside a tiny circle.
    const double maxText = std::max(1.0, circle.width() + (mm.roundTranscriptBeyond - mm.roundTranscriptPadX) * k);
    const QRectF bounds = QFontMetricsF(style.font()).boundingRect(QRectF(0, 0, maxText, 1e6),
                                                                   Qt::TextWordWrap, *transcript.text);
    const QSizeF panel(std::min(maxText, std::ceil(bounds.width())) + mm.roundTranscriptPadX * k,
                       std::ceil(bounds.height()) + mm.roundTranscriptPadY * k);
    const double left = f.own ? circle.right() - panel.width() : circle.left();
    const QRectF box(QPointF(left, circle.bottom() + kMessageRowMetrics.roundTranscriptGap * k), panel);
    layout_.rects[QStringLiteral("round-transcription")] = box;
    return box.bottom();
}

double MessageRow::placeBubblelessChips(const Frame& f, const QRectF& content, double bottom) {
    // Under a message without a bubble its chips stand on the wallpaper,
    // 6 below, no wider than the content and a little more.
    if (f.m.reactions.empty())
        return bottom;
    const double k = f.k;
    const ReactionChips chips =
        layoutReactionChips(f.m.reactions, *f.ctx.theme, f.ctx.inGroup, f.ctx.ownUserId, content.width() + 36 * k);
    const double x = f.own ? content.right() - chips.size.width() : content.left();
    // The faces on the chips are chosen by the chip layout and kept by reaction key. paintBody
    // looks them up there, so the old ones must go before the new chips are stored, or a reaction
    // would keep faces it no longer shows.
    chipFaces_.clear();
    for (const ReactionChip& chip : chips.chips) {
        layout_.rects[QStringLiteral("reaction-") + chip.key] = chip.rect.translated(x, bottom + kMessageRowMetrics.reactions.bubblelessGap * k);
        chipFaces_[chip.key] = chip.faces;
    }
    return bottom + kMessageRowMetrics.reactions.bubblelessGap * k + chips.size.height();
}

void MessageRow::buildEmoji(const Frame& f, const BigEmoji& big) {
    const ChatMessage& m = f.m;
    layout_.bubbleless = true;
    const auto& mm = kMessageRowMetrics;
    const double k = f.k;
    const double room = std::max(1.0, laidWidth_ - f.avatarCol - (mm.ownBubblelessInset + mm.otherBubblelessInset) * k);
    QSizeF text;
    if (big.custom > 0) {
        text = layEmojiPieces(f, big, room);
    } else {
        const double size = (f.desk ? desktopEmojiFontSize(big.count) : emojiFontSize(big.count)) * k;
        const TextStyle style = f.ts.bubbleText.withSize(size);
        const QString shown = m.text.trimmed();
        const QRectF bounds = QFontMetricsF(style.font()).boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, shown);
        // The number of lines is read back from the height measured: 80 high at a spacing of 40
        // makes 2. The box then uses the emoji's own line height instead of the font's spacing.
        // The result is at least 1.
        const double lines = std::max(1.0, std::round(bounds.height() / QFontMetricsF(style.font()).lineSpacing()));
        text = QSizeF(std::min(room, std::ceil(bounds.width())), lines * size * mm.emojiLineHeight);
    }
    const auto& em = mm.largeEmoji;
    const QSizeF pill(f.metaW + em.timePadX * k, f.metaH + em.timePadY * k);
    double y = f.topGap;
    QSizeF senderBox;
    const bool sender = f.group && flags_.firstOfRun && !m.senderName.isEmpty();
    if (sender)
        senderBox = QSizeF(std::min(room, textWidth(f.ts.bubbleSender, m.senderName) + em.senderPadX * k),
                           f.ts.bubbleSender.lineHeight() + em.senderPadY * k);
    const QSizeF quoteBox = m.replyTo ? serviceQuoteSize(f, std::min(room, mm.emojiQuoteMax * k)) : QSizeF();
    // The column is as wide as its widest member: the emoji, the time pill with its room, the
    // sender's pill or the quote. The emoji and the time stand at its right edge for both sides of
    // the chat, the sender at its left, and the quote on the side of whoever wrote the message.
    const double columnW = std::max({text.width(), pill.width() + em.timeRoom * k, senderBox.width(), quoteBox.width()});
    const double right =
        f.own ? laidWidth_ - mm.ownBubblelessInset * k : f.avatarCol + mm.otherBubblelessInset * k + columnW;
    const double left = right - columnW;
    if (sender) {
        // Its sender's name on a pill, over the wallpaper like the emoji.
        layout_.rects[QStringLiteral("sender")] = QRectF(QPointF(left, y), senderBox);
        y += senderBox.height() + em.senderGap * k;
    }
    if (m.replyTo) {
        // The quote on its pill, on the sender's side of the column.
        layout_.rects[QStringLiteral("reply")] = QRectF(QPointF(f.own ? right - quoteBox.width() : left, y), quoteBox);
        y += quoteBox.height() + mm.emojiQuoteGap * k;
    }
    const double top = y;
    const QRectF textBox(QPointF(right - text.width(), y), text);
    layout_.rects[QStringLiteral("emoji-text")] = textBox;
    // layEmojiPieces places its pieces from a corner at 0, 0, because the box's place is not known
    // until the sender and the quote above it have been measured. This moves them into the row.
    for (EmojiPiece& piece : emojiPieces_) piece.rect.translate(textBox.topLeft());
    y += text.height();
    // The time pill stands at the end of a row 32 high, 6 above its bottom.
    const QRectF meta(QPointF(right - em.timeInset * k - pill.width(), y + (mm.emojiTimeRow - em.timeInset) * k - pill.height()), pill);
    layout_.rects[QStringLiteral("meta")] = meta;
    if (f.own)
        layout_.rects[QStringLiteral("status")] =
            QRectF(meta.right() - (6 + mm.markBoxWidth) * k, meta.top() + 2 * k, mm.markBoxWidth * k, f.metaH);
    y += mm.emojiTimeRow * k;
    // The column named "emoji" starts under the sender and the quote and includes the row of the
    // time. The chips hang from it, and menuOutline uses it as the shape of the message.
    const QRectF column(left, top, columnW, y - top);
    layout_.rects[QStringLiteral("emoji")] = column;
    placeSideComments(f, textBox.united(meta));
    y = placeBubblelessChips(f, column, y);
    layout_.height = y + f.bottomGap;
    placeAvatar(f, y);
}

// Breaks a mix of emoji and custom emoji into lines in three passes: measure the items, gather
// them into lines, then place each line against the right edge. The pieces go into emojiPieces_,
// relative to the box whose size is answered.
QSizeF MessageRow::layEmojiPieces(const Frame& f, const BigEmoji& big, double room) {
    const auto& mm = kMessageRowMetrics;
    const double k = f.k;
    const bool all = big.allCustom();
    const double size = (f.desk ? desktopEmojiFontSize(big.count) : phoneEmojiFontSize(big.count, all)) * k;
    const double side = (f.desk ? desktopCustomEmojiSide(big.count, all) : phoneCustomEmojiSide(big.count, all)) * k;
    const QFontMetricsF metrics(f.ts.bubbleText.withSize(size).font());
    const double lineH = std::max(size * mm.emojiLineHeight, side);
    // Each emoji, custom one and blank between them, with its width; a
    // break ends its line.
    struct Item {
        double width = 0;
        EmojiPiece piece;
        bool blank = false;
        bool breaks = false;
    };
    std::vector<Item> items;
    for (const TextRun& run : big.runs) {
        if (run.style.emoji) {
            // In a run that carries a custom emoji each character stands for one picture, so a run
            // of three makes three items of the same side.
            for (qsizetype i = 0; i < run.text.size(); ++i)
                items.push_back(Item{side, EmojiPiece{QRectF(), QString(), 0, run.style.emoji}});
            continue;
        }
        // Ordinary text is cut by grapheme, so an emoji built of several code points, such as one
        // with a skin tone, stays one piece and cannot be split across lines.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, run.text);
        qsizetype from = 0;
        while (from < run.text.size()) {
            qsizetype to = finder.toNextBoundary();
            // Without a further boundary the finder answers -1. Taking the rest of the text then
            // makes sure the loop moves on and ends.
            if (to < 0 || to <= from) to = run.text.size();
            const QString cluster = run.text.mid(from, to - from);
            from = to;
            Item item;
            item.breaks = cluster.contains(QLatin1Char('\n')) || cluster.contains(QChar(0x2028));
            item.blank = item.breaks || cluster.trimmed().isEmpty();
            item.width = item.breaks ? 0 : metrics.horizontalAdvance(cluster);
            if (!item.blank) item.piece = EmojiPiece{QRectF(), cluster, size, std::nullopt};
            items.push_back(std::move(item));
        }
    }
    // Lines no wider than the room; blanks at a line's ends take no place.
    std::vector<std::vector<const Item*>> lines(1);
    double x = 0;
    for (const Item& item : items) {
        if (item.breaks) {
            lines.emplace_back();
            x = 0;
            continue;
        }
        if (item.blank && lines.back().empty()) continue;
        // The first item of a line is placed whatever its width, so an emoji wider than the room
        // does not open empty lines without end. A blank does not start a new line either. With
        // room for 100, emoji of 40 and blanks of 10, two emoji and two blanks fill 100, and the
        // third emoji goes to the next line.
        if (!lines.back().empty() && x + item.width > room && !item.blank) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back(&item);
        x += item.width;
    }
    for (auto& line : lines)
        while (!line.empty() && line.back()->blank) line.pop_back();
    // Lines left without an emoji are removed, so several breaks in a row take no height. Blanks
    // at a line's end were dropped before, and the widths are therefore summed anew below.
    std::erase_if(lines, [](const auto& line) { return line.empty(); });
    std::vector<double> widths;
    double width = 0;
    for (const auto& line : lines) {
        double w = 0;
        for (const Item* item : line) w += item->width;
        widths.push_back(w);
        width = std::max(width, std::min(w, room));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = double(i) * lineH;
        double at = width - std::min(widths[i], room);  // each line at the end edge
        for (const Item* item : lines[i]) {
            if (!item->blank) {
                EmojiPiece piece = item->piece;
                // A custom emoji keeps its square side and is centred in the line, while a text
                // emoji takes the whole line height. The line is as high as the larger of the two,
                // so mixed lines stay even.
                const double h = piece.custom ? side : lineH;
                piece.rect = QRectF(at, top + (lineH - h) / 2, item->width, h);
                emojiPieces_.push_back(std::move(piece));
            }
            at += item->width;
        }
    }
    return {std::ceil(width), double(lines.size()) * lineH};
}

void MessageRow::buildEmojiAnimation(const Frame& f) {
    const QRectF r = placeEmojiSquare(f);
    // The extra rectangle, equal to the square, tells paintBody that this emoji may have a still
    // picture to draw in place of its animation.
    layout_.rects[QStringLiteral("emoji-animation")] = r;
    finishEmojiSquare(f, r);
}

void MessageRow::addHeaderParts(Frame& f) const {
    const ChatMessage& m = f.m;
    const ThemeText& ts = f.ts;
    const bool sender = f.group && flags_.firstOfRun && !m.senderName.isEmpty();
    if (sender) {
        // The label's width includes the space before the word, as it follows the name on the same
        // line. placeBubble later splits this one part into the name and the label.
        const double via = m.viaBot ? viaLabelWidth(viaLabelOf(ts.bubbleSender, *m.viaBot, true, f.ctx.russian)) : 0;
        Part p{QStringLiteral("sender"), {textWidth(ts.bubbleSender, m.senderName) + via, ts.bubbleSender.lineHeight()}};
        p.left = f.l, p.right = f.l, p.bottom = 2 * f.k;
        p.follow = f.picture;
        f.parts.push_back(p);
    } else if (m.viaBot) {
        // Sent through an inline bot: its name on a line of its own.
        Part p{QStringLiteral("bubble-via"),
               {viaLabelWidth(viaLabelOf(ts.bubbleSender, *m.viaBot, false, f.ctx.russian)), ts.bubbleSender.lineHeight()}};
        p.left = p.right = kMessageRowMetrics.viaSide * f.k, p.bottom = 2 * f.k;
        p.follow = f.picture;
        f.parts.push_back(p);
    }
    // A forward's header, and a shared story's: the label over the origin's name.
    const auto addForward = [&](const QString& key, const ForwardedFrom& origin, const QString& label, bool follow) {
        // The origin's avatar leads its name when the origin is a person or a chat.
        const double avatar = forwardAvatarSide(origin, ts.bubbleSender);
        const double lead = avatar > 0 ? avatar + kMessageRowMetrics.forwardAvatarGap * f.k : 0;
        // The part is as wide as the longer of its two lines, where the second begins after the
        // avatar. Its height is one line for the label and then the taller of a line and the
        // avatar; placeForwardAvatar repeats that rule to centre the avatar on the name.
        const double w = std::max(textWidth(ts.bubbleSender.withWeight(400), label),
                                  lead + textWidth(ts.bubbleSender, origin.name));
        Part p{key, {w, ts.bubbleSender.lineHeight() + std::max(ts.bubbleSender.lineHeight(), avatar)}};
        p.left = f.l, p.right = f.l, p.bottom = 4 * f.k;
        p.follow = follow;
        f.parts.push_back(p);
    };
    if (m.forwardedFrom)
        addForward(QStringLiteral("forward"), *m.forwardedFrom, bubble_text::forwardedFrom(f.ctx.russian), f.picture);
    if (const auto origin = storyForwardOf(f.ctx))
        addForward(QStringLiteral("story-forward"), *origin, storyForwardLabel(f.ctx.russian), true);
    if (m.replyTo) {
        // The wider of name and quoted line decides, and the block is then cut to the bubble's
        // limit. The block is two lines high whatever the length of the reply, and the text is
        // elided when painted.
        const double w = std::max(textWidth(ts.quoteName, m.replyTo->senderName), textWidth(ts.quoteText, replyBlockLine(*m.replyTo, f.ctx.russian)));
        const auto& mm = kMessageRowMetrics;
        Part p{QStringLiteral("reply"), {std::min(w + (9 + 6) * f.k, f.innerMax - 2 * mm.replyInset * f.k),
                                         4 * f.k + ts.quoteName.lineHeight() + ts.quoteText.lineHeight()}};
        p.left = mm.replyInset * f.k, p.right = mm.replyInset * f.k, p.bottom = mm.replyBelow * f.k;
        p.follow = f.picture;
        f.parts.push_back(p);
    } else if (m.repliedStory && f.ctx.stories) {
        addStoryReply(f);
    }
}

// The quote's type size the still beside a story reply follows.
constexpr double kStoryReplyType = 14;

MessageRow::LaidStories MessageRow::laidStoriesOf(const RowContext& context) const {
    LaidStories laid;
    if (!context.stories) return laid;
    const auto shape = [&](const StoryRef& ref) {
        // The state is copied so that unread can be reset on the copy. Reading a story changes
        // only its ring, and without this step it would cause a new layout of the row.
        StoryCellState state = context.stories->state(ref);
        state.unread = false;  // only painted
        return state;
    };
    const ChatMessage& m = message();
    if (m.story) laid.story = shape(*m.story);
    if (m.repliedStory) laid.reply = shape(*m.repliedStory);
    return laid;
}

void MessageRow::buildStoryMention(const RowContext& ctx) {
    const ChatMessage& m = message();
    const StoryCellState state = ctx.stories->state(*m.story);
    // Replaces the whole layout, width and height included, and the names in it all come from the
    // story's own layout. The message must refer to a story here, which build has checked.
    layout_ = storyMentionLayout(laidWidth_, m, state, *ctx.theme, ctx.window, ctx.russian, ctx.theme->metrics.appScale());
}

bool MessageRow::addStoryBody(Frame& f) const {
    // False means the message is no shared story, or stories cannot be had, and build goes on to
    // the next kind of body. True means that a part was added and the caption was replaced, even
    // when the story is gone.
    if (!f.ctx.stories || !isStoryShare(f.m)) return false;
    const StoryRef& ref = *f.m.story;
    const StoryCellState state = f.ctx.stories->state(ref);
    // Its words are the story's caption; the service text gives way.
    f.kindBody = true;
    f.caption = ref.caption;
    if (state.gone) {
        Part p{QStringLiteral("story-expired"), storyExpiredSize(f.bubbleText, f.ctx.russian)};
        p.left = f.l, p.right = f.l;
        f.parts.push_back(p);
        return true;
    }
    const double k = f.k;
    const QSizeF wanted = storyPictureSize(f.ctx.window / k) * k;
    const double room = std::max(1.0, std::min(f.maxW, f.innerMax) - 2 * kMessageRowMetrics.pictureInset * k);
    // The picture shrinks to the room and keeps its shape: 180 by 320 wanted with room for 90
    // gives 90 by 160. A wanted width of 0 gives a height of 0 instead of a division by zero.
    const double w = std::min(wanted.width(), room);
    Part p{QStringLiteral("story-picture"), QSizeF(w, wanted.width() > 0 ? wanted.height() * w / wanted.width() : 0)};
    p.left = p.right = kMessageRowMetrics.pictureInset * k;
    p.top = f.parts.empty() ? 0 : 2 * k;
    p.stretch = true;
    f.parts.push_back(p);
    return true;
}

std::optional<ForwardedFrom> MessageRow::storyForwardOf(const RowContext& ctx) const {
    const ChatMessage& m = message();
    if (!ctx.stories || !isStoryShare(m)) return std::nullopt;
    // A story that is gone has no header, as its body is a line that says so. Layout and painting
    // both ask here, which keeps them agreed on whether a header stands.
    const StoryCellState state = ctx.stories->state(*m.story);
    if (state.gone) return std::nullopt;
    return storyForwardOrigin(*m.story, state);
}

void MessageRow::addStoryReply(Frame& f) const {
    const ChatMessage& m = f.m;
    const ThemeText& ts = f.ts;
    const StoryCellState state = f.ctx.stories->state(*m.repliedStory);
    const QString title = m.repliedStory->name.isEmpty() ? state.peerName : m.repliedStory->name;
    // The still is a square of two lines of the quote's type, 2 * 14 * 1.2 = 33.6 app pixels, with
    // a gap after it. A story that is gone has no still and reserves no room. paintStoryParts
    // computes the same side.
    const double still = state.gone ? 0 : (2 * kStoryReplyType * 1.2 + kStoryCellMetrics.replyStillGap) * f.k;
    const double w = std::max(textWidth(ts.quoteName, title), textWidth(ts.quoteText, storyReplyText(state, f.ctx.russian)));
    const auto& mm = kMessageRowMetrics;
    Part p{QStringLiteral("story-reply"), {std::min(w + still + (9 + 6) * f.k, f.innerMax - 2 * mm.replyInset * f.k),
                                           4 * f.k + ts.quoteName.lineHeight() + ts.quoteText.lineHeight()}};
    p.left = mm.replyInset * f.k, p.right = mm.replyInset * f.k, p.bottom = mm.replyBelow * f.k;
    p.follow = f.picture;
    f.parts.push_back(p);
}

void MessageRow::paintStoryParts(QPainter& p, const RowContext& ctx) const {
    if (!ctx.stories) return;
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const ChatMessage& m = message();
    const bool own = m.isMine;
    const double k = th.metrics.appScale();
    if (const QRectF r = layout_.rect(QStringLiteral("story-picture")); !r.isNull() && m.story) {
        const StoryCellState state = ctx.stories->state(*m.story);
        paintStoryPicture(p, r, std::min(ctx.radius, kMessageRowMetrics.pictureRadiusMost) * k, *m.story, state, ctx.stories, th, ctx.pixelRatio);
    }
    if (const QRectF r = layout_.rect(QStringLiteral("story-expired")); !r.isNull()) {
        const TextStyle style = messageTextOf(ts, ctx);
        paintStoryExpired(p, r, style, own ? tc.bubbleOutLink : tc.bubbleInName, ctx.russian);
    }
    if (const QRectF r = layout_.rect(QStringLiteral("story-reply")); !r.isNull() && m.repliedStory) {
        const StoryRef& ref = *m.repliedStory;
        const StoryCellState state = ctx.stories->state(ref);
        const QColor accent = own ? tc.bubbleOutLink : tc.bubbleInName;
        // inner is not constant, because a still moves its left edge further in. If the still has
        // not arrived the texts start at the block's edge, although the layout counted its room,
        // so the row does not change size when it comes.
        QRectF inner = paintQuoteBlock(p, r, own ? tc.bubbleOutQuoteFill : tc.bubbleInQuoteFill, accent, k);
        if (!state.gone) {
            const double side = 2 * kStoryReplyType * 1.2 * k;
            const QRectF box(inner.left(), inner.center().y() - side / 2, side, side);
            if (const auto still = ctx.stories->still(ref, QSize(int(std::lround(side * ctx.pixelRatio)),
                                                                 int(std::lround(side * ctx.pixelRatio))));
                still && !still->isNull()) {
                p.save();
                QPainterPath clip;
                clip.addRoundedRect(box, kStoryCellMetrics.replyStillRadius * k, kStoryCellMetrics.replyStillRadius * k);
                p.setClipPath(clip);
                // The still is scaled to cover the square and centred, so what sticks out on the
                // longer side is cut by the rounded clip and nothing is stretched.
                const QSizeF cover = QSizeF(still->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), *still);
                p.restore();
                inner.setLeft(box.right() + kStoryCellMetrics.replyStillGap * k);
            }
        }
        const QString title = ref.name.isEmpty() ? state.peerName : ref.name;
        const double nh = ts.quoteName.lineHeight();
        p.setFont(ts.quoteName.font());
        p.setPen(accent);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), nh), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.quoteName, title, inner.width()));
        p.setFont(ts.quoteText.font());
        p.setPen(own ? tc.bubbleOutText : tc.bubbleInText);
        p.drawText(QRectF(inner.left(), inner.top() + nh, inner.width(), ts.quoteText.lineHeight()),
                   Qt::AlignLeft | Qt::AlignVCenter, elided(ts.quoteText, storyReplyText(state, ctx.russian), inner.width()));
    }
}

void MessageRow::addAlbum(Frame& f) {
    const RowContext& ctx = f.ctx;
    std::vector<double> ratios;
    for (const auto& item : items_)
        ratios.push_back(item.attachment ? albumRatioOf(item.attachment->width, item.attachment->height) : 1.0);
    const double limit =
        std::max(1.0, std::min({albumMaxWidth(ctx.window, f.group), f.maxW, f.innerMax - 2 * kMessageRowMetrics.pictureInset * f.k}));
    // The album rules count in units of which 800 make the allowed width. With a limit of 400 the
    // scale is 0.5, the cap below becomes 814 * 0.5 = 407, and a window of 1200 by 800 gives a
    // unit of min(600, 407) = 407.
    const double scale = limit / 800;
    const double unit = std::min(std::max(ctx.window.width(), ctx.window.height()) / 2, 814 * scale);
    const auto positions =
        albumLayoutAnyCount(ratios, f.own, ctx.pixelRatio, std::min(ctx.window.width(), ctx.window.height()));
    const auto rects = albumRects(positions, unit, scale);
    // The tiles are relative to the album's corner for now. placeBubble moves them once the media
    // part has its place, and it finds them by the "album-" prefix, whose number is also how
    // targetAt gets back to the item.
    for (std::size_t i = 0; i < rects.size(); ++i)
        albumTiles_.emplace_back(QStringLiteral("album-%1").arg(i), rects[i]);
    Part p{QStringLiteral("media"), albumSize(rects)};
    p.left = p.right = kMessageRowMetrics.pictureInset * f.k;
    p.top = f.parts.empty() ? 0 : 2 * f.k;
    f.parts.push_back(p);
}

void MessageRow::addPicture(Frame& f) const {
    const ChatMessage& m = f.m;
    // Without an attachment this must be an outside GIF, as isPicture has made sure; its size is
    // that of its clip.
    std::optional<int> width = m.attachment ? m.attachment->width : m.gif->mp4.width;
    std::optional<int> height = m.attachment ? m.attachment->height : m.gif->mp4.height;
    // A picture sent without its size takes the shape its bytes gave.
    if (laidShape_) {
        width = laidShape_->width();
        height = laidShape_->height();
    }
    const QSizeF size = pictureSize(width, height, f.group, f.ctx.window, f.metaW + 20, f.ctx.pixelRatio);
    const double w = std::max(1.0, std::min(size.width(), std::min(f.maxW, f.innerMax) - 2 * kMessageRowMetrics.pictureInset * f.k));
    // When the width is cut the height follows in proportion: a picture of 400 by 300 in a room of
    // 320 is drawn 320 by 240.
    const QSizeF drawn(w, size.height() * (size.width() > 0 ? w / size.width() : 1));
    Part p{QStringLiteral("media"), drawn};
    p.left = p.right = kMessageRowMetrics.pictureInset * f.k;
    p.top = f.parts.empty() ? 0 : 2 * f.k;
    f.parts.push_back(p);
}

void MessageRow::addFile(Frame& f) const {
    const ChatMessage& m = f.m;
    const bool russian = f.ctx.russian;
    const QString name = m.attachment->name.isEmpty() ? bubble_text::file(russian) : m.attachment->name;
    const QString size = fileSizeLine(m, russian);
    const double k = f.k;
    // The body is as wide as the disc plus the longer of the name and the size line, where the
    // size line leaves room for the time beside it. A long name stops at fileMaxWidth.
    const double w = std::min(kMessageRowMetrics.fileMaxWidth * k, (kMessageRowMetrics.disc + kMessageRowMetrics.discGap) * k + std::max(textWidth(f.ts.bubbleFileName, name),
                                                                         textWidth(f.ts.bubbleInfo, size) + 8 * k + f.metaW));
    Part p{QStringLiteral("file"), {w, kMessageRowMetrics.disc * k}};
    p.left = 8 * f.k, p.right = 11 * f.k, p.top = 0;
    f.parts.push_back(p);
    f.bottomInset = 8 * f.k;
}

// Delivered notes carry the transcription button, once transcriptions can
// be had; fewer bars make room.
static bool voiceRowTranscribes(const ChatMessage& m, const RowContext& ctx) {
    return ctx.voice.transcribe && (m.status == MessageStatus::sent || m.status == MessageStatus::read);
}

void MessageRow::addVoice(Frame& f) const {
    const bool transcribe = voiceRowTranscribes(f.m, f.ctx);
    const double k = f.k;
    const auto& vm = kMessageRowMetrics.voice;
    // The last bar has no gap after it, so one gap is taken off: 40 bars at a step of 4 with a gap
    // of 2 make 158. placeVoiceParts repeats this sum for the waveform's rectangle, so both must
    // choose the number of bars in the same way.
    const double wave = ((transcribe ? vm.barsBeside : vm.bars) * vm.barStep - vm.barGap) * k;
    Part p{QStringLiteral("voice"),
           {(kMessageRowMetrics.disc + kMessageRowMetrics.discGap) * k + wave + (transcribe ? (kMessageRowMetrics.transcribeGap + kMessageRowMetrics.transcribe.width()) * k : 0), kMessageRowMetrics.disc * k}};
    p.left = 8 * f.k, p.right = 11 * f.k;
    f.parts.push_back(p);
    f.bottomInset = 8 * f.k;
    f.metaOwnLine = true;
    // The transcript right under the player while it shows.
    const LaidTranscript transcript = laidTranscriptOf(f.m, f.ctx);
    if (!transcript.text) return;
    // The transcript has a style of its own, depending on its state. The words must be measured in
    // the style they are painted with, or they would wrap differently from the room kept for them.
    const TextStyle style = transcriptStyleOf(f.ts.bubbleText, f.ctx.voice.transcriptOf(f.m.id));
    const QRectF bounds = QFontMetricsF(style.font()).boundingRect(QRectF(0, 0, std::max(1.0, f.textMax), 1e6),
                                                                   Qt::TextWordWrap, *transcript.text);
    Part words{QStringLiteral("transcription-text"), {std::ceil(bounds.width()), std::ceil(bounds.height())}};
    words.left = kMessageRowMetrics.transcriptSide * f.k, words.top = kMessageRowMetrics.transcriptTop * f.k,
    words.right = kMessageRowMetrics.transcriptSide * f.k;
    f.parts.push_back(words);
}

void MessageRow::addKindBody(Frame& f) {
    KindBodyInput in;
    in.theme = f.ctx.theme;
    in.window = f.ctx.window;
    in.group = f.group;
    in.russian = f.ctx.russian;
    in.meta = QSizeF(f.metaW, f.metaH);
    in.ownUserId = f.ctx.ownUserId;
    in.telegramChat = f.ctx.telegramChat;
    std::optional<KindBody> body = kindBodyOf(f.m, in);
    if (!body)
        return;
    // From here on addText shows only the caption and not the message's words. When no kind claims
    // the message, the return above leaves this unset, and the row shows its text or its preview
    // words instead.
    f.kindBody = true;
    kindBodyName_ = body->name;
    kindPieces_ = std::move(body->pieces);
    Part p{body->name, body->size};
    // The spaces around the body come in app pixels and are scaled here; its size and its pieces
    // are used as they come.
    p.left = body->left * f.k, p.top = body->top * f.k, p.right = body->right * f.k, p.bottom = body->bottom * f.k;
    f.parts.push_back(p);
    // Its time stands in the body, unless a caption or chips follow.
    f.noMeta = !body->meta && f.m.reactions.empty();
    // The body's own place for the time holds only while the body is the last thing in the bubble.
    // A caption or chips below push the time down to their end.
    if (body->metaAt && f.caption.isEmpty() && f.m.reactions.empty())
        f.metaAt = body->metaAt;
    f.bottomInset = 8 * f.k;
}

MessageRow::LaidPoll MessageRow::laidPollOf(const RowContext& context) const {
    if (items_.size() >= 2) return {};
    const std::optional<PollShown> shown = pollShownOf(message(), context.polls);
    if (!shown) return {};
    const PollLook& look = shown->look;
    // Results shown, an explanation present and the footer's words are what a change of the poll
    // is judged by for a new layout. The rest of its state is read again at each paint. The first
    // field tells a poll from a message without one.
    return {true, look.showResults, look.solution.has_value(), look.footer};
}

bool MessageRow::addPollBody(Frame& f) {
    const std::optional<PollShown> shown = pollShownOf(f.m, f.ctx.polls);
    if (!shown) return false;
    const PollLook& look = shown->look;
    const MessagePollBodyMetrics& metrics = kMessageRowMetrics.poll;
    // The bubble's poll width less the body's side space.
    const double pollWidth = f.desk ? f.maxW : pollBodyWidthOf(f.textMax / f.k) * f.k;
    // The width is fixed by the window and not by the length of the answers, so the bubble does
    // not change its width when results replace the choices.
    const double width = std::max(1.0, std::min(pollWidth, f.innerMax) - metrics.widthLess * f.k);
    PollBodyInput in;
    in.theme = f.ctx.theme;
    in.text = f.bubbleText;
    in.width = width;
    PollBody body = pollBodyOf(f.m, *f.m.poll, look, in);
    f.kindBody = true;
    kindBodyName_ = body.name;
    // The poll's pieces go the same way as those of the other kinds: placeBubble finds the body by
    // its name and moves the pieces by its corner.
    kindPieces_ = std::move(body.pieces);
    Part p{body.name, body.size};
    p.left = metrics.side * f.k, p.right = metrics.side * f.k;
    f.parts.push_back(p);
    return true;
}

void MessageRow::addText(Frame& f) {
    const ChatMessage& m = f.m;
    // Bodies that show themselves leave only their caption to the text. A text message shows its
    // words, and a kind without a body falls back to kindPreview, so it does not appear as an
    // empty bubble.
    const QString bodyText = f.picture || f.kindBody || m.kind == MessageKind::file || m.kind == MessageKind::voice
                                 ? f.caption
                                 : (m.kind == MessageKind::text ? m.text : kindPreview(m, f.ctx.russian));
    if (bodyText.isEmpty()) return;
    if (!text_) {
        // A caption keeps its formatting as a text does; other words are plain.
        const bool own = m.kind == MessageKind::text || (!f.caption.isEmpty() && bodyText == m.text);
        // Formatting is used only where the words shown are the message's own. A fallback such as
        // a file name or a notice would not match the formatted text that came with the message.
        const std::optional<QString> html = own ? m.html : std::nullopt;
        const ThemeColors& tc = f.tc;
        FormattedTextStyle style;
        style.font = keptFont(f.bubbleText);
        style.text = f.own ? tc.bubbleOutText : tc.bubbleInText;
        style.link = f.own ? tc.bubbleOutLink : tc.bubbleInLink;
        style.quoteLine = f.own ? tc.bubbleOutLink : tc.bubbleInLink;
        style.quoteFill = f.own ? tc.bubbleOutQuoteFill : tc.bubbleInQuoteFill;
        if (m.emote) {
            // "* Name waves", as the action was written.
            const QString lead = QStringLiteral("* ") + m.senderName + QLatin1Char(' ');
            // The lead is put before the plain and the formatted text alike, and escaped for the
            // latter, so a name containing "<" is shown as written and not read as markup. The two
            // versions have to say the same words.
            text_ = std::make_unique<FormattedText>(FormattedText::fromMessage(
                lead + bodyText, html ? std::optional<QString>(lead.toHtmlEscaped() + *html) : std::nullopt, style,
                LinkRules{f.desk, f.ctx.botCommands}));
        } else {
            text_ = std::make_unique<FormattedText>(
                FormattedText::fromMessage(bodyText, html, style, LinkRules{f.desk, f.ctx.botCommands}));
        }
        if (f.ctx.customEmoji) text_->setEmojiPainter(f.ctx.customEmoji);
    }
    // Wraps at the text limit and answers the size actually used, which for a short message is far
    // less than the limit; that is how short bubbles stay narrow.
    const QSizeF size = text_->layout(f.textMax);
    Part p{QStringLiteral("text"), size};
    p.left = f.l, p.right = f.l;
    p.top = f.picture ? 5 * f.k : 0;
    f.parts.push_back(p);
}

bool MessageRow::addCard(Frame& f) {
    if (!f.ctx.cardHeight || !f.m.update || f.picture || f.kindBody) return false;
    // The bubble's inner width less 22, and no more than 320.
    const double width = std::max(0.0, std::min(kMessageRowMetrics.liveCardMaxWidth * f.k, f.innerMax - 2 * kMessageRowMetrics.cardInset * f.k));
    const std::optional<double> height = f.ctx.cardHeight(f.m, width);
    // No height means there is no card for this update, and the message is shown as text with its
    // preview. When a card is added, the true answered makes build skip both.
    if (!height) return false;
    Part p{QStringLiteral("update-card"), {width, *height}};
    p.left = kMessageRowMetrics.cardInset * f.k, p.right = kMessageRowMetrics.cardInset * f.k, p.top = 5 * f.k;
    f.parts.push_back(p);
    f.metaOwnLine = true;
    return true;
}

void MessageRow::addPreview(Frame& f) const {
    const ChatMessage& m = f.m;
    if (m.kind != MessageKind::text || !m.linkPreview ||
        !(m.linkPreview->title || m.linkPreview->description || m.linkPreview->siteName))
        return;
    const ThemeText& ts = f.ts;
    const double k = f.k;
    const double cap =
        f.desk ? 2 * f.l + f.textMax - 14 * k : (linkPreviewMaxWidth(f.ctx.window / k, f.group) + 8) * k;
    const LinkPreview& lp = *m.linkPreview;
    // The height follows the painting in paintBody line for line: one line for the site, one for
    // the title, two for the description, with 4 for the block's insets. The lines are counted
    // even when the description is short, so the height does not depend on how it wraps.
    double h = 4 * k;
    if (lp.siteName)
        h += ts.bubbleSender.lineHeight();
    if (lp.title)
        h += ts.bubbleSender.lineHeight();
    if (lp.description)
        h += 2 * ts.bubbleInfo.lineHeight() + 2 * k;
    double w = 0;
    for (const auto& line : {lp.siteName, lp.title, lp.description})
        if (line)
            w = std::max(w, textWidth(ts.bubbleSender, *line));
    w = std::min(cap, w + (9 + 6) * k);
    // The page's picture: small beside the texts, or large under them across
    // the whole block (its room is kept before the picture is there, so the
    // bubble does not change when it comes).
    const PreviewPicture picture = previewPictureOf(lp, cap, k);
    // A small picture stands beside the texts, so it adds to the width and sets a least height. A
    // large one takes the whole allowed width and adds its height below the texts; its shape was
    // computed for that same width.
    if (picture.small) {
        w = std::min(cap, w + (kMessageRowMetrics.previewGap + kMessageRowMetrics.previewSmall) * k);
        h = std::max(h, (kMessageRowMetrics.previewSmallPad + kMessageRowMetrics.previewSmall + kMessageRowMetrics.previewSmallPad) * k);
    } else if (picture.height > 0) {
        w = cap;
        h += kMessageRowMetrics.previewPictureTop * k + picture.height;
    }
    Part p{QStringLiteral("preview"), {w, h}};
    p.left = 7 * f.k, p.top = 5 * f.k, p.right = 7 * f.k, p.bottom = 2 * f.k;
    p.stretch = true;
    f.parts.push_back(p);
    f.metaOwnLine = true;
}

// Called with the allowed width at layout and with the laid block's width when painting or asking
// for pictures. Without an address both fields keep their defaults, which means no picture.
MessageRow::PreviewPicture MessageRow::previewPictureOf(const LinkPreview& lp, double width, double k) {
    PreviewPicture out;
    if (!lp.image || lp.image->isEmpty())
        return out;
    if (lp.smallImage()) {
        out.small = true;
        return out;
    }
    const bool sized = lp.imageWidth && lp.imageHeight && *lp.imageWidth > 0 && *lp.imageHeight > 0;
    // Very tall and very wide pictures are held between 1:1 and 3:1, and an unknown shape counts
    // as 16:9. At a width of 315 the inner width is 300: a picture of 1200 by 600 is then 150
    // high, and one of 600 by 1200 is kept to 300.
    const double aspect = sized ? std::clamp(double(*lp.imageWidth) / double(*lp.imageHeight), 1.0, 3.0) : 16.0 / 9.0;
    out.height = std::max(0.0, width - (9 + 6) * k) / aspect;
    return out;
}

void MessageRow::addReactions(Frame& f) {
    const ChatMessage& m = f.m;
    if (m.reactions.empty()) return;
    // Chips wrap within the column.
    const ReactionChips chips =
        layoutReactionChips(m.reactions, *f.ctx.theme, f.ctx.inGroup, f.ctx.ownUserId, f.innerMax - 20 * f.k);
    Part p{QStringLiteral("reactions"), chips.size};
    p.left = 9 * f.k, p.top = 6 * f.k, p.right = 11 * f.k;
    f.parts.push_back(p);
    chipFaces_.clear();
    for (const ReactionChip& chip : chips.chips) {
        // The chips wait in albumTiles_ beside the album's tiles, relative to their own part.
        // placeBubble tells them apart by their prefix and moves them by the corner of the
        // reactions part.
        albumTiles_.emplace_back(QStringLiteral("reaction-") + chip.key, chip.rect);
        chipFaces_[chip.key] = chip.faces;
    }
    f.metaOwnLine = true;
    f.bottomInset = 6 * f.k;
}

// Works in four steps: the content box's width, the parts and the time from top to bottom, the
// move into row coordinates, and the smaller pieces that hang from the placed parts. f.parts must
// not be empty, and build sees to that.
void MessageRow::placeBubble(Frame& f) {
    const ChatMessage& m = f.m;
    const ThemeText& ts = f.ts;
    std::vector<Part>& parts = f.parts;
    const double metaW = f.metaW;
    const double metaH = f.metaH;
    const double innerMax = f.innerMax;
    const double k = f.k;
    double bottomInset = f.bottomInset;
    bool metaOverPicture = false;
    const bool pictureLast = parts.back().name == u"media";
    // The time goes onto a picture only when the picture is the last part. With a caption below,
    // the time belongs to the caption, and the picture carries none.
    if (pictureLast) {
        metaOverPicture = true;
        bottomInset = kMessageRowMetrics.pictureInset * k;
    }

    // Width: the widest part not in follow, the meta, within the cap.
    double partsW = 0;
    for (const Part& p : parts)
        if (!p.follow)
            partsW = std::max(partsW, p.size.width() + p.left + p.right);
    const double metaBoxW = metaW + kMessageRowMetrics.metaEnd * k;
    std::optional<QPointF> lineEnd;
    bool endInQuote = false;
    if (!metaOverPicture && !f.metaOwnLine && parts.back().name == u"text" && text_ && text_->length() > 0) {
        const auto& blocks = text_->blocks();
        endInQuote = !blocks.empty() && blocks.back().quote;
        // The rectangle of the last character tells where the last line ends. The time may stand
        // beside it, but not after a quote, whose block would run under it.
        const auto last = text_->rangeRects(text_->length() - 1, text_->length());
        if (!endInQuote && !last.empty()) {
            // In right-to-left text the last line ends at the left, so its end says nothing about
            // free room on the right. The text's full width is taken instead, and the time shares
            // the line only if it fits beside the whole text.
            const bool rtl = text_->drawnText().isRightToLeft();
            lineEnd = QPointF(rtl ? parts.back().size.width() : last.back().right(), last.back().bottom());
        }
    }
    double wanted = partsW;
    bool inlineMeta = false;
    if (f.metaAt || f.noMeta) {
        // The body holds its own time, or shows none.
    } else if (metaOverPicture) {
        // The picture must hold the time's pill: 12 for the pill's padding and 6 of distance at
        // either side make the 24.
        wanted = std::max(partsW, metaW + 24 * k);
    } else if (lineEnd && parts.back().left + lineEnd->x() + kMessageRowMetrics.metaGap * k + metaBoxW <= innerMax) {
        // The time stays on the last line if line end, gap and time fit within the limit. With an
        // inset of 10, a line end at 120, a gap of 8 and a time box of 60 the sum is 198; the
        // bubble becomes at least that wide, or stays wider if another part or line needs it.
        inlineMeta = true;
        wanted = std::max(partsW, parts.back().left + lineEnd->x() + kMessageRowMetrics.metaGap * k + metaBoxW);
    } else {
        wanted = std::max(partsW, metaBoxW + f.l);
    }
    // A post's comments button widens a short bubble to its own width.
    const double buttonW =
        laidComments_ ? commentsButtonWidth(*laidComments_, *f.ctx.theme, f.ctx.russian) : 0.0;
    // The comments button may widen the bubble but not beyond the limit. Parts wider than the
    // result are cut to it in the loop below.
    const double boxW = std::min(std::max({wanted, buttonW, 0.0}), innerMax);
    layout_.metaInline = inlineMeta;
    layout_.metaOnPicture = metaOverPicture;

    // Vertical placement, inside the bubble's content box.
    const bool pictureFirst = parts.front().name == u"media";
    double y = (pictureFirst ? kMessageRowMetrics.pictureInset : 8) * k;
    if (!pictureFirst && parts.front().name == u"text" && !f.desk)
        y = (flags_.firstOfRun ? 5 : 6) * k + 0.12841796875 * f.bubbleText.size.value_or(16);
    std::vector<QRectF> partRects;
    for (const Part& p : parts) {
        y += p.top;
        // A stretched part fills the box, the others keep their own width unless the box is
        // narrower. This is where the parts that only follow get cut to the width set by the rest.
        const double w = p.stretch ? boxW - p.left - p.right : std::min(p.size.width(), boxW - p.left - p.right);
        partRects.emplace_back(p.left, y, w, p.size.height());
        y += p.size.height() + p.bottom;
    }
    QRectF metaRect;
    // The time's place inside a body counts only while that body is the last part. When something
    // was added under it, the time is placed by the later branches.
    const bool metaInBody = f.metaAt && parts.back().name == kindBodyName_;
    if (f.noMeta && parts.back().name == kindBodyName_) {
        y += bottomInset;
    } else if (metaInBody) {
        metaRect = QRectF(partRects.back().topLeft() + *f.metaAt, QSizeF(metaW, metaH));
        y += bottomInset;
    } else if (metaOverPicture) {
        const QRectF pic = partRects.back();
        metaRect = QRectF(pic.right() - 6 * k - (metaW + 12 * k), pic.bottom() - 6 * k - (metaH + 4 * k),
                          metaW + 12 * k, metaH + 4 * k);
        y += bottomInset;
    } else if (inlineMeta) {
        // The time's bottom is aligned with the bottom of the last line. With the text at 6, a
        // line bottom of 40 and a time 14 high, it stands at 32 and ends at 46, level with the
        // text. A time taller than its line makes the bubble longer through the maximum below.
        const double my = std::max(0.0, partRects.back().top() + lineEnd->y() - metaH);
        metaRect = QRectF(boxW - metaBoxW, my, metaW, metaH);
        y = std::max(y, my + metaH) + bottomInset;
    } else {
        metaRect = QRectF(boxW - metaBoxW, y, metaW, metaH);
        y += metaH + bottomInset;
    }

    QRectF commentsRect;
    if (laidComments_) {
        // The button spans the content box and starts at 0, without the insets of the parts. It
        // lies under the time, and its height is part of the bubble.
        commentsRect = QRectF(0, y, boxW, commentsButtonHeight(k));
        y += commentsRect.height();
    }

    // Into row coordinates.
    const double bubbleW = boxW + kMessageRowMetrics.tailColumn * k;
    const double bubbleX = f.own ? laidWidth_ - kMessageRowMetrics.tailSpace * k - bubbleW : f.avatarCol + kMessageRowMetrics.tailSpace * k;
    // The tail's column is inside the bubble's rectangle, on the right for an own message and on
    // the left for the others. Only in the latter case does the content start after it.
    const double contentX = bubbleX + (f.own ? 0 : kMessageRowMetrics.tailColumn * k);
    const QPointF origin(contentX, f.topGap);
    layout_.rects[QStringLiteral("bubble")] = QRectF(bubbleX, f.topGap, bubbleW, y);
    for (std::size_t i = 0; i < parts.size(); ++i)
        layout_.rects[parts[i].name] = partRects[i].translated(origin);
    if (!commentsRect.isNull()) layout_.rects[QStringLiteral("comments-button")] = commentsRect.translated(origin);
    const QRectF media = layout_.rect(QStringLiteral("media"));
    const QRectF reactions = layout_.rect(QStringLiteral("reactions"));
    // The container is removed once the chips' corner is known, so a click between two chips falls
    // through to the bubble.
    layout_.rects.erase(QStringLiteral("reactions"));
    // The tiles are moved in place, from their part's coordinates into the row's. This may happen
    // only once per layout; build empties the list before it is filled again.
    for (auto& [name, r] : albumTiles_) {
        const QPointF at = name.startsWith(u"album-") ? media.topLeft() : reactions.topLeft();
        r.translate(at);
        layout_.rects[name] = r;
    }
    if (const QRectF name = layout_.rect(QStringLiteral("sender")); !name.isNull() && m.viaBot) {
        // The label follows the name, which gives way first when room is short.
        const double via = viaLabelWidth(viaLabelOf(ts.bubbleSender, *m.viaBot, true, f.ctx.russian));
        // With a box 150 wide, a label of 60 and a name of 120 the name gets 90 and the label
        // starts there with its full 60. The label's rectangle overlaps the sender's on purpose:
        // being smaller, it wins the hit test, and paintBody cuts the name at its left edge.
        const double shown = std::min(textWidth(ts.bubbleSender, m.senderName), std::max(0.0, name.width() - via));
        layout_.rects[QStringLiteral("bubble-via")] =
            QRectF(name.left() + shown, name.top(), std::max(0.0, name.width() - shown), name.height());
    }
    const auto placeForwardAvatar = [&](const QString& key, const std::optional<ForwardedFrom>& from) {
        const QRectF forward = layout_.rect(key);
        if (forward.isNull() || !from) return;
        if (const double side = forwardAvatarSide(*from, ts.bubbleSender); side > 0) {
            // Under the label, at the start of the name's line.
            const double label = ts.bubbleSender.lineHeight();
            const double line = std::max(label, side);
            layout_.rects[key + QStringLiteral("-avatar")] =
                QRectF(forward.left(), forward.top() + label + (line - side) / 2, side, side);
        }
    };
    placeForwardAvatar(QStringLiteral("forward"), m.forwardedFrom);
    placeForwardAvatar(QStringLiteral("story-forward"), storyForwardOf(f.ctx));
    if (const QRectF file = layout_.rect(QStringLiteral("file")); !file.isNull())
        layout_.rects[QStringLiteral("file-disc")] = QRectF(file.topLeft(), QSizeF(kMessageRowMetrics.disc, kMessageRowMetrics.disc) * k);
    if (const QRectF voice = layout_.rect(QStringLiteral("voice")); !voice.isNull())
        placeVoiceParts(ts, voice, voiceRowTranscribes(m, f.ctx));
    // The pieces of a poll or another kind body are relative to the body. They are placed under
    // their own names, which is how hit testing and painting reach them.
    if (const QRectF body = layout_.rect(kindBodyName_); !body.isNull())
        for (const auto& [name, r] : kindPieces_) layout_.rects[name] = r.translated(body.topLeft());
    if (!media.isNull() && items_.size() == 1 && m.kind == MessageKind::video) {
        layout_.rects[QStringLiteral("video-pill")] = videoPillButtonArea(k).translated(media.topLeft());
        // The centre disc: the play mark, or the upload ring that withdraws the send.
        const double ring = kMessageRowMetrics.uploadRing * k;
        layout_.rects[QStringLiteral("video-upload")] = QRectF(media.center() - QPointF(ring, ring) / 2, QSizeF(ring, ring));
    }
    // The keys hang from the bubble's rectangle, so this must run after it is stored. The height
    // answered is added to the row but not to the bubble.
    const double under = placeKeys(f, layout_.rect(QStringLiteral("bubble")));
    // A body that shows no time gets neither a meta nor a status rectangle, and paint ends early
    // when it finds the former missing.
    if (metaRect.isNull()) {
        layout_.height = f.topGap + y + under + f.bottomGap;
        placeAvatar(f, f.topGap + y + under);
        return;
    }
    metaRect.translate(origin);
    // Over a picture the stored rectangle is the text alone, so the pill's padding is taken off
    // here and added again in paint. Bubbleless rows do it the other way round and store the pill.
    if (metaOverPicture)
        metaRect.adjust(6 * k, 2 * k, -6 * k, -2 * k);
    layout_.rects[QStringLiteral("meta")] = metaRect;
    if (f.own)
        layout_.rects[QStringLiteral("status")] =
            QRectF(metaRect.right() - kMessageRowMetrics.markBoxWidth * k, metaRect.top(), kMessageRowMetrics.markBoxWidth * k, metaH);
    layout_.height = f.topGap + y + under + f.bottomGap;
    // The avatar comes last, as it may push the rectangles placed so far down and make the row
    // higher.
    placeAvatar(f, f.topGap + y + under);
}

bool MessageRow::keysShownOf(const RowContext& context) const { return inlineKeysShow(message(), context.botKeys); }

double MessageRow::placeKeys(const Frame& f, const QRectF& bubble) {
    const ChatMessage& m = f.m;
    const bool inlineKeys = inlineKeysShow(m, f.ctx.botKeys);
    if (!inlineKeys && !messageButtonsShow(m, f.ctx.botKeys)) return 0;
    const double k = f.k;
    const auto& mm = kMessageRowMetrics;
    const double tail = mm.tailColumn * k;
    // The slot may take the row less the avatar column and the tail spaces.
    const double room = std::max(0.0, laidWidth_ - f.avatarCol - 2 * mm.tailSpace * k);
    // Called back with the width of the bubble's body to learn what the keys would like. The rules
    // work in app pixels, so the label widths and the body are divided by the scale and the answer
    // multiplied by it. The desktop look takes the bubble's greatest width whatever the labels
    // say.
    const auto wanted = [&](double body) {
        if (f.desk) return f.maxW;
        const TextStyle label = inlineKeys ? f.ts.datePill : f.ts.chatPreview;
        std::vector<std::vector<double>> widths =
            inlineKeys ? inlineLabelWidths(*m.markup, label) : buttonLabelWidths(m.buttons, label);
        for (auto& line : widths)
            for (double& w : line) w /= k;
        return botKeyboardWidth(f.group, f.ctx.window / k, body / k, wantedKeyboardWidth(widths)) * k;
    };
    const UnderBubblePlaces places = placeUnderBubble(bubble.size(), 0, f.own, room, wanted, tail);
    // The slot stands where the bubble does: by its right edge when own.
    const double slotX = f.own ? bubble.right() - places.size.width() : bubble.left();
    // The panel has no height yet, as that follows from how the keys wrap at this width. layKeysIn
    // uses the corner and the width and answers the height.
    const QRectF panel(slotX + places.panel.left(), bubble.bottom(), places.panel.width(), 0);
    return layKeysIn(f.ctx, panel, inlineKeys);
}

// Used under bubbles and under service lines alike. It keeps the keys relative to the panel in
// keys_ with the panel's corner in keysAt_ for painting, and puts the moved rectangles into
// layout_ for hit testing. Both the panel and its keys get names, so a point between keys can be
// told from one outside.
double MessageRow::layKeysIn(const RowContext& ctx, const QRectF& panel, bool inlineKeys) {
    const Theme& th = *ctx.theme;
    const double k = th.metrics.appScale();
    const ChatMessage& m = message();
    keys_ = inlineKeys ? layInlineKeys(*m.markup, panel.width(),
                                       th.text.datePill.withSize(kBotMetrics.inlineKeys.labelSize * k)
                                           .withWeight(kBotMetrics.inlineKeys.labelWeight),
                                       k)
                       : layMessageButtons(m.buttons, panel.width(), th.text.chatPreview, k);
    keysAt_ = panel.topLeft();
    layout_.rects[inlineKeys ? QStringLiteral("tg-buttons") : QStringLiteral("bot-buttons")] =
        QRectF(panel.topLeft(), QSizeF(panel.width(), keys_.height));
    for (const LaidKey& key : keys_.keys) layout_.rects[key.name] = key.rect.translated(keysAt_);
    return keys_.height;
}

// A laid key remembers its line and index, not the button, so both are checked against the
// message's present rows. The pointer answered points into the message and is good only as long as
// the message stays unchanged. Keys of the other sort answer null.
const TelegramButton* MessageRow::inlineKeyAt(const QString& part) const {
    const ChatMessage& m = message();
    if (!keys_.telegram || !m.markup) return nullptr;
    for (const LaidKey& key : keys_.keys)
        if (key.name == part && key.line < m.markup->rows.size() && key.index < m.markup->rows[key.line].size())
            return &m.markup->rows[key.line][key.index];
    return nullptr;
}

const MessageButton* MessageRow::messageButtonAt(const QString& part) const {
    const ChatMessage& m = message();
    if (keys_.telegram) return nullptr;
    for (const LaidKey& key : keys_.keys)
        if (key.name == part && key.line < m.buttons.size() && key.index < m.buttons[key.line].size())
            return &m.buttons[key.line][key.index];
    return nullptr;
}

void MessageRow::paintKeysPanel(QPainter& p, const RowContext& ctx, const QDateTime& now) const {
    // Reset at each paint and set again by the question below if a painted key is waiting.
    // animating reads it, so the spinner runs for as long as a press is in flight and stops with
    // the first paint after it.
    paintedBusy_ = false;
    if (keys_.keys.empty() || !ctx.theme) return;
    const ChatMessage& m = message();
    const double k = ctx.theme->metrics.appScale();
    KeyPaintState state;
    const BotKeyPresses* presses = ctx.botKeys;
    if (presses && keys_.telegram)
        state.busy = [&](const LaidKey& key) {
            const TelegramButton* button = inlineKeyAt(key.name);
            const bool busy = button && presses->busy(botPressKey(m.id, *button));
            paintedBusy_ = paintedBusy_ || busy;
            return busy;
        };
    const double turn = kBotMetrics.inlineKeys.spinMs;
    // The clock itself gives the spinner's phase between 0 and 1, so no start time is kept and the
    // waiting keys turn together. With a turn of 1000 ms, a time ending in 250 gives 0.25. Without
    // a valid time the spinner stands still.
    state.spin = now.isValid() ? std::fmod(double(now.toMSecsSinceEpoch()), turn) / turn : 0;
    paintKeys(p, keys_, keysAt_, *ctx.theme, state, k);
}

void MessageRow::placeAvatar(const Frame& f, double bubbleBottom) {
    // The avatar of a run stands by its last row, reaching into the gap below
    // it all but a little.
    if (!f.group || !flags_.lastOfRun) return;
    const double side = kMessageRowMetrics.avatarSize * f.k;
    // The avatar's lower edge goes into the gap below the bubble, but not all the way, and its top
    // follows from its side. A negative top means the bubble and the gap together are shorter than
    // the avatar.
    const double top = bubbleBottom + std::max(0.0, f.bottomGap - kMessageRowMetrics.avatarAboveRowEnd) - side;
    if (top < 0) {
        // A bubble shorter than the avatar: the row grows above it, so the
        // avatar is not cut at the row's top.
        for (auto& [name, r] : layout_.rects) r.translate(0, -top);
        // The rectangles move down by what is missing, and the row grows by the same amount. With
        // a top of -8 the parts move 8 down, the height grows by 8 and the avatar starts at 0.
        for (auto& [name, r] : albumTiles_) r.translate(0, -top);
        layout_.height -= top;
    }
    layout_.rects[QStringLiteral("avatar")] = QRectF(kMessageRowMetrics.avatarStart * f.k, std::max(0.0, top), side, side);
}

void MessageRow::placeVoiceParts(const ThemeText& ts, const QRectF& voice, bool transcribe) {
    const double k = laidScale_;  // the row is being laid out at this scale
    layout_.rects[QStringLiteral("voice-toggle")] = QRectF(voice.topLeft(), QSizeF(kMessageRowMetrics.disc, kMessageRowMetrics.disc) * k);
    const auto& vm = kMessageRowMetrics.voice;
    // The waveform begins after the disc and its gap and is as wide as addVoice counted. It must
    // use the same transcribe answer, or the button after it would not meet the end of the part.
    const QRectF wave(voice.left() + (kMessageRowMetrics.disc + kMessageRowMetrics.discGap) * k, voice.top() + vm.waveTop * k,
                      ((transcribe ? vm.barsBeside : vm.bars) * vm.barStep - vm.barGap) * k, vm.waveHeight * k);
    layout_.rects[QStringLiteral("waveform")] = wave;
    if (transcribe)
        layout_.rects[QStringLiteral("voice-transcribe")] =
            QRectF(QPointF(wave.right() + kMessageRowMetrics.transcribeGap * k, voice.center().y() - kMessageRowMetrics.transcribe.height() * k / 2),
                   kMessageRowMetrics.transcribe * k);
    // The speed label beside the time, while the note plays.
    const double speedW =
        6 * k + textWidth(ts.mediaTime.withSize(10 * k).withWeight(700), QStringLiteral("1.5X")) + (2 * 3.8 + 8) * k;
    const double speedH = (14 + 10 + 2 * 1.6 + 1) * k;
    layout_.rects[QStringLiteral("voice-speed")] = QRectF(wave.left() + 34 * k, voice.bottom() - speedH, speedW, speedH);
}

// Where the load button of an unfetched reel stands, or nothing when it has none. The conditions
// follow those of paintMediaOverlay: no button while sending, under a spoiler or on a picture
// below 90 by 70. The two have to agree so that a tap lands on what is painted.
std::optional<QRectF> MessageRow::reelButton() const {
    const ChatMessage& m = message();
    if (items_.size() != 1 || m.kind != MessageKind::image || !m.unresolvedReel || m.status == MessageStatus::sending ||
        mediaCovered())
        return std::nullopt;
    const QRectF r = layout_.rect(QStringLiteral("media"));
    // A picture too small for the marks has none.
    if (r.isNull() || r.width() < 90 || r.height() < 70)
        return std::nullopt;
    const double side = kMessageRowMetrics.reelButton * laidScale_;
    return QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

// Names the part under the point and turns it into what a click there means. The answer starts as
// the whole bubble with the row's own message, and a branch narrows it down when it knows the part
// and the message has the data for it. A part whose data is missing therefore still counts as the
// bubble.
RowTarget MessageRow::targetAt(QPointF point) const {
    RowTarget out;
    const auto part = hitTest(point);
    if (!part)
        return out;
    const ChatMessage& m = message();
    out.part = *part;
    out.eventId = m.id;
    out.scope = RowScope::bubble;
    // The order of the branches matters where names share a beginning. The story's forward header
    // is tested before the "story-" prefix, and the panels "tg-buttons" and "bot-buttons" before
    // "bot-button"; tested later, they would be taken for a story or for a single key.
    const QString& name = *part;
    if (name == u"forward" || name == u"forward-avatar") {
        out.scope = RowScope::forward;
        if (m.forwardedFrom)  // the origin to open: a person, else a chat
            out.value = m.forwardedFrom->userId.value_or(m.forwardedFrom->roomId.value_or(QString()));
    } else if (name == u"story-forward" || name == u"story-forward-avatar") {
        out.scope = RowScope::forward;
        if (m.story) out.value = m.story->mxid.value_or(QString());  // the story's author
    } else if (name == u"reply" && m.replyTo) {
        out.scope = RowScope::reply;
        out.value = m.replyTo->eventId;
        out.quote = m.replyTo->quote;
    } else if (name == u"video-pill" || name == u"video-upload" || name == u"round-video") {
        out.scope = mediaCovered() ? RowScope::spoiler : RowScope::media;
    } else if (name == u"media" || name == u"sticker") {
        out.scope = name == u"sticker" ? RowScope::sticker : mediaCovered() ? RowScope::spoiler : RowScope::media;
    } else if (name.startsWith(u"album-")) {
        out.scope = mediaCovered() ? RowScope::spoiler : RowScope::media;
        bool ok = false;
        // The tile's name ends in the item's index, so "album-2" leads to the third item, and the
        // target then names that item's message instead of the row's. A number that cannot be read
        // or lies beyond the items leaves the row's own.
        const auto index = name.mid(6).toUInt(&ok);
        if (ok && index < items_.size())
            out.eventId = items_[index].id;
    } else if (name == u"bubble-via" && m.viaBot) {
        out.scope = RowScope::viaBot;
        out.value = *m.viaBot;
    } else if (name.startsWith(u"story-") && name != u"story-expired" && name != u"story-mention-expired") {
        out.scope = RowScope::story;
    } else if (name == u"comments-button" || name == u"comments-side") {
        out.scope = RowScope::comments;
        out.value = laidComments_ ? laidComments_->eventId : QString();
    } else if (name.startsWith(u"tg-button-")) {
        out.scope = RowScope::inlineKey;
        out.value = name;
    } else if (name == u"tg-buttons" || name == u"bot-buttons") {
        out.scope = RowScope::none;  // between keys
    } else if (name.startsWith(u"bot-button")) {
        out.scope = RowScope::messageButton;
        out.value = name;
    } else if (name.startsWith(u"reaction-")) {
        out.scope = RowScope::reaction;
        out.value = name.mid(9);
    } else if (name == u"avatar" || name == u"sender") {
        out.scope = RowScope::sender;
        out.value = m.senderId;
    } else if (name == u"file" || name == u"file-disc") {
        out.scope = RowScope::file;
    } else if (name == u"voice-toggle" || name == u"music-disc") {
        out.scope = RowScope::voice;
    } else if (name == u"music-performer") {
        // The seek bar stands there while the track plays (the list lets
        // the scope through only then).
        const QRectF bar = layout_.rect(name);
        // The position along the bar is measured from the bar's left edge in row pixels, and
        // seekFraction turns it into a share of the track.
        out.scope = RowScope::seek;
        out.fraction = seekFraction(point.x() - bar.left(), bar.width());
    } else if (name == u"voice-transcribe" || name == u"round-transcribe") {
        out.scope = RowScope::transcribe;
    } else if (name == u"voice-speed" || name == u"round-speed") {
        out.scope = RowScope::speed;
    } else if (name == u"status") {
        out.scope = RowScope::status;
    } else if (name == u"location-bubble" || name == u"location-map" || name == u"location-venue-title" ||
               name == u"location-venue-address") {
        // A place on the map opens its view.
        out.scope = RowScope::place;
    } else if ((name == u"location-card" || name == u"location-disc" || name == u"location-label") && m.geoUri &&
               !m.geoUri->isEmpty()) {
        // A place that cannot be shown on the map goes to the system's maps.
        out.scope = RowScope::link;
        out.link = QUrl(*m.geoUri);
    } else if (name == u"contact-add" && m.contact && m.contact->mxid && layout_.has(QStringLiteral("contact-message"))) {
        // The same button has two meanings. With a known person and a message button laid out
        // beside it, it adds the contact; otherwise the next branch has it copy the phone number,
        // when there is one.
        out.scope = RowScope::addContact;
        out.value = *m.contact->mxid;
    } else if (name == u"contact-add" && m.contact && !m.contact->phone.isEmpty()) {
        out.scope = RowScope::copyPhone;
        out.value = shownPhone(m.contact->phone);
    } else if (name == u"contact-phone" && m.contact && !m.contact->phone.isEmpty()) {
        out.scope = RowScope::contactNumber;
        out.value = shownPhone(m.contact->phone);
    } else if (name == u"contact-message" && m.contact && m.contact->mxid) {
        out.scope = RowScope::openContact;
        out.value = *m.contact->mxid;
    } else if (name.startsWith(u"call-log") && m.service && m.service->kind == TelegramServiceKind::call &&
               m.service->network == ChatNetwork::vantor) {
        out.scope = RowScope::callBack;
        out.value = m.service->video ? QStringLiteral("video") : QString();
    } else if (const auto poll = bodyKind_ == BodyKind::poll ? pollPartAction(name) : std::nullopt) {
        out.scope = RowScope::poll;
        // An answer is told by its own value, while the other actions of a poll are told by their
        // name.
        out.value = poll->first == u"answer" ? poll->second : poll->first;
    } else if (name == u"preview" && m.linkPreview && !m.linkPreview->url.isEmpty()) {
        out.scope = RowScope::link;
        out.link = QUrl(m.linkPreview->url);
    } else if (name == u"text" && text_) {
        // The text is asked in its own coordinates, so the corner of its rectangle is taken off.
        // The second argument tells it whether the spoilers are open, so that a covered part
        // answers as a spoiler and not as the link under it.
        const TextHit hit = text_->hitAt(point - layout_.rect(name).topLeft(), !textCovered());
        switch (hit.kind) {
        case TextHitKind::link:
            out.scope = RowScope::link;
            break;
        case TextHitKind::mention:
        case TextHitKind::userLink:  // a link to a person opens the person
            out.scope = RowScope::mention;
            break;
        case TextHitKind::hashtag:
            out.scope = RowScope::hashtag;
            break;
        case TextHitKind::command:
            out.scope = RowScope::command;
            break;
        case TextHitKind::spoiler:
            out.scope = RowScope::spoiler;
            break;
        case TextHitKind::none:
        case TextHitKind::code:
            break;
        }
        // Link and value are handed on only when the hit has a meaning of its own. Plain words and
        // code leave the target as the bubble, with neither of them set.
        if (out.scope != RowScope::bubble) {
            out.link = hit.link;
            out.value = hit.value;
        }
    }
    return out;
}

bool MessageRow::textCovered() const {
    // Without a text there is nothing to cover. After revealText this stays false for the life of
    // the row, even when the text itself is dropped and made again.
    return !textRevealed_ && text_ && text_->hasSpoiler();
}

void MessageRow::revealText() {
    textRevealed_ = true;
    // Ends the ripple together with the cover. paintBody treats the text as covered while a ripple
    // centre is set, so without this the dust would stay.
    rippleCentre_.reset();
}

void MessageRow::setTextRipple(std::optional<QPointF> centre, double radius) {
    // Set step by step while a spoiler opens. The text is painted as covered with the ripple's
    // circle passed along, and revealText has to follow at the end to show it for good.
    rippleCentre_ = centre;
    rippleRadius_ = radius;
}

bool MessageRow::mediaCovered() const {
    // One item sent as a spoiler covers the whole album, and uncovering opens the album as a
    // whole. Painting and targetAt both ask here, so a covered picture is veiled and takes its
    // click as a spoiler.
    if (uncovered_)
        return false;
    return std::any_of(items_.begin(), items_.end(),
                       [](const ChatMessage& item) { return item.attachment && item.attachment->spoiler; });
}

QPainterPath MessageRow::menuOutline() const {
    if (!layout_.bubbleless)
        return outline();
    // A bubbleless row has no bubble outline, so the shape is put together from whichever content
    // was laid out: a rounded box for a sticker or emoji, a circle for a round video. Rectangles
    // that are missing add nothing.
    QPainterPath path;
    const QRectF r = layout_.rect(QStringLiteral("sticker"));
    const double radius = 12 * laidScale_;
    if (!r.isNull())
        path.addRoundedRect(r, radius, radius);
    if (const QRectF emoji = layout_.rect(QStringLiteral("emoji")); !emoji.isNull())
        path.addRoundedRect(emoji, radius, radius);
    if (const QRectF round = layout_.rect(QStringLiteral("round-video")); !round.isNull())
        path.addEllipse(round);  // a rounded box of half the side: the circle
    return path;
}

QString MessageRow::tooltipAt(QPointF point, bool russian) const {
    // The target is worked out before the check for the desktop look, as the lines below read from
    // it. On the phone it is dropped, and the answer is empty.
    const RowTarget target = targetAt(point);
    const ChatMessage& m = message();
    // Hover texts belong to the desktop look: the phone has no hover.
    if (!laidTheme_ || !laidTheme_->desktop)
        return {};
    if (target.part == u"meta" || target.part == u"status")
        return dateTooltipText(m, russian, m.author);
    if (target.scope == RowScope::sender && target.part == u"avatar")
        return m.senderName;
    if (target.scope == RowScope::speed) {
        // The speed label is a button by its name.
        const AppLocalizations l10n = AppLocalizations::forRussian(russian);
        return l10n.text("speedButtonLabel");
    }
    if (target.scope == RowScope::link && target.part == u"text" && text_) {
        // Only where the shown words are not the address itself.
        const TextHit hit = text_->hitAt(point - layout_.rect(target.part).topLeft(), true);
        // The words shown are compared with the address in both its exact and its readable form. A
        // link written out as its address gets no hover text; one hidden behind other words shows
        // where it leads.
        const QString shown = text_->drawnText().mid(hit.start, hit.end - hit.start);
        const QString address = hit.link.toString();
        if (shown.trimmed() != address && shown.trimmed() != hit.link.toDisplayString())
            return address;
    }
    return {};
}

void MessageRow::paint(QPainter& p, const RowContext& ctx, const QDateTime& now) const {
    // The keys are painted before the branches that return early, so keys under a service line
    // appear as well. This also resets the busy flag for rows without keys.
    paintKeysPanel(p, ctx, now);
    // Read once a paint: the body is painted from it, and a glide or a vote
    // in flight keeps the row animating.
    std::optional<PollShown> poll;
    if (bodyKind_ == BodyKind::poll) poll = pollShownOf(message(), ctx.polls);
    // True while a result bar is still gliding or a vote is on its way. For a body that is no poll
    // the value becomes false, so a row does not go on asking for repaints.
    paintedPollMoving_ = poll && (poll->state.glide < 1 || poll->state.sending.has_value());
    if (ctx.stories && message().story &&
        (layout_.has(QStringLiteral("story-mention")) || layout_.has(QStringLiteral("story-mention-expired")))) {
        paintStoryMention(p, layout_, message(), ctx.stories->state(*message().story), ctx.stories, *ctx.theme,
                          ctx.russian, ctx.pixelRatio);
        return;
    }
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const ChatMessage& m = message();
    const bool own = m.isMine;
    // A service line ends here: its text is centred in the pill and there is no time, mark or
    // bubble to paint. The painter is restored before the return, as it is on the other paths that
    // saved it.
    if (const QRectF pill = layout_.rect(QStringLiteral("service-pill")); !pill.isNull()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const double k = th.metrics.appScale();
        p.setPen(Qt::NoPen);
        p.setBrush(tc.servicePill);
        p.drawRoundedRect(pill, kWidgetsMetrics.pillRadius * k, kWidgetsMetrics.pillRadius * k);
        p.setFont(ts.datePill.font());
        p.setPen(ts.datePill.colorOr(tc.onServicePill));
        p.drawText(pill.adjusted(10 * k, 3 * k, -10 * k, -3 * k), Qt::AlignCenter | Qt::TextWordWrap,
                   lineText(m, ctx.russian));
        p.restore();
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    if (const QRectF avatar = layout_.rect(QStringLiteral("avatar")); !avatar.isNull()) {
        std::optional<QImage> picture;
        // The picture is asked for at the size it is shown, pixel ratio included. Without an
        // address or a picture an empty image is passed on, together with the sender's id and
        // name.
        if (ctx.avatars && m.senderAvatar && !m.senderAvatar->isEmpty())
            picture = ctx.avatars(*m.senderAvatar, avatarDecodeSide(avatar.width(), ctx.pixelRatio));
        paintAvatar(p, avatar, th, m.senderId, m.senderName, picture.value_or(QImage()));
    }

    if (!layout_.bubbleless) {
        const QRectF b = layout_.rect(QStringLiteral("bubble"));
        BubbleFill fill;
        fill.colors = own ? (tc.bubbleOutGradient.empty() ? std::vector<QColor>{tc.bubbleOutAccent} : tc.bubbleOutGradient)
                          : std::vector<QColor>{tc.bubbleIn};
        fill.dark = th.isDark();
        fill.shadow = tc.bubbleShadow;
        // The viewport in the bubble's coordinates; alone, the row stands for it.
        fill.viewport = ctx.viewport ? ctx.viewport->translated(-b.topLeft())
                                     : QRectF(-b.topLeft(), QSizeF(layout_.width, std::max(800.0, layout_.height)));
        std::optional<BubbleShape> from;
        double morph = 1;
        // The old shape is kept after the morph has ended. The share is clamped to 1, which paints
        // the new shape in full, while animating looks at the time passed and stops the repaints.
        if (fadingFrom_) {
            morph = std::clamp(double(fadeStart_.msecsTo(now)) / kMessageRowMetrics.morphMs, 0.0, 1.0);
            from = fadingFrom_;
        }
        // The bubble is painted from its own corner at 0, 0, which is why the viewport above was
        // moved by the same amount. The gradient then runs on from one bubble to the next across
        // the window.
        p.save();
        p.translate(b.topLeft());
        paintBubble(p, b.size(), shape(), fill, from, morph);
        p.restore();
    }
    paintBody(p, ctx, poll ? &*poll : nullptr);
    paintStoryParts(p, ctx);
    if (laidComments_) {
        if (const QRectF button = layout_.rect(QStringLiteral("comments-button")); !button.isNull())
            paintCommentsButton(p, button, *laidComments_, own, th, ctx.russian, ctx.pixelRatio, ctx.avatars);
        if (const QRectF side = layout_.rect(QStringLiteral("comments-side")); !side.isNull())
            paintSideComments(p, side, *laidComments_, th);
    }

    // Meta.
    const QRectF meta = layout_.rect(QStringLiteral("meta"));
    if (meta.isNull()) {  // a body that shows no time
        p.restore();
        return;
    }
    // Tells whether the time needs a pill of its own: it stands on the wallpaper or on a picture,
    // where the bubble's colours would not be readable. The marks take the pill's text colour in
    // that case.
    const bool overPicture = layout_.bubbleless || layout_.metaOnPicture;
    const double k = th.metrics.appScale();
    QColor metaColor = own ? tc.bubbleOutMeta : tc.bubbleInMeta;
    // A sticker's meta box is its pill already; over a picture the pill grows around the text.
    const QRectF textBox = layout_.bubbleless ? meta.adjusted(6 * k, 2 * k, -6 * k, -2 * k) : meta;
    if (overPicture) {
        const QRectF pill = layout_.bubbleless ? meta : meta.adjusted(-6 * k, -2 * k, 6 * k, 2 * k);
        p.setPen(Qt::NoPen);
        p.setBrush(layout_.bubbleless ? tc.servicePill : tc.mediaOverlay);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        metaColor = layout_.bubbleless ? tc.onServicePill : tc.onMediaOverlay;
    }
    // metaTime reads the font from the painter, so it must be set before the call further down.
    p.setFont(ts.bubbleTime.font());
    p.setPen(metaColor);
    // The box shrinks from the right as the pieces are drawn: mark, time, edited mark, author,
    // views. The widths taken off are those frameOf summed up, so the views end just where the box
    // begins.
    QRectF timeBox = textBox;
    if (own)
        timeBox.setRight(textBox.right() - (kMessageRowMetrics.markBoxWidth + 3.7857142857142847) * k);
    const MetaTime& time = metaTime(p, ts.bubbleTime);
    // Right to left, the alignment turns: drawn as QPainter::drawText does.
    if (p.layoutDirection() == Qt::RightToLeft) {
        p.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, time.text);
    } else if (time.layout.lineCount() > 0) {
        // Where QPainter::drawText would put it, right and vertically centred.
        const QTextLine line = time.layout.lineAt(0);
        const double height = line.ascent() + line.descent();
        const double top = timeBox.top() + (timeBox.height() - height) / 2;
        const QRectF bounds(timeBox.right() - line.naturalTextWidth(), top, line.naturalTextWidth(), height);
        // A clip is set only when the text does not fit its box, as saving and clipping for each
        // time would cost more than drawing it.
        const bool clip = !timeBox.contains(bounds);
        if (clip) {
            p.save();
            p.setClipRect(timeBox, Qt::IntersectClip);
        }
        line.draw(&p, QPointF(timeBox.right() - line.horizontalAdvance(), top));
        if (clip) p.restore();
    }
    // With the box ending at 200, a time of 30 moves the end to 170; the edited mark's gap of 4
    // moves it to 166, and a mark 35 wide leaves 131 for the author and the views.
    timeBox.setRight(timeBox.right() - time.width);
    if (m.isEdited) {
        timeBox.setRight(timeBox.right() - 4 * k);
        p.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, bubble_text::edited(ctx.russian));
        timeBox.setRight(timeBox.right() - textWidth(ts.bubbleTime, bubble_text::edited(ctx.russian)));
    }
    if (const QString author = metaAuthor(m, ts.bubbleTime, k); !author.isEmpty()) {
        p.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, author + QStringLiteral(", "));
        timeBox.setRight(timeBox.right() - metaAuthorWidth(m, ts.bubbleTime, k));
    }
    if (const std::optional<MetaViews> views = metaViewsOf(ts.bubbleTime))
        paintMetaViews(p, *views, timeBox, timeBox.right(), metaColor);
    if (own) {
        const QColor mark = overPicture ? metaColor : tc.bubbleOutCheck;
        // While the status changes there are two frames: the old mark on its way out and the new
        // one. The old one is painted first, so that the new one lies over it.
        const MarkFrames frames = status_.frameAt(now);
        const QRectF box = layout_.rect(QStringLiteral("status"));
        if (frames.going)
            paintMark(p, box, *frames.going, mark, mark, th);
        paintMark(p, box, frames.current, mark, mark, th);
    }
    p.restore();
}

void MessageRow::paintMediaOverlay(QPainter& p, const RowContext& ctx, const ChatMessage& item, const QRectF& r,
                                   double radius, const std::optional<QImage>& picture) const {
    const ThemeColors& tc = ctx.theme->colors;
    const TextStyle& label = ctx.theme->text.mediaTime;
    const bool small = r.width() < 90 || r.height() < 70;  // an album tile too small for the marks
    std::optional<QImage> frame;
    if ((item.kind == MessageKind::gif || item.kind == MessageKind::video) && ctx.media.frames)
        frame = ctx.media.frames(item.id, r.size().toSize());
    // A frame of the clip is drawn over the still picture beneath. Under a spoiler it is held
    // back, as it would show what is covered.
    if (frame && !frame->isNull() && !mediaCovered())
        p.drawImage(r, *frame);
    // Covered media return before the marks: no play mark, no ring, no GIF button. The first click
    // only opens the cover, and targetAt answers the spoiler for it.
    if (mediaCovered()) {
        // Sent as a spoiler: the picture veiled, with the dust over it.
        if (picture && !picture->isNull())
            p.drawImage(r, veiled(*picture));
        p.fillRect(r, QColor(0, 0, 0, 70));
        paintSpoilerDust(p, {r}, tc.onMediaOverlay, 18, ctx.media.animateSpoilers ? ctx.media.dustTime : 0);
        Q_UNUSED(radius);
        return;
    }
    auto pill = [&](const QString& text) {
        const double k = ctx.theme->metrics.appScale();
        p.setFont(label.font());
        const QSizeF size(textWidth(label, text) + 12 * k, label.lineHeight() + 4 * k);
        const QRectF box(r.topLeft() + QPointF(6, 6) * k, size);
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawRoundedRect(box, 10 * k, 10 * k);
        p.setPen(tc.onMediaOverlay);
        p.drawText(box, Qt::AlignCenter, text);
    };
    // Empty means that nothing is being loaded. The branches below use it as a switch as well: a
    // ring in progress keeps the reel and GIF buttons away.
    std::optional<double> progress = ctx.media.progress ? ctx.media.progress(item.id) : std::nullopt;
    const double mk = ctx.theme->metrics.appScale();
    if (item.status == MessageStatus::sending && !small) {
        // In its send: the upload ring with its cancel cross.
        const double fraction = item.progress ? item.progress->fraction : 0;
        const double side = kMessageRowMetrics.uploadRing * mk;
        paintRadialProgress(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                            std::clamp(fraction, 0.0, 1.0), 112, {tc.mediaOverlay, tc.onMediaOverlay});
        progress = fraction;  // no play mark or GIF button over it
    } else if (progress && !small && item.kind != MessageKind::video) {  // a video's ring is in its pill
        // The ring keeps its fixed size in app pixels whatever the picture's; tiles below 90 by 70
        // get none, since it would cover them.
        const double side = kMessageRowMetrics.mediaMark * mk;
        paintRing(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), progress, tc.mediaOverlay,
                  tc.onMediaOverlay, mk);
    }
    if (item.kind == MessageKind::image && item.unresolvedReel && item.status != MessageStatus::sending && !progress &&
        !small) {
        // A reel the bridge has not fetched yet: its load button, or a
        // spinner while the fetch runs.
        const ReelStill still = ctx.media.reelStill ? ctx.media.reelStill(item.id) : ReelStill::shown;
        const double side = (still == ReelStill::shown ? kMessageRowMetrics.reelButton : kMessageRowMetrics.stillAsk) * mk;
        const QRectF button(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // Three looks by what is going on: an arrow while the still picture is waiting for a tap,
        // a spinner once the still or the reel has been asked for, and otherwise the play mark
        // that loads the reel.
        if (still == ReelStill::asking) {
            // Its still first: the tap downloads it.
            p.setPen(Qt::NoPen);
            p.setBrush(tc.mediaOverlay);
            p.drawEllipse(button);
            paintGlyph(p, button, Glyph::arrow_downward, tc.onMediaOverlay, kMessageRowMetrics.stillArrow * mk);
        } else if (still == ReelStill::requested || (ctx.media.reelFetching && ctx.media.reelFetching(item.id))) {
            paintRing(p, button, std::nullopt, tc.mediaOverlay, tc.onMediaOverlay, mk);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(tc.mediaOverlay);
            p.drawEllipse(button);
            paintGlyph(p, button, Glyph::play_arrow, tc.onMediaOverlay, kMessageRowMetrics.reelPlay * mk);
        }
    }
    if (item.kind == MessageKind::gif) {
        // A GIF has three looks. While frames arrive it shows no label, while it waits for a tap
        // it shows the round button, and in between a small label in the corner, which tiles too
        // small for marks leave out.
        const bool playing = frame && !frame->isNull();
        const bool asking = ctx.media.gifAsking ? ctx.media.gifAsking(item.id) : !ctx.media.autoplayGifs;
        if (asking && !playing && !progress) {
            // GIFs wait for a tap: the round "GIF" button.
            const double side = kMessageRowMetrics.gifAsk * mk;
            const QRectF ask(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            p.setPen(Qt::NoPen);
            p.setBrush(tc.mediaOverlay);
            p.drawEllipse(ask);
            p.setFont(label.withWeight(700).font());
            p.setPen(tc.onMediaOverlay);
            p.drawText(ask, Qt::AlignCenter, QStringLiteral("GIF"));
        } else if (!playing && !small) {
            pill(QStringLiteral("GIF"));
        }
    } else if (item.kind == MessageKind::video) {
        paintVideoBubble(p, ctx, item, r, small);
    }
}

void MessageRow::paintBody(QPainter& p, const RowContext& ctx, const PollShown* poll) const {
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const ChatMessage& m = message();
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const QColor accent = own ? tc.bubbleOutLink : tc.bubbleInName;
    const double k = th.metrics.appScale();

    // Paints one picture of a message, clipped to rounded corners, with its marks on top. It is
    // handed to the body painters, so single pictures and album tiles share it. Until the image
    // has come, the placeholder fills the same rectangle, and the marks are painted either way.
    auto picture = [&](const ChatMessage& item, const QRectF& r, double radius) {
        QPainterPath clip;
        clip.addRoundedRect(r, radius, radius);
        p.save();
        p.setClipPath(clip);
        std::optional<QImage> image;
        if (ctx.pictures && item.attachment)
            image = ctx.pictures(item.id, r.size().toSize());
        if (image && !image->isNull())
            p.drawImage(r, *image);
        else
            p.fillRect(r, tc.mediaPlaceholder);
        paintMediaOverlay(p, ctx, item, r, radius, image);
        p.restore();
    };

    // Gathers what a body painter needs. It holds this paint's painter, context and picture
    // function, so it is of use only during this call.
    const BodyPaint bodyPaint{p, ctx, layout_, m, items_, picture, &emojiPieces_, poll};
    const BodyPainter paintKindBody = bodyPainter(bodyKind_);
    // Big emoji paint their sender in a pill of their own.
    if (bodyKind_ == BodyKind::emoji) {
        if (const QRectF square = layout_.rect(QStringLiteral("emoji-animation")); !square.isNull() && ctx.media.emojiStill)
            if (const auto still = ctx.media.emojiStill(m.text.trimmed()); still && !still->isNull()) {
                // A picture in place of an animation, fitted into the square.
                const QSizeF fitted = QSizeF(still->size()).scaled(square.size(), Qt::KeepAspectRatio);
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *still);
                p.restore();
            }
        paintKindBody(bodyPaint);
    } else if (QRectF r = layout_.rect(QStringLiteral("sender")); !r.isNull()) {
        // The colour follows the sender's id, not the name: its hash picks one of seven, so a
        // person who changes their name keeps the colour.
        const QColor nameColour = tc.nameColor(int(qHash(m.senderId) % 7));
        if (const QRectF via = layout_.rect(QStringLiteral("bubble-via")); !via.isNull() && m.viaBot) {
            r.setRight(via.left());
            paintViaLabel(p, viaLabelOf(ts.bubbleSender, *m.viaBot, true, ctx.russian), via, nameColour);
        }
        p.setFont(ts.bubbleSender.font());
        p.setPen(nameColour);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, elided(ts.bubbleSender, m.senderName, r.width()));
    } else if (const QRectF via = layout_.rect(QStringLiteral("bubble-via")); !via.isNull() && m.viaBot) {
        paintViaLabel(p, viaLabelOf(ts.bubbleSender, *m.viaBot, false, ctx.russian), via, accent);
    }
    // Paints a forward's header and a shared story's, which differ in key, words and colour. The
    // avatar's rectangle is found under the same key with "-avatar" added, as placeBubble stored
    // it.
    const auto paintForward = [&](const QString& key, const ForwardedFrom& origin, const QString& heading,
                                  const QColor& colour) {
        const QRectF r = layout_.rect(key);
        if (r.isNull()) return;
        const double lh = ts.bubbleSender.lineHeight();
        p.setPen(colour);
        const TextStyle label = ts.bubbleSender.withWeight(400);
        p.setFont(label.font());
        p.drawText(QRectF(r.left(), r.top(), r.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(label, heading, r.width()));
        // The second line takes the rest of the height, which is more than a text line when the
        // avatar is taller. The name is centred in it and so stays level with the avatar's middle.
        QRectF name(r.left(), r.top() + lh, r.width(), r.height() - lh);
        if (const QRectF avatar = layout_.rect(key + QStringLiteral("-avatar")); !avatar.isNull()) {
            std::optional<QImage> face;
            if (const std::optional<QString> address = ctx.forwardAvatars ? ctx.forwardAvatars(origin) : std::nullopt;
                address && !address->isEmpty() && ctx.avatars)
                face = ctx.avatars(*address, avatarDecodeSide(avatar.width(), ctx.pixelRatio));
            paintAvatar(p, avatar, th, origin.userId.value_or(origin.roomId.value_or(QString())), origin.name,
                        face.value_or(QImage()));
            name.setLeft(avatar.right() + kMessageRowMetrics.forwardAvatarGap * k);
            // The pen is set again because the avatar was painted with the same painter.
            p.setPen(colour);
        }
        p.setFont(ts.bubbleSender.font());
        p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, elided(ts.bubbleSender, origin.name, name.width()));
    };
    if (m.forwardedFrom) paintForward(QStringLiteral("forward"), *m.forwardedFrom, bubble_text::forwardedFrom(ctx.russian), accent);
    if (const auto origin = storyForwardOf(ctx))
        paintForward(QStringLiteral("story-forward"), *origin, storyForwardLabel(ctx.russian),
                     storyForwardColour(own, *origin, th));
    // Without a bubble the reply is painted on its own pill in the pill's colours; inside one it
    // uses the bubble's. The rectangle has the same name in both cases, and the layout's flag
    // decides.
    if (const QRectF r = layout_.rect(QStringLiteral("reply")); !r.isNull() && m.replyTo && layout_.bubbleless) {
        paintServiceQuote(p, th, *m.replyTo, r, ctx.russian);
    } else if (!r.isNull() && m.replyTo) {
        const QRectF inner = paintQuoteBlock(p, r, own ? tc.bubbleOutQuoteFill : tc.bubbleInQuoteFill, accent, k);
        const double nh = ts.quoteName.lineHeight();
        p.setFont(ts.quoteName.font());
        p.setPen(accent);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), nh), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.quoteName, m.replyTo->senderName, inner.width()));
        p.setFont(ts.quoteText.font());
        p.setPen(text);
        p.drawText(QRectF(inner.left(), inner.top() + nh, inner.width(), ts.quoteText.lineHeight()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.quoteText, replyBlockLine(*m.replyTo, ctx.russian).simplified(), inner.width()));
    }
    // The body, by its kind.
    if (paintKindBody && bodyKind_ != BodyKind::emoji) paintKindBody(bodyPaint);
    if (const QRectF r = layout_.rect(QStringLiteral("text")); !r.isNull() && text_) {
        FormattedTextPaint shown;
        // During a ripple the text still counts as covered, and the circle alone shows what is
        // open. The dust stands still at time 0 when its animation is turned off.
        shown.revealed = !textCovered() && !rippleCentre_;
        shown.dustTime = ctx.media.animateSpoilers ? ctx.media.dustTime : 0;
        shown.rippleCentre = rippleCentre_;
        shown.rippleRadius = rippleRadius_;
        shown.hovered = hoveredLink_;
        // A message the search found lights the searched text.
        if (ctx.searchFound && !ctx.searchText.isEmpty() && ctx.searchFound->count(m.id))
            if (const auto hit = searchHighlightIn(text_->drawnText(), ctx.searchText))
                shown.lit = std::make_pair(hit->start, hit->end);
        text_->paint(p, r.topLeft(), shown);
    }
    if (const QRectF r = layout_.rect(QStringLiteral("preview")); !r.isNull() && m.linkPreview) {
        QRectF inner = paintQuoteBlock(p, r, own ? tc.bubbleOutQuoteFill : tc.bubbleInQuoteFill, accent, k);
        double y = inner.top();
        // Draws one text of the preview and moves y on by the full number of lines it may take,
        // used or not, as addPreview counted them. It refers to inner rather than copying it, so
        // the narrowing for a small picture below takes effect.
        auto line = [&](const TextStyle& style, const QColor& color, const QString& s, int lines) {
            p.setPen(color);
            paintLines(p, style, s, QRectF(inner.left(), y, inner.width(), style.lineHeight() * lines), lines);
            y += style.lineHeight() * lines;
        };
        const LinkPreview& lp = *m.linkPreview;
        const PreviewPicture shown = previewPictureOf(lp, r.width(), k);
        QRectF pictureBox;
        // The picture's kind is worked out again from the laid width. A small one takes the right
        // side and narrows the texts; a large one is set against the bottom of the block, in the
        // room addPreview added under the texts.
        if (shown.small) {
            const double side = kMessageRowMetrics.previewSmall * k;
            pictureBox = QRectF(inner.right() - side, inner.top(), side, side);
            inner.setRight(pictureBox.left() - kMessageRowMetrics.previewGap * k);
        } else if (shown.height > 0) {
            pictureBox = QRectF(inner.left(), inner.bottom() - shown.height, inner.width(), shown.height);
        }
        if (lp.siteName)
            line(ts.bubbleSender, accent, elided(ts.bubbleSender, *lp.siteName, inner.width()), 1);
        if (lp.title)
            line(ts.bubbleSender, text, elided(ts.bubbleSender, *lp.title, inner.width()), 1);
        if (lp.description)
            line(ts.bubbleInfo, text, *lp.description, 2);
        if (!pictureBox.isNull())
            paintPreviewPicture(p, ctx, lp, pictureBox);
    }
    for (const Reaction& r : m.reactions) {
        ReactionChip chip;
        chip.key = r.key;
        chip.rect = layout_.rect(QStringLiteral("reaction-") + r.key);
        // A reaction that was not there at the last layout has no place yet and is left out until
        // the row is laid out again.
        if (chip.rect.isNull())
            continue;
        if (const auto faces = chipFaces_.find(r.key); faces != chipFaces_.end())
            chip.faces = faces->second;
        const ChipPlace place = layout_.bubbleless ? ChipPlace::bubbleless
                                : own              ? ChipPlace::outgoing
                                                   : ChipPlace::incoming;
        paintReactionChip(p, chip, r, place, ctx, QPointF());
    }
}

void MessageRow::paintPreviewPicture(QPainter& p, const RowContext& ctx, const LinkPreview& lp, const QRectF& box) const {
    const ThemeColors& tc = ctx.theme->colors;
    const double k = ctx.theme->metrics.appScale();
    QPainterPath clip;
    clip.addRoundedRect(box, 4 * k, 4 * k);
    p.save();
    p.setClipPath(clip);
    std::optional<QImage> image;
    // The request uses the box in device pixels, the same size askPictures asks for.
    if (ctx.pictures && lp.image)
        image = ctx.pictures(*lp.image, (box.size() * ctx.pixelRatio).toSize());
    if (image && !image->isNull()) {
        // Cropped to cover the box.
        const QSizeF scaled = QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), *image);
    } else {
        p.fillRect(box, tc.mediaPlaceholder);
    }
    p.restore();
    // A small picture beside the texts gets neither the play mark nor the duration, which would
    // cover most of it.
    if (box.width() <= kMessageRowMetrics.previewSmall * k)
        return;
    if (lp.isVideo) {
        const QRectF disc(box.center() - QPointF(24, 24) * k, QSizeF(48, 48) * k);
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawEllipse(disc);
        paintGlyph(p, disc, Glyph::play_arrow, tc.onMediaOverlay, 32 * k);
    }
    if (lp.duration) {
        const TextStyle& label = ctx.theme->text.mediaTime;
        const QString shown = formatDuration(*lp.duration);
        const QRectF pill(box.topLeft() + QPointF(4, 4) * k,
                          QSizeF(textWidth(label, shown) + 12 * k, label.lineHeight() + 4 * k));
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawRoundedRect(pill, 9 * k, 9 * k);
        p.setFont(label.font());
        p.setPen(tc.onMediaOverlay);
        p.drawText(pill, Qt::AlignCenter, shown);
    }
}

RowLayout dateSeparatorLayout(double width, const QString& label, const Theme& theme) {
    RowLayout out;
    out.width = width;
    const TextStyle& style = theme.text.datePill;
    // The pill's rule reads the text size in app pixels.
    const double k = theme.metrics.appScale();
    // The theme's size carries the interface scale, and dividing by it gives app pixels. At a size
    // of 14 the pill has its base height; each pixel more adds one line height's share, so a size
    // of 16 with a line height of 1.2 adds 2.4 before scaling.
    const double size = style.size.value_or(14) / k;
    const auto& m = kMessageRowMetrics.lines;
    const double h = ((size - 14) * (style.height > 0 ? style.height : 1.2) + m.datePillHeight) * k;
    // The pill is as wide as its label with padding, held to the row less the same padding.
    // paintDateSeparator elides the label if the row was too narrow for it.
    const double w = std::min(width - m.datePillPad * k, textWidth(style, label) + m.datePillPad * k);
    out.rects[QStringLiteral("date-pill")] = QRectF((width - w) / 2, m.datePillTop * k, w, h);
    out.height = h + 2 * m.datePillTop * k;
    return out;
}

void paintDateSeparator(QPainter& p, const RowLayout& layout, const QString& label, const Theme& theme) {
    const QRectF r = layout.rect(QStringLiteral("date-pill"));
    const double k = theme.metrics.appScale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.servicePill);
    p.drawRoundedRect(r, 11 * k, 11 * k);
    p.setFont(theme.text.datePill.font());
    p.setPen(theme.colors.onServicePill);
    p.drawText(r.adjusted(8 * k, 0, -8 * k, 0), Qt::AlignCenter, elided(theme.text.datePill, label, r.width() - 16 * k));
    p.restore();
}

RowLayout unreadLineLayout(double width, double k) {
    RowLayout out;
    out.width = width;
    const auto& m = kMessageRowMetrics.lines;
    out.height = m.unreadHeight * k;
    // The band lies inside the row with space above and below it, so the row's height and the
    // band's are separate numbers. paintUnreadLine finds the band by this name.
    out.rects[QStringLiteral("unread-line")] = QRectF(0, m.unreadBandTop * k, width, m.unreadBand * k);
    return out;
}

void paintUnreadLine(QPainter& p, const RowLayout& layout, const Theme& theme, bool russian) {
    const QRectF band = layout.rect(QStringLiteral("unread-line"));
    const double k = theme.metrics.appScale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(band, theme.colors.unreadLine);
    // The downward arrow at the right end.
    const QPointF c(band.right() - (10 + 12) * k, band.center().y() + 2 * k);
    QPainterPath arrow;
    arrow.moveTo(c + QPointF(-6, -3) * k);
    arrow.lineTo(c + QPointF(0, 3) * k);
    arrow.lineTo(c + QPointF(6, -3) * k);
    p.strokePath(arrow, QPen(theme.colors.unreadLineIcon, 2 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setFont(theme.text.datePill.font());
    p.setPen(theme.colors.unreadLineText);
    // The arrow's middle is 22 from the right edge and it reaches 6 further in, so it ends 28 from
    // the edge. The margin of 32 keeps the text clear of it, and the same margin on the left keeps
    // the text centred in the band.
    const QRectF text = band.adjusted(32 * k, 0, -32 * k, -k);
    p.drawText(text, Qt::AlignCenter, elided(theme.text.datePill, bubble_text::unreadMessages(russian), text.width()));
    p.restore();
}

RowLayout savedEmptyLayout(double width, const Theme& theme, bool russian) {
    RowLayout out;
    out.width = width;
    const TextStyle& title = theme.text.serviceTitle;
    const TextStyle& line = theme.text.serviceText;
    const double k = theme.metrics.appScale();
    // The card is as wide as its widest line. The four hints each count 16 more for the dot before
    // them, which the title does not have.
    double w = textWidth(title, bubble_text::savedEmptyTitle(russian));
    for (int i = 0; i < 4; ++i)
        w = std::max(w, 16 * k + textWidth(line, bubble_text::savedEmptyLine(i, russian)));
    const auto& lm = kMessageRowMetrics.lines;
    w = std::min(w + 2 * lm.savedCardPad * k, width - 2 * lm.savedCardMargin * k);
    // The sum follows the painting from top to bottom: 16 of padding, 48 for the cloud, 8 under
    // it, the title, 8 more, four hints with 4 after each, and 16 at the end. paintSavedEmpty
    // steps through the same numbers, so a change has to be made in both.
    const double h = (16 + 48 + 8) * k + title.lineHeight() + 8 * k + 4 * (line.lineHeight() + 4 * k) + 16 * k;
    out.rects[QStringLiteral("saved-empty")] = QRectF((width - w) / 2, lm.savedCardMargin * k, w, h);
    out.height = h + 2 * lm.savedCardMargin * k;
    return out;
}

void paintSavedEmpty(QPainter& p, const RowLayout& layout, const Theme& theme, bool russian) {
    const QRectF card = layout.rect(QStringLiteral("saved-empty"));
    const TextStyle& title = theme.text.serviceTitle;
    const TextStyle& line = theme.text.serviceText;
    const double k = theme.metrics.appScale();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.servicePill);
    p.drawRoundedRect(card, 16 * k, 16 * k);
    // A cloud outline: three circles on a rounded base, drawn as one shape.
    const QPointF c(card.center().x(), card.top() + (16 + 24) * k);
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);  // so simplified() joins the overlaps into one outline
    // The parts of the cloud are placed about its middle, which lies half of the cloud's 48 below
    // the padding. They must overlap, or simplified() would leave separate outlines instead of
    // one.
    cloud.addEllipse(c + QPointF(-12, -2) * k, 9 * k, 9 * k);
    cloud.addEllipse(c + QPointF(2, -7) * k, 12 * k, 12 * k);
    cloud.addEllipse(c + QPointF(13, 0) * k, 8 * k, 8 * k);
    cloud.addRoundedRect(QRectF(c.x() - 21 * k, c.y() - 2 * k, 42 * k, 12 * k), 6 * k, 6 * k);
    p.strokePath(cloud.simplified(), QPen(theme.colors.onServicePill, 2 * k));
    double y = card.top() + (16 + 48 + 8) * k;
    p.setPen(theme.colors.onServicePill);
    p.setFont(title.font());
    p.drawText(QRectF(card.left() + 16 * k, y, card.width() - 32 * k, title.lineHeight()), Qt::AlignCenter,
               bubble_text::savedEmptyTitle(russian));
    y += title.lineHeight() + 8 * k;
    p.setFont(line.font());
    // Each hint has a dot centred 20 in from the card's edge and its text from 30 on. The text's
    // width takes off 46, those 30 and 16 on the right, and longer hints are elided. Brush and pen
    // are set anew on each turn, because the dot needs a fill without an outline and the text
    // needs the pen.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(theme.colors.onServicePill);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(card.left() + 20 * k, y + line.lineHeight() / 2), 2 * k, 2 * k);
        p.setPen(theme.colors.onServicePill);
        p.drawText(QRectF(card.left() + 30 * k, y, card.width() - 46 * k, line.lineHeight()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   elided(line, bubble_text::savedEmptyLine(i, russian), card.width() - 46 * k));
        y += line.lineHeight() + 4 * k;
    }
    p.restore();
}

} // namespace tolm::bubble
