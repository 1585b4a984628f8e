/*
 * Paints the archive row and the band that answers a pull, and turns mouse input on the row into
 * tapped, swiped and menuRequested. parts() computes the row's rectangles from its width and the
 * unread count, and paintEvent() draws into them. A drag to the left moves offset_, which shifts
 * the painted row off a coloured band beneath it; on release settle() animates it to its end
 * place. The row changes nothing about the archive itself: it reports the gesture and gets its new
 * state through setArchive().
 */
#include "features/chat_list/archive_row.h"

#include "features/chat_list/tile_glyphs.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/badges.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

void paintArchiveAvatar(QPainter& p, const QRectF& box, const Theme& theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.archiveAvatar);
    p.drawEllipse(box);
    // The glyph takes half the avatar's width and shares its centre: an avatar of 52 holds a glyph
    // of 26, one of 80 a glyph of 40.
    const double glyph = box.width() / 2;
    paintArchiveGlyph(p, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                      theme.colors.onAccent);
    p.restore();
}

ArchivePullHint::ArchivePullHint(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("archive-pull"));
    // The mouse goes through the band, so it does not take the drag from what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArchivePullHint::setDistance(double distance) {
    // The full distance is kept for reveals(), while the height stops growing at the reveal
    // distance. Distances are unscaled; the theme's scale comes in with the height alone.
    distance_ = std::max(0.0, distance);
    const double k = Theme::of(this).metrics.scale;
    setFixedHeight(int(std::lround(std::min(distance_, kChatListMetrics.archive.pullReveal) * k)));
    update();
}

// The same comparison as in ArchiveEntry::pullEnded(), so the band promises a reveal exactly when
// letting go brings one. Change both together.
bool ArchivePullHint::reveals() const { return distance_ >= kChatListMetrics.archive.pullReveal; }

QString ArchivePullHint::text() const {
    return AppLocalizations::of(this).text(reveals() ? "archivePullRelease" : "archivePullHint");
}

void ArchivePullHint::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    // The bands of the archive row's swipe: the pin band, then the hide band.
    p.fillRect(rect(), reveals() ? theme.colors.swipeMuted : theme.colors.swipeAccent);
    const TextStyle& style = theme.text.badge;
    p.setFont(style.font());
    p.setPen(theme.colors.onAccent);
    p.drawText(rect(), Qt::AlignCenter, text());
}

ArchiveRow::ArchiveRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("archive-row"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool ArchiveRow::desktop() const { return Theme::of(this).desktop; }

QSize ArchiveRow::sizeHint() const { return {300, desktop() ? 62 : 70}; }

void ArchiveRow::setArchive(TabChats archive, bool hidden) {
    archive_ = std::move(archive);
    hidden_ = hidden;
    // Set again with every new archive, using the same two heights as sizeHint(); the fixed
    // offsets in parts() are laid out for them.
    setFixedHeight(desktop() ? 62 : 70);
    update();
}

// The key "archive-unread" is missing when nothing is unread, so a reader must look it up with
// find(); the other three keys are always there.
std::map<QString, QRectF> ArchiveRow::parts() const {
    const Theme& theme = Theme::of(this);
    const double w = width();
    std::map<QString, QRectF> out;
    UnreadBadgeLook look;
    look.count = archiveUnread(archive_);
    look.muted = true;
    look.size = desktop() ? BadgeSize::desktop : BadgeSize::chat;
    const QSizeF badge = look.count > 0 ? unreadBadgeSize(look, theme) : QSizeF();
    if (desktop()) {
        out[QStringLiteral("archive-avatar")] = QRectF(10, 8, 46, 46);
        out[QStringLiteral("title")] = QRectF(68, 10, w - 78, theme.text.chatName.lineHeight());
        double end = w - 10;
        if (look.count > 0) {
            out[QStringLiteral("archive-unread")] = QRectF(end - badge.width(), 34, badge.width(), badge.height());
            end -= badge.width() + 6;
        }
        out[QStringLiteral("archive-names")] = QRectF(68, 34, std::max(0.0, end - 68), theme.text.chatPreview.lineHeight());
    } else {
        out[QStringLiteral("archive-avatar")] = QRectF(11, 9, 52, 52);
        out[QStringLiteral("title")] = QRectF(76, 14, std::max(0.0, w - 15 - 76), theme.text.chatName.lineHeight());
        // The second line is filled from the right: the badge goes first and the names get the
        // rest. At width 400 with a badge 24 wide, end is 384.33, the badge starts at 360.33, end
        // drops to 348.33 and the names are 272.33 wide. The lower bound of 0 keeps a very narrow
        // row from giving a negative width.
        double end = w - 15.67;
        if (look.count > 0) {
            out[QStringLiteral("archive-unread")] = QRectF(end - badge.width(), 38, badge.width(), badge.height());
            end -= badge.width() + 12;
        }
        out[QStringLiteral("archive-names")] = QRectF(76, 39, std::max(0.0, end - 76), theme.text.chatPreview.lineHeight());
    }
    return out;
}

void ArchiveRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(0, 0, width(), height());
    if (offset_ != 0) {
        // The band under the row: pinning back, or hiding.
        p.fillRect(row, hidden_ ? theme.colors.swipeAccent : theme.colors.swipeMuted);
        // 29 + 28 + 29 = 86: the icon is centred in a strip 86 wide at the right edge, the side a
        // left swipe uncovers first.
        const QRectF icon(width() - 86 + 29, (height() - 28) / 2, 28, 28);
        if (hidden_) paintPinGlyph(p, icon, QColor(Qt::white));
        else paintArchiveGlyph(p, icon, QColor(Qt::white));
        // The band and icon are painted before the shift and stay in place; what follows moves
        // with the row. The background fill must come next, or the band would show through behind
        // the texts.
        p.translate(offset_, 0);
        p.fillRect(row, theme.colors.background);
    }
    if (hover_ && desktop()) p.fillRect(row, theme.colors.rowHover);
    const auto r = parts();
    paintArchiveAvatar(p, r.at(QStringLiteral("archive-avatar")), theme);
    const TextStyle& name = theme.text.chatName;
    const QFont nameFont = name.font();
    const QFontMetricsF nameMetrics(nameFont);
    const QRectF title = r.at(QStringLiteral("title"));
    p.setFont(nameFont);
    p.setPen(name.colorOr(theme.colors.chatNameText));
    // drawText() at a point expects the baseline, so the text is centred in its line first: with a
    // line of 20, a font height of 16 and an ascent of 12, the baseline lies 2 + 12 = 14 under the
    // top.
    p.drawText(QPointF(title.left(), title.top() + (name.lineHeight() - nameMetrics.height()) / 2 + nameMetrics.ascent()),
               nameMetrics.elidedText(l10n.text(desktop() ? "archiveNameDesktop" : "archiveName"), Qt::ElideRight,
                                      title.width()));
    // The names, cut with an ellipsis at the end of their room.
    const TextStyle& preview = theme.text.chatPreview;
    const QRectF names = r.at(QStringLiteral("archive-names"));
    const auto pieces = desktop() ? desktopArchiveLine(l10n, archive_.all()) : archiveNames(l10n, archive_);
    double x = names.left();
    for (const ArchiveName& piece : pieces) {
        const QFont font = piece.unread ? preview.withWeight(desktop() ? 600 : 500).font() : preview.font();
        const QFontMetricsF metrics(font);
        const double room = names.right() - x;
        if (room <= 0) break;
        const QString text = metrics.elidedText(piece.text, Qt::ElideRight, room);
        p.setFont(font);
        p.setPen(piece.unread ? theme.colors.chatNameText : theme.colors.chatPreviewText);
        p.drawText(QPointF(x, names.top() + (preview.lineHeight() - metrics.height()) / 2 + metrics.ascent()), text);
        // A shortened piece ends the line, even if its ellipsis left a few pixels over. Otherwise
        // the next piece, perhaps in another weight, starts where this one ended.
        if (text != piece.text) break;
        x += metrics.horizontalAdvance(text);
    }
    if (const auto it = r.find(QStringLiteral("archive-unread")); it != r.end()) {
        // Count, muted and size must equal those in parts(), where the badge's rectangle was
        // measured from them.
        UnreadBadgeLook look;
        look.count = archiveUnread(archive_);
        look.muted = true;
        look.size = desktop() ? BadgeSize::desktop : BadgeSize::chat;
        paintUnreadBadge(p, it->second.topLeft(), look, theme);
    }
}

