#pragma once
// Call titles and lengths of bridged call notices, video-chat lengths and
// auto-delete periods.

#include "data/telegram_service.h"

#include <QString>

#include <chrono>

namespace tolm {

class AppLocalizations;

// "Missed Call", "Declined Video Call", "Исходящий звонок", …
QString callTitle(const AppLocalizations& l10n, const TelegramService& call);
// "60 seconds", "1 minute", "1 hour, 30 minutes".
QString callDuration(const AppLocalizations& l10n, std::chrono::seconds duration);
// The title, then the length in brackets when the call lasted.
QString callText(const AppLocalizations& l10n, const TelegramService& call);
// The length of an ended video chat: days, hours, seconds or minutes.
QString groupCallDuration(const AppLocalizations& l10n, std::chrono::seconds duration);
// "30 seconds", "4 weeks 2 days", "3 months".
QString autoDeleteTime(const AppLocalizations& l10n, std::chrono::seconds duration);

} // namespace tolm
