/*
 * Measures and paints the parts of a chat row that stand for a story: the mention cell, the
 * expired line, the preview picture and the header of a forwarded story. The mention cell takes
 * two steps: storyMentionLayout stores named rects in a RowLayout and paintStoryMention looks them
 * up, so names, fonts and texts must agree between the two. The painter chooses between the full
 * and the gone form by the rects it finds, not by asking the state again. Nothing is kept between
 * calls: message, StoryCellState and theme are passed in, and stills are asked of a
 * StoryCellSource that may be null.
 */
#include "features/chat/story_rows.h"

#include "features/media/media_formats.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/message_row_metrics.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

namespace {

constexpr StoryCellMetrics kCell = kStoryCellMetrics;

// Rounds to whole device pixels and holds each side at 1 or more, so even an empty box asks for a
// 1 by 1 picture. A 159 by 282.7 box at ratio 2 gives 318 by 565.
QSize pixelsOf(const QSizeF& size, double pixelRatio) {
    return {std::max(1, int(std::lround(size.width() * pixelRatio))),
            std::max(1, int(std::lround(size.height() * pixelRatio)))};
}

// Scaled to cover box, cut to it.
void drawCovered(QPainter& p, const QRectF& box, const QImage& image) {
    if (image.isNull()) return;
    // source is the size at which the image covers the box, and sx and sy turn that back into
    // image pixels. A 200 by 100 image over a 50 by 50 box: source is 100 by 50, both factors are
    // 2, and the cut is the middle 100 by 100 pixels, starting at x = 50.
    const QSizeF source = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // The floor of 1 keeps an empty box from dividing by zero.
    const double sx = image.width() / std::max(1.0, source.width());
    const double sy = image.height() / std::max(1.0, source.height());
    const QRectF cut((source.width() - box.width()) / 2 * sx, (source.height() - box.height()) / 2 * sy,
                     box.width() * sx, box.height() * sy);
    p.drawImage(box, image, cut);
}

TextStyle serviceStyle(const Theme& theme) { return theme.text.serviceText; }

QColor serviceColor(const Theme& theme) { return theme.text.serviceText.colorOr(theme.colors.onServicePill); }

double lineHeightOf(const QFont& font) { return QFontMetricsF(font).height(); }

} // namespace

QSizeF storyPictureSize(QSizeF available) {
    // Only the available width counts. The height follows from the capped width, so the frame
    // keeps its shape and may come out taller than available.height().
    const double w = std::min(available.width() * kCell.pictureShare, kCell.pictureMax);
    return {w, w * kCell.pictureRatio};
}

double storyMentionWidth(double screenWidth) { return kCell.mentionShare * screenWidth - kCell.mentionLess; }

// Has no floor of its own; storyMentionLayout raises a negative result to 0.
double storyMentionStill(double screenWidth) { return storyMentionWidth(screenWidth) - kCell.mentionStillLess; }

// A message with a story is either a mention or a share, never both; one without a story is
// neither.
bool isStoryMention(const ChatMessage& m) { return m.story && m.story->mention; }

bool isStoryShare(const ChatMessage& m) { return m.story && !m.story->mention; }

// Gives an empty string without a story. The own form names story->with; the other form names the
// author, or the message's sender when the reference carries no name.
QString storyMentionText(const ChatMessage& m, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    if (!m.story) return {};
    if (m.story->own) return l10n.textWith("storyCellMentionMine", {{"name", m.story->with}});
    const QString name = m.story->name.isEmpty() ? m.senderName : m.story->name;
    return l10n.textWith("storyCellMention", {{"name", name}});
}

// The general wording needs no name, so it also serves a message whose story reference is absent.
QString storyMentionGoneText(const ChatMessage& m, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    if (m.story && m.story->own) return l10n.textWith("storyCellMentionMineGone", {{"name", m.story->with}});
    return l10n.text("storyCellMentionGone");
}

QString storyReplyText(const StoryCellState& state, bool russian) {
    const AppLocalizations l10n = AppLocalizations::forRussian(russian);
    // Gone is tested before loading, so a story with both flags reads as expired.
    if (state.gone) return l10n.text("storyCellExpired");
    if (state.loading) return l10n.text("storyCellLoading");
    return l10n.text("storyCellStory");
}

