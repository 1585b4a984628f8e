/*
 * Paints videos in message rows: the play disc and corner pill over a picture, and the round video
 * with its progress ring, pills, transcribe button and transcript panel. Each paint asks the
 * callbacks of RowContext afresh for the player, the load fraction and the frames, and an unset
 * media callback counts as nothing known. videoPillOf decides what the pill shows and measures it,
 * then paintVideoBubble draws from the result, so both must keep to the same margins and line
 * heights. RoundGrowth stands apart: it holds the start of a size change and turns a given time
 * into an eased value.
 */
#include "features/chat/video_bodies.h"

#include "features/chat/bubble_shape.h"
#include "features/chat/message_row.h"
#include "features/media/media_formats.h"
#include "features/media/voice_playback.h"
#include "widgets/glyph_font.h"
#include "widgets/progress_ring.h"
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

double videoTextWidth(const TextStyle& style, const QString& text) {
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// A play triangle of the given size, centred in box.
void paintVideoPlayArrow(QPainter& p, const QRectF& box, double size, const QColor& color) {
    // size is already scaled here, while paintVideoCross takes an unscaled size and applies k
    // itself.
    paintGlyph(p, QRectF(box.center() - QPointF(size / 2, size / 2), QSizeF(size, size)), Glyph::play_arrow, color,
               size);
}

// A downward arrow in a 16 square (at the scale k): the pill's download button.
void paintVideoDownArrow(QPainter& p, const QRectF& box, const QColor& color, double k) {
    // Only the centre of box is used. The points run clockwise from the top left of the shaft and
    // span 13.2 by 11.9 units of k, so the arrow does not grow with the button.
    const QPointF c = box.center();
    QPainterPath arrow;
    arrow.moveTo(c + QPointF(-1.2, -6) * k);
    arrow.lineTo(c + QPointF(1.2, -6) * k);
    arrow.lineTo(c + QPointF(1.2, 1.5) * k);
    arrow.lineTo(c + QPointF(5, -2.3) * k);
    arrow.lineTo(c + QPointF(6.6, -0.7) * k);
    arrow.lineTo(c + QPointF(0, 5.9) * k);
    arrow.lineTo(c + QPointF(-6.6, -0.7) * k);
    arrow.lineTo(c + QPointF(-5, -2.3) * k);
    arrow.lineTo(c + QPointF(-1.2, 1.5) * k);
    arrow.closeSubpath();
    p.fillPath(arrow, color);
}

void paintVideoCross(QPainter& p, const QRectF& box, double size, const QColor& color, double k) {
    // Half the cross's extent: the arms stop 3 units short of the given size on either side. A
    // size of 14 gives 14 / 2 - 3 = 4 units from the centre.
    const double h = (size / 2 - 3) * k;
    const QPointF c = box.center();
    p.setPen(QPen(color, 2 * k, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
    p.drawLine(c + QPointF(h, -h), c + QPointF(-h, h));
}

} // namespace

std::optional<std::chrono::seconds> videoTimeLeft(const std::optional<InlineVideo>& player,
                                                  std::optional<std::chrono::milliseconds> attachment) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // A ready player's own length comes first. While it is not ready, or reports 0, the
    // attachment's length stands in; with neither there is no time to show.
    std::optional<std::chrono::milliseconds> total;
    if (player && player->ready && player->duration.count() > 0)
        total = player->duration;
    else if (attachment)
        total = attachment;
    if (!total) return std::nullopt;
    const auto position = player ? player->position : std::chrono::milliseconds(0);
    // Both are cut to whole seconds before subtracting, so the display steps exactly when the
    // position passes a full second. A total of 10.2 s at 3.9 s gives 10 - 3 = 7, where
    // subtracting first would give 6. A position past the end gives 0.
    return std::max(seconds(0), duration_cast<seconds>(*total) - duration_cast<seconds>(position));
}

QString videoLoadingText(double fraction, std::int64_t total, double referenceWidth, const TextStyle& style,
                         bool russian, double k) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    const auto done = std::int64_t(std::llround(double(total) * f));
    const QString text = formatFileSize(done, russian) + QStringLiteral(" / ") + formatFileSize(total, russian);
    // The pair of sizes is used only if it leaves 48 * k of the reference width free; a narrower
    // picture gets the percentage.
    if (videoTextWidth(style, text) <= referenceWidth - 48 * k) return text;
    // Rounded down, so a load at 0.999 still reads 99% and not a finished 100%.
    const int percent = int(std::floor(f * 100));
    if (percent >= 100) return QStringLiteral("100%");
    // Padded with a space to two places, so 0.05 gives a space and then 5%, as many characters as
    // 50%.
    return QStringLiteral("%1%").arg(percent, 2, 10, QLatin1Char(' '));
}

