#pragma once
// What the kit's elements share when they place their parts and draw their
// texts: whole pixels, a part put in a row's slot, one elided line.

#include "widgets/theme/theme.h"

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace tolm::kit {

int ceilPx(double v);
QRect snapped(const QRectF& r);
// Puts a part in a row's slot in place of the one there before; a part that
// is no control of its own leaves the row's taps to the row.
void replacePart(QWidget*& slot, QWidget* part, QWidget* row);
void drawElided(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style, const QColor& color,
                Qt::Alignment align);

} // namespace tolm::kit
