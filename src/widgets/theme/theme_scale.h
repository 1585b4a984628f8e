#pragma once
// The theme under the interface scale.

#include "widgets/theme/theme.h"

namespace tolm {

// Every text size, letter spacing and component measure of theme multiplied
// by k (window pixels per app pixel); colours stay. k of 1 gives the theme
// unchanged.
Theme scaledTheme(const Theme& theme, double k);

} // namespace tolm
