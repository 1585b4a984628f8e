/*
 * Draws a group's members as rows of equal height on one widget, with no child widget per row.
 * setMembers fills two vectors that share an index: the members and, for each, whether it has a
 * menu button. The height, painting and hit testing are all computed from a row number times the
 * scaled row height, so these must change together. Taps leave through the two callbacks, with the
 * button's rectangle tested before the row as a whole.
 */
#include "features/chat_info/member_list_view.h"

#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Window pixels per app pixel: the rows' measures grow with their text.
double scaleAt(const QWidget* w) { return Theme::of(w).metrics.appScale(); }

} // namespace

MemberListView::MemberListView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("member-list"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The predicate is asked once per member here and not kept, so a change in what the user may
// remove needs a new call. An empty predicate leaves all rows without a menu.
void MemberListView::setMembers(std::vector<ChatMember> members, std::function<bool(const ChatMember&)> removable) {
    members_ = std::move(members);
    // Sized together with members_: the other methods index both vectors with the same row number
    // without a second check.
    removable_.assign(members_.size(), false);
    if (removable)
        for (std::size_t i = 0; i < members_.size(); ++i) removable_[i] = removable(members_[i]);
    // The height follows the number of rows, so it is fixed again for every new list; an empty
    // list gives height 0.
    setFixedHeight(heightForWidth(width()));
    updateGeometry();
    update();
}

void MemberListView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A style change comes with a new interface scale: the rows' height with it.
    if (event->type() == QEvent::StyleChange) {
        setFixedHeight(heightForWidth(width()));
        updateGeometry();
    }
}

// The width plays no part because rows never wrap. The product is rounded up once for the whole
// list, not per row: 3 rows of 50.5 give 152, so the last row isn't cut.
int MemberListView::heightForWidth(int) const {
    return int(std::ceil(double(members_.size()) * kChatInfoMetrics.members.rowHeight * scaleAt(this)));
}

QSize MemberListView::sizeHint() const { return {360, heightForWidth(360)}; }

// The button's right edge lies 8 app pixels inside the widget's right edge, and the button is
// centred in the row's height. Painting, hit testing and the text's right limit all take it from
// here.
QRectF MemberListView::menuRect(int row) const {
    const double k = scaleAt(this);
    return QRectF(width() - (8 + kChatInfoMetrics.members.menuSide) * k, (row * kChatInfoMetrics.members.rowHeight + (kChatInfoMetrics.members.rowHeight - kChatInfoMetrics.members.menuSide) / 2) * k, kChatInfoMetrics.members.menuSide * k,
                  kChatInfoMetrics.members.menuSide * k);
}

std::optional<QString> MemberListView::roleLabelOf(const ChatMember& member) const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    switch (member.role()) {
    case MemberRole::owner: return l10n.text("chatInfoRoleOwner");
    case MemberRole::admin: return l10n.text("chatInfoRoleAdmin");
    default: return std::nullopt;
    }
}

QString MemberListView::subtitleOf(const ChatMember& member) const {
    if (member.invited) return AppLocalizations::of(this).text("chatInfoInvited");
    return member.userId;
}

// Gives an empty string for a row out of range. The room ends 8 app pixels before the menu button,
// or before a 6 pixel margin where there is none; paintEvent gives the subtitle the same width, so
// the two must change together.
QString MemberListView::shownSubtitle(int row) const {
    if (row < 0 || row >= int(members_.size())) return {};
    const Theme& theme = Theme::of(this);
    const double k = theme.metrics.appScale();
    const double end = removable_[std::size_t(row)] ? menuRect(row).left() : width() - 6.0 * k;
    const double room = std::max(0.0, end - kChatInfoMetrics.members.textStart * k - 8 * k);
    // A long handle ends with "…" rather than being cut at the row's end.
    return QFontMetricsF(theme.text.rowSubtitle.font())
        .elidedText(subtitleOf(members_[std::size_t(row)]), Qt::ElideRight, room);
}

bool MemberListView::hasMenu(const QString& userId) const {
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].userId == userId) return removable_[i];
    return false;
}

// Compares the key with the keys built for each member in turn. A known member without a menu or a
// role label gives nullopt for that part, as an unknown key does.
std::optional<QRectF> MemberListView::rectOf(const QString& key) const {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const QString& id = members_[i].userId;
        const double rowHeight = kChatInfoMetrics.members.rowHeight * scaleAt(this);
        const QRectF row(0, double(i) * rowHeight, width(), rowHeight);
        if (key == QStringLiteral("member-") + id) return row;
        if (key == QStringLiteral("member-menu-") + id) return removable_[i] ? std::optional(menuRect(int(i))) : std::nullopt;
        if (key == QStringLiteral("role-") + id) {
            const std::optional<QString> role = roleLabelOf(members_[i]);
            if (!role) return std::nullopt;
            const Theme& theme = Theme::of(this);
            const QFontMetricsF name(theme.text.rowTitle.font());
            const QFontMetricsF label(theme.text.roleLabel.font());
            const double w = label.horizontalAdvance(*role);
            const double k = theme.metrics.appScale();
            const double end = removable_[i] ? menuRect(int(i)).left() : width() - 6.0 * k;
            // The label's left edge and width match paintEvent, where roleWidth is the label plus
            // the 10 pixels kept free at its right.
            return QRectF(end - w - 10 * k, row.top() + 8 * k, w, theme.text.rowTitle.lineHeight());
        }
    }
    return std::nullopt;
}

