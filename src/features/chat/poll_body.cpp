/*
 * Turns a poll and what the chat knows of it into a look, then a measured body, then a painting.
 * pollLookOf settles what is shown, pollBodyOf stacks it into named rectangles, and paintPollBody
 * finds those rectangles again by name in the row's layout. pollPartAction reads the same names
 * back into actions, so a name has to change in all of these places together. Painting needs the
 * look that the body was measured with, since the rectangles depend on it.
 */
#include "features/chat/poll_body.h"

#include "features/chat/message_row.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/texts/group_text.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {
namespace {

constexpr const MessagePollBodyMetrics& kPoll = kMessageRowMetrics.poll;

// Returns the height of text wrapped to width, and one line's height for empty text. Only the line
// count comes from the bounding box: with a spacing of 20, a box 61 high gives round(3.05) = 3
// lines, so the style's line height plus 40.
double pollWrapped(const TextStyle& style, const QString& text, double width) {
    if (text.isEmpty()) return style.lineHeight();
    const QFontMetricsF fm(style.font());
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, text);
    // The box may be a little taller than its lines: counted to the nearest.
    const double lines = std::max(1.0, std::round(r.height() / std::max(1.0, fm.lineSpacing())));
    // The lines after the first stand at the font's spacing, as drawn.
    return style.lineHeight() + (lines - 1) * fm.lineSpacing();
}

TextStyle pollQuestionStyle(const TextStyle& text) { return text.withWeight(500); }

TextStyle pollAnswerStyle(const TextStyle& text) { return text.withSize(text.size.value_or(16) - 1); }

TextStyle pollKindStyle(const ThemeText& ts) {
    TextStyle s = ts.bubbleInfo;
    s.height = kPoll.kindHeight;
    return s;
}

// Cubic ease-out, fast at first and slow at the end: t = 0.5 gives 1 - 0.125 = 0.875. Values
// outside 0 to 1 are held at the ends.
double pollEaseOut(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

QString pollFooterName(PollFooter footer) {
    switch (footer) {
    case PollFooter::vote: return QStringLiteral("poll-vote");
    case PollFooter::viewResults: return QStringLiteral("poll-view-results");
    case PollFooter::total: break;
    }
    return QStringLiteral("poll-total");
}

} // namespace

// Keeps nothing between calls, so the look has to be made again after the poll or the state
// changes. Without results the total is 0 and the rows stay choices, even in a closed poll, though
// none can be tapped.
PollLook pollLookOf(const TelegramPoll& poll, const PollRowState& state, bool watched) {
    PollLook look;
    const std::optional<PollResults>& results = state.results;
    look.closed = poll.closed || (results && results->closed);
    look.showResults = results && (results->voted() || look.closed);
    look.total = results ? results->total : 0;
    std::map<QString, int> percents;
    if (look.showResults) percents = pollPercents(results->answers, look.total);
    look.canVote = state.interactive && !look.closed && !look.showResults && watched && !state.sending;
    for (const TelegramPollAnswer& a : poll.answers) {
        PollAnswerLook row;
        row.option = a.option;
        row.text = a.text;
        // Votes are matched to the answer by option, not by position; an answer without a match
        // keeps no entry.
        std::optional<PollAnswerVotes> entry;
        if (results)
            for (const PollAnswerVotes& v : results->answers)
                if (v.option == a.option) {
                    entry = v;
                    break;
                }
        // An answer missing from the percents shows 0. While results are hidden percent and entry
        // stay empty, and painting takes an empty percent to mean a choice row.
        if (look.showResults) {
            const auto it = percents.find(a.option);
            row.percent = it == percents.end() ? 0 : it->second;
            row.entry = entry;
        }
        row.selected = std::find(state.chosen.begin(), state.chosen.end(), a.option) != state.chosen.end();
        row.sending = state.sending &&
                      std::find(state.sending->begin(), state.sending->end(), a.option) != state.sending->end();
        row.tappable = look.canVote;
        // A quiz's correct answer is marked whether or not it was chosen; another is marked wrong
        // only if it was chosen, and the rest keep the accent.
        if (poll.quiz && entry) {
            if (entry->correct == true) row.mark = PollMark::correct;
            else if (entry->chosen) row.mark = PollMark::wrong;
        }
        if (row.entry) {
            row.badge = row.entry->chosen || (poll.quiz && row.entry->correct == true);
            row.cross = poll.quiz && row.entry->chosen && row.entry->correct == false;
        }
        look.answers.push_back(std::move(row));
    }
    // showResults is true only when results holds a value, which the dereference here relies on.
    if (look.showResults && poll.quiz && results->solution) look.solution = results->solution;
    // Voting by footer belongs to multiple-answer polls with something ticked. With nothing
    // ticked, or in a single-answer poll, the footer is the results link where that is offered, or
    // else the default total.
    if (poll.multiple && look.canVote && !state.chosen.empty()) look.footer = PollFooter::vote;
    else if (state.voters && offersPollVoters(poll, results)) look.footer = PollFooter::viewResults;
    return look;
}

