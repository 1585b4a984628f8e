/*
 * Paints the body of a message row from rectangles the layout already holds. bodyPainter turns a
 * body kind into a plain function, and that function takes all it needs from one BodyPaint. Parts
 * are found by name, and most are skipped when their rectangle is null. Fixed lengths are
 * multiplied by appScale at the point of use, while the rectangles are used as laid. Pen, brush
 * and font are set here without save or restore, so what one body leaves set stays on the QPainter
 * for the next drawing.
 */
#include "features/chat/row_painters.h"

#include "content/emoji_only.h"
#include "features/chat/kind_bodies.h"
#include "features/chat/message_row.h"
#include "features/chat/poll_body.h"
#include "features/chat/voice_bodies.h"
#include "features/media/voice_transcriptions.h"
#include "widgets/progress_ring.h"
#include "widgets/texts/bubble_text.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

// Measures with the style's own font, so the caller has to draw the result in that same font or
// the cut will not fit the width. Text that already fits comes back unchanged.
QString elided(const TextStyle& style, const QString& text, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, width);
}

namespace {

VoicePaint voicePaintOf(const RowContext& ctx, const ChatMessage& m) {
    VoicePaint v;
    v.theme = ctx.theme;
    // Keeps a pointer to the message, not a copy, so the VoicePaint must not outlive m. paintVoice
    // uses it within a single paint.
    v.message = &m;
    v.state = ctx.voice.stateOf(m.id);
    v.voiceSpeed = ctx.voice.voiceSpeed;
    v.russian = ctx.russian;
    v.spin = ctx.voice.spin;
    return v;
}

// Big emoji without a bubble, with the sender's pill over them in a group.
void paintEmoji(const BodyPaint& b) {
    QPainter& p = b.p;
    const RowContext& ctx = b.ctx;
    const ChatMessage& m = b.message;
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const bool own = m.isMine;
    const double k = th.metrics.appScale();
    const QColor colour = own ? tc.bubbleOutText : tc.bubbleInText;
    // Laid pieces win over the single "emoji-text" rectangle, which serves only when there are no
    // pieces.
    if (b.emoji && !b.emoji->empty()) {
        // Custom emoji among them: each piece in its box.
        for (const EmojiPiece& piece : *b.emoji) {
            if (piece.custom) {
                // The drawing callback can be unset. The alt text then takes its size from the
                // box: a box 48 high gives 48 / 1.2 = 40.
                if (ctx.customEmoji) {
                    ctx.customEmoji(p, piece.rect, *piece.custom);
                    continue;
                }
                // Without their pictures, their alt texts fill the boxes.
                p.setFont(ts.bubbleText.withSize(piece.rect.height() / 1.2).font());
                p.setPen(colour);
                p.drawText(piece.rect, Qt::AlignCenter, piece.custom->alt);
                continue;
            }
            p.setFont(ts.bubbleText.withSize(piece.size).font());
            p.setPen(colour);
            p.drawText(piece.rect, Qt::AlignCenter, piece.text);
        }
    } else if (const QRectF emoji = b.layout.rect(QStringLiteral("emoji-text")); !emoji.isNull()) {
        // The number of emoji picks the size, from separate desktop and phone scales, and k is
        // applied to the result.
        const double count = double(emojiOnlyCount(m.text));
        const double size = (th.desktop ? desktopEmojiFontSize(int(count)) : emojiFontSize(int(count))) * k;
        p.setFont(ts.bubbleText.withSize(size).font());
        p.setPen(colour);
        p.drawText(emoji, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, m.text.trimmed());
    }
    if (const QRectF pill = b.layout.rect(QStringLiteral("sender")); !pill.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(tc.servicePill);
        p.drawRoundedRect(pill, 10 * k, 10 * k);
        p.setFont(ts.bubbleSender.font());
        p.setPen(tc.onServicePill);
        // The name is inset by 8 on both sides, hence the 16 taken off the elision width. At k = 1
        // a pill 120 wide leaves 104 for the name. Change the two together.
        p.drawText(pill.adjusted(8 * k, 2 * k, -8 * k, -2 * k), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.bubbleSender, m.senderName, pill.width() - 16 * k));
    }
}

// Ties tile i to the rectangle named "album-i", so the items must stay in the order they were laid
// out in. Each tile passes its own message to the picture callback.
void paintAlbum(const BodyPaint& b) {
    const double k = b.ctx.theme->metrics.appScale();
    for (std::size_t i = 0; i < b.items.size(); ++i)
        b.picture(b.items[i], b.layout.rect(QStringLiteral("album-%1").arg(i)), kMessageRowMetrics.albumTileRadius * k);
}

