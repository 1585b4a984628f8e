/*
 * Levels up to 0 and from 100 get fixed texts; 20, say, is put into the "powerWhenBelow" text.
 */
#include "widgets/settings_kit/power_texts.h"

#include "l10n/app_localizations.h"

namespace tolm {

QString powerStateText(const AppLocalizations& l10n, int level) {
    if (level <= 0) return l10n.text("powerAlwaysDisabled");
    if (level >= 100) return l10n.text("powerAlwaysEnabled");
    return l10n.textWith("powerWhenBelow", {{"level", QString::number(level)}});
}

} // namespace tolm
