/*
 * Measures and paints one row of the chat list, in a desktop form, a phone form and an avatar-only
 * narrow desktop form. Summary, options and context are first boiled down to a TileMarks, which
 * settles what the row shows. Measuring turns those marks into rectangles under string keys, plus
 * a fitted title and broken preview lines, and painting draws the optional parts whose keys are
 * present. The measured result is cached in the row, so layout() has to run before paint(), and
 * again after set() has changed something or release() has dropped the texts.
 */
#include "features/chat_list/chat_tile.h"

#include "features/chat_list/tile_glyphs.h"
#include "features/stories/story_avatar_ring.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/badges.h"
#include "widgets/chat_avatar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/story_ring_metrics.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

namespace {

// Counted in QChar units of the raw draft, before line breaks are collapsed, so the shown text can
// be shorter.
constexpr int kDraftCut = 150;

// The metrics returned are in app pixels; callers multiply them by the context's scale.
const ChatRowFormMetrics& phoneForm(const TileContext& context) {
    return context.threeLines ? kChatListMetrics.phoneRowThreeLines : kChatListMetrics.phoneRow;
}

// Maps each role to a theme colour; paintPieces skips this when the row imposes one colour on
// everything.
QColor roleColor(PreviewRole role, const Theme& theme) {
    const ThemeColors& c = theme.colors;
    switch (role) {
    case PreviewRole::typing: return c.chatTypingText;
    case PreviewRole::draftLabel: return theme.desktop ? c.chatDraftLabelDesktop : c.chatDraftLabel;
    case PreviewRole::text: return c.chatPreviewText;
    case PreviewRole::prefix: return c.chatSenderText;
    case PreviewRole::label: return c.chatPreviewAccent;
    case PreviewRole::highlight: return c.accentText;
    }
    // Reached only by a value outside the listed roles. With no default case in the switch,
    // compilers can warn when a new role is left out.
    return c.chatPreviewText;
}

// Shared by measure and paint, so the space reserved for the badge and the badge drawn come from
// the same numbers. The colours are left alone here; paint sets them for an open row.
UnreadBadgeLook badgeLook(const ChatSummary& s, const TileContext& context) {
    UnreadBadgeLook look;
    look.count = s.unreadCount;
    look.markedUnread = s.markedUnread;
    look.muted = s.isMuted;
    const BadgeSize& size = context.desktop ? BadgeSize::desktop : BadgeSize::chat;
    const double k = context.scale;
    look.size = BadgeSize{size.height * k, size.padding * k, size.radius * k};
    return look;
}

// Fits the pieces of one line into width, ending in an ellipsis when cut.
std::vector<PreviewPiece> fitLine(std::vector<PreviewPiece> pieces, const QFontMetricsF& metrics, double width) {
    // Pieces are kept whole while they fit; the first that does not is elided into what is left,
    // and all after it are dropped. With width 100 and pieces of 60, 70 and 20, the second is
    // elided to 40 and the third is lost.
    double used = 0;
    std::vector<PreviewPiece> out;
    for (PreviewPiece& piece : pieces) {
        const double w = metrics.horizontalAdvance(piece.text);
        if (used + w <= width) {
            used += w;
            out.push_back(std::move(piece));
            continue;
        }
        piece.text = metrics.elidedText(piece.text, Qt::ElideRight, std::max(0.0, width - used));
        // Eliding may leave nothing, and an empty piece would add nothing to the line.
        if (!piece.text.isEmpty()) out.push_back(std::move(piece));
        break;
    }
    return out;
}

// Breaks the pieces over at most `lines` lines of width; the last line is
// cut with an ellipsis.
std::vector<std::vector<PreviewPiece>> breakLines(const std::vector<PreviewPiece>& pieces,
                                                  const QFontMetricsF& metrics, double width, int lines) {
    // Starts with one empty line, so the result holds at least one line even without pieces, and
    // out.back() is valid from the start.
    std::vector<std::vector<PreviewPiece>> out(1);
    double used = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PreviewPiece piece = pieces[i];
        // A requested break is skipped when the current line is still empty, so a wrap that has
        // just opened a line is not followed by a blank one.
        if (piece.newLine && !out.back().empty()) {
            if (static_cast<int>(out.size()) == lines) break;
            out.emplace_back();
            used = 0;
        }
        piece.newLine = false;
        // Each pass either places the whole remaining text or cuts off a head, opens a new line
        // and goes round again with the tail.
        while (!piece.text.isEmpty()) {
            const bool last = static_cast<int>(out.size()) == lines;
            const double w = metrics.horizontalAdvance(piece.text);
            if (used + w <= width || last) {
                if (last) {
                    // On the last permitted line everything still to come is joined and handed to
                    // fitLine, so the ellipsis reflects text from later pieces too. With lines ==
                    // 1 the first non-empty piece already lands here.
                    std::vector<PreviewPiece> rest{piece};
                    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                        PreviewPiece next = pieces[j];
                        // A break that can no longer be honoured becomes a space, which keeps the
                        // words on either side apart.
                        if (next.newLine) next.text.prepend(QLatin1Char(' '));
                        next.newLine = false;
                        rest.push_back(next);
                    }
                    for (PreviewPiece& p : fitLine(std::move(rest), metrics, width - used))
                        out.back().push_back(std::move(p));
                    return out;
                }
                used += w;
                out.back().push_back(piece);
                break;
            }
            // Cut at the last space that fits, else after the last
            // character that fits (at least one on an empty line).
            int lo = 0, hi = static_cast<int>(piece.text.size());
            // Binary search for the longest prefix that fits. Rounding mid up is what ends the
            // loop: with lo 0 and hi 1 it tries 1, where rounding down would try 0 for ever. Ten
            // letters of 8 px in 50 px try 5, 8, 6 and 7, and settle on 6 (48 px).
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (used + metrics.horizontalAdvance(piece.text.left(mid)) <= width) lo = mid;
                else hi = mid - 1;
            }
            int cut = lo;
            // Looks one character past the fitting prefix, so a space right after it counts as a
            // break. If 5 letters of "hello world" fit, the space at index 5 gives cut 6: "hello "
            // stays and "world" moves on. The space may overhang the width, which does not show. A
            // space at index 0 is not used as a break.
            const auto space = piece.text.left(cut + 1).lastIndexOf(QLatin1Char(' '));
            if (space > 0) cut = static_cast<int>(space) + 1;
            // Forces progress in a width too small for one character; otherwise lines would be
            // used up with nothing on them. When the line already holds text, a cut of 0 is fine
            // and the whole piece moves to the next line.
            if (cut == 0 && out.back().empty()) cut = 1;
            if (cut > 0) {
                PreviewPiece head = piece;
                head.text = piece.text.left(cut);
                out.back().push_back(head);
                piece.text = piece.text.mid(cut);
            }
            out.emplace_back();
            used = 0;
        }
    }
    return out;
}

