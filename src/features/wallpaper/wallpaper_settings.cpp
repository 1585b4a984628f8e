/*
 * Reads and edits the wallpaper settings without storing anything: every edit takes the settings
 * as const, changes them through copyWith and returns the result for the caller to keep. Setting a
 * wallpaper touches one theme, while resetting and clearing cover both. The tile list is built
 * from a wallpaper passed in and the theme's preset table, so its content and order follow both.
 */
#include "features/wallpaper/wallpaper_settings.h"

namespace tolm {

std::optional<Wallpaper> currentWallpaper(const AppSettings& s, WallpaperTarget target, bool dark) {
    // The chat wallpaper has no on/off flag, so this path always returns a value.
    if (target == WallpaperTarget::chat) return dark ? s.wallpaperDark : s.wallpaperLight;
    // The flag alone decides: a background that is off gives none even though its wallpaper is
    // still stored. The explicit std::optional gives the conditional a type that std::nullopt can
    // convert to.
    if (dark) return s.appBackgroundDarkOn ? std::optional(s.appBackgroundDark) : std::nullopt;
    return s.appBackgroundLightOn ? std::optional(s.appBackgroundLight) : std::nullopt;
}

AppSettings withWallpaper(const AppSettings& settings, const Wallpaper& wallpaper, bool dark) {
    // Both operands are lvalues of the same type, so the parenthesised conditional names the field
    // itself and the assignment lands in it.
    return settings.copyWith([&](AppSettings& s) { (dark ? s.wallpaperDark : s.wallpaperLight) = wallpaper; });
}

AppSettings withAppBackground(const AppSettings& settings, const Wallpaper& wallpaper, bool dark) {
    return settings.copyWith([&](AppSettings& s) {
        (dark ? s.appBackgroundDark : s.appBackgroundLight) = wallpaper;
        (dark ? s.appBackgroundDarkOn : s.appBackgroundLightOn) = true;
    });
}

AppSettings withWallpapersReset(const AppSettings& settings) {
    return settings.copyWith([](AppSettings& s) { s.wallpaperLight = s.wallpaperDark = Wallpaper{}; });
}

AppSettings withAppBackgroundsCleared(const AppSettings& settings) {
    return settings.copyWith([](AppSettings& s) {
        // The wallpapers are emptied along with the flags, so wallpaperPhotoNames stops reporting
        // photos that only these backgrounds used.
        s.appBackgroundLight = s.appBackgroundDark = Wallpaper{};
        s.appBackgroundLightOn = s.appBackgroundDarkOn = false;
    });
}

// A photo shared by several wallpapers appears once, and the flags are not consulted, so a
// background that is switched off still keeps its photo listed.
QSet<QString> wallpaperPhotoNames(const AppSettings& s) {
    QSet<QString> names;
    for (const Wallpaper* w : {&s.wallpaperLight, &s.wallpaperDark, &s.appBackgroundLight, &s.appBackgroundDark})
        if (w->photo) names.insert(*w->photo);
    return names;
}

const std::vector<std::vector<std::uint32_t>>& wallpaperPresets(bool dark) {
    // Each table is built on first use and lives until the program ends, so the returned reference
    // stays valid. The order of entries is the order of the tiles.
    static const std::vector<std::vector<std::uint32_t>> night = {
        {0xFF1E3557, 0xFF151A36, 0xFF1C4352, 0xFF2A4541}, {0xFF1D223F, 0xFF1D1832, 0xFF1B2943, 0xFF141631},
        {0xFF203439, 0xFF102028, 0xFF1D3C3A, 0xFF172635}, {0xFF1C2731, 0xFF1A1C25, 0xFF27303B, 0xFF1B1B21},
        {0xFF3A1C3A, 0xFF24193C, 0xFF392E3E, 0xFF1A1632}, {0xFF2C211B, 0xFF44332A, 0xFF22191F, 0xFF3B2D36},
        {0xFF1E3557, 0xFF182036, 0xFF1C4352, 0xFF16263A}, {0xFF111236, 0xFF14424F, 0xFF0B2334, 0xFF3B315D},
        {0xFF2D4836, 0xFF172B19, 0xFF364331, 0xFF103231}, {0xFF1D2D3C}, {0xFF111B26}, {0xFF0B141E}, {0xFF1F361F},
        {0xFF131F15}, {0xFF0E1710}, {0xFF2F2E27}, {0xFF2A261F}, {0xFF191817}, {0xFF432E30}, {0xFF2E1C1E},
        {0xFF1F1314}, {0xFF432E3C}, {0xFF2E1C28}, {0xFF1F131B}, {0xFF3C2E43}, {0xFF291C2E}, {0xFF1D1221},
        {0xFF312E43}, {0xFF1E1C2E}, {0xFF141221}, {0xFF2F3F3F}, {0xFF212D30}, {0xFF141E20}, {0xFF272524},
        {0xFF191716}, {0xFF000000}};
    static const std::vector<std::vector<std::uint32_t>> day = {
        {0xFFDBDDBB, 0xFF6BA587, 0xFFD5D88D, 0xFF88B884}, {0xFF8DC0EB, 0xFFB9D1EA, 0xFFC6B1EF, 0xFFEBD7EF},
        {0xFF97BEEB, 0xFFB1E9EA, 0xFFC6B1EF, 0xFFEFB7DC}, {0xFF8ADBF2, 0xFF888DEC, 0xFFE39FEA, 0xFF679CED},
        {0xFFB0CDEB, 0xFF9FB0EA, 0xFFBBEAD5, 0xFFB2E3DD}, {0xFFDAEAC8, 0xFFA2B4FF, 0xFFECCBFF, 0xFFB9E2FF},
        {0xFFDCEB92, 0xFF8FE1D6, 0xFF67A3F2, 0xFF85D685}, {0xFFEAA36E, 0xFFF0E486, 0xFFF29EBF, 0xFFE8C06E},
        {0xFFFFC3B2, 0xFFE2C0FF, 0xFFFFE7B2, 0xFFF8CECE}, {0xFFD3DFEA}, {0xFFA5C5DB}, {0xFF6F99C8}, {0xFFD2E3A9},
        {0xFFA4D48E}, {0xFF7DBB6E}, {0xFFE6DDAE}, {0xFFD5BE91}, {0xFFCBA479}, {0xFFEBC0B9}, {0xFFE0A79D},
        {0xFFC97870}, {0xFFEBB9C8}, {0xFFE09DB7}, {0xFFD27593}, {0xFFDAC2ED}, {0xFFD3A5E7}, {0xFFB587D2},
        {0xFFC2C2ED}, {0xFFA5A5E7}, {0xFF7F7FD0}, {0xFFC2E2ED}, {0xFFA5D6E7}, {0xFF7FBAD0}, {0xFFD6C2B9},
        {0xFF9C8882}, {0xFF000000}};
    return dark ? night : day;
}

// Without a photo there are 37 tiles and the first preset is tile 1; with one there are 38 and it
// is tile 2. Colours that match no preset of this theme get no tile of their own.
std::vector<Wallpaper> wallpaperChoices(const Wallpaper& current, bool dark) {
    std::vector<Wallpaper> out;
    if (current.photo) out.push_back(current);
    out.push_back(Wallpaper{});
    for (const auto& colors : wallpaperPresets(dark)) {
        // Colours must match in number and order. The photo test keeps a photo wallpaper, already
        // added at the front, from also taking the place of a preset with the same colours.
        if (!current.photo && current.colors == colors)
            out.push_back(current);
        else
            out.push_back(Wallpaper{colors, true, std::nullopt, false});
    }
    return out;
}

} // namespace tolm