QString storyForwardLabel(bool russian) { return AppLocalizations::forRussian(russian).text("storyCellForwarded"); }

ForwardedFrom storyForwardOrigin(const StoryRef& story, const StoryCellState& state) {
    ForwardedFrom origin;
    origin.name = story.name.isEmpty() ? state.peerName : story.name;
    // An empty id is left out because storyForwardColour picks a name colour as soon as userId is
    // set, without looking at its content.
    if (story.mxid && !story.mxid->isEmpty()) origin.userId = story.mxid;
    return origin;
}

QColor storyForwardColour(bool own, const ForwardedFrom& origin, const Theme& theme) {
    const ThemeColors& tc = theme.colors;
    if (own) return tc.bubbleOutLink;
    if (origin.userId) return tc.nameColor(avatarColorIndex(*origin.userId));
    return tc.bubbleInName;
}

// Icon size and gap must stay the same as in paintStoryExpired, or the text measured here would
// not fit there. A style without a size counts as 14, which makes the icon 16.
QSizeF storyExpiredSize(const TextStyle& style, bool russian) {
    const QString text = AppLocalizations::forRussian(russian).text("storyCellExpired");
    const QFont font = style.font();
    const double icon = style.size.value_or(14) + 2;
    return {icon + kCell.iconGap + QFontMetricsF(font).horizontalAdvance(text), std::max(icon, lineHeightOf(font))};
}

void paintStoryExpired(QPainter& p, const QRectF& box, const TextStyle& style, const QColor& color, bool russian) {
    const QString text = AppLocalizations::forRussian(russian).text("storyCellExpired");
    const double icon = style.size.value_or(14) + 2;
    paintGlyph(p, QRectF(box.left(), box.center().y() - icon / 2, icon, icon), Glyph::timer, color, icon);
    p.setFont(style.font());
    p.setPen(color);
    // The words get what is left after the icon and its gap, at least 0, and are elided to it. A
    // box narrower than storyExpiredSize therefore shortens the text instead of letting it run
    // out.
    const QRectF words(box.left() + icon + kCell.iconGap, box.top(), std::max(0.0, box.width() - icon - kCell.iconGap),
                       box.height());
    p.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, words.width()));
}

void paintStoryPicture(QPainter& p, const QRectF& box, double radius, const StoryRef& story,
                       const StoryCellState& state, const StoryCellSource* source, const Theme& theme,
                       double pixelRatio) {
    // The rounded clip below holds for backdrop, still and badge alike; save and restore keep it,
    // the pen and the font from reaching the caller's painter.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    // Painted first, so the box has a ground while there is no source or no still yet.
    p.fillRect(box, QColor::fromRgba(kCell.backdrop));
    if (source)
        if (const auto still = source->still(story, pixelsOf(box.size(), pixelRatio)); still && !still->isNull())
            drawCovered(p, box, *still);
    // A video takes its length from the reference alone: without one it shows no badge, even if
    // state.duration is set. Other media use state.duration, and photos are ruled out by the test
    // below.
    const std::optional<std::chrono::milliseconds> duration =
        story.media == StoryMedia::video ? story.duration : state.duration;
    if (duration && story.media != StoryMedia::photo) {
        const QString text = formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(*duration));
        const QFont font = theme.text.mediaTime.withSize(kCell.badgeText).font();
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        const QRectF badge(box.left() + kCell.badgeInset, box.top() + kCell.badgeInset,
                           size.width() + 2 * kCell.badgePadX, size.height() + 2 * kCell.badgePadY);
        QPainterPath pill;
        pill.addRoundedRect(badge, kCell.badgeRadius, kCell.badgeRadius);
        p.fillPath(pill, QColor::fromRgba(kCell.badgeColor));
        p.setFont(font);
        p.setPen(theme.colors.onMediaOverlay);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    p.restore();
}

