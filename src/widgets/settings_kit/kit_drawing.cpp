#include "widgets/settings_kit/kit_drawing.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tolm::kit {

namespace {

// Keeps a part of a row from taking the row's own taps, unless it is a
// control of its own.
void passTaps(QWidget* part) {
    if (!qobject_cast<QAbstractButton*>(part)) part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

int ceilPx(double v) { return static_cast<int>(std::ceil(v)); }

QRect snapped(const QRectF& r) {
    return QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())), ceilPx(r.width()),
                 ceilPx(r.height()));
}

// Puts a part in a row's slot in place of the one there before.
void replacePart(QWidget*& slot, QWidget* part, QWidget* row) {
    delete slot;
    slot = part;
    if (!slot) return;
    slot->setParent(row);
    passTaps(slot);
    slot->show();
}

void drawElided(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style, const QColor& color,
                Qt::Alignment align) {
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

} // namespace tolm::kit
