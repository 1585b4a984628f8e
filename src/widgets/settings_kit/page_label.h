#pragma once
// A wrapped text of a page, padded.

#include "widgets/theme/theme.h"

#include <QColor>
#include <QMargins>
#include <QString>

class QLabel;
class QWidget;

namespace tolm {

// A wrapped text of a page in a style and colour of the theme, padded.
QLabel* pageLabel(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                  QMargins padding, QWidget* parent = nullptr);

} // namespace tolm
