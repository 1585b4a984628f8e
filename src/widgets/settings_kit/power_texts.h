#pragma once
// The texts the elements of the power usage page show, in the language of
// the interface.

#include <QString>

namespace tolm {

class AppLocalizations;

// The state line of level L: "Always Disabled", "When below L%", "Always Enabled".
QString powerStateText(const AppLocalizations& l10n, int level);

} // namespace tolm
