/*
 * Builds the main list as one flat run of rows with headers that point into it, and paints a
 * header row. sectionedRows cuts the chats by network and records in each header the index where
 * its rows begin, so folding a section leaves out rows but keeps the header. paintSectionHead lays
 * its parts out from the right edge inward: chevron, counters, then the title and mark centred
 * between two hairlines in what is left. The painting functions hold no state between calls, and
 * they save and restore the painter around their work.
 */
#include "features/chat_list/network_sections.h"

#include "features/chat_list/tile_glyphs.h"
#include "widgets/badges.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolm::chatlist {

SectionedRows sectionedRows(const TabChats& main, const ChatFolders& folders, const ChatListPlace& place,
                            bool selecting, ChatSwipe swipe, const std::function<bool(const ChatSummary&)>& canArchive) {
    SectionedRows out;
    const std::vector<MainSection> sections = mainSections(main, folders);
    // With one section or none the headers stay empty, and the rows are those of an undivided
    // list.
    if (sections.size() < 2) {
        out.rows = pageRows(main, place, selecting, swipe, canArchive);
        return out;
    }
    for (const MainSection& section : sections) {
        SectionHead head;
        head.id = section.id;
        head.title = section.title;
        head.network = section.network;
        const bool folded = folders.isMainSectionFolded(section.id);
        head.folded = folded;
        // The counters are filled in for open sections too; it is the painting that shows them for
        // folded ones alone.
        head.unread = section.unread();
        head.mention = section.hasMention();
        head.onlyMuted = section.unreadOnlyMuted();
        // Taken before the section's rows are added, so it is the index of its first row. A folded
        // section shares its start with the next header: sections of 3 rows, folded, and 2 rows
        // start at 0, 3 and 3.
        head.start = out.rows.size();
        out.heads.push_back(std::move(head));
        if (folded) continue;
        TabChats chats;
        chats.pinned = section.pinned;
        chats.others = section.others();
        for (RowEntry& e : pageRows(chats, place, selecting, swipe, canArchive)) out.rows.push_back(std::move(e));
    }
    return out;
}

void paintTolmSign(QPainter& p, const QRectF& box, const QColor& disc, const QColor& figure) {
    const double side = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    const double d = side * 0.84;
    p.drawEllipse(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    const double grid = side * 0.52;
    const double unit = grid / 760;
    const QPointF origin(centre.x() - grid / 2, centre.y() - grid / 2);
    auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    const QPointF a = at(180, 177), b = at(610, 177), c = at(383, 636);
    // The stroke is 40 grid units but at least one pixel. For a side of 16 the unit is 8.32 / 760,
    // about 0.011, so the stroke would be 0.44 and is raised to 1.
    p.setPen(QPen(figure, std::max(1.0, 40 * unit), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    p.drawLine(a, c);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    // The dots come after the strokes so that they cover the strokes' flat ends.
    p.drawEllipse(a, 116 * unit, 116 * unit);
    p.drawEllipse(b, 86 * unit, 86 * unit);
    p.drawEllipse(c, 63 * unit, 63 * unit);
    p.restore();
}

namespace {

// The origin moves to the centre of the box first, so the chevron turns in place; a turn between 0
// and 1 tilts it part way.
void paintChevron(QPainter& p, const QRectF& box, double turn, const QColor& color) {
    p.save();
    p.translate(box.center());
    // Down while open; a quarter turn counter-clockwise while folded.
    p.rotate(-90 * turn);
    const double s = box.width() / 4;
    QPainterPath path;
    path.moveTo(-s, -s / 2);
    path.lineTo(0, s / 2);
    path.lineTo(s, -s / 2);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

} // namespace

void paintSectionHead(QPainter& p, const QRectF& box, const SectionHead& head, const Theme& theme, double turn) {
    const ThemeColors& c = theme.colors;
    const bool desktop = theme.desktop;
    const double mark = desktop ? 14 : 16;
    const double chevron = 16;
    const double start = box.left() + 16, end = box.right() - 12;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // From here right is the edge still free: what is placed moves it left by its own width and a
    // gap.
    double right = end - chevron;
    paintChevron(p, QRectF(right, box.center().y() - chevron / 2, chevron, chevron), turn, c.sectionHeaderText);
    right -= 8;
    if (head.folded && head.unread > 0) {
        UnreadBadgeLook look;
        look.count = head.unread;
        look.size = desktop ? BadgeSize::desktop : BadgeSize::chat;
        look.muted = head.onlyMuted;
        const QSizeF size = unreadBadgeSize(look, theme);
        right -= size.width();
        paintUnreadBadge(p, QPointF(right, box.center().y() - size.height() / 2), look, theme);
        // Nested in the unread check, so a mention shows beside a counter and not alone. Its badge
        // is a square of the counter's height.
        if (head.mention) {
            right -= 4 + size.height();
            paintMentionBadge(p, QRectF(right, box.center().y() - size.height() / 2, size.height(), size.height()), theme);
        }
        right -= 8;
    }
    const TextStyle& style = theme.text.sectionHeader;
    QFont font = style.font();
    font.setPixelSize(desktop ? 12 : 13);
    const QFontMetricsF metrics(font);
    // The 24 on either side holds a hairline of 16 and a gap of 8, so even a title cut to fill the
    // room leaves both hairlines 16 long.
    const double room = std::max(0.0, right - start - 2 * 24 - 4 - mark);
    const QString title = metrics.elidedText(head.title, Qt::ElideRight, room);
    const double middle = metrics.horizontalAdvance(title) + 4 + mark;
    // Example on desktop for an open section, box from 0 to 300 and a title 100 wide: start is 16,
    // right is 264, middle is 118, so line is (248 - 118 - 16) / 2 = 57. The title then starts at
    // 81, the mark ends at 199 and the second hairline begins at 207.
    const double line = std::max(0.0, (right - start - middle - 16) / 2);
    const double y = box.center().y();
    p.setPen(QPen(c.divider, 0.5));
    p.drawLine(QPointF(start, y), QPointF(start + line, y));
    p.drawLine(QPointF(right - line, y), QPointF(right, y));
    const double textLeft = start + line + 8;
    p.setFont(font);
    p.setPen(c.sectionHeaderText);
    p.drawText(QRectF(textLeft, box.top(), metrics.horizontalAdvance(title) + 1, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    const QRectF markBox(textLeft + metrics.horizontalAdvance(title) + 4, y - mark / 2, mark, mark);
    if (head.network == ChatNetwork::vantor) paintTolmSign(p, markBox, c.accent, c.onAccent);
    else paintNetworkBadge(p, markBox, head.network, theme, c.background);
    p.restore();
}

} // namespace tolm::chatlist
