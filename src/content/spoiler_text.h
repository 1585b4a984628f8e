#pragma once
// Spoiler stretches of a message hidden in one-line texts (chat list,
// reply previews, pinned bar, notifications).

#include <QString>

#include <optional>

namespace tolm {

// One braille glyph per code point, cycling through seven glyphs.
QString spoilerDots(const QString& text);

// The plain body with every stretch the formatted body marks as a spoiler
// replaced by glyphs; the plain body itself without such a mark.
QString maskSpoilers(const QString& plain, const std::optional<QString>& html);

} // namespace tolm