void paintPicture(const BodyPaint& b) {
    const RowContext& ctx = b.ctx;
    const double k = ctx.theme->metrics.appScale();
    // The cap is applied before the scale, so both radii are in unscaled units.
    if (const QRectF r = b.layout.rect(QStringLiteral("media")); !r.isNull())
        b.picture(b.message, r, std::min(ctx.radius, kMessageRowMetrics.pictureRadiusMost) * k);
}

// The file's disc (its glyph, or the upload or download ring), its name and size.
void paintFile(const BodyPaint& b) {
    QPainter& p = b.p;
    const RowContext& ctx = b.ctx;
    const ChatMessage& m = b.message;
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const QColor subtext = own ? tc.bubbleOutMeta : tc.bubbleInSubtext;
    const double k = th.metrics.appScale();
    // The attachment is checked here because its name is read further down without another test.
    if (const QRectF r = b.layout.rect(QStringLiteral("file")); !r.isNull() && m.attachment) {
        const QRectF disc = b.layout.rect(QStringLiteral("file-disc"));
        p.setPen(Qt::NoPen);
        p.setBrush(own ? tc.bubbleOutIconFill : tc.bubbleInIconFill);
        p.drawEllipse(disc);
        const QColor ringColor = own ? tc.bubbleOutAccent : tc.bubbleIn;
        // The progress callback may be unset, which counts as no download.
        const std::optional<double> download = ctx.media.progress ? ctx.media.progress(m.id) : std::nullopt;
        // Sending is tested first, so an upload hides any download of the same message. An upload
        // without progress yet shows as 0.
        if (m.status == MessageStatus::sending) {
            // The upload ring, with its cancel cross.
            paintRadialProgress(p, disc, m.progress ? std::clamp(m.progress->fraction, 0.0, 1.0) : 0, 112,
                                {Qt::transparent, ringColor});
        } else if (download) {
            // Fetched to be opened: the download ring inside the disc.
            p.setBrush(Qt::NoBrush);
            // The arc sits 11 inside the disc on every side: at k = 1 a disc 44 wide holds a ring
            // 22 wide.
            p.setPen(QPen(ringColor, 2.5 * k, Qt::SolidLine, Qt::RoundCap));
            // drawArc counts in sixteenths of a degree: it starts at 90 * 16, the top, and a
            // negative span runs clockwise. Half done gives -2880. The floor of 0.08 gives -461,
            // so a stub is visible even at zero.
            const double fraction = std::clamp(*download, 0.0, 1.0);
            p.drawArc(disc.adjusted(11 * k, 11 * k, -11 * k, -11 * k), 90 * 16,
                      int(std::lround(-360 * 16 * std::max(fraction, 0.08))));
        } else {
            // The file glyph: a sheet with a folded corner.
            const QRectF sheet = QRectF(disc.center() - QPointF(7, 9) * k, QSizeF(14, 18) * k);
            QPainterPath glyph;
            glyph.moveTo(sheet.topLeft());
            // The top edge stops 5 short of the right side and the next line drops to 5 below the
            // corner, which cuts it off. closeSubpath draws the left edge.
            glyph.lineTo(sheet.right() - 5 * k, sheet.top());
            glyph.lineTo(sheet.right(), sheet.top() + 5 * k);
            glyph.lineTo(sheet.bottomRight());
            glyph.lineTo(sheet.bottomLeft());
            glyph.closeSubpath();
            p.fillPath(glyph, ringColor);
        }
        // The texts share one column from 10 past the disc to the right edge of the file
        // rectangle. With the disc ending at 54 and the rectangle at 254, x is 64 and w is 190 at
        // k = 1.
        const double x = disc.right() + 10 * k;
        const double w = r.right() - x;
        const QString name = m.attachment->name.isEmpty() ? bubble_text::file(ctx.russian) : m.attachment->name;
        p.setFont(ts.bubbleFileName.font());
        p.setPen(text);
        p.drawText(QRectF(x, r.top() + 2 * k, w, ts.bubbleFileName.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   elided(ts.bubbleFileName, name, w));
        // With no size text only the name is drawn. The size line starts 3 below the name's box,
        // which begins at 2 and is one line high.
        if (const QString sizeText = fileSizeLine(m, ctx.russian); !sizeText.isEmpty()) {
            p.setFont(ts.bubbleInfo.font());
            p.setPen(subtext);
            p.drawText(QRectF(x, r.top() + 5 * k + ts.bubbleFileName.lineHeight(), w, ts.bubbleInfo.lineHeight()),
                       Qt::AlignLeft | Qt::AlignVCenter, sizeText);
        }
    }
}

// The voice note's disc, waveform and speed, its transcribe button and words.
void paintVoice(const BodyPaint& b) {
    QPainter& p = b.p;
    const RowContext& ctx = b.ctx;
    const ChatMessage& m = b.message;
    const Theme& th = *ctx.theme;
    const ThemeColors& tc = th.colors;
    const ThemeText& ts = th.text;
    const bool own = m.isMine;
    const QColor text = own ? tc.bubbleOutText : tc.bubbleInText;
    const double k = th.metrics.appScale();
    if (const QRectF r = b.layout.rect(QStringLiteral("voice")); !r.isNull()) {
        const VoicePaint voice = voicePaintOf(ctx, m);
        paintVoiceBody(p, voice, b.layout.rect(QStringLiteral("voice-toggle")), b.layout.rect(QStringLiteral("waveform")),
                       b.layout.rect(QStringLiteral("voice-speed")));
        const QColor played = own ? tc.bubbleOutProgress : tc.bubbleInProgress;
        if (const QRectF button = b.layout.rect(QStringLiteral("voice-transcribe")); !button.isNull()) {
            // No transcript state at all draws the button closed and not loading.
            const std::optional<TranscriptState> t = ctx.voice.transcriptOf(m.id);
            TranscribeLook look;
            look.accent = played;
            look.radius = 8 * k;
            look.scale = k;
            look.open = t && t->open;
            look.loading = t && t->loading;
            look.spin = ctx.voice.transcribeSpin;
            paintTranscribeButton(p, button, look);
        }
        if (const QRectF words = b.layout.rect(QStringLiteral("transcription-text")); !words.isNull()) {
            const std::optional<TranscriptState> t = ctx.voice.transcriptOf(m.id);
            // Only a finished transcript can count as empty; one still without text but not done
            // keeps the normal colour. transcriptStyleOf makes the same test for the font size, so
            // the two conditions must stay alike.
            const bool none = t && t->done && t->text.trimmed().isEmpty();
            p.setFont(transcriptStyleOf(ts.bubbleText, t).font());
            p.setPen(none ? (own ? tc.bubbleOutMeta : tc.bubbleInSubtext) : text);
            p.drawText(words, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       t ? transcriptText(*t, ctx.russian) : QString());
        }
    }
}

// The sticker's picture without a bubble; a moving one draws elsewhere.
void paintSticker(const BodyPaint& b) {
    QPainter& p = b.p;
    const RowContext& ctx = b.ctx;
    const ChatMessage& m = b.message;
    const ThemeColors& tc = ctx.theme->colors;
    const double k = ctx.theme->metrics.appScale();
    // A moving sticker skips the whole block, placeholder included, so nothing is painted beneath
    // it.
    if (const QRectF r = b.layout.rect(QStringLiteral("sticker"));
        !r.isNull() && !(ctx.media.stickerMoving && ctx.media.stickerMoving(m.id))) {
        // A missing callback, no answer and a null image all end in the rounded placeholder.
        std::optional<QImage> image;
        if (ctx.pictures)
            image = ctx.pictures(m.id, r.size().toSize());
        if (image && !image->isNull()) {
            p.drawImage(r, *image);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(tc.mediaPlaceholder);
            p.drawRoundedRect(r, 16 * k, 16 * k);
        }
    }
}

// Music, a place, a shared contact, a call note, a round video.
void paintKinds(const BodyPaint& b) { paintKindBodies(b.p, b.layout, b.message, b.ctx); }

} // namespace

