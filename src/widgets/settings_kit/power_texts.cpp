#include "widgets/settings_kit/power_texts.h"

#include "l10n/app_localizations.h"

namespace tolm {

QString powerText(const AppLocalizations& l10n, const char* english, const char* russian) {
    return l10n.isRussian() ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

QString powerStateText(const AppLocalizations& l10n, int level) {
    if (level <= 0) return powerText(l10n, "Always Disabled", "Всегда выключен");
    if (level >= 100) return powerText(l10n, "Always Enabled", "Всегда включён");
    return l10n.isRussian() ? QStringLiteral("При заряде менее %1%").arg(level) : QStringLiteral("When below %1%").arg(level);
}

} // namespace tolm
