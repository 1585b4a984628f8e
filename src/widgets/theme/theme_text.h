#pragma once
// The app's named text styles: 67 base styles in the phone look ("Roboto")
// and a denser desktop look ("Open Sans"), each coloured from a colour set.

#include "widgets/theme/text_style_table.h"
#include "widgets/theme/theme_colors.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tolm {

struct TextStyle {
    QString family;
    std::optional<double> size;   // logical pixels; none: set where used
    int weight = 400;
    double height = 1.0;          // line height as a multiple of the size
    double letterSpacing = 0;
    std::optional<QColor> color;  // none: set where used
    bool tabularFigures = false;
    QStringList fallback;         // families tried after `family`

    bool operator==(const TextStyle&) const = default;

    TextStyle withColor(const QColor& c) const;
    TextStyle withSize(double s) const;
    TextStyle withWeight(int w) const;

    // The font of the style (pixel size; 14 when the style has none).
    QFont font() const;
    // The line height in pixels.
    double lineHeight() const { return size.value_or(14) * height; }
    QColor colorOr(const QColor& fallbackColor) const { return color.value_or(fallbackColor); }
};

// Families the looks use; the emoji family stands behind every style.
inline constexpr const char* kPhoneFamily = "Roboto";
inline constexpr const char* kDesktopFamily = "Open Sans";
inline constexpr const char* kEmojiFamily = "Noto Color Emoji";

struct ThemeText {
#define TOLM_TEXT_STYLE_FIELD(name, size, weight, height, color) TextStyle name;
    TOLM_TEXT_STYLES(TOLM_TEXT_STYLE_FIELD)
#undef TOLM_TEXT_STYLE_FIELD

    static constexpr int kStyleCount = 68;

    bool operator==(const ThemeText&) const = default;

    // The phone look coloured from colors.
    static ThemeText phone(const ThemeColors& colors);
    // The desktop look: the phone look, then the desktop sizes and weights.
    static ThemeText desktop(const ThemeColors& colors);

    // A new set whose every style is f(name, style), in declared order.
    ThemeText map(const std::function<TextStyle(const QString&, const TextStyle&)>& f) const;
    ThemeText lerp(const ThemeText& other, double t) const;

    const TextStyle* byName(QStringView name) const;
    static std::vector<QString> names();
};

} // namespace tolm
