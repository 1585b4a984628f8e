#pragma once
// The shown text of a service line.

#include "data/telegram/telegram_service.h"

#include <QString>

namespace tolm {

class AppLocalizations;

// The English or Russian text of a service line of a group: created, added,
// joined by link, left, removed, renamed, photo changed or removed. The
// second person is chosen by the own-actor flag first, then by the own
// target. Other kinds give an empty text.
QString telegramServiceText(const AppLocalizations& l10n, const TelegramService& service);

} // namespace tolm
