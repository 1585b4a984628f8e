#pragma once
// One reaction key drawn at a size: an emoji as text, or a custom-emoji
// picture (an mxc address) through the avatar loader and cache.

#include "widgets/theme/theme.h"

#include <QImage>

class QPainter;

namespace tolm {

// True exactly when the key begins with "mxc://".
bool isPictureReaction(const QString& key);
// True when the text is one user-perceived character (a family or a flag
// counts as one).
bool isSingleGrapheme(const QString& text);

// An emoji key: one character is centred in the size x size square and may
// overflow it; several lay out at their natural width from the square's left.
// A picture key draws image fitted in the square, or nothing while it has
// none (so rows keep their layout).
void paintReactionGlyph(QPainter& painter, const QPointF& topLeft, const QString& key, double size,
                        std::optional<double> fontSize, const Theme& theme, const QImage& image = {});
// The width the glyph takes.
double reactionGlyphWidth(const QString& key, double size, std::optional<double> fontSize);

} // namespace tolm
