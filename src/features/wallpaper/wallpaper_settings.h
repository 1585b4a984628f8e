#pragma once
// The four wallpapers of the settings (chat wallpaper and app background,
// each for the light and the dark theme): which one is in force, how choosing
// one changes the settings, the preset tiles and the photos still in use.

#include "data/settings.h"
#include "data/wallpaper.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

enum class WallpaperTarget { chat, app };

// The wallpaper a screen edits: the chat wallpaper of the theme, or its app
// background when that is turned on (none when off).
std::optional<Wallpaper> currentWallpaper(const AppSettings& settings, WallpaperTarget target, bool dark);

AppSettings withWallpaper(const AppSettings& settings, const Wallpaper& wallpaper, bool dark);
// Also turns that theme's app background on.
AppSettings withAppBackground(const AppSettings& settings, const Wallpaper& wallpaper, bool dark);
AppSettings withWallpapersReset(const AppSettings& settings);
AppSettings withAppBackgroundsCleared(const AppSettings& settings);

// Photo names of the four wallpapers, on or off: what the photo store keeps.
QSet<QString> wallpaperPhotoNames(const AppSettings& settings);

// The 36 colour presets of a theme (four colours or one each).
const std::vector<std::vector<std::uint32_t>>& wallpaperPresets(bool dark);
// The tiles of the list: the current photo, the built-in wallpaper, then the
// presets (the current wallpaper in place of its preset, keeping its pattern).
std::vector<Wallpaper> wallpaperChoices(const Wallpaper& current, bool dark);

} // namespace tolm
