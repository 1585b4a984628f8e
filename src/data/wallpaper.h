#pragma once
// A chat wallpaper or app background: built-in, colours, or a stored photo.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

struct Wallpaper {
    std::vector<std::uint32_t> colors;  // ARGB, 0 to 4
    bool pattern = true;
    std::optional<QString> photo;       // file name in the photo store
    bool blurred = false;

    bool operator==(const Wallpaper&) const = default;

    // The built-in wallpaper: no photo and no colours.
    bool isVantor() const { return !photo && colors.empty(); }
    Wallpaper withPattern(bool on) const { return Wallpaper{colors, on, std::nullopt, false}; }
    Wallpaper withBlur(bool on) const { return Wallpaper{{}, false, photo, on}; }

    // Never fails: anything unreadable is the built-in wallpaper.
    static Wallpaper fromJson(const nlohmann::json& value);
    // null for the built-in wallpaper.
    nlohmann::ordered_json toJson() const;

    static bool isPhotoName(const QString& name);
};

} // namespace tolm