bool pollOnServer(const ChatMessage& m) { return m.status == MessageStatus::sent || m.status == MessageStatus::read; }

std::optional<PollShown> pollShownOf(const ChatMessage& m, const PollRowSource* polls) {
    if (!m.poll || !polls) return std::nullopt;
    std::optional<PollRowState> state = polls->pollState(m);
    if (!state) return std::nullopt;
    // The look is built while state still holds its value; the return below moves it away.
    PollLook look = pollLookOf(*m.poll, *state, pollOnServer(m));
    return PollShown{std::move(*state), std::move(look)};
}

// Stacks the parts downwards with y as the running edge, relative to the body. The theme must be
// set. Lengths from kPoll are multiplied by the scale k, while line heights come from the styles
// as they are.
PollBody pollBodyOf(const ChatMessage& m, const TelegramPoll& poll, const PollLook& look, const PollBodyInput& in) {
    const ThemeText& ts = in.theme->text;
    const double k = in.theme->metrics.appScale();
    const double w = std::max(1.0, in.width);
    PollBody b;
    b.name = QStringLiteral("poll-") + m.id;
    double y = 0;
    const TextStyle question = pollQuestionStyle(in.text);
    const double qh = pollWrapped(question, poll.question, w);
    b.pieces.emplace_back(QStringLiteral("poll-question"), QRectF(0, y, w, qh));
    y += qh;
    const TextStyle kind = pollKindStyle(ts);
    b.pieces.emplace_back(QStringLiteral("poll-kind"), QRectF(0, y, w, kind.lineHeight()));
    y += kind.lineHeight();
    const TextStyle answer = pollAnswerStyle(in.text);
    const double lead = kPoll.lead * k;
    const double column = std::max(1.0, w - lead);
    for (const PollAnswerLook& a : look.answers) {
        const double top = y;
        y += kPoll.rowTop * k;
        const double th = pollWrapped(answer, a.text, column);
        const double first = answer.lineHeight();
        const double mark = kPoll.mark * k;
        // The mark is centred on the first line, so it stays at the top when the answer wraps: a
        // line of 20 and a mark of 18 leave 1 above it. With results shown its rectangle takes the
        // whole leading column.
        b.pieces.emplace_back(QStringLiteral("poll-mark-") + a.option,
                              QRectF(0, y + (first - mark) / 2, look.showResults ? lead : mark, mark));
        if (look.showResults)
            b.pieces.emplace_back(QStringLiteral("poll-percent-") + a.option, QRectF(0, y, lead - 6 * k, first));
        b.pieces.emplace_back(QStringLiteral("poll-text-") + a.option, QRectF(lead, y, column, th));
        y += th + kPoll.textGap * k;
        // Bar and divider share one part name but not one height, so a row's height can change
        // when results appear and the body then needs measuring again.
        const double bar = look.showResults ? kPoll.bar * k : kPoll.divider * k;
        b.pieces.emplace_back(QStringLiteral("poll-bar-") + a.option, QRectF(lead, y, column, bar));
        y += bar + kPoll.rowBottom * k;
        // The whole row comes after its parts because its height is known only here; it overlaps
        // them all.
        b.pieces.emplace_back(QStringLiteral("poll-answer-") + a.option, QRectF(0, top, w, y - top));
    }
    if (look.solution) {
        y += kPoll.solutionGap * k;
        // The stripe and one side gap on the left, one side gap on the right. paintPollBody
        // reaches the same width from the box's edges; if the two differed, the explanation could
        // wrap to another height than was reserved.
        const double inner = std::max(1.0, w - (kPoll.solutionStripe + 2 * kPoll.solutionSide) * k);
        const double h = (kPoll.solutionTop + kPoll.solutionTitleGap + kPoll.solutionBottom) * k +
                         ts.bubbleInfo.lineHeight() + pollWrapped(answer, *look.solution, inner);
        b.pieces.emplace_back(QStringLiteral("poll-solution"), QRectF(0, y, w, h));
        y += h;
    }
    b.pieces.emplace_back(pollFooterName(look.footer), QRectF(0, y, w, kPoll.footer * k));
    y += kPoll.footer * k;
    b.size = {w, y};
    return b;
}