// Here at is the top left of the text, while drawText wants the baseline, hence the added ascent.
// Pieces are set side by side by the same advance widths that breakLines measured with. An
// override replaces every role colour, the highlight's included.
void paintPieces(QPainter& p, const std::vector<PreviewPiece>& pieces, QPointF at, const QFont& font,
                 const QFontMetricsF& metrics, const Theme& theme, const std::optional<QColor>& override) {
    p.setFont(font);
    for (const PreviewPiece& piece : pieces) {
        p.setPen(override.value_or(roleColor(piece.role, theme)));
        p.drawText(at + QPointF(0, metrics.ascent()), piece.text);
        at.rx() += metrics.horizontalAdvance(piece.text);
    }
}

// Centres the font's own height in the style's line height: a 16 px font in a 20 px line starts 2
// px down. A font taller than its line starts above lineTop.
double textTop(double lineTop, const TextStyle& style, const QFontMetricsF& metrics) {
    return lineTop + (style.lineHeight() - metrics.height()) / 2;
}

} // namespace

// Cuts first, so the replacement works on a bounded string, then turns each run of line breaks
// into one space: "a\r\n\r\nb" becomes "a b". A draft made only of breaks comes out empty, and
// previewPieces then shows just the label.
QString draftLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString line = text.left(kDraftCut);
    line.replace(breaks, QStringLiteral(" "));
    return line.trimmed();
}

