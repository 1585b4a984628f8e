#pragma once
// Icons of the icon font that only the settings pages draw, by their code
// points in the font.

#include "widgets/glyph_font.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace tolm::settings_glyphs {

inline constexpr Glyph chatBubble = static_cast<Glyph>(0xE0CA);
inline constexpr Glyph key = static_cast<Glyph>(0xE0DA);
inline constexpr Glyph pieChart = static_cast<Glyph>(0xE6C4);
inline constexpr Glyph swapArrows = static_cast<Glyph>(0xE8D4);
inline constexpr Glyph battery = static_cast<Glyph>(0xE1A5);
inline constexpr Glyph laptop = static_cast<Glyph>(0xE31E);
inline constexpr Glyph globe = static_cast<Glyph>(0xE894);
inline constexpr Glyph heartMonitor = static_cast<Glyph>(0xEAA2);
inline constexpr Glyph adminShield = static_cast<Glyph>(0xEF3D);
inline constexpr Glyph document = static_cast<Glyph>(0xE873);
inline constexpr Glyph code = static_cast<Glyph>(0xE86F);
inline constexpr Glyph wallpaper = static_cast<Glyph>(0xE1BC);
inline constexpr Glyph radioOn = static_cast<Glyph>(0xE837);
inline constexpr Glyph radioOff = static_cast<Glyph>(0xE836);
inline constexpr Glyph stickyNote = static_cast<Glyph>(0xF1FC);
inline constexpr Glyph gifBox = static_cast<Glyph>(0xE908);
inline constexpr Glyph smile = static_cast<Glyph>(0xE7F2);

} // namespace tolm::settings_glyphs

namespace tolm {

// A plain icon of a row's leading slot, 24 px in a colour (none: the theme's icon colour).
class SettingsGlyph : public QWidget {
public:
    SettingsGlyph(Glyph glyph, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
    Glyph glyph() const { return glyph_; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    std::optional<QColor> color_;
};

} // namespace tolm
