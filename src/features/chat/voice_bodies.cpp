/*
 * Paints voice note and music bodies into rectangles the caller supplies, straight from the state
 * passed in, and keeps nothing between calls but a constant easing curve. Both bodies begin with
 * the same disc; the voice one then colours waveform bars up to the played fraction, while the
 * music one switches its second line between seek bar and performer. Small pure helpers turn
 * positions into fractions and time lines. The transcribe button is drawn apart from them and
 * restores the painter, whereas the body painters leave their pen, brush and font set.
 */
#include "features/chat/voice_bodies.h"

#include "features/media/media_formats.h"
#include "features/media/voice_playback.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/bubble_text.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

namespace {

// Measures with the style's own font, so the caller must draw with that same font or the cut falls
// in the wrong place.
QString voiceBodyElided(const TextStyle& style, const QString& text, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, width);
}

// The play triangle, or the two bars of pause, in the disc.
// The disc is 44 across at 100 %: its marks follow its size.
double discUnit(const QRectF& disc) { return disc.width() > 0 ? disc.width() / 44 : 1; }

// All offsets are in units of a 44-wide disc and are multiplied by u: a disc 66 across gives u =
// 1.5, so each pause bar becomes 6 by 21.
void paintPlayGlyph(QPainter& p, const QRectF& disc, bool pause, const QColor& colour) {
    const QPointF c = disc.center();
    const double u = discUnit(disc);
    QPainterPath glyph;
    if (pause) {
        glyph.addRoundedRect(QRectF(c + QPointF(-6, -7) * u, QSizeF(4, 14) * u), u, u);
        glyph.addRoundedRect(QRectF(c + QPointF(2, -7) * u, QSizeF(4, 14) * u), u, u);
    } else {
        // The corners' x values -4, 8 and -4 average to 0, which puts the triangle's centre of
        // mass on the disc's centre although its box reaches further right.
        glyph.moveTo(c + QPointF(-4, -7) * u);
        glyph.lineTo(c + QPointF(8, 0) * u);
        glyph.lineTo(c + QPointF(-4, 7) * u);
        glyph.closeSubpath();
    }
    p.fillPath(glyph, colour);
}

// The ring inset 11 in the disc: the fraction when known, else a turning arc.
void paintLoadingRing(QPainter& p, const QRectF& disc, std::optional<double> fraction, double spin,
                      const QColor& colour) {
    const double u = discUnit(disc);
    // 11 off each side leaves a ring 22 across in a disc of 44.
    const QRectF ring = disc.adjusted(11 * u, 11 * u, -11 * u, -11 * u);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 2.5 * u, Qt::SolidLine, Qt::RoundCap));
    if (fraction) {
        const double f = std::clamp(*fraction, 0.0, 1.0);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so 90 * 16
        // is the top and a negative span runs clockwise. The floor of 0.02 keeps a visible arc of
        // about 7 degrees at the very start of a download.
        p.drawArc(ring, 90 * 16, -int(std::lround(360 * 16 * std::max(f, 0.02))));
    } else {
        // A three-quarter arc whose start moves clockwise with spin. At spin 1 it has made a full
        // turn and stands where it did at 0, so the cycle repeats without a jump.
        p.drawArc(ring, int(std::lround(90 * 16 - spin * 360 * 16)), -270 * 16);
    }
}

// The play disc of both bodies: the ring while the file loads (with its
// share when known), else play or pause.
void paintPlayingDisc(QPainter& p, const VoicePaint& v, const QRectF& disc, std::optional<double> loaded) {
    const ThemeColors& tc = v.theme->colors;
    const bool own = v.message->isMine;
    const QColor accent = own ? tc.bubbleOutAccent : tc.bubbleIn;
    p.setPen(Qt::NoPen);
    p.setBrush(own ? tc.bubbleOutIconFill : tc.bubbleInIconFill);
    p.drawEllipse(disc);
    // Loading wins over playing: a state with both set shows the ring.
    if (v.state && v.state->loading) paintLoadingRing(p, disc, loaded, v.spin, accent);
    else paintPlayGlyph(p, disc, v.state && v.state->playing, accent);
}

} // namespace