RowLayout storyMentionLayout(double width, const ChatMessage& m, const StoryCellState& state, const Theme& theme,
                             QSizeF window, bool russian, double k) {
    RowLayout layout;
    layout.width = width;
    layout.bubbleless = true;
    // The same margin stands above and below the cell: both forms start at top and add it once
    // more to the row's height.
    const double top = kMessageRowMetrics.lines.servicePillTop * k + 4 * k;
    const TextStyle style = serviceStyle(theme);
    // A cell that fills the room keeps 8 * k free on either side, since it is centred in the row.
    // A row narrower than 16 * k leaves 0.
    const double room = std::max(0.0, width - 16 * k);
    if (state.gone) {
        const QString text = storyMentionGoneText(m, russian);
        const QFont font = style.font();
        const double icon = kCell.iconShare * style.size.value_or(14);
        const double pad = kCell.mentionPad * k;
        // If the text wants more than room, the cell stops at room and paintStoryMention elides
        // the text.
        const double w = std::min(room, icon + kCell.iconGap * k + QFontMetricsF(font).horizontalAdvance(text) + 2 * pad);
        const double h = std::max(icon, lineHeightOf(font)) + pad;
        layout.rects[QStringLiteral("story-mention-expired")] = QRectF((width - w) / 2, top, w, h);
        layout.height = top + h + top;
        return layout;
    }
    // Dividing by k lets the share and the subtraction work in app pixels before the result is
    // scaled back. With k = 2 and a window 800 wide, storyMentionWidth is given 400.
    const double w = std::min(room, std::max(0.0, storyMentionWidth(window.width() / k) * k));
    const double still = std::max(0.0, std::min(w - 2 * kCell.mentionPad * k, storyMentionStill(window.width() / k) * k));
    const QFont font = style.withSize(kCell.mentionText).font();
    // Wrapping in a box of practically endless height yields the height the text needs. The
    // painter has to use the same font, width and wrap flag, or the lines would break elsewhere
    // and run into the button.
    const QRectF textBox = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, std::max(1.0, w - 2 * kCell.mentionPad * k), 1e6), Qt::AlignHCenter | Qt::TextWordWrap,
        storyMentionText(m, russian));
    const double pad = kCell.mentionPad * k;
    const double left = (width - w) / 2;
    // From here y runs downward, moved on by each part's height and a gap. The rect of the whole
    // cell is stored last, as its height is known only then.
    double y = top + pad;
    layout.rects[QStringLiteral("story-mention-still")] = QRectF(left + (w - still) / 2, y, still, still);
    y += still + kCell.mentionGap * k;
    layout.rects[QStringLiteral("story-mention-text")] = QRectF(left + pad, y, w - 2 * pad, std::ceil(textBox.height()));
    y += std::ceil(textBox.height()) + kCell.mentionGap * k;
    const QFont pillFont = style.withSize(kCell.mentionText).withWeight(600).font();
    const double pillW = QFontMetricsF(pillFont).horizontalAdvance(AppLocalizations::forRussian(russian).text("storyCellView")) +
                         2 * kCell.mentionPillPad * k;
    layout.rects[QStringLiteral("story-mention-view")] =
        QRectF(left + (w - pillW) / 2, y, pillW, kCell.mentionPillHeight * k);
    y += kCell.mentionPillHeight * k + pad;
    layout.rects[QStringLiteral("story-mention")] = QRectF(left, top, w, y - top);
    layout.height = y + top;
    return layout;
}

