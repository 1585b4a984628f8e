#pragma once
// Icons drawn in code: the send glyph, the chats and settings tab glyphs
// and the on/off switch. Fixed paths are built once and shared.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tolm {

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
