#pragma once
// Small text and number rules of the Telegram screens: short and spaced
// counts, public names, slow-mode steps, chat links, and the guard against
// names that pose as the own network's brand. Pure; none throws.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tolm {

// Below 1000 the number itself; then thousands ("K"), millions ("M") and
// billions ("B") with one decimal when it is not 0: 1.2K, 12K, 3.4M. The
// decimal is cut, not rounded, so 999 999 reads 999.9K, never 1000K.
// Negative counts read as 0.
QString telegramShortNumber(std::int64_t count);

enum class TelegramNameFault { startsWithNumber, invalid, tooShort, tooLong };

// What is wrong with a public name (none for an empty or a good one).
std::optional<TelegramNameFault> telegramNameFault(const QString& name);

// The index (0 to 6) of the nearest of the steps 0, 10, 30, 60, 300, 900 and
// 3600 s; a tie takes the lower step.
int telegramSlowModeIndex(std::chrono::seconds delay);

// The canonical link of a tapped Telegram chat address (tg://join,
// tg://resolve, or a web link on one of Telegram's link hosts), or none.
std::optional<QString> telegramChatLink(const QString& uri);

// The impersonation guard: the name, folded (lower case; full-width, circled
// and mathematical letters to plain ones; marks dropped; letters only;
// look-alike letters of other scripts to Latin), contains a guarded form of
// the own network's brand. An empty name never matches.
bool looksLikeVantor(const QString& name);

} // namespace tolm
