#pragma once
// The fixed words of message rows, in English or Russian.

#include <QString>

namespace tolm::bubble_text {

QString forwardedFrom(bool russian);
QString edited(bool russian);
// "Edited: <time>" under a message's time tooltip.
QString editedAt(const QString& time, bool russian);
QString file(bool russian);
QString unreadMessages(bool russian);
QString savedEmptyTitle(bool russian);
// The saved-messages card's four lines, index 0..3.
QString savedEmptyLine(int index, bool russian);

} // namespace tolm::bubble_text
