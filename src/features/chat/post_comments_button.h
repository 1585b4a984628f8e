#pragma once
// The comments button at the foot of a channel post's bubble: the faces of
// the latest commenters (or a comment glyph), the count or an invitation to
// comment, and a chevron; and the round side counter beside a bubble-less
// post. Painted by the row from its cached layout; nothing here is a widget.

#include "data/telegram/telegram_comments.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QImage;
class QPainter;

namespace tolm {

struct Theme;

namespace bubble {

// "1234 comments" (the plural of the language), or "Leave a comment" at 0.
QString commentsButtonLabel(std::int64_t count, bool russian);
// The faces shown: the latest commenters while there are comments.
std::size_t commentFacesShown(const PostCounters& counters);
// The width the faces take (r commenters: (r - 1) x 17 + 24), 0 without.
double commentFacesWidth(std::size_t faces, double k);
// What the button wants: its padding, lead, label and chevron (k: scale).
double commentsButtonWidth(const PostCounters& counters, const Theme& theme, bool russian);
double commentsButtonHeight(double k);

using FacePictures = std::function<std::optional<QImage>(const QString& mxc, int side)>;
// own: the button stands on the own bubble's colours.
void paintCommentsButton(QPainter& p, const QRectF& box, const PostCounters& counters, bool own, const Theme& theme,
                         bool russian, double pixelRatio, const FacePictures& pictures);

// The side counter: 32 wide, 32 high without comments and 50 with.
QSizeF commentsSideSize(const PostCounters& counters, double k);
void paintSideComments(QPainter& p, const QRectF& box, const PostCounters& counters, const Theme& theme);

} // namespace bubble
} // namespace tolm
