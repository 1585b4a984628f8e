#pragma once
// Cutting texts to a number of UTF-16 units without splitting a character,
// and making texts with broken surrogates drawable.

#include <QString>

namespace tolm {

// The first count units, one fewer when the cut would split a surrogate pair.
QString cutText(const QString& text, int count);
// The first count code points (an unpaired surrogate counts as one), drawable.
QString firstCharacters(const QString& text, int count = 1);
// Every unpaired surrogate replaced by U+FFFD.
QString drawable(const QString& text);

} // namespace tolm
