#pragma once
// The small icons of a chat row: glyphs of the icon font (widgets/glyphs.h)
// but for the new-chat glyph and the mention badge, which are drawn in code.
// Each fills the square of its box.

#include "widgets/theme/theme.h"

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace tolm::chatlist {

void paintCheckGlyph(QPainter& painter, const QRectF& box, const QColor& color);
void paintClockGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// A push pin turned by 45 degrees.
void paintPinGlyph(QPainter& painter, const QRectF& box, const QColor& color);
void paintDragHandleGlyph(QPainter& painter, const QRectF& box, const QColor& color);
void paintExclamationGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// A speaker with a stroke through it.
void paintMutedGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// An archive box (archive and unarchive) and a bin (delete).
void paintArchiveGlyph(QPainter& painter, const QRectF& box, const QColor& color);
void paintBinGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// The new-chat glyph: a speech bubble with a plus cut out of it, on a
// 24 x 24 design grid scaled to box; the plus is transparent.
void paintNewChatGlyph(QPainter& painter, const QRectF& box, const QColor& color);
// The circular "@" badge: the loud counter's colour, "@" in the page
// background colour, unless told otherwise.
void paintMentionBadge(QPainter& painter, const QRectF& box, const Theme& theme,
                       std::optional<QColor> fill = std::nullopt, std::optional<QColor> text = std::nullopt);

} // namespace tolm::chatlist