// Counted from the picture's top left corner. videoPillOf places the pill at the same inset, so
// the two have to move together or this area parts from the painted button.
QRectF videoPillButtonArea(double k) {
    // The button's square with the pill's inset around it.
    return QRectF(kMessageRowMetrics.video.pillInset * k, kMessageRowMetrics.video.pillInset * k, (kMessageRowMetrics.video.pillButton + 2 * kMessageRowMetrics.video.pillInset) * k,
                  (kMessageRowMetrics.video.pillButton + 2 * kMessageRowMetrics.video.pillInset) * k);
}

VideoPill videoPillOf(const ChatMessage& m, const VideoRowState& state, std::optional<double> download,
                      const QRectF& picture, const TextStyle& style, bool russian, double k) {
    VideoPill pill;
    const std::optional<Attachment>& a = m.attachment;
    const auto attachmentDuration = a ? a->duration : std::nullopt;
    const bool sending = m.status == MessageStatus::sending;
    // The cases exclude each other in this order: a player shows the time left, an upload with a
    // known total shows its sizes, and everything else shows length and size. A message in its
    // send without a total lands in the last case, where it gets no button.
    if (state.player) {
        if (const auto left = videoTimeLeft(state.player, attachmentDuration))
            pill.time = formatDuration(*left);
        // The sign waits for a ready player, so one that is still opening or has failed does not
        // show as muted.
        pill.muted = state.player->ready && !state.player->failed && !state.player->loud;
    } else if (sending && m.progress && m.progress->total) {
        pill.size = videoLoadingText(m.progress->fraction, *m.progress->total, picture.width(), style, russian, k);
    } else {
        if (attachmentDuration) pill.time = formatDuration(*attachmentDuration);
        // The text of a running download needs the attachment's size. Without it pill.size stays
        // empty, while pill.load still carries the fraction for the ring.
        if (download && a && a->size)
            pill.size = videoLoadingText(*download, *a->size, picture.width(), style, russian, k);
        else if (a && a->size && !state.onDevice)
            pill.size = formatFileSize(*a->size, russian);
        pill.button = !state.onDevice && !sending;
        pill.load = download;
    }
    // Returns with the box unset; paintVideoBubble draws no pill for an empty box.
    if (!pill.time && !pill.size && !pill.button) return pill;
    const double lh = style.lineHeight();
    double textW = 0;
    // The sign adds its width and a gap of 4 * k, the offset at which paintVideoBubble puts it
    // after the time.
    if (pill.time) textW = videoTextWidth(style, *pill.time) + (pill.muted ? (4 + kMessageRowMetrics.video.mutedIcon) * k : 0);
    if (pill.size) textW = std::max(textW, videoTextWidth(style, *pill.size));
    const auto& vm = kMessageRowMetrics.video;
    const double left = (pill.button ? vm.pillTextAfterButton : vm.pillTextPad) * k;
    const double bottom = (pill.size ? 4.2 : 3) * k;
    // With k = 1 and a line height of 14, time and size together take 1.5 + 14 + 2.3 + 14 + 4.2 =
    // 36, and the time alone 1.5 + 14 + 3 = 18.5. The 1.5 above and the 2.3 between the lines are
    // repeated in paintVideoBubble, so a change here is needed there too.
    double h = 1.5 * k + (pill.time ? lh : 0) + (pill.time && pill.size ? 2.3 * k : 0) + (pill.size ? lh : 0) + bottom;
    if (pill.button) h = std::max(h, vm.pillLeast * k);
    // A button without text takes the least width, and the box below is held to that width in the
    // other cases as well.
    const double w = textW > 0 ? left + std::ceil(textW) + vm.pillTextPad * k : vm.pillLeast * k;
    pill.box = QRectF(picture.topLeft() + QPointF(kMessageRowMetrics.video.pillInset, kMessageRowMetrics.video.pillInset) * k, QSizeF(std::max(w, vm.pillLeast * k), h));
    return pill;
}