// Holds the rules of what a row shows, without any geometry. The order matters: failed and draft
// are settled before the time, the delivery mark and the trailing indicator, which depend on them.
TileMarks tileMarks(const ChatSummary& s, const TileOptions& options, const TileContext& context) {
    TileMarks m;
    m.pinned = options.pinned.value_or(s.isPinned);
    // A chat marked unread by hand counts even with a count of 0. Muting does not clear unread, it
    // only keeps loud false.
    m.unread = s.unreadCount >= 1 || s.markedUnread;
    m.loud = m.unread && !s.isMuted;
    m.muted = s.isMuted;
    // Only the user's own last message can put the row in the failed state.
    m.failed = s.lastMessage && s.lastMessage->isMine &&
               (s.lastMessage->status == MessageStatus::error || s.lastMessage->status == MessageStatus::failed);
    // The phone shows a draft whenever the option allows it. The desktop also requires that the
    // chat is not open and has no unread messages; markedUnread alone does not hide it.
    if (options.showDraft && (!context.desktop || (!context.open && s.unreadCount < 1))) m.draft = s.shownDraft();
    // The draft's time wins when valid, then the last activity. If neither is valid the time stays
    // unset, and measure leaves out the time rectangle.
    if (m.draft && m.draft->time.isValid()) m.time = m.draft->time;
    else if (s.lastActivity && s.lastActivity->isValid()) m.time = s.lastActivity;
    // The mark describes the message shown in the preview, so it is dropped when a draft takes
    // that place or when the failed indicator already tells the state.
    if (s.lastMessage && s.lastMessage->isMine && !m.failed && !m.draft) {
        // In saved chats the sent and read marks are hidden, but a message still being sent keeps
        // its mark.
        const bool saved = s.isSaved || s.isTelegramSaved;
        switch (s.lastMessage->status) {
        case MessageStatus::sending: m.delivery = TileDelivery::sending; break;
        case MessageStatus::sent: m.delivery = saved ? TileDelivery::none : TileDelivery::sent; break;
        case MessageStatus::read: m.delivery = saved ? TileDelivery::none : TileDelivery::read; break;
        // Already ruled out by the !m.failed test above; listed so that the switch names these
        // statuses too.
        case MessageStatus::error:
        case MessageStatus::failed: break;
        }
    }
    m.mention = m.unread && s.mentionCount >= 1;
    // One indicator at most, in order of precedence. Pinned is a trailing indicator on the desktop
    // only, because a pinned phone row shows its pin in the capsule around the time.
    if (options.reorder) m.trailing = TileTrailing::reorder;
    else if (m.failed) m.trailing = TileTrailing::failed;
    else if (m.unread) m.trailing = TileTrailing::unread;
    else if (context.desktop && m.pinned) m.trailing = TileTrailing::pinned;
    // The mention badge sits beside the unread badge and has no place without it: a failed row
    // with 3 unread messages and a mention shows only the failure.
    if (m.trailing != TileTrailing::unread) m.mention = false;
    return m;
}

// Picks the preview by precedence: typing, then a draft, then the last message. The pieces are not
// fitted here; breakLines does that with the width left over in measure.
std::vector<PreviewPiece> previewPieces(const AppLocalizations& l10n, const ChatSummary& s, const TileMarks& marks,
                                        const QString& highlight, int lines) {
    if (const auto typing = typingText(l10n, s)) return {{*typing, PreviewRole::typing, false}};
    if (marks.draft) {
        const QString label = l10n.text("chatListDraft");
        const QString text = draftLine(marks.draft->text);
        if (text.isEmpty()) return {{label, PreviewRole::draftLabel, false}};
        // With two or more lines the label gets a line of its own through the newLine flag; on a
        // single line a colon joins the two instead.
        if (lines >= 2) return {{label, PreviewRole::draftLabel, false}, {text, PreviewRole::text, true}};
        return {{label + QStringLiteral(": "), PreviewRole::draftLabel, false}, {text, PreviewRole::text, false}};
    }
    const LastMessageLine line = lastMessageLine(l10n, s);
    std::vector<PreviewPiece> out;
    if (!line.prefix.isEmpty()) out.push_back({line.prefix, PreviewRole::prefix, false});
    const PreviewRole role = line.isLabel ? PreviewRole::label : PreviewRole::text;
    // Only the message text is searched, not the prefix, and only the first match is marked. An
    // empty highlight is treated as no match, since indexOf would find it at 0.
    const qsizetype at = highlight.isEmpty() ? -1 : line.line.indexOf(highlight, 0, Qt::CaseInsensitive);
    if (at < 0) {
        if (!line.line.isEmpty()) out.push_back({line.line, role, false});
        return out;
    }
    if (at > 0) out.push_back({line.line.left(at), role, false});
    // Taken from the message rather than from the search text, so the original letter case is
    // kept. Searching "you" in "See you Monday" gives "See ", "you" and " Monday".
    out.push_back({line.line.mid(at, highlight.size()), PreviewRole::highlight, false});
    if (at + highlight.size() < line.line.size()) out.push_back({line.line.mid(at + highlight.size()), role, false});
    return out;
}

// Called by both measure and paint, because weight changes the text's width and the two must
// agree. Unread but muted rows get the heavier weight without the unread style.
TextStyle tileTimeStyle(const Theme& theme, const TileMarks& marks) {
    if (marks.loud) return theme.text.chatTimeUnread;
    if (marks.unread) return theme.text.chatTime.withWeight(500);
    return theme.text.chatTime;
}

// Returns copies, and an empty list for a narrow row or after release().
std::vector<std::vector<PreviewPiece>> ChatTileRow::previewLines() const {
    std::vector<std::vector<PreviewPiece>> out;
    for (const Line& line : preview_) out.push_back(line.pieces);
    return out;
}

// Depends on the context alone, not on the chat or the width, so a row's height is known before it
// is measured.
double tileHeight(const TileContext& context) {
    if (context.desktop) return kChatListMetrics.desktopRow.height * context.scale;
    return phoneForm(context).height * context.scale;
}