double voiceProgress(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> length) {
    // A length of zero or less counts as unknown, which also keeps the division below from
    // dividing by zero.
    if (!length || length->count() <= 0) return 0;
    // The position comes from the player and may run a little past the given length; 4100 ms of
    // 4000 ms reads as 1.
    return std::clamp(double(position.count()) / double(length->count()), 0.0, 1.0);
}

// With 40 bars at fraction 0.5, bars 0 to 19 are played and bar 20 is not, as 20 < 20 fails.
// Fraction 0 marks none and fraction 1 marks all.
bool barPlayed(int index, int count, double fraction) { return double(index) < fraction * double(count); }

double seekFraction(double x, double width) {
    if (width <= 2 * kMessageRowMetrics.voice.seekMargin) return 0;
    // The reverse of the knob's place in paintSeekBar, so the two must use the same margin. A
    // point inside the left margin gives 0 and one inside the right margin gives 1.
    return std::clamp((x - kMessageRowMetrics.voice.seekMargin) / (width - 2 * kMessageRowMetrics.voice.seekMargin), 0.0, 1.0);
}

QString musicTimeLine(const ChatMessage& m, const std::optional<VoiceRowState>& state, bool russian) {
    // Plain values rather than copies of optionals: the size and length are
    // read where they stand.
    const bool hasSize = m.attachment && m.attachment->size.has_value();
    const std::int64_t size = hasSize ? *m.attachment->size : 0;
    // The player's length takes precedence over the attachment's when both are known.
    const bool playerLength = state && state->duration.has_value();
    const bool hasLength = playerLength || (m.attachment && m.attachment->duration.has_value());
    const std::chrono::milliseconds length =
        playerLength ? *state->duration : hasLength ? *m.attachment->duration : std::chrono::milliseconds(0);
    // Needs both the size and the progress: a quarter of 4000000 bytes reads as the text for
    // 1000000, then the total. The clamp keeps the first number from passing the second.
    if (state && state->loading && hasSize && state->progress.has_value())
        return formatFileSize(std::llround(double(size) * std::clamp(*state->progress, 0.0, 1.0)), russian) +
               QStringLiteral(" / ") + formatFileSize(size, russian);
    // A download without known size or progress also lands here, since musicReady is false while
    // loading; it shows the length if there is one, else the size, else an empty line.
    if (!musicReady(state) || !hasLength) {
        if (hasLength) return formatDuration(length);
        if (hasSize) return formatFileSize(size, russian);
        return {};
    }
    return formatDuration(state->position) + QStringLiteral(" / ") + formatDuration(length);
}