void ArchiveRow::mousePressEvent(QMouseEvent* event) {
    press_ = event->position();
    swiping_ = false;
    // A new press stops a running animation, so that it and the drag do not both write offset_.
    settling_.cancel();
}

void ArchiveRow::mouseMoveEvent(QMouseEvent* event) {
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    const double dx = event->position().x() - press_->x();
    // A swipe begins once the pointer is past the slop to the left and has moved less up or down
    // than sideways: 30 left and 20 down can begin one, 30 left and 40 down cannot. Once begun, it
    // goes on whatever the angle.
    if (!swiping_ && -dx > kChatListMetrics.archive.swipeSlop && std::abs(event->position().y() - press_->y()) < -dx) swiping_ = true;
    if (!swiping_) return;
    // Dragging back to the right of the press point leaves the row at 0, and it cannot go further
    // left than its own width.
    offset_ = std::clamp(dx, -double(width()), 0.0);
    update();
}

void ArchiveRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_) return;
    press_.reset();
    if (swiping_) {
        swiping_ = false;
        const bool accepted = -offset_ >= kChatListMetrics.archive.swipeAccept * width();
        // Hiding carries the row away; pinning springs back.
        settle(accepted && !hidden_ ? -width() : 0);
        // Emitted after settle(), which has already chosen its target by the old hidden_; a
        // receiver may call setArchive() and change it.
        if (accepted) Q_EMIT swiped();
        // A swipe ends here even when it was too short, so it does not count as a tap as well.
        return;
    }
    // Releasing outside the row drops the tap or the menu.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::RightButton) Q_EMIT menuRequested(event->globalPosition().toPoint());
    else if (event->button() == Qt::LeftButton) Q_EMIT tapped();
}

void ArchiveRow::settle(double to) {
    const double from = offset_;
    // The elapsed time is shared with the callback because it must last from tick to tick. It is
    // capped at the duration, so a late tick cannot carry the row past its target.
    auto elapsed = std::make_shared<double>(0);
    AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
    settling_ = ticker.listen([this, from, to, elapsed](double ms) {
        *elapsed = std::min(kChatListMetrics.archive.swipeBackMs, *elapsed + ms);
        offset_ = from + (to - from) * quinticOut(*elapsed / kChatListMetrics.archive.swipeBackMs);
        update();
        if (*elapsed >= kChatListMetrics.archive.swipeBackMs) settling_.cancel();
    });
}

void ArchiveRow::enterEvent(QEnterEvent* event) {
    // Hover is tracked in both layouts, but paintEvent() shows it on the desktop only.
    hover_ = true;
    update();
    QWidget::enterEvent(event);
}

void ArchiveRow::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace tolm::chatlist
