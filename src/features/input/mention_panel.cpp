/*
 * Paints the list of mention candidates and passes a picked row to onPick. setCandidates stores
 * the list, the typed query and the selected index together, resizes the widget and asks for a
 * repaint; paintEvent then draws from that stored state. Scrolling belongs to the ScrolledRows
 * base, which learns the geometry through rowCount and rowPixels and calls back into pickRow.
 * Painting uses the same rowHeight as rowPixels, so the two must stay in step for a click to reach
 * the row drawn under it.
 */
#include "features/input/mention_panel.h"

#include "widgets/avatar.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

// Two rounded figures, the second behind the first: the whole chat.
void paintPeopleGlyph(QPainter& p, const QRectF& box, const QColor& color) {
    // The figures are laid out on a grid 24 units wide, scaled to the box: in a box 12 pixels wide
    // one unit is half a pixel.
    const double u = box.width() / 24.0;
    const auto at = [&box, u](double x, double y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    QPainterPath figures;
    figures.addEllipse(at(9, 8.5), 3.5 * u, 3.5 * u);
    figures.addRoundedRect(QRectF(at(2.5, 14), at(15.5, 20.5)), 3.2 * u, 3.2 * u);
    QPainterPath behind;
    behind.addEllipse(at(16.5, 8), 2.8 * u, 2.8 * u);
    behind.addRoundedRect(QRectF(at(14, 13.5), at(21.5, 19.5)), 2.8 * u, 2.8 * u);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The bodies overlap between x 14 and 15.5. Joining them into one outline keeps that strip
    // filled; as plain subpaths, the default odd-even rule would leave a hole there.
    p.drawPath(figures.united(behind.subtracted(figures)));
    p.restore();
}

} // namespace

MentionPanel::MentionPanel(bool desktop, QWidget* parent) : ScrolledRows(parent), desktop_(desktop) {
    setObjectName(QStringLiteral("mention-panel"));
}

QString MentionPanel::keyOf(const MentionCandidate& candidate) {
    return QStringLiteral("mention-") + (candidate.userId == QStringLiteral("*") ? QStringLiteral("everyone") : candidate.userId);
}

// Ten candidates on desktop give 4.5 rows of 40, so 180 pixels, and on phone 3.5 rows of 36, so
// 126. Two on desktop give 80, and none gives 0.
int MentionPanel::panelHeight(bool desktop, std::size_t candidates) {
    const double rows = std::min(double(candidates), desktop ? 4.5 : 3.5);
    return int(std::lround(rowHeight(desktop) * rows));
}

void MentionPanel::setCandidates(std::vector<MentionCandidate> candidates, QString query, int selected) {
    candidates_ = std::move(candidates);
    query_ = std::move(query);
    setFixedHeight(panelHeight(desktop_, candidates_.size()));
    // Compared before selected_ is overwritten. A new list with the same index does not call
    // keepInView, so it does not pull the view back to the selection.
    const bool moved = selected != selected_;
    selected_ = selected;
    setOffset(scrollOffset());  // a shorter list may end above the old offset
    if (moved) keepInView(selected_);
    update();
}

// The row must lie within rowCount(), as it indexes the list directly. The handler gets a
// reference into candidates_, which setCandidates invalidates when it replaces the list.
void MentionPanel::pickRow(int row) {
    if (onPick) onPick(candidates_[std::size_t(row)]);
}

void MentionPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.inputBar);
    if (desktop_) p.fillRect(QRect(0, 0, width(), 1), theme.colors.divider);
    const int h = rowHeight(desktop_);
    const int mark = markSize(desktop_);
    const int gap = desktop_ ? 8 : 12;
    const QFont nameFont = theme.text.chatName.font();
    // Starts at the first row still partly visible and stops below the bottom edge. With rows of
    // 40 and an offset of 50, painting begins at row 1 with its top at -10.
    for (int i = scrollOffset() / h; i < int(candidates_.size()) && i * h - scrollOffset() < height(); ++i) {
        const auto& c = candidates_[std::size_t(i)];
        const QRect row(0, i * h - scrollOffset(), width(), h);
        // A soft mark: the names keep their secondary colour on it.
        if (desktop_ && i == selected_) p.fillRect(row, theme.colors.rowHover);
        const QRectF markBox(8, row.top() + (h - mark) / 2.0, mark, mark);
        // Two kinds of id have no avatar: "*" gets the people glyph and the "#bot:" prefix gets a
        // GIF badge, both on an accent disc.
        if (c.userId == QStringLiteral("*") || c.userId.startsWith(QStringLiteral("#bot:"))) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.accent);
            p.drawEllipse(markBox);
            if (c.userId == QStringLiteral("*")) {
                const double side = mark * 0.6;
                paintPeopleGlyph(p, QRectF(markBox.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                 theme.colors.onAccent);
            } else {
                p.setPen(theme.colors.onAccent);
                QFont f = nameFont;
                f.setBold(true);
                f.setPixelSize(std::max(1, int(mark * 0.32)));
                p.setFont(f);
                p.drawText(markBox, Qt::AlignCenter, QStringLiteral("GIF"));
            }
        } else {
            paintAvatarPlaceholder(p, markBox, theme, c.userId, c.name);
        }
        int x = int(markBox.right()) + gap;
        // Set again for each row, because the GIF badge leaves its small bold font on the painter.
        p.setFont(nameFont);
        const QFontMetrics fm(nameFont);
        const QString name = fm.elidedText(c.name, Qt::ElideRight, std::max(0, width() - x - 8));
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRect(x, row.top(), width() - x - 8, h), Qt::AlignVCenter | Qt::AlignLeft, name);
        x += fm.horizontalAdvance(name) + gap;
        if (c.username && x < width() - 8) {
            const QString at = QStringLiteral("@") + *c.username;
            // Counts the leading characters drawn in the accent colour, including the "@". On
            // desktop the query "al" against "Alice" gives 3, so "@Al" is accented; on phone, or
            // without a prefix match, it stays 0 and the whole handle has the hint colour.
            int matched = 0;
            if (desktop_ && !query_.isEmpty() && c.username->toLower().startsWith(query_.toLower()))
                matched = int(query_.size()) + 1;
            const QRect box(x, row.top(), width() - x - 8, h);
            p.setPen(theme.colors.accent);
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, at.left(matched));
            p.setPen(theme.colors.hint);
            p.drawText(box.adjusted(fm.horizontalAdvance(at.left(matched)), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(at.mid(matched), Qt::ElideRight, std::max(0, box.width() - fm.horizontalAdvance(at.left(matched)))));
        }
        if (!desktop_ && i + 1 < int(candidates_.size()))
            p.fillRect(QRect(52, row.bottom(), width() - 60, 1), theme.colors.divider);
    }
}

} // namespace tolm