void paintVoiceBody(QPainter& p, const VoicePaint& v, const QRectF& disc, const QRectF& wave, const QRectF& speed) {
    const ThemeColors& tc = v.theme->colors;
    const ThemeText& ts = v.theme->text;
    const ChatMessage& m = *v.message;
    const bool own = m.isMine;
    const QColor subtext = own ? tc.bubbleOutMeta : tc.bubbleInSubtext;
    const QColor unplayed = own ? tc.bubbleOutTrack : tc.bubbleInTrack;
    const QColor played = own ? tc.bubbleOutProgress : tc.bubbleInProgress;

    // No fraction is handed on, so a loading voice note shows the turning arc even when its state
    // carries a progress.
    paintPlayingDisc(p, v, disc, std::nullopt);

    const std::optional<std::chrono::milliseconds> length = m.attachment ? m.attachment->duration : std::nullopt;
    const double fraction = v.state ? voiceProgress(v.state->position, length) : 0;
    // Bars 3 wide, 5 apart, at the interface scale.
    const double k = v.theme->metrics.appScale();
    const auto& vm = kMessageRowMetrics.voice;
    // n bars take n steps less one gap, so adding the gap back makes the division come out whole:
    // with a step of 5 and a gap of 2, a width of 198 gives (198 + 2) / 5 = 40 bars.
    const int count = int(std::lround((wave.width() + vm.barGap * k) / (vm.barStep * k)));
    const std::vector<double> bars = waveformBars(m.attachment ? m.attachment->waveform : std::vector<int>{}, count);
    p.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The bar's width is the least height, so a silent bar is still drawn as a dot with its
        // rounded ends, and a level of 1 fills the whole height of the wave.
        const double h = std::clamp(bars[i], 0.0, 1.0) * (wave.height() - vm.barWidth * k) + vm.barWidth * k;
        p.setBrush(barPlayed(int(i), count, fraction) ? played : unplayed);
        p.drawRoundedRect(QRectF(wave.left() + vm.barStep * k * double(i), wave.center().y() - h / 2, vm.barWidth * k, h),
                          vm.barWidth / 2 * k, vm.barWidth / 2 * k);
    }
    // Idle: the note's length; playing or paused: the time gone.
    const std::chrono::milliseconds shown = v.state ? v.state->position : length.value_or(std::chrono::milliseconds(0));
    p.setFont(ts.bubbleInfo.font());
    p.setPen(subtext);
    p.drawText(QRectF(wave.left(), wave.bottom() + 2 * k, wave.width(), ts.bubbleInfo.lineHeight()),
               Qt::AlignLeft | Qt::AlignVCenter, formatDuration(shown));

    // The speed label needs a playback that has finished loading and a rectangle from the layout;
    // an idle note shows none.
    if (v.state && !v.state->loading && !speed.isNull()) {
        // This area only fixes the label's middle and bottom edge. The box itself is sized from
        // the text below, so a longer label grows evenly to both sides.
        const QRectF area = speed.adjusted(6 * k, 14 * k, -8 * k, -k);
        const TextStyle style = ts.mediaTime.withSize(10 * k).withWeight(700);
        const QString label = voiceSpeedLabel(v.voiceSpeed);
        // Plain speed uses the quiet text colour; other speeds take the played colour to stand
        // out.
        const QColor colour = isPlainSpeed(v.voiceSpeed) ? subtext : played;
        const double w = QFontMetricsF(style.font()).horizontalAdvance(label) + 2 * 3.8 * k;
        // Text size 10 plus 1.6 above and below makes the box 13.2 high at scale 1.
        const double h = (10 + 2 * 1.6) * k;
        const QRectF box(area.center().x() - w / 2, area.bottom() - h, w, h);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 1.6 * k));
        p.drawRoundedRect(box, 3.8 * k, 3.8 * k);
        p.setFont(style.font());
        p.drawText(box, Qt::AlignCenter, label);
    }
}

void paintMusicBody(QPainter& p, const VoicePaint& v, const QRectF& disc, const QRectF& title, const QRectF& second,
                    const QRectF& time) {
    const ThemeColors& tc = v.theme->colors;
    const ThemeText& ts = v.theme->text;
    const ChatMessage& m = *v.message;
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const QColor subtext = own ? tc.bubbleOutMeta : tc.bubbleInSubtext;

    // Unlike the voice body, this one passes the download's progress on, so the ring can fill by
    // share.
    paintPlayingDisc(p, v, disc, v.state ? v.state->progress : std::nullopt);

    // An attachment without a name, or no attachment at all, shows the generic file word.
    const QString name = m.attachment && !m.attachment->name.isEmpty() ? m.attachment->name : bubble_text::file(v.russian);
    p.setFont(ts.bubbleFileName.font());
    p.setPen(text);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, voiceBodyElided(ts.bubbleFileName, name, title.width()));

    if (musicReady(v.state)) {
        // The same order as in musicTimeLine, so the bar and the time text agree on the length.
        // With neither length known, voiceProgress gives 0 and the knob rests at the start.
        std::optional<std::chrono::milliseconds> length = v.state->duration;
        if (!length && m.attachment) length = m.attachment->duration;
        // A drag value replaces the played share, which keeps the knob under the finger while the
        // position moves on. The time line below still shows the player's position, not the
        // dragged one.
        paintSeekBar(p, second, v.seekValue.value_or(voiceProgress(v.state->position, length)),
                     own ? tc.bubbleOutTrack : tc.bubbleInTrack,
                     own ? tc.bubbleOutProgress : tc.bubbleInProgress,
                     v.theme->metrics.appScale());
    } else {
        p.setFont(ts.bubbleInfo.font());
        p.setPen(subtext);
        p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                   voiceBodyElided(ts.bubbleInfo, v.performer, second.width()));
    }
    p.setFont(ts.bubbleInfo.font());
    p.setPen(subtext);
    p.drawText(time, Qt::AlignLeft | Qt::AlignVCenter,
               voiceBodyElided(ts.bubbleInfo, musicTimeLine(m, v.state, v.russian), time.width()));
}