// Any part of an answer's row leads to that answer: "poll-text-2" gives {"answer", "2"}. A prefix
// with nothing after it gives none. Whether a tap is allowed is told by the look, not here.
std::optional<std::pair<QString, QString>> pollPartAction(const QString& part) {
    for (const char* prefix : {"poll-answer-", "poll-mark-", "poll-percent-", "poll-text-", "poll-bar-"}) {
        const QLatin1String p(prefix);
        if (part.startsWith(p) && part.size() > p.size())
            return std::pair{QStringLiteral("answer"), part.mid(p.size())};
    }
    if (part == u"poll-vote") return std::pair{QStringLiteral("vote"), QString()};
    if (part == u"poll-view-results") return std::pair{QStringLiteral("view-results"), QString()};
    return std::nullopt;
}

// Without a poll or a theme it returns before touching the painter. A part whose rectangle is null
// is skipped.
void paintPollBody(QPainter& p, const RowLayout& layout, const ChatMessage& m, const RowContext& ctx,
                   const PollShown& shown) {
    if (!m.poll || !ctx.theme) return;
    const TelegramPoll& poll = *m.poll;
    const PollRowState& state = shown.state;
    const PollLook& look = shown.look;
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const double k = th.metrics.appScale();
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const QColor secondary = own ? tc.bubbleOutMeta : tc.bubbleInSubtext;
    const QColor accent = own ? tc.bubbleOutLink : tc.bubbleInLink;
    const QColor track = own ? tc.bubbleOutTrack : tc.bubbleInTrack;
    const QColor onMark = own ? tc.bubbleOutAccent : tc.bubbleIn;
    const AppLocalizations l10n = AppLocalizations::forRussian(ctx.russian);
    // The wrapped heights were reserved with PollBodyInput's text, so this style has to match it
    // for the words to fit.
    const TextStyle body = messageTextOf(ts, ctx);
    const TextStyle answer = pollAnswerStyle(body);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    if (const QRectF r = layout.rect(QStringLiteral("poll-question")); !r.isNull()) {
        p.setFont(pollQuestionStyle(body).font());
        p.setPen(text);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, poll.question);
    }
    if (const QRectF r = layout.rect(QStringLiteral("poll-kind")); !r.isNull()) {
        const TextStyle kind = pollKindStyle(ts);
        p.setFont(kind.font());
        p.setPen(secondary);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   elided(kind, pollKindLabel(l10n, poll, look.closed), r.width()));
    }
    const double glide = std::clamp(state.glide, 0.0, 1.0);
    for (const PollAnswerLook& a : look.answers) {
        const QColor markColour = a.mark == PollMark::correct ? tc.success
                                  : a.mark == PollMark::wrong ? tc.danger
                                                              : accent;
        const QRectF row = layout.rect(QStringLiteral("poll-answer-") + a.option);
        const QRectF mark = layout.rect(QStringLiteral("poll-mark-") + a.option);
        const QRectF words = layout.rect(QStringLiteral("poll-text-") + a.option);
        const QRectF bar = layout.rect(QStringLiteral("poll-bar-") + a.option);
        if (row.isNull()) continue;
        p.setFont(answer.font());
        p.setPen(text);
        p.drawText(words, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, a.text);
        // A percent means results: counter, track, bar and badge are drawn, and the tick box below
        // is passed over. An answer with no earlier percent starts at its present one, so it does
        // not move.
        if (a.percent) {
            // Counters and bars glide from where they stood.
            const auto from = state.from.find(a.option);
            const double start = from == state.from.end() ? *a.percent : from->second;
            // The counter runs evenly while the bar eases out: going from 20 to 60 at glide 0.5,
            // the counter stands at 40 and the bar at 20 + 40 x 0.875 = 55.
            const double counted = start + (*a.percent - start) * glide;
            const double filled = start + (*a.percent - start) * pollEaseOut(glide);
            const QRectF percent = layout.rect(QStringLiteral("poll-percent-") + a.option);
            const TextStyle strong = answer.withWeight(500);
            p.setFont(strong.font());
            p.setPen(text);
            // Rounded up, with 1e-9 taken off first so that a floating-point 40.0000000001 shows
            // 40% and not 41%.
            p.drawText(percent, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::number(std::clamp(int(std::ceil(counted - 1e-9)), 0, 100)) + QLatin1Char('%'));
            const double radius = kPoll.barRadius * k;
            const QRectF trackBox(bar.left(), bar.top(), bar.width(), kPoll.track * k);
            QColor faint = track;
            faint.setAlphaF(track.alphaF() / 2.0f);
            p.setPen(Qt::NoPen);
            p.setBrush(faint);
            p.drawRoundedRect(trackBox, radius, radius);
            // Even 0% shows the least width; the drawing below cuts the fill to a track narrower
            // than that.
            const double fill = std::max(kPoll.barLeast * k, trackBox.width() * std::clamp(filled, 0.0, 100.0) / 100);
            p.setBrush(markColour);
            p.drawRoundedRect(QRectF(trackBox.left(), trackBox.top(), std::min(fill, trackBox.width()), trackBox.height()),
                              radius, radius);
            if (a.badge) {
                const double side = kPoll.badge * k;
                const QRectF badge(bar.left() - kPoll.badgeLeft * k, bar.top() - kPoll.badgeUp * k, side, side);
                p.setBrush(markColour);
                p.drawEllipse(badge);
                paintGlyph(p, badge, a.cross ? Glyph::close : Glyph::check, onMark, kPoll.badgeGlyph * k);
            }
            continue;
        }
        // The divider under a choice.
        p.fillRect(bar, track);
        if (a.sending) {
            QPen pen(markColour, kPoll.spinStroke * k);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QRectF ring = mark.adjusted(1 * k, 1 * k, -1 * k, -1 * k);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // turns the spinner clockwise. A spin of 0.25 starts it at -1440, which is -90
            // degrees; the arc spans 270.
            p.drawArc(ring, int(-state.spin * 360 * 16), 270 * 16);
            continue;
        }
        const double border = kPoll.markBorder * k;
        // A pen draws half its width on each side of the path, so half the border is taken off to
        // keep the stroke inside the mark.
        const QRectF box = mark.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(a.selected ? markColour : secondary, border));
        p.setBrush(a.selected ? QBrush(markColour) : QBrush(Qt::NoBrush));
        if (poll.multiple) p.drawRoundedRect(box, kPoll.markRadius * k, kPoll.markRadius * k);
        else p.drawEllipse(box);
        if (a.selected) paintGlyph(p, mark, Glyph::check, onMark, kPoll.markCheck * k);
    }
    if (const QRectF r = layout.rect(QStringLiteral("poll-solution")); !r.isNull() && look.solution) {
        const double radius = kPoll.solutionRadius * k;
        QPainterPath box;
        box.addRoundedRect(r, radius, radius);
        QColor fill = accent;
        fill.setAlphaF(float(kPoll.solutionFill));
        p.fillPath(box, fill);
        // A save of its own ends the clip after the stripe, whose corners have to follow the
        // rounded box.
        p.save();
        p.setClipPath(box);
        p.fillRect(QRectF(r.left(), r.top(), kPoll.solutionStripe * k, r.height()), accent);
        p.restore();
        const double left = r.left() + (kPoll.solutionStripe + kPoll.solutionSide) * k;
        const double width = std::max(1.0, r.right() - kPoll.solutionSide * k - left);
        double y = r.top() + kPoll.solutionTop * k;
        p.setFont(ts.bubbleInfo.font());
        p.setPen(accent);
        p.drawText(QRectF(left, y, width, ts.bubbleInfo.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.bubbleInfo, l10n.text("pollExplanation"), width));
        y += ts.bubbleInfo.lineHeight() + kPoll.solutionTitleGap * k;
        p.setFont(answer.font());
        p.setPen(text);
        p.drawText(QRectF(left, y, width, r.bottom() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   *look.solution);
    }
    const TextStyle button = ts.bubbleFileName;
    // pollBodyOf adds a single footer, so the first name found decides which one is drawn.
    if (const QRectF r = layout.rect(QStringLiteral("poll-vote")); !r.isNull()) {
        p.setFont(button.font());
        p.setPen(accent);
        p.drawText(r, Qt::AlignCenter, elided(button, l10n.text("pollVote"), r.width()));
    } else if (const QRectF v = layout.rect(QStringLiteral("poll-view-results")); !v.isNull()) {
        p.setFont(button.font());
        p.setPen(accent);
        p.drawText(v, Qt::AlignCenter, elided(button, l10n.text("pollViewResults").toUpper(), v.width()));
    } else if (const QRectF t = layout.rect(QStringLiteral("poll-total")); !t.isNull()) {
        p.setFont(ts.bubbleInfo.font());
        p.setPen(secondary);
        p.drawText(t, Qt::AlignCenter, elided(ts.bubbleInfo, pollTotalLabel(l10n, poll, look.total), t.width()));
    }
    p.restore();
}

} // namespace tolm::bubble