// On the phone the 24 px circle starts 23 px in from the avatar's bottom right corner and so hangs
// 1 px over it: an avatar from 10 to 70 puts the circle at 47 to 71.
QRectF selectionCheckRect(const TileContext& context) {
    const double k = context.scale;
    if (context.desktop) return {34 * k, 32 * k, 24 * k, 24 * k};
    const ChatRowFormMetrics& f = phoneForm(context);
    return {(f.avatarLeft + f.avatar - 23) * k, (f.avatarTop + f.avatar - 23) * k, 24 * k, 24 * k};
}

// A missing key gives a null rectangle, so paint looks up optional marks with find() to tell
// absence apart.
QRectF TileLayout::rect(const QString& key) const {
    const auto it = rects.find(key);
    return it == rects.end() ? QRectF() : it->second;
}

ChatTileRow::ChatTileRow(ChatSummaryPtr summary, TileOptions options)
    : summary_(std::move(summary)), options_(std::move(options)) {}

void ChatTileRow::set(ChatSummaryPtr summary, TileOptions options) {
    // The summaries are compared as pointers, so new chat data is noticed when it arrives in
    // another object.
    if (summary == summary_ && options == options_) return;
    summary_ = std::move(summary);
    options_ = std::move(options);
    measured_ = false;
}

// Frees the texts of a row while keeping its summary and options, so the next layout() can rebuild
// it. Until then paint draws nothing.
void ChatTileRow::release() {
    measured_ = false;
    preview_.clear();
    // clear() alone would keep the vector's capacity allocated.
    preview_.shrink_to_fit();
    title_.clear();
}

// Returns the cached layout unless an input of the measurement has changed. The reference points
// at a member that the next measuring overwrites.
const TileLayout& ChatTileRow::layout(double width, const Theme& theme, const TileContext& context,
                                      const AppLocalizations& l10n, const TileExtras& extras) {
    const bool russian = l10n.isRussian();
    // The time text changes with the day only, so the clock's minutes do
    // not force a new measure of every row.
    const bool sameContext = context.desktop == context_.desktop && context.threeLines == context_.threeLines &&
                             context.scale == context_.scale &&
                             context.open == context_.open && context.locale == context_.locale &&
                             context.now.date() == context_.now.date();
    // The story ring changes only what is painted.
    extras_.story = extras.story;
    // The theme is compared by address, so a theme change is noticed when it comes as another
    // object. Online affects only painting, yet it too triggers a new measure.
    if (measured_ && layout_.width == width && theme_ == &theme && sameContext && russian == russian_ &&
        extras.verified == extras_.verified && extras.online == extras_.online)
        return layout_;
    // Stored before measuring because measure reads the context and extras from the members, as
    // paint does later.
    context_ = context;
    extras_ = extras;
    theme_ = &theme;
    russian_ = russian;
    measure(width, theme, l10n);
    measured_ = true;
    return layout_;
}