void paintSeekBar(QPainter& p, const QRectF& r, double value, const QColor& track, const QColor& played, double k) {
    const double w = r.width();
    // Without room between the two margins nothing is drawn; seekFraction answers 0 for the same
    // widths.
    if (w - kMessageRowMetrics.voice.seekMargin <= kMessageRowMetrics.voice.seekMargin) return;
    const double f = std::clamp(value, 0.0, 1.0);
    const double y = r.top() + r.height() / 2;
    const double x = r.left() + kMessageRowMetrics.voice.seekMargin + (w - 2 * kMessageRowMetrics.voice.seekMargin) * f;
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    // The margins stay as the drag reads them; the line and knob follow the scale.
    p.drawRoundedRect(QRectF(QPointF(r.left() + kMessageRowMetrics.voice.seekMargin, y - k), QPointF(r.right() - kMessageRowMetrics.voice.seekMargin, y + k)), k, k);
    p.setBrush(played);
    p.drawRoundedRect(QRectF(QPointF(r.left() + kMessageRowMetrics.voice.seekMargin, y - k), QPointF(x, y + k)), k, k);
    // The knob comes last so that it covers the end of the played part.
    p.drawEllipse(QPointF(x, y), kMessageRowMetrics.voice.knobRadius * k, kMessageRowMetrics.voice.knobRadius * k);
}

QString transcriptText(const TranscriptState& state, bool russian) {
    // Only a finished transcript with nothing but blanks gets the note. Unfinished text is
    // returned as it stands, even when empty, so the note cannot show before the result is in.
    if (!state.done || !state.text.trimmed().isEmpty()) return state.text;
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    return l10n.text("transcriptEmpty");
}

QString transcribeButtonLabel(bool open, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    return l10n.text(open ? "transcribeClose" : "transcribeOpen");
}

SpinnerArc transcribeSpinnerArc(double value) {
    // Built once on first use and shared by later calls, as the curve never changes.
    static const QEasingCurve standard = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1, 1));
        return c;
    }();
    // The clamp lets each step below be summed at any time: a step not yet begun adds 0 and a
    // finished one keeps its full 250.
    const auto ease = [](double x) { return standard.valueForProgress(std::clamp(x, 0.0, 1.0)); };
    const double t = std::clamp(value, 0.0, 1.0) * 5400;
    double head = 1520 * t / 5400;
    double tail = head - 20;
    // Four steps of 1350 each: the head runs 250 degrees ahead in the first 667, then the tail
    // catches up in the next 667. With the steady 1520 the head covers 1520 + 4 * 250 = 2520
    // degrees, exactly seven turns, so value 1 meets value 0 without a jump.
    for (int i = 0; i < 4; ++i) {
        head += 250 * ease((t - 1350 * i) / 667);
        tail += 250 * ease((t - 1350 * i - 667) / 667);
    }
    // Between steps head and tail are only 20 degrees apart; the arc is then lengthened at its end
    // to 40.
    const double sweep = std::max(head - tail, 40.0);
    const auto wrap = [](double degrees) {
        const double d = std::fmod(degrees, 360.0);
        // fmod keeps the sign, so a negative tail needs a turn added. At value 0 the tail is -20
        // and the sweep 40, which gives start 340 and end 20, an arc across the top.
        return d < 0 ? d + 360 : d;
    };
    return SpinnerArc{wrap(tail), wrap(tail + sweep)};
}

