#pragma once
// Formatting from the keyboard: Ctrl with a letter formats the selection,
// and the address typed in the link dialog becomes a link or nothing.

#include "content/text_styles.h"

#include <QString>
#include <Qt>

#include <optional>

namespace tolm {

enum class FormatKey { link, bold, italic, underline, mono, regular, quote, strike, spoiler };

// The shortcut of a key press (Ctrl is the shortcut modifier here; Alt
// makes it none), whatever the selection.
std::optional<FormatKey> formatKeyOf(int key, Qt::KeyboardModifiers modifiers);

// The styles after a shortcut on [start, end) of a text of length; none when
// the selection is empty (the key then goes to the field). The link shortcut
// changes nothing here: it opens the link dialog.
std::optional<StyleRanges> formatByKey(const StyleRanges& styles, int length, int start, int end, FormatKey key);

// What the link dialog's text gives: trimmed, "http://" in front when it has
// no scheme, and an acceptable address or none (the untouched default too).
std::optional<QString> linkAddressTyped(const QString& typed);

} // namespace tolm