void paintVideoBubble(QPainter& p, const RowContext& ctx, const ChatMessage& m, const QRectF& r, bool small) {
    const ThemeColors& tc = ctx.theme->colors;
    const TextStyle& style = ctx.theme->text.mediaTime;
    const VideoRowState state = ctx.media.video ? ctx.media.video(m.id) : VideoRowState{};
    const std::optional<double> download = ctx.media.progress ? ctx.media.progress(m.id) : std::nullopt;
    const bool sending = m.status == MessageStatus::sending;
    // A small video gets neither disc nor pill.
    if (small) return;
    const double k = ctx.theme->metrics.appScale();
    // The centre: the play disc while nothing plays (the upload ring of a
    // message in its send is drawn by the row).
    if (!state.player && !sending) {
        const double side = kMessageRowMetrics.video.playDisc * k;
        const QRectF disc(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawEllipse(disc);
        paintVideoPlayArrow(p, disc, 30 * k, tc.onMediaOverlay);
    }
    const VideoPill pill = videoPillOf(m, state, download, r, style, ctx.russian, k);
    if (pill.box.isEmpty()) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(tc.mediaOverlay);
    p.drawRoundedRect(pill.box, kMessageRowMetrics.video.pillRadius * k, kMessageRowMetrics.video.pillRadius * k);
    const double lh = style.lineHeight();
    const double left = pill.box.left() + (pill.button ? kMessageRowMetrics.video.pillTextAfterButton : kMessageRowMetrics.video.pillTextPad) * k;
    double y = pill.box.top() + 1.5 * k;
    // A button can make the pill taller than its text, so a single line is centred on the pill:
    // with a line height of 14 it starts 7 above the middle. Two lines keep the start at the top,
    // from which the height was added up.
    if (pill.button && !(pill.time && pill.size)) y = pill.box.center().y() - (pill.time || pill.size ? lh / 2 : 0);
    p.setFont(style.font());
    p.setPen(style.colorOr(tc.onMediaOverlay));
    if (pill.time) {
        const double w = videoTextWidth(style, *pill.time);
        p.drawText(QRectF(left, y, w + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, *pill.time);
        if (pill.muted) {
            const double icon = kMessageRowMetrics.video.mutedIcon * k;
            paintGlyph(p, QRectF(left + w + 4 * k, y + (lh - icon) / 2, icon, icon), Glyph::volume_off,
                       tc.onMediaOverlay, icon);
        }
        y += lh + 2.3 * k;
    }
    if (pill.size) {
        p.setPen(style.colorOr(tc.onMediaOverlay));
        p.drawText(QRectF(left, y, pill.box.right() - left, lh), Qt::AlignLeft | Qt::AlignVCenter, *pill.size);
    }
    if (pill.button) {
        const QRectF button(pill.box.topLeft() + QPointF(4, 4) * k, QSizeF(kMessageRowMetrics.video.pillButton, kMessageRowMetrics.video.pillButton) * k);
        // A fraction marks a download under way, shown as a ring around a cross; without one the
        // button offers the download with the arrow.
        if (pill.load) {
            // At least a sliver shows before the first report.
            const double fraction = std::max(std::clamp(*pill.load, 0.0, 1.0), 1.0 / 90);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(tc.onMediaOverlay, 2 * k, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: 90 *
            // 16 is the top and a negative span runs clockwise. A fraction of 0.25 spans -1440.
            // The rect is drawn in by k, half the pen, so the stroke stays within the button.
            p.drawArc(button.adjusted(k, k, -k, -k), 90 * 16, int(std::lround(-360 * 16 * fraction)));
            paintVideoCross(p, button, 14, tc.onMediaOverlay, k);
        } else {
            paintVideoDownArrow(p, button, tc.onMediaOverlay, k);
        }
    }
    p.restore();
}

void paintRoundProgress(QPainter& p, const QRectF& r, double progress, bool paused, const QColor& color, double k) {
    // The paused ring lies further in to make room for the knob. With its radius of 8 the knob
    // ends 13.5 units inside the edge; on the playing ring, 5.5 in, it would stick out by 2.5.
    const double shrink = (paused ? 21.5 : 5.5) * k;
    const QRectF ring = r.adjusted(shrink, shrink, -shrink, -shrink);
    const double f = std::clamp(progress, 0.0, 1.0);
    p.save();
    p.setBrush(Qt::NoBrush);
    if (paused) {
        QColor track = color;
        // Takes a share of the colour's own alpha, so a colour at 0.5 gives a track at 0.15.
        track.setAlphaF(float(color.alphaF() * 0.3));
        p.setPen(QPen(track, 4.5 * k));
        p.drawEllipse(ring);
    }
    p.setPen(QPen(color, 3 * k, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, int(std::lround(-360 * 16 * f)));
    if (paused) {
        // Here y grows downward, so -90 degrees is the top and larger angles run clockwise, which
        // puts the knob on the end of the arc. A progress of 0.25 gives angle 0, the rightmost
        // point.
        const double angle = (-90 + 360 * f) * 3.14159265358979323846 / 180;
        const QPointF knob = ring.center() + QPointF(std::cos(angle) * ring.width() / 2, std::sin(angle) * ring.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(knob, 8 * k, 8 * k);
    }
    p.restore();
}

void paintRoundVideo(QPainter& p, const RowContext& ctx, const ChatMessage& m, const QRectF& r,
                     const RowLayout& layout) {
    const ThemeColors& tc = ctx.theme->colors;
    const TextStyle& style = ctx.theme->text.mediaTime;
    const VideoRowState state = ctx.media.video ? ctx.media.video(m.id) : VideoRowState{};
    const double k = ctx.theme->metrics.appScale();
    QPainterPath circle;
    circle.addEllipse(r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The clip is for still and frame only. It is dropped before the pills, which start near the
    // corner of the square, where the circle does not reach.
    p.setClipPath(circle);
    std::optional<QImage> still;
    if (ctx.pictures && m.attachment && m.attachment->hasThumbnail) still = ctx.pictures(m.id, r.size().toSize());
    if (still && !still->isNull())
        p.drawImage(r, *still);
    else
        p.fillRect(r, tc.mediaPlaceholder);
    // The frame goes over the still, which therefore stays visible until the player has a frame to
    // give.
    std::optional<QImage> frame;
    if (state.player && ctx.media.frames) frame = ctx.media.frames(m.id, r.size().toSize());
    if (frame && !frame->isNull()) p.drawImage(r, *frame);
    p.restore();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Loading wins over asking, as both discs stand in the centre.
    if (state.asking && !state.loading) {
        const double side = kMessageRowMetrics.video.roundPlayDisc * k;
        const QRectF disc(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawEllipse(disc);
        paintVideoPlayArrow(p, disc, 30 * k, tc.onMediaOverlay);
    }
    if (state.loading) {
        const double side = kMessageRowMetrics.video.roundLoadingDisc * k;
        const QRectF disc(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.setPen(Qt::NoPen);
        p.setBrush(tc.mediaOverlay);
        p.drawEllipse(disc);
        const std::optional<double> load = ctx.media.progress ? ctx.media.progress(m.id) : std::nullopt;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(tc.onMediaOverlay, 2.5 * k, Qt::SolidLine, Qt::RoundCap));
        // Without a report yet, a short arc stands for "starting".
        const double fraction = std::max(std::clamp(load.value_or(0), 0.0, 1.0), 0.08);
        p.drawArc(disc.adjusted(10 * k, 10 * k, -10 * k, -10 * k), 90 * 16, int(std::lround(-360 * 16 * fraction)));
    }
    const bool loud = state.player && state.player->loud;
    if (loud && state.player->ready) {
        const double d = double(state.player->duration.count());
        // An unknown length of 0 gives progress 0 instead of a division by zero. A position past
        // the end is clamped in paintRoundProgress.
        const double progress = d > 0 ? double(state.player->position.count()) / d : 0;
        paintRoundProgress(p, r, progress, !state.player->playing, tc.onMediaOverlay, k);
    }
    // The duration: the whole length, or the time left while it plays with sound.
    std::optional<QString> shown;
    if (loud) {
        // Unlike in videoTimeLeft, a length nobody knows counts as 0 here, so a video with sound
        // still shows a time. The subtraction is done in milliseconds and held at 0 before
        // formatting.
        const auto total = state.player->ready && state.player->duration.count() > 0
                               ? state.player->duration
                               : m.attachment && m.attachment->duration ? *m.attachment->duration
                                                                        : std::chrono::milliseconds(0);
        shown = formatDuration(std::max(std::chrono::milliseconds(0), total - state.player->position));
    } else if (m.attachment && m.attachment->duration) {
        shown = formatDuration(*m.attachment->duration);
    }
    // This rect only switches the speed pill on; where it is drawn follows from the duration
    // pill's right edge.
    const QRectF speedPlace = layout.rect(QStringLiteral("round-speed"));
    const TextStyle label = style.withSize(10 * k).withWeight(700);
    const QString speedText = voiceSpeedLabel(ctx.voice.voiceSpeed);
    const QSizeF speedSize(videoTextWidth(label, speedText) + 12 * k, QFontMetricsF(label.font()).height() + 6 * k);
    // The height is set even when no duration is shown, so the speed pill keeps the same middle
    // line with or without it.
    const QSizeF durationSize(shown ? videoTextWidth(style, *shown) + 12 * k : 0, style.lineHeight() + 4 * k);
    // The pills stand in a row 8 from the circle's lower left corner, centred on one line.
    const bool speed = loud && !speedPlace.isNull();
    const double rowHeight = std::max(durationSize.height(), speed ? speedSize.height() : 0.0);
    const double middle = r.bottom() - kMessageRowMetrics.video.roundPillInset * k - rowHeight / 2;
    double x = r.left() + kMessageRowMetrics.video.roundPillInset * k;
    if (shown) {
        const QRectF pill(QPointF(x, middle - durationSize.height() / 2), durationSize);
        p.setPen(Qt::NoPen);
        p.setBrush(tc.servicePill);
        p.drawRoundedRect(pill, 6 * k, 6 * k);
        p.setFont(style.font());
        p.setPen(tc.onServicePill);
        p.drawText(pill, Qt::AlignCenter, *shown);
        // Moves on only past a duration that was drawn; otherwise the speed pill starts at the
        // inset itself.
        x = pill.right() + 4 * k;
    }
    if (speed) {
        // The speed of voice notes, one colour whatever the speed.
        const QRectF pill(QPointF(x, middle - speedSize.height() / 2), speedSize);
        p.setPen(Qt::NoPen);
        p.setBrush(tc.servicePill);
        p.drawRoundedRect(pill, 6 * k, 6 * k);
        p.setFont(label.font());
        p.setPen(tc.onServicePill);
        p.drawText(pill, Qt::AlignCenter, speedText);
    }
    p.restore();
    if (const QRectF button = layout.rect(QStringLiteral("round-transcribe")); !button.isNull()) {
        const std::optional<TranscriptState> t = ctx.voice.transcriptOf(m.id);
        TranscribeLook look;
        look.accent = tc.onServicePill;
        look.background = tc.servicePill;
        look.radius = button.height() / 2;
        look.scale = k;
        // Without a transcript state the button is drawn closed and at rest.
        look.open = t && t->open;
        look.loading = t && t->loading;
        look.spin = ctx.voice.transcribeSpin;
        paintTranscribeButton(p, button, look);
    }
    if (const QRectF panel = layout.rect(QStringLiteral("round-transcription")); !panel.isNull()) {
        const std::optional<TranscriptState> t = ctx.voice.transcriptOf(m.id);
        // The panel's text as measured; the state may only have moved on since.
        const QString words = t ? transcriptText(*t, ctx.russian) : QString();
        // An own message takes the last colour of its gradient. The test for an empty gradient has
        // to come first, since back() needs at least one colour.
        const QColor fill = m.isMine ? (tc.bubbleOutGradient.empty() ? tc.bubbleOutAccent : tc.bubbleOutGradient.back())
                                     : tc.bubbleIn;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(panel, 16 * k, 16 * k);
        const TextStyle& text = ctx.theme->text.bubbleText;
        p.setFont(text.font());
        p.setPen(m.isMine ? tc.bubbleOutText : tc.bubbleInText);
        p.drawText(panel.adjusted(11 * k, 6 * k, -11 * k, -7 * k), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, words);
        p.restore();
    }
}

void RoundGrowth::aim(bool grown, const QDateTime& now, bool motion) {
    // Aiming again at the current target changes nothing, so repeated calls do not restart a
    // change under way.
    if (grown == grown_) return;
    // Has to be read before grown_ and start_ change, because at() computes from both. It gives
    // the value shown right now, so turning round in mid-course goes on from there without a jump.
    from_ = at(now);
    grown_ = grown;
    // An invalid start means no motion: at() gives the end value at once and running() is false.
    start_ = motion ? now : QDateTime();
}

double RoundGrowth::at(const QDateTime& now) const {
    const double end = grown_ ? 1 : 0;
    if (!start_.isValid()) return end;
    // Clamped at both ends, so a time before the start counts as 0 and one after kMs as 1.
    const double t = std::clamp(double(start_.msecsTo(now)) / kMs, 0.0, 1.0);
    // A turn in mid-course spreads the shorter way over the full kMs. From 0.6 back to 0, an eased
    // share of 0.5 gives 0.6 - 0.6 * 0.5 = 0.3.
    return from_ + (end - from_) * cubicEase(0, 0, 0.58, 1, t);
}

// start_ is not cleared when the change ends; the time alone makes this false from kMs on.
bool RoundGrowth::running(const QDateTime& now) const {
    return start_.isValid() && double(start_.msecsTo(now)) < kMs;
}

} // namespace tolm::bubble