namespace {

// The button's border from the middle of its top edge, clockwise.
QPainterPath transcribeEdge(const QRectF& box, double radius) {
    // Half of the 1.5 pen, so at scale 1 the stroke stays inside the box.
    const QRectF b = box.adjusted(0.75, 0.75, -0.75, -0.75);
    // A radius above half the shorter side would make the corner arcs overlap.
    const double r = std::min(radius, std::min(b.width(), b.height()) / 2);
    QPainterPath edge;
    // The path must start here and run clockwise, because its length share 0 has to match degree 0
    // of SpinnerArc. Each arc's -90 sweep is clockwise in Qt and ends where the next side begins.
    edge.moveTo(b.center().x(), b.top());
    edge.lineTo(b.right() - r, b.top());
    edge.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    edge.lineTo(b.right(), b.bottom() - r);
    edge.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    edge.lineTo(b.left() + r, b.bottom());
    edge.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    edge.lineTo(b.left(), b.top() + r);
    edge.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    // Adds the left half of the top edge; without it the path would end early and the shares of
    // its length would shift.
    edge.closeSubpath();
    return edge;
}

// The stretch of the edge between two fractions of its length, as a line.
void strokeEdgeStretch(QPainter& p, const QPainterPath& edge, double from, double to) {
    if (to <= from) return;
    // 41 points joined by straight pieces, short enough to follow the rounded corners.
    constexpr int kSteps = 40;
    QPolygonF line;
    for (int i = 0; i <= kSteps; ++i)
        line << edge.pointAtPercent(std::clamp(from + (to - from) * i / kSteps, 0.0, 1.0));
    p.drawPolyline(line);
}

} // namespace

void paintTranscribeButton(QPainter& p, const QRectF& box, const TranscribeLook& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, look.radius, look.radius);
    if (look.background) p.fillPath(shape, *look.background);
    else p.fillPath(shape, QColor(look.accent.red(), look.accent.green(), look.accent.blue(), 40));
    // The mark, 2 right and 1 up of the centre: a speech box with lines of
    // text while closed; with the box's lines drawn as an upward chevron
    // (hide) while the transcript shows.
    // Drawn in app pixels about the box's middle (the box is at the scale).
    const double k = look.scale > 0 ? look.scale : 1;
    p.save();
    p.translate(box.center());
    p.scale(k, k);
    const QPointF c(1, -0.5);
    const QRectF glyph(c - QPointF(7, 6), QSizeF(14, 12));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (look.open) {
        QPolygonF chevron;
        chevron << QPointF(glyph.left() + 1.5, glyph.center().y() + 3) << QPointF(glyph.center().x(), glyph.center().y() - 3)
                << QPointF(glyph.right() - 1.5, glyph.center().y() + 3);
        p.drawPolyline(chevron);
    } else {
        p.drawRoundedRect(glyph, 2.5, 2.5);
        p.drawLine(QPointF(glyph.left() + 3, glyph.top() + 4.5), QPointF(glyph.right() - 3, glyph.top() + 4.5));
        p.drawLine(QPointF(glyph.left() + 3, glyph.top() + 8), QPointF(glyph.right() - 5, glyph.top() + 8));
    }
    // Returns to the box's own coordinates. The edge below is already in window pixels and would
    // otherwise be scaled a second time.
    p.restore();
    if (look.loading) {
        const QPainterPath edge = transcribeEdge(box, look.radius);
        const SpinnerArc arc = transcribeSpinnerArc(look.spin);
        // Degrees become shares of the border's length, so 90 means a quarter of the way round by
        // distance, not by angle.
        const double s = arc.start / 360, e = arc.end / 360;
        p.setPen(QPen(look.accent, 1.5 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // An arc over the starting point is drawn in two parts: 340 to 20 degrees becomes 0.944 to
        // 1 and then 0 to 0.056.
        if (e < s) {
            strokeEdgeStretch(p, edge, s, 1);
            strokeEdgeStretch(p, edge, 0, e);
        } else {
            strokeEdgeStretch(p, edge, s, e);
        }
    }
    p.restore();
}

} // namespace tolm::bubble
