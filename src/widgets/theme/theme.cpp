/*
 * Builds the light and dark themes for phone and desktop looks, resolves which theme a widget
 * paints with, and pushes theme changes out to the widgets. A lookup climbs from the widget
 * through its parents to the nearest ThemeScope and falls back to the one app-wide theme, which is
 * the light one until setAppTheme has run. Changing either a scope's theme or the app's stores the
 * new value first, then restyles the affected widgets if the scale differs, then repaints them, so
 * handlers that look the theme up meanwhile find the new one.
 */
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/scaled_size.h"

#include "platform/app_places.h"
#include "widgets/theme/app_style.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPointer>

#include <optional>
#include <vector>

namespace tolm {
namespace {

Theme build(ThemeBrightness brightness, bool desktop) {
    Theme t;
    t.brightness = brightness;
    t.desktop = desktop;
    t.colors = ThemeColors::of(brightness, desktop);
    // The colours must be set by now, since the text styles are made from them.
    t.text = desktop ? ThemeText::desktop(t.colors) : ThemeText::phone(t.colors);
    return t;
}

// Assigned in place, so references handed out earlier stay valid.
std::optional<Theme>& appThemeSlot() {
    static std::optional<Theme> slot;
    return slot;
}

void repaintTree(QWidget* root) {
    root->update();
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) w->update();
}

// A new scale: screens that set fonts and measures from the theme when
// restyled (on a style change) take the scaled ones.
void restyleTree(QWidget* root) {
    rescaleTree(root);
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(root, &change);
    // A restyle may delete widgets it made: those are skipped.
    std::vector<QPointer<QWidget>> children;
    for (QWidget* w : root->findChildren<QWidget*>()) children.emplace_back(w);
    for (const QPointer<QWidget>& w : children)
        if (w) QCoreApplication::sendEvent(w, &change);
}

} // namespace

const Theme& Theme::light(bool desktop) {
    // Both looks are built on the first call and kept for the program's life, so the returned
    // reference can be held.
    static const Theme phone = build(ThemeBrightness::light, false);
    static const Theme desk = build(ThemeBrightness::light, true);
    return desktop ? desk : phone;
}

const Theme& Theme::dark(bool desktop) {
    static const Theme phone = build(ThemeBrightness::dark, false);
    static const Theme desk = build(ThemeBrightness::dark, true);
    return desktop ? desk : phone;
}

const Theme& Theme::of(ThemeBrightness brightness, bool desktop) {
    return brightness == ThemeBrightness::dark ? dark(desktop) : light(desktop);
}

const Theme& Theme::of(const QWidget* widget) {
    // The search starts at the widget itself, so a scope finds its own theme; a null widget gets
    // the app theme.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const ThemeScope*>(w)) return scope->theme();
    }
    return ThemeScope::appTheme();
}

Theme Theme::lerp(const Theme& other, double t) const {
    // Whatever cannot be blended, such as brightness and metrics, switches over at the midpoint: t
    // = 0.49 still has this theme's, t = 0.5 has the other's.
    Theme out = t < 0.5 ? *this : other;
    out.colors = colors.lerp(other.colors, t);
    out.text = text.lerp(other.text, t);
    return out;
}

Theme scaledTheme(const Theme& theme, double k) {
    // A zero or negative factor is ignored and the theme comes back unscaled.
    if (k == 1.0 || k <= 0) return theme;
    Theme out = theme;
    out.text = theme.text.map([k](const QString&, const TextStyle& style) {
        TextStyle s = style;
        // A style without a size of its own stays without one.
        if (s.size) s.size = *s.size * k;
        s.letterSpacing *= k;
        return s;
    });
    ThemeMetrics& m = out.metrics;
    for (double* v : {&m.dialogRadius, &m.sheetTopRadius, &m.dragHandleWidth, &m.dragHandleHeight, &m.snackRadius,
                      &m.snackInset, &m.menuRadius, &m.menuPadding, &m.cardRadius, &m.cardMargin, &m.toolbarHeight,
                      &m.iconSize, &m.textButtonMinWidth, &m.textButtonMinHeight, &m.filledButtonMinHeight,
                      &m.checkBorderWidth, &m.formColumnMaxWidth, &m.formColumnInset, &m.signInBrowserWidth,
                      &m.signInBrowserHeight})
        *v *= k;
    // Factors compound: a theme at scale 1.25 scaled by 2 ends at 2.5. Setting a theme compares
    // this value to decide on a restyle.
    m.scale = theme.metrics.scale * k;
    return out;
}

QBrush brandActionBrush(const QRectF& rect, bool pressed) {
    // Pressed is flat, in the colour where the gradient ends.
    if (pressed) return QBrush(QColor::fromRgba(kBrandActionBottom));
    // The gradient runs corner to corner in the rect's own coordinates, so the brush suits only
    // painting in that same rect.
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, QColor::fromRgba(kBrandActionTop));
    g.setColorAt(1, QColor::fromRgba(kBrandActionBottom));
    return QBrush(g);
}

ThemeScope::ThemeScope(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
    // Plain Qt controls under the scope read its colours too.
    setPalette(themePalette(theme_));
}

void ThemeScope::setTheme(const Theme& theme) {
    if (theme == theme_) return;
    // Compared before the assignment below overwrites the old scale.
    const bool rescaled = theme.metrics.scale != theme_.metrics.scale;
    theme_ = theme;
    setPalette(themePalette(theme_));
    if (rescaled) restyleTree(this);
    repaintTree(this);
    Q_EMIT themeChanged();
}

const Theme& ThemeScope::appTheme() {
    if (auto& slot = appThemeSlot()) return *slot;
    return Theme::light(platformIsDesktop);
}

void ThemeScope::setAppTheme(const Theme& theme) {
    auto& slot = appThemeSlot();
    if (slot && *slot == theme) return;
    // The first theme set counts as a new scale, whatever its value, so every window is restyled
    // once.
    const bool rescaled = !slot || slot->metrics.scale != theme.metrics.scale;
    slot = theme;
    if (rescaled)
        for (QWidget* w : QApplication::topLevelWidgets()) restyleTree(w);
    // Widgets outside every scope read this theme when they paint.
    for (QWidget* w : QApplication::topLevelWidgets()) repaintTree(w);
}

} // namespace tolm
