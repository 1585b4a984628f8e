#pragma once
// Measures of the wallpaper screens, the same in every brightness.

namespace tolm {

struct WallpaperMetrics {
    // The grid of wallpapers to choose from.
    int gridMargin = 14;
    int gridGap = 6;
    int tileHeight = 180;
};

inline constexpr WallpaperMetrics kWallpaperMetrics{};

} // namespace tolm
