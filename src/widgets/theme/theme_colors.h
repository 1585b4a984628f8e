#pragma once
// The app's named colours in four sets (light and dark, phone and desktop
// look). Screens read them by name from the current theme (theme.h) and may
// change no more than the alpha of a colour.

#include "widgets/theme/theme_palette.h"

#include <QColor>
#include <QLinearGradient>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace tolm {

enum class ThemeBrightness { light, dark };

// A vertical two-colour gradient (top centre to bottom centre, clamped).
struct VerticalGradient {
    QColor top;
    QColor bottom;

    bool operator==(const VerticalGradient&) const = default;
    QLinearGradient over(const QRectF& rect) const;
};

struct ThemeColors {
#define TOLM_THEME_COLOR_FIELD(name, dark, light) QColor name;
    TOLM_THEME_COLORS(TOLM_THEME_COLOR_FIELD)
#undef TOLM_THEME_COLOR_FIELD

    std::vector<QColor> wallpaperColors;           // built-in wallpaper gradient, three colours
    std::vector<QColor> bubbleOutGradient;         // fill of outgoing bubbles
    std::vector<VerticalGradient> avatarGradients; // seven, by colour slot
    std::vector<QColor> nameColors;                // seven, by colour slot

    static constexpr std::size_t kColorCount = 172;

    bool operator==(const ThemeColors&) const = default;

    // The four sets; each is built once on first use and kept for the run.
    static const ThemeColors& lightPhone();
    static const ThemeColors& darkPhone();
    static const ThemeColors& lightDesktop();
    static const ThemeColors& darkDesktop();
    static const ThemeColors& of(ThemeBrightness brightness, bool desktop);

    // A colour by its name (for fixtures, tests and the screen gallery).
    std::optional<QColor> byName(QStringView name) const;
    static std::vector<QString> names();

    // Each colour mixed channel by channel at t; lists of equal length mix
    // element by element, others jump from this set's to other's at 0.5.
    ThemeColors lerp(const ThemeColors& other, double t) const;

    // The gradient of an avatar slot or icon-square index (taken modulo 7,
    // never negative), and the name colour of the same slot.
    const VerticalGradient& avatarGradient(int index) const;
    const QColor& nameColor(int index) const;
};

std::size_t qHash(const ThemeColors& colors, std::size_t seed = 0);

// Channel-wise linear mix of two colours at t (0: a, 1: b).
QColor lerpColor(const QColor& a, const QColor& b, double t);

// An ARGB value written as text ("#AARRGGBB", "#RRGGBB" or "0xAARRGGBB") read
// tolerantly: anything else gives the fallback, never a failure.
QColor colorFromText(QStringView text, const QColor& fallback);

// The connecting pill of the desktop home while the connection is down.
struct DesktopConnectingColors {
    QColor background;
    QColor shadow;
    QColor spinner;
    QColor text;
    QColor link;
    QColor shieldOn;
    QColor shieldOff;

    bool operator==(const DesktopConnectingColors&) const = default;
    static const DesktopConnectingColors& of(ThemeBrightness brightness);
};

} // namespace tolm
