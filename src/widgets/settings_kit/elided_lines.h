#pragma once
// A text wrapped to a line limit.

#include <QFont>
#include <QString>
#include <QStringList>

namespace tolm {

// The lines of text at width in font, no more than maxLines, the last one
// cut with an ellipsis when the text goes on.
QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines);

} // namespace tolm
