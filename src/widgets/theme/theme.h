#pragma once
// The app's theme: one object of named colours, text styles and component
// measures, in four variants (light and dark, phone and desktop look).
//
// A widget reads the theme in force with Theme::of(this): the theme of the
// nearest ThemeScope above it, else the app's theme (ThemeScope::setAppTheme).
// ThemeScope repaints everything under it when its theme changes, so widgets
// read colours while painting and keep none of them.

#include "widgets/theme/settings_kit_metrics.h"
#include "widgets/theme/theme_colors.h"
#include "widgets/theme/theme_text.h"

#include <QBrush>
#include <QWidget>

#include <memory>

namespace tolm {

// Sizes and shapes of the toolkit's components, the same in every variant.
struct ThemeMetrics {
    double dialogRadius = 20;
    double sheetTopRadius = 12;
    double dragHandleWidth = 36;
    double dragHandleHeight = 4;
    double snackRadius = 10;
    double snackInset = 8;
    double menuRadius = 12;
    double menuPadding = 4;
    double cardRadius = kSettingsKitMetrics.cardRadius;
    double cardMargin = kSettingsKitMetrics.cardMargin;
    double toolbarHeight = 56;
    double iconSize = 24;
    double textButtonMinWidth = 64;
    double textButtonMinHeight = 36;
    double filledButtonMinHeight = 48;
    double checkBorderWidth = 2;
    // The widest a centred form column (sign-in, start-up failure) grows on a wide window.
    double formColumnMaxWidth = 400;
    double formColumnInset = 24;
    // The sign-in browser's window.
    double signInBrowserWidth = 480;
    double signInBrowserHeight = 680;
    int selectionAlpha = 102;     // text selection: `cursor` at this alpha
    int sliderOverlayAlpha = 31;  // slider overlay: `sliderActive` at this alpha
    QColor menuShadow = QColor::fromRgba(0x40000000u);
    // Window pixels per app pixel (the interface scale): for the measures a
    // screen writes itself.
    double scale = 1;
    // The scale to multiply by: a theme made without one counts as 100 %.
    double appScale() const { return scale > 0 ? scale : 1; }

    bool operator==(const ThemeMetrics&) const = default;
};

struct Theme {
    ThemeBrightness brightness = ThemeBrightness::light;
    bool desktop = false;
    ThemeColors colors;
    ThemeText text;
    ThemeMetrics metrics;

    bool operator==(const Theme&) const = default;

    bool isDark() const { return brightness == ThemeBrightness::dark; }
    const DesktopConnectingColors& connectingColors() const { return DesktopConnectingColors::of(brightness); }

    // The four variants, built once each.
    static const Theme& light(bool desktop);
    static const Theme& dark(bool desktop);
    static const Theme& of(ThemeBrightness brightness, bool desktop);

    // The theme in force at widget (see the file comment).
    static const Theme& of(const QWidget* widget);

    // Colours and styles mixed at t, for an animated change of theme.
    Theme lerp(const Theme& other, double t) const;
};

// The brand action buttons (send, stop, microphone): a diagonal gradient, a
// solid colour while pressed.
inline constexpr QRgb kBrandActionTop = 0xFF6D5DF6u;
inline constexpr QRgb kBrandActionBottom = 0xFF3B3FC4u;
QBrush brandActionBrush(const QRectF& rect, bool pressed);

// Holds the theme of the widgets under it.
class ThemeScope : public QWidget {
    Q_OBJECT
public:
    explicit ThemeScope(const Theme& theme, QWidget* parent = nullptr);

    const Theme& theme() const { return theme_; }
    void setTheme(const Theme& theme);

    // The theme of widgets outside every scope; by default the light theme
    // in this platform's look.
    static const Theme& appTheme();
    static void setAppTheme(const Theme& theme);

Q_SIGNALS:
    void themeChanged();

private:
    Theme theme_;
};

} // namespace tolm
