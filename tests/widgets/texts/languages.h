#pragma once
// The two interface languages, shared by the text tests.

#include "l10n/app_localizations.h"

namespace tolm::test {

inline const AppLocalizationsEn kEn;
inline const AppLocalizationsRu kRu;

} // namespace tolm::test
