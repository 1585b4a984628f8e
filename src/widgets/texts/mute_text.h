#pragma once
// The words of mute periods and states: the wheel's labels, the menu's
// remembered periods, the notice after a change and a chat's state line.

#include "data/mute_choice.h"
#include "data/mute_labels.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace tolm {

class AppLocalizations;

// "30 minutes" / "30 мин.": the count and the unit's word.
QString muteUnitWords(const AppLocalizations& l10n, const MuteLabel& label);
QString mutePickerText(const AppLocalizations& l10n, std::chrono::milliseconds period);
// "Mute for 1d 6h 15m".
QString muteAgainText(const AppLocalizations& l10n, std::chrono::milliseconds period);
QString muteBulletinText(const AppLocalizations& l10n, const MuteChoice& choice);
// "On", "In 2 hours" or "Off".
QString muteStateText(const AppLocalizations& l10n, bool muted, const QDateTime& now,
                      const std::optional<QDateTime>& mutedUntil);

} // namespace tolm
