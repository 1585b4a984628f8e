#pragma once
// The formatting entries of the composer field's selection menu: quote,
// spoiler, bold, italic, mono, strikethrough, underline, a link and removal
// of all formatting, placed after the platform's standard entries.

#include "content/text_styles.h"
#include "features/input/format_keys.h"

#include <QList>

#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace tolm {

struct FormatMenuItem {
    const char* label;  // message key
    const char* key;    // object name of the entry
    FormatKey format;
    bool operator==(const FormatMenuItem&) const = default;
};

// The entries for a selection [start, end); none when it is invalid or
// collapsed.
std::vector<FormatMenuItem> formatMenuItems(int start, int end);

// The styles after an entry on [from, to): the style is added (a second
// press keeps it), "Regular" removes every style; the link entry changes
// nothing here (it asks for the address).
StyleRanges formatMenuStyles(const StyleRanges& styles, int length, int from, int to, FormatKey format);

// An action the app adds to a platform menu, as opposed to its standard ones.
void markCustomAction(QAction* action);
bool isCustomAction(const QAction* action);
// The platform's standard entries, then the format entries, then the
// platform's custom ones.
QList<QAction*> withFormatFirst(const QList<QAction*>& platform, const QList<QAction*>& format);
// Puts the format entries into menu in that order.
void addFormatEntries(QMenu& menu, const QList<QAction*>& format);

} // namespace tolm