// Works in window pixels from the row's top left corner. The end of the title row and the trailing
// indicator are placed from the right edge inward, and title and preview get what remains.
void ChatTileRow::measure(double width, const Theme& theme, const AppLocalizations& l10n) {
    const ChatSummary& s = *summary_;
    marks_ = tileMarks(s, options_, context_);
    // Clears every old rectangle; paint draws what it finds in the map, so a leftover key would
    // bring back a mark that no longer applies.
    layout_ = TileLayout{};
    layout_.width = width;
    layout_.height = tileHeight(context_);
    auto& r = layout_.rects;
    timeText_ = marks_.time ? chatListTime(*marks_.time, context_.now, context_.locale) : QString();
    const UnreadBadgeLook look = badgeLook(s, context_);
    const QSizeF badge = marks_.unread ? unreadBadgeSize(look, theme) : QSizeF();
    const BadgeSize& badgeSize = look.size;
    // The row's measures are app pixels, k window pixels each.
    const double k = context_.scale;

    // Too narrow for text: only the avatar, the selection check and the unread badge are placed,
    // and paint stops early on the narrow flag.
    if (context_.desktop && width < kChatListMetrics.desktopNarrowWidth * k) {
        layout_.narrow = true;
        const ChatRowFormMetrics& f = kChatListMetrics.desktopRow;
        r[QStringLiteral("avatar")] = QRectF(f.avatarLeft * k, f.avatarTop * k, f.avatar * k, f.avatar * k);
        if (options_.selected) r[QStringLiteral("chat-selected")] = selectionCheckRect(context_);
        // Tests unread itself rather than the trailing indicator, so the badge shows here even on
        // a failed row. Its right edge lines up with the avatar's.
        if (marks_.unread)
            r[QStringLiteral("chat-unread")] = QRectF((f.avatarLeft + f.avatar) * k - badge.width(),
                                                      kChatListMetrics.narrowBadgeTop * k, badge.width(),
                                                      badge.height());
        title_ = chatTitle(l10n, s);
        preview_.clear();
        return;
    }

    const TextStyle& nameStyle = theme.text.chatName;
    const QFontMetricsF nameMetrics(nameStyle.font());
    const TextStyle tStyle = tileTimeStyle(theme, marks_);
    const QFontMetricsF timeMetrics(tStyle.font());
    const double timeWidth = timeText_.isEmpty() ? 0 : timeMetrics.horizontalAdvance(timeText_);
    const TextStyle& previewStyle = theme.text.chatPreview;
    const QFontMetricsF previewMetrics(previewStyle.font());
    const QString fullTitle = chatTitle(l10n, s);
    // The 14 matches the size that paint passes to paintChecks, so change them together.
    const double deliveryWidth = k * (marks_.delivery == TileDelivery::none      ? 0
                                      : marks_.delivery == TileDelivery::sending ? 12
                                      : marks_.delivery == TileDelivery::sent    ? 14
                                                                                 : doubleCheckSize(14).width());
    const ChatRowMarksMetrics& marks = kChatListMetrics.rowMarks;
    const double deliveryHeight = marks.delivery * k;
    // Also yields the read key when there is no mark, which is harmless because the key is used
    // only for a delivery other than none.
    const QString deliveryKey = marks_.delivery == TileDelivery::sending ? QStringLiteral("chat-sending")
                                : marks_.delivery == TileDelivery::sent  ? QStringLiteral("chat-sent")
                                                                         : QStringLiteral("chat-read");

    double avatarSize, avatarLeft, avatarTop, textStart, nameTop, previewTop, trailingTop, nameEnd, previewEnd;
    int lines;
    const ChatRowFormMetrics& f = context_.desktop ? kChatListMetrics.desktopRow : phoneForm(context_);
    avatarSize = f.avatar * k, avatarLeft = f.avatarLeft * k, avatarTop = f.avatarTop * k, textStart = f.textStart * k;
    nameTop = f.nameTop * k, previewTop = f.previewTop * k, trailingTop = f.trailingTop * k, lines = f.previewLines;
    nameEnd = width - (!context_.desktop && marks_.pinned ? marks.pinEnd : f.nameEnd) * k;
    previewEnd = width - f.previewEnd * k;
    r[QStringLiteral("avatar")] = QRectF(avatarLeft, avatarTop, avatarSize, avatarSize);
    if (options_.selected) r[QStringLiteral("chat-selected")] = selectionCheckRect(context_);

    // The end of the title row, right to left: time (in the capsule on a
    // pinned phone row), the delivery mark.
    double x = nameEnd;
    if (!context_.desktop && marks_.pinned) {
        // timeWidth is already in window pixels, so only the metrics are scaled. With k 2, side 6,
        // glyph 12, gap 3, end 7 and a 40 px time the capsule is (6+12+3+7)*2+40 = 96 wide;
        // without a time it is (6+12+6)*2 = 48.
        const double capsuleWidth =
            (marks.pinCapsuleSide + marks.pinCapsuleGlyph +
             (timeText_.isEmpty() ? marks.pinCapsuleSide : marks.pinCapsuleTimeGap + marks.pinCapsuleTimeEnd)) * k +
            (timeText_.isEmpty() ? 0 : timeWidth);
        const QRectF capsule(x - capsuleWidth, marks.pinCapsuleTop * k, capsuleWidth, marks.pinCapsuleHeight * k);
        r[QStringLiteral("chat-pinned")] = capsule;
        r[QStringLiteral("chat-pin-glyph")] = QRectF(capsule.left() + marks.pinCapsuleSide * k, capsule.top() + marks.pinCapsuleGlyphTop * k,
                                                     marks.pinCapsuleGlyph * k, marks.pinCapsuleGlyph * k);
        if (!timeText_.isEmpty())
            r[QStringLiteral("time")] =
                QRectF(capsule.left() + (marks.pinCapsuleSide + marks.pinCapsuleGlyph + marks.pinCapsuleTimeGap) * k,
                       capsule.top() + (marks.pinCapsuleHeight * k - tStyle.lineHeight()) / 2, timeWidth,
                       tStyle.lineHeight());
        x = capsule.left();
    } else if (!timeText_.isEmpty()) {
        // The desktop centres the time on the name's line; the phone has a fixed top for it.
        const double top = context_.desktop ? nameTop + (nameStyle.lineHeight() - tStyle.lineHeight()) / 2 : marks.timeTop * k;
        r[QStringLiteral("time")] = QRectF(x - timeWidth, top, timeWidth, tStyle.lineHeight());
        x -= timeWidth;
    }
    if (marks_.delivery != TileDelivery::none) {
        // The gap is taken only along with a mark, so a row without one gives that room to the
        // title.
        x -= (context_.desktop ? marks.deliveryGapDesktop : marks.deliveryGap) * k;
        const double top = context_.desktop ? nameTop + (nameStyle.lineHeight() - deliveryHeight) / 2 : marks.deliveryTop * k;
        r[deliveryKey] = QRectF(x - deliveryWidth, top, deliveryWidth, deliveryHeight);
        x -= deliveryWidth;
    }
    x -= (context_.desktop ? marks.titleGapDesktop : marks.titleGap) * k;

    // The title and its marks in the room left.
    const bool verified = extras_.verified;
    const bool mutedMark = !context_.desktop && marks_.muted;
    double marksWidth = 0;
    if (verified) marksWidth += ((context_.desktop ? marks.verifiedGapDesktop : marks.verifiedGap) + marks.verified) * k;
    if (mutedMark) marksWidth += (marks.mutedGap + marks.muted) * k;
    // The marks keep their full width and the title gives way, down to 0. With x 300, textStart 80
    // and marks of 40, a title of 220 is held to 180.
    const double titleRoom = std::max(0.0, x - textStart - marksWidth);
    const double titleWidth = nameMetrics.horizontalAdvance(fullTitle);
    titleFades_ = false;
    if (titleWidth <= titleRoom) {
        title_ = fullTitle;
    } else if (context_.desktop) {
        title_ = nameMetrics.elidedText(fullTitle, Qt::ElideRight, titleRoom);
    } else {
        title_ = fullTitle;  // clipped and faded at its end
        titleFades_ = true;
    }
    // Marks follow a short title directly; for one that does not fit they stand at the end of its
    // room, whether it is elided or faded.
    const double shownTitle = std::min(titleWidth, titleRoom);
    r[QStringLiteral("title")] = QRectF(textStart, nameTop, shownTitle, nameStyle.lineHeight());
    double mx = textStart + shownTitle;
    if (verified) {
        mx += (context_.desktop ? marks.verifiedGapDesktop : marks.verifiedGap) * k;
        const double side = marks.verified * k;
        r[QStringLiteral("chat-verified")] = QRectF(mx, nameTop + (nameStyle.lineHeight() - side) / 2, side, side);
        mx += side;
    }
    if (mutedMark) {
        mx += marks.mutedGap * k;
        const double side = marks.muted * k;
        r[QStringLiteral("chat-muted")] = QRectF(mx, nameTop + (nameStyle.lineHeight() - side) / 2, side, side);
    }

    // The trailing indicator at the end of the preview row.
    double px = previewEnd;
    // The badge's height is the common measure of the trailing slot, so the other indicators are
    // centred in it or sized to it.
    const double trailingHeight = badgeSize.height;
    switch (marks_.trailing) {
    case TileTrailing::reorder: {
        const double side = (context_.desktop ? marks.reorderDesktop : marks.reorder) * k;
        r[QStringLiteral("chat-reorder")] = QRectF(px - side, trailingTop + (trailingHeight - side) / 2, side, side);
        px -= side;
        break;
    }
    case TileTrailing::failed:
        r[QStringLiteral("chat-failed")] = QRectF(px - trailingHeight, trailingTop, trailingHeight, trailingHeight);
        px -= trailingHeight;
        break;
    case TileTrailing::unread:
        r[QStringLiteral("chat-unread")] = QRectF(px - badge.width(), trailingTop, badge.width(), badge.height());
        px -= badge.width();
        // The mention goes to the left of the badge, whose width varies with its content.
        if (marks_.mention) {
            px -= (context_.desktop ? marks.mentionGapDesktop : marks.mentionGap) * k;
            r[QStringLiteral("chat-mention")] = QRectF(px - trailingHeight, trailingTop, trailingHeight, trailingHeight);
            px -= trailingHeight;
        }
        break;
    case TileTrailing::pinned:
        r[QStringLiteral("chat-pin-glyph")] =
            QRectF(px - marks.pinGlyph * k, trailingTop + (trailingHeight - marks.pinGlyph * k) / 2, marks.pinGlyph * k,
                   marks.pinGlyph * k);
        px -= marks.pinGlyph * k;
        break;
    case TileTrailing::none: break;
    }
    // Without an indicator the preview runs on to previewEnd.
    if (marks_.trailing != TileTrailing::none) px -= (context_.desktop ? marks.trailingGapDesktop : marks.trailingGap) * k;

    // One width serves all preview lines, so the lower ones also stay clear of the trailing
    // indicator.
    const double previewRoom = std::max(0.0, px - textStart);
    const auto pieces = previewPieces(l10n, s, marks_, options_.highlight, lines);
    preview_.clear();
    for (auto& line : breakLines(pieces, previewMetrics, previewRoom, lines)) preview_.push_back(Line{std::move(line)});
    // Covers at least one line high, as breakLines returns at least one line.
    r[QStringLiteral("preview")] =
        QRectF(textStart, previewTop, previewRoom, previewStyle.lineHeight() * static_cast<double>(preview_.size()));
}

