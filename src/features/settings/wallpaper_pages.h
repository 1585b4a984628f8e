#pragma once
// The chat wallpaper and the app background lists as settings pages: the
// wallpaper screens over the settings record, their changes written through
// the settings controller's setters.

#include "data/settings.h"

namespace tolm {

class SettingsController;

// Writes what differs between next and the controller's record in the
// wallpaper fields (chat wallpapers, app backgrounds and their switches).
void storeWallpapers(SettingsController& controller, const AppSettings& next);

} // namespace tolm