// Whitespace alone counts as no words. A style without a size is taken as 16, so the note becomes
// 12.8. It stands outside the unnamed namespaces because the header declares it.
TextStyle transcriptStyleOf(const TextStyle& text, const std::optional<TranscriptState>& state) {
    if (state && state->done && state->text.trimmed().isEmpty()) return text.withSize(0.8 * text.size.value_or(16));
    return text;
}

namespace {

// Without poll data nothing is drawn; the check also guards the dereference.
void paintPoll(const BodyPaint& b) {
    if (b.poll) paintPollBody(b.p, b.layout, b.message, b.ctx, *b.poll);
}

} // namespace

// Returns a null pointer for a row without a body, so callers must test before calling. Round
// videos and the other kinds share one painter. There is no default case, which lets a compiler
// warn when a new kind is not handled.
BodyPainter bodyPainter(BodyKind kind) {
    switch (kind) {
    case BodyKind::none: return nullptr;
    case BodyKind::emoji: return &paintEmoji;
    case BodyKind::sticker: return &paintSticker;
    case BodyKind::roundVideo: return &paintKinds;
    case BodyKind::album: return &paintAlbum;
    case BodyKind::picture: return &paintPicture;
    case BodyKind::file: return &paintFile;
    case BodyKind::voice: return &paintVoice;
    case BodyKind::kinds: return &paintKinds;
    case BodyKind::poll: return &paintPoll;
    }
    // Reached only by a value that is none of the listed kinds.
    return nullptr;
}

} // namespace tolm::bubble