// Draws with the row's top left corner at the painter's origin, from the last measured state.
// Hover and the avatar image are passed in because they do not affect the layout.
void ChatTileRow::paint(QPainter& p, const Theme& theme, bool hovered, const QImage& avatar) const {
    if (!measured_) return;
    const ChatSummary& s = *summary_;
    const ThemeColors& c = theme.colors;
    const auto& r = layout_.rects;
    const double k = context_.scale;  // window pixels per app pixel
    const bool open = context_.desktop && context_.open;
    // The open desktop row uses one colour for its text and most glyphs; an empty override leaves
    // each its own.
    const std::optional<QColor> override = open ? std::optional<QColor>(c.onRowSelected) : std::nullopt;
    p.save();
    const QRectF row(0, 0, layout_.width, layout_.height);
    if (open) p.fillRect(row, c.rowSelected);
    else if (hovered && context_.desktop) p.fillRect(row, c.rowHover);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Avatar, with the network badge of a bridged chat and the online dot.
    const QRectF av = layout_.rect(QStringLiteral("avatar"));
    // A ringed avatar shrinks inside its ring.
    const double inset = extras_.story.empty() ? 0 : kStoryRingMetrics.inset / 2 * k;
    // Only the face shrinks. The network badge and the online dot are placed by the full avatar
    // rectangle, so they stay put when a story ring appears.
    const QRectF face = av.adjusted(inset, inset, -inset, -inset);
    if (s.isSaved || s.isTelegramSaved) paintSavedAvatar(p, face, theme);
    else paintAvatar(p, face, theme, s.partnerId.value_or(s.id), s.title, avatar);
    if (!extras_.story.empty()) {
        const double half = kStoryRingMetrics.unreadStroke * k / 2;
        chatRingPainter(extras_.story, av.adjusted(half, half, -half, -half), theme.isDark(), c.background).paint(p);
    }
    if (s.network != ChatNetwork::vantor && !s.isTelegramSaved)
        paintNetworkBadge(p, networkBadgeRect(av.width()).translated(av.topLeft()), s.network, theme,
                          open ? std::optional<QColor>(c.rowSelected) : std::nullopt);
    if (extras_.online) paintOnlineDot(p, av.topLeft(), av.width(), theme);
    if (const auto it = r.find(QStringLiteral("chat-selected")); it != r.end()) {
        p.setPen(QPen(c.background, 2 * k));
        p.setBrush(c.checkFill);
        // The pen is centred on the outline, so insetting by k makes its 2k stroke end at the
        // rectangle's edge: at k 1, a 24 px rectangle holds a 22 px ellipse plus 1 px of stroke
        // all round.
        p.drawEllipse(it->second.adjusted(k, k, -k, -k));
        paintCheckGlyph(p, it->second.adjusted(4 * k, 4 * k, -4 * k, -4 * k), QColor(Qt::white));
    }
    const UnreadBadgeLook baseLook = badgeLook(s, context_);
    if (layout_.narrow) {
        if (const auto it = r.find(QStringLiteral("chat-unread")); it != r.end()) {
            UnreadBadgeLook look = baseLook;
            if (open) look.color = c.selectedRowBadge, look.textColor = c.onSelectedRowBadge;
            paintUnreadBadge(p, it->second.topLeft(), look, theme);
        }
        // This early return needs its own restore() to balance the save() at the top.
        p.restore();
        return;
    }

    // Title, faded at the end on the phone when it does not fit.
    const TextStyle& nameStyle = theme.text.chatName;
    const QFont nameFont = nameStyle.font();
    const QFontMetricsF nameMetrics(nameFont);
    const QRectF title = layout_.rect(QStringLiteral("title"));
    const QColor titleColor = override.value_or(nameStyle.colorOr(c.chatNameText));
    p.setFont(nameFont);
    const QPointF base(title.left(), textTop(title.top(), nameStyle, nameMetrics) + nameMetrics.ascent());
    // The width test also guards the division below, since a title squeezed out entirely has width
    // 0.
    if (titleFades_ && title.width() > 0) {
        QLinearGradient fade(title.topLeft(), title.topRight());
        // The share of the title painted solid: 100 px wide with a 20 px fade gives 0.8. A title
        // shorter than the fade clamps to 0 and fades from its first letter.
        const double solid = std::clamp((title.width() - kChatListMetrics.rowMarks.titleFade * k) / title.width(), 0.0, 1.0);
        // Same colour with zero alpha, so the text fades out without drifting toward another hue.
        QColor clear = titleColor;
        clear.setAlpha(0);
        fade.setColorAt(0, titleColor);
        fade.setColorAt(solid, titleColor);
        fade.setColorAt(1, clear);
        p.save();
        // title_ holds the full text here, so the clip is what stops it running under the marks to
        // its right. The extra 4 px above and below spare strokes that reach beyond the line
        // height.
        p.setClipRect(title.adjusted(0, -4 * k, 0, 4 * k));
        p.setPen(QPen(QBrush(fade), 1));
        p.drawText(base, title_);
        p.restore();
    } else {
        p.setPen(titleColor);
        p.drawText(base, title_);
    }
    if (const auto it = r.find(QStringLiteral("chat-verified")); it != r.end())
        paintVerifiedRosette(p, it->second, override.value_or(c.accent), override ? c.rowSelected : c.onAccent);
    if (const auto it = r.find(QStringLiteral("chat-muted")); it != r.end())
        paintMutedGlyph(p, it->second, override.value_or(c.chatMuteIcon));

    // Delivery mark, pinned capsule and time.
    if (const auto it = r.find(QStringLiteral("chat-sending")); it != r.end())
        paintClockGlyph(p, it->second, override.value_or(c.chatClock));
    if (const auto it = r.find(QStringLiteral("chat-sent")); it != r.end())
        paintChecks(p, it->second, 14 * k, override.value_or(c.chatCheck), false);
    if (const auto it = r.find(QStringLiteral("chat-read")); it != r.end())
        paintChecks(p, it->second, 14 * k, override.value_or(c.chatCheck), true);
    // Filled before the pin and the time, which lie on top of it.
    if (const auto it = r.find(QStringLiteral("chat-pinned")); it != r.end()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.pinCapsule);
        const double corner = kChatListMetrics.rowMarks.pinCapsuleHeight / 2 * k;  // a pill
        p.drawRoundedRect(it->second, corner, corner);
    }
    // The key serves both the phone's capsule and the desktop's trailing slot. The two cannot
    // clash, since the first needs a phone row and the second a desktop one.
    if (const auto it = r.find(QStringLiteral("chat-pin-glyph")); it != r.end()) {
        QColor pin = context_.desktop ? c.pinMark : (marks_.loud ? c.chatTimeUnreadText : c.chatTileIcon);
        paintPinGlyph(p, it->second, override.value_or(pin));
    }
    if (const auto it = r.find(QStringLiteral("time")); it != r.end()) {
        const TextStyle style = tileTimeStyle(theme, marks_);
        const QFont font = style.font();
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(override.value_or(style.colorOr(c.chatTimeText)));
        p.drawText(QPointF(it->second.left(), textTop(it->second.top(), style, metrics) + metrics.ascent()), timeText_);
    }

    // Preview lines.
    const TextStyle& previewStyle = theme.text.chatPreview;
    const QFont previewFont = previewStyle.font();
    const QFontMetricsF previewMetrics(previewFont);
    const QRectF preview = layout_.rect(QStringLiteral("preview"));
    double y = preview.top();
    for (const Line& line : preview_) {
        paintPieces(p, line.pieces, QPointF(preview.left(), textTop(y, previewStyle, previewMetrics)), previewFont,
                    previewMetrics, theme, override);
        // The same step that measure used for the height of the preview rectangle.
        y += previewStyle.lineHeight();
    }

    // Trailing indicator.
    if (const auto it = r.find(QStringLiteral("chat-reorder")); it != r.end())
        paintDragHandleGlyph(p, it->second, override.value_or(c.chatTileIcon));
    if (const auto it = r.find(QStringLiteral("chat-failed")); it != r.end()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.dangerFill);
        p.drawEllipse(it->second);
        // Centred in the circle: a 12 px mark in a 20 px circle leaves 4 px on each side.
        const double mark =
            (context_.desktop ? kChatListMetrics.rowMarks.failedMarkDesktop : kChatListMetrics.rowMarks.failedMark) * k;
        paintExclamationGlyph(p, QRectF(it->second.center() - QPointF(mark / 2, mark / 2), QSizeF(mark, mark)),
                              QColor(Qt::white));
    }
    if (const auto it = r.find(QStringLiteral("chat-mention")); it != r.end())
        paintMentionBadge(p, it->second, theme, open ? std::optional<QColor>(c.selectedRowBadge) : std::nullopt,
                          open ? std::optional<QColor>(c.onSelectedRowBadge) : std::nullopt);
    if (const auto it = r.find(QStringLiteral("chat-unread")); it != r.end()) {
        UnreadBadgeLook look = baseLook;
        if (open) look.color = c.selectedRowBadge, look.textColor = c.onSelectedRowBadge;
        // Only the corner is passed; the size follows from the look, which is why it must come
        // from the same badgeLook as in measure.
        paintUnreadBadge(p, it->second.topLeft(), look, theme);
    }
    p.restore();
}

} // namespace tolm::chatlist
