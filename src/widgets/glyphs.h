#pragma once
// The app's icons. Most are glyphs of the icon font (widgets/glyph_font.h);
// a few are drawn in code: the send glyph, the chats and settings tab glyphs
// and the on/off switch. Fixed paths are built once and shared.

#include "widgets/glyph_font.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QToolButton>

class QPainter;
class QPaintEvent;

namespace tolm {

struct Theme;

// An icon button: the glyph in a colour of the theme in force, read when it
// paints (so it follows the night theme), a round press overlay. Its text is
// the glyph's; clearing the text leaves the face to what the owner puts there.
class GlyphButton : public QToolButton {
public:
    using Tint = QColor (*)(const Theme& theme);
    GlyphButton(Glyph glyph, Tint tint, QWidget* parent = nullptr, double size = 24);
    void setGlyph(Glyph glyph);
    // A colour that follows a state of the owner's (on or off).
    void setTint(Tint tint) {
        tint_ = tint;
        update();
    }
    Glyph glyph() const { return glyph_; }
    // A round disk in this colour under the glyph, for a button that floats
    // over pictures or content; none by default.
    void setDisk(Tint disk) {
        disk_ = disk;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    Tint tint_;
    Tint disk_ = nullptr;
    double size_;
};

// The send glyph in the square of the shorter side of box, centred.
void paintSendGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// The six-tooth gear of the settings tab in a 24 x 24 design box.
const QPainterPath& settingsGearPath();
void paintSettingsGlyph(QPainter& painter, const QRectF& box, bool selected, const QColor& color);
void paintChatsGlyph(QPainter& painter, const QRectF& box, bool selected, const QColor& color);
// The switch (37 x 20 by design) at position 0 (off) .. 1 (on).
void paintSwitch(QPainter& painter, const QRectF& box, double position, const QColor& trackOff,
                 const QColor& trackOn, const QColor& knob);
// The knob's centre x for a canvas of the given width.
double switchKnobX(double canvasWidth, double position);

} // namespace tolm
