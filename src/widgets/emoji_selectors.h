#pragma once
// Qt 6.4 gives U+FE0F to a text font, which cuts a joined emoji (heart on
// fire, rainbow flag) into its parts. For drawing only, the selectors of a
// joined emoji move to its end: the same length, the same cluster bounds,
// and the emoji font shapes the sequence whole.

#include <QString>

namespace tolm {

// The text as it is laid out; unchanged unless it holds a joined emoji
// with a selector.
QString selectorsAfterJoins(const QString& text);

} // namespace tolm