void MemberListView::paintEvent(QPaintEvent* event) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = QRectF(event->rect());
    const double k = theme.metrics.appScale();
    const double rowHeight = kChatInfoMetrics.members.rowHeight * k;
    const double side = kChatInfoMetrics.members.avatar * k;
    const double textStart = kChatInfoMetrics.members.textStart * k;
    // The dirty area becomes a range of rows: with rows 60 high, an area from 130 to 200 gives
    // rows 2 to 3. With no members last is -1 and the loop doesn't run.
    const int first = std::max(0, int(std::floor(dirty.top() / rowHeight)));
    const int last = std::min(int(members_.size()) - 1, int(std::floor(dirty.bottom() / rowHeight)));
    const QFont nameFont = theme.text.rowTitle.font();
    const QFont subFont = theme.text.rowSubtitle.font();
    const QFont roleFont = theme.text.roleLabel.font();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF roleMetrics(roleFont);
    const double nameHeight = theme.text.rowTitle.lineHeight();
    const double subHeight = theme.text.rowSubtitle.lineHeight();
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The two role words are looked up once per paint instead of once per row.
    const QString owner = l10n.text("chatInfoRoleOwner");
    const QString admin = l10n.text("chatInfoRoleAdmin");
    for (int i = first; i <= last; ++i) {
        const ChatMember& m = members_[std::size_t(i)];
        const double top = i * rowHeight;
        const QRectF avatar(kChatInfoMetrics.members.start * k, top + (rowHeight - side) / 2, side, side);
        paintAvatarPlaceholder(p, avatar, theme, m.userId, m.name);
        const bool menu = removable_[std::size_t(i)];
        const double end = menu ? menuRect(i).left() : width() - 6.0 * k;
        const MemberRole role = m.role();
        const QString roleText = role == MemberRole::owner ? owner : role == MemberRole::admin ? admin : QString();
        // Includes the 10 pixel gap at the label's right; a plain member has width 0, so the name
        // gets that room as well.
        const double roleWidth = roleText.isEmpty() ? 0 : roleMetrics.horizontalAdvance(roleText) + 10 * k;
        const double textTop = top + (rowHeight - nameHeight - subHeight) / 2;
        // The role label keeps its full width and the name gives way: it is elided to what is
        // left, never below 0. With end at 300, text starting at 70 and a roleWidth of 50, the
        // name gets 300 - 70 - 50 - 8 = 172.
        const double nameWidth = std::max(0.0, end - textStart - roleWidth - 8 * k);
        p.setFont(nameFont);
        p.setPen(theme.colors.text);
        p.drawText(QRectF(textStart, textTop, nameWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(m.name, Qt::ElideRight, nameWidth));
        if (!roleText.isEmpty()) {
            p.setFont(roleFont);
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRectF(end - roleWidth, textTop, roleWidth - 10 * k, nameHeight),
                       Qt::AlignRight | Qt::AlignVCenter, roleText);
        }
        p.setFont(subFont);
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(textStart, textTop + nameHeight, std::max(0.0, end - textStart - 8 * k), subHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, shownSubtitle(i));
        if (menu) paintGlyph(p, menuRect(i), Glyph::more_vert, theme.colors.textSecondary, 24 * k);
        // The divider starts under the text, not the avatar, and is left out after the last row.
        if (i + 1 < int(members_.size())) {
            p.fillRect(QRectF(textStart, top + rowHeight - 0.5, width() - textStart, 0.5), theme.colors.divider);
        }
    }
}

void MemberListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Floor rather than plain truncation: a release just above the widget has a negative y and
    // must give row -1, which the next line drops, not row 0.
    const int row = int(std::floor(event->position().y() / (kChatInfoMetrics.members.rowHeight * scaleAt(this))));
    if (row < 0 || row >= int(members_.size())) return;
    // While onMenu is unset, a tap on the button counts as a tap on the row.
    if (removable_[std::size_t(row)] && menuRect(row).contains(event->position()) && onMenu) {
        const QRectF r = menuRect(row);
        // The callback gets a reference into members_, which a call of setMembers ends; a handler
        // that refreshes the list must copy the member first.
        onMenu(members_[std::size_t(row)], QRect(mapToGlobal(r.topLeft().toPoint()), r.size().toSize()));
        return;
    }
    if (onTap) onTap(members_[std::size_t(row)]);
}

} // namespace tolm