void paintStoryMention(QPainter& p, const RowLayout& layout, const ChatMessage& m, const StoryCellState& state,
                       const StoryCellSource* source, const Theme& theme, bool russian, double pixelRatio) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& tc = theme.colors;
    const TextStyle style = serviceStyle(theme);
    const QColor ink = serviceColor(theme);
    p.setPen(Qt::NoPen);
    if (const QRectF box = layout.rect(QStringLiteral("story-mention-expired")); !box.isNull()) {
        p.setBrush(tc.servicePill);
        p.drawRoundedRect(box, kCell.lineRadius, kCell.lineRadius);
        const double icon = kCell.iconShare * style.size.value_or(14);
        const QString text = storyMentionGoneText(m, russian);
        const QFont font = style.font();
        const double textW = QFontMetricsF(font).horizontalAdvance(text);
        // Icon, gap and words are centred as one line, cut to the box less its padding, so the
        // icon moves left as the text grows.
        const double lineW = std::min(box.width() - 2 * kCell.mentionPad, icon + kCell.iconGap + textW);
        const double x = box.center().x() - lineW / 2;
        paintGlyph(p, QRectF(x, box.center().y() - icon / 2, icon, icon), Glyph::timer, ink, icon);
        p.setFont(font);
        p.setPen(ink);
        const QRectF words(x + icon + kCell.iconGap, box.top(), lineW - icon - kCell.iconGap, box.height());
        p.drawText(words, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, words.width()));
        // This form leaves early, so it needs its own restore to match the save at the top.
        p.restore();
        return;
    }
    const QRectF box = layout.rect(QStringLiteral("story-mention"));
    p.setBrush(tc.servicePill);
    p.drawRoundedRect(box, kCell.mentionRadius, kCell.mentionRadius);
    // The still in its ring: the gradient while unread, else a quiet ring.
    const QRectF ring = layout.rect(QStringLiteral("story-mention-still"));
    // Without a story or a place for it only the still and its ring are skipped; text and button
    // are painted all the same.
    if (!ring.isNull() && m.story) {
        const QRectF inner = ring.adjusted(state.unread ? kCell.unreadInset : kCell.readInset,
                                           state.unread ? kCell.unreadInset : kCell.readInset,
                                           -(state.unread ? kCell.unreadInset : kCell.readInset),
                                           -(state.unread ? kCell.unreadInset : kCell.readInset));
        QPainterPath circle;
        circle.addEllipse(inner);
        // A nested save, so that the circular clip ends with the still and does not hold the ring
        // to the inner circle.
        p.save();
        p.setClipPath(circle);
        p.fillRect(inner, QColor::fromRgba(kCell.backdrop));
        if (source)
            if (const auto still = source->still(*m.story, pixelsOf(inner.size(), pixelRatio)); still && !still->isNull())
                drawCovered(p, inner, *still);
        p.restore();
        // A pen is centred on its path, so the path lies half a pen inside the rect: 2 in for a
        // width of 4. The read ring draws the same path with half the pen, and its outer edge ends
        // further in.
        const QRectF stroke = ring.adjusted(kCell.ringWidth / 2, kCell.ringWidth / 2, -kCell.ringWidth / 2,
                                            -kCell.ringWidth / 2);
        if (state.unread) {
            QLinearGradient gradient(stroke.topLeft(), stroke.bottomRight());
            gradient.setColorAt(0, QColor::fromRgba(theme.isDark() ? kCell.ringDarkFrom : kCell.ringLightFrom));
            gradient.setColorAt(1, QColor::fromRgba(theme.isDark() ? kCell.ringDarkTo : kCell.ringLightTo));
            p.setPen(QPen(QBrush(gradient), kCell.ringWidth));
        } else {
            QColor read = ink;
            read.setAlpha(kCell.readRingAlpha);
            p.setPen(QPen(read, kCell.ringWidth / 2));
        }
        // The brush still holds the cell's fill here and would cover the still.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(stroke);
    }
    p.setFont(style.withSize(kCell.mentionText).font());
    p.setPen(ink);
    p.drawText(layout.rect(QStringLiteral("story-mention-text")), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               storyMentionText(m, russian));
    const QRectF pill = layout.rect(QStringLiteral("story-mention-view"));
    QColor fill = ink;
    fill.setAlpha(kCell.mentionPillAlpha);
    // Without this the pill would be outlined in the pen set for the text.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, kCell.mentionPillRadius, kCell.mentionPillRadius);
    p.setFont(style.withSize(kCell.mentionText).withWeight(600).font());
    p.setPen(ink);
    p.drawText(pill, Qt::AlignCenter, AppLocalizations::forRussian(russian).text("storyCellView"));
    p.restore();
}

} // namespace tolm::bubble
