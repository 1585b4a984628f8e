/*
 * Measures and paints the comments button and the side counter, from the counters and theme passed
 * in and with nothing kept between calls. The button runs from left to right as lead, label and
 * chevron. Its width and its painting use the same label and face helpers, so a box of the wanted
 * width holds the whole label. A missing comment count is treated as 0.
 */
#include "features/chat/post_comments_button.h"

#include "data/telegram/telegram_text.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/comments_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

namespace {

// The size already includes the scale, so a width measured with this style must not be multiplied
// by k again.
TextStyle commentsLabelStyle(const Theme& theme) {
    const double k = theme.metrics.appScale();
    TextStyle style = theme.text.bubbleText.withSize(kCommentsButton.labelSize * k).withWeight(kCommentsButton.labelWeight);
    style.height = kCommentsButton.labelLineHeight;
    return style;
}

} // namespace

QString commentsButtonLabel(std::int64_t count, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    if (count == 0) return l10n.text("commentsLeave");
    return l10n.plural("commentsButton", count);
}

// No comments means no faces, even if recent still lists people; otherwise three at most.
std::size_t commentFacesShown(const PostCounters& counters) {
    if (counters.comments.value_or(0) == 0) return 0;
    return std::min<std::size_t>(counters.recent.size(), 3);
}

// Zero is answered first because faces - 1 would wrap around on an unsigned 0. With a step of 17
// and a face of 24, three faces take 2 x 17 + 24 = 58 before scaling.
double commentFacesWidth(std::size_t faces, double k) {
    if (faces == 0) return 0;
    return (double(faces - 1) * kCommentFaces.step + kCommentFaces.face) * k;
}

double commentsButtonHeight(double k) { return kCommentsButton.height * k; }

double commentsButtonWidth(const PostCounters& counters, const Theme& theme, bool russian) {
    const double k = theme.metrics.appScale();
    const std::size_t faces = commentFacesShown(counters);
    const double lead = faces > 0 ? commentFacesWidth(faces, k) : kCommentsButton.glyph * k;
    const QString label = commentsButtonLabel(counters.comments.value_or(0), russian);
    const double labelWidth = QFontMetricsF(commentsLabelStyle(theme).font()).horizontalAdvance(label);
    const auto& m = kCommentsButton;
    // Lead and label are in final units, so only the gaps and the chevron take k. Rounding up
    // keeps the label from being elided for want of a fraction.
    return std::ceil((m.padStart + m.gapAfterLead + m.gapBeforeChevron + m.chevron + m.padEnd) * k + lead +
                     labelWidth);
}

