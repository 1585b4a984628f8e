#pragma once
// The one user-facing sentence for each failure of the chat service.

#include "data/chat_exception.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tolm {

class AppLocalizations;

// The text of a failure kind. Rate limits and slow mode name the wait when
// the server gave one.
QString chatErrorText(const AppLocalizations& l10n, ChatError error,
                      std::optional<std::chrono::milliseconds> retryAfter = std::nullopt);

// The wait part: whole seconds rounded up (at least 1) below a minute, else
// whole minutes rounded down.
QString chatErrorWait(const AppLocalizations& l10n, std::chrono::milliseconds retryAfter);

} // namespace tolm