void paintCommentsButton(QPainter& p, const QRectF& box, const PostCounters& counters, bool own, const Theme& theme,
                         bool russian, double pixelRatio, const FacePictures& pictures) {
    const ThemeColors& tc = theme.colors;
    const double k = theme.metrics.appScale();
    const auto& m = kCommentsButton;
    const QColor accent = own ? tc.bubbleOutLink : tc.bubbleInLink;
    const QColor line = own ? tc.bubbleOutMeta : tc.bubbleInMeta;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The hairline across the top: one physical pixel.
    QColor hair = line;
    hair.setAlphaF(hair.alphaF() * m.hairlineAlpha);
    // At a pixel ratio of 2 the line is 0.5 units thick; ratios below 1 count as 1.
    const double hairWidth = 1.0 / std::max(1.0, pixelRatio);
    p.fillRect(QRectF(box.left() + m.hairlineInset * k, box.top(), std::max(0.0, box.width() - 2 * m.hairlineInset * k),
                      hairWidth),
               hair);
    const QRectF inner = box.adjusted(m.padStart * k, m.padTop * k, -m.padEnd * k, 0);
    double x = inner.left();
    const std::size_t faces = commentFacesShown(counters);
    if (faces > 0) {
        const double facesW = commentFacesWidth(faces, k);
        const double top = inner.center().y() - kCommentFaces.height * k / 2;
        // The ring takes the bubble's own colour, the first of its gradient if it has one, so that
        // overlapping faces look set apart.
        const QColor ringColour = own ? (tc.bubbleOutGradient.empty() ? tc.bubbleOutAccent : tc.bubbleOutGradient.front())
                                      : tc.bubbleIn;
        // From the last to the first: the first commenter lies on top.
        for (std::size_t i = faces; i-- > 0;) {
            const PostReplier& who = counters.recent[i];
            const double left = x + (double(i) * kCommentFaces.step + kCommentFaces.firstLeft) * k;
            const double ringSide = (kCommentFaces.face + 2 * kCommentFaces.ring) * k;
            const QRectF ring(left, top, ringSide, ringSide);
            p.setPen(Qt::NoPen);
            p.setBrush(ringColour);
            p.drawEllipse(ring);
            const QRectF face = ring.adjusted(kCommentFaces.ring * k, kCommentFaces.ring * k, -kCommentFaces.ring * k,
                                              -kCommentFaces.ring * k);
            std::optional<QImage> picture;
            // The callback is tested first, as calling an empty std::function throws. It is asked
            // for device pixels: a face 24 wide at a ratio of 2 asks for 48. With no picture an
            // empty image goes to paintAvatar.
            if (who.avatar && pictures) picture = pictures(*who.avatar, int(std::ceil(face.width() * pixelRatio)));
            paintAvatar(p, face, theme, who.avatar.value_or(who.name), who.name, picture.value_or(QImage()));
        }
        x += facesW;
    } else {
        paintGlyph(p, QRectF(x, inner.top(), m.glyph * k, inner.height()), Glyph::chat_bubble_outline, accent,
                   m.glyph * k);
        x += m.glyph * k;
    }
    x += m.gapAfterLead * k;
    const double chevron = m.chevron * k;
    // The label gets what is left between lead and chevron. In a box narrower than wanted this
    // shrinks, down to 0, and the label is elided to it.
    const QRectF labelBox(x, inner.top(), std::max(0.0, inner.right() - chevron - m.gapBeforeChevron * k - x),
                          inner.height());
    const TextStyle style = commentsLabelStyle(theme);
    p.setFont(style.font());
    p.setPen(accent);
    const QString label = commentsButtonLabel(counters.comments.value_or(0), russian);
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(label, Qt::ElideRight, labelBox.width()));
    paintGlyph(p, QRectF(inner.right() - chevron, inner.top(), chevron, inner.height()), Glyph::chevron_right, accent,
               chevron);
    p.restore();
}

QSizeF commentsSideSize(const PostCounters& counters, double k) {
    const auto& m = kCommentsSide;
    return QSizeF(m.width, counters.comments.value_or(0) >= 1 ? m.tallHeight : m.shortHeight) * k;
}

void paintSideComments(QPainter& p, const QRectF& box, const PostCounters& counters, const Theme& theme) {
    const ThemeColors& tc = theme.colors;
    const double k = theme.metrics.appScale();
    const auto& m = kCommentsSide;
    const std::int64_t count = counters.comments.value_or(0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tc.servicePill);
    // Half the width as the radius gives a circle while the box is square and a pill when it is
    // taller.
    p.drawRoundedRect(box, box.width() / 2, box.width() / 2);
    const TextStyle label = theme.text.datePill;
    const double glyph = m.glyph * k;
    // Glyph and count are centred as one block; without a count the glyph is centred alone. A
    // glyph of 16, a gap of 2 and a line of 14 make 32, so in a box 50 high the block starts 9
    // down.
    const double labelH = count > 0 ? label.lineHeight() + m.countGap * k : 0;
    const double top = box.center().y() - (glyph + labelH) / 2;
    paintGlyph(p, QRectF(box.left(), top, box.width(), glyph), Glyph::chat_bubble_outline, tc.onServicePill, glyph);
    if (count > 0) {
        p.setFont(label.font());
        p.setPen(label.colorOr(tc.onServicePill));
        p.drawText(QRectF(box.left(), top + glyph + m.countGap * k, box.width(), label.lineHeight()),
                   Qt::AlignHCenter | Qt::AlignTop, telegramShortNumber(count));
    }
    p.restore();
}

} // namespace tolm::bubble
