#pragma once
// The reactions of a message as a wrapping row of chips: each chip the
// reaction's glyph and either its count or the faces of the few people who
// reacted, measured per look and painted from the measure.

#include "data/models.h"

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace tolm {

struct Theme;

namespace bubble {

struct RowContext;

// The chip's measures on one look.
struct ChipLook {
    double height = 0;  // the corner radius is half of it
    double minWidth = 0;
    double insetBefore = 0;      // before the glyph
    double insetAfterCount = 0;
    double insetAfterFaces = 0;
    double glyphBox = 0;
    double emojiSize = 0;
    double gapCount = 0;         // between the glyph and the count
    double gapFaces = 0;         // between the glyph and the faces
    double face = 20;
    double faceStep = 0;
    double ring = 0;             // the cut around the face before
    std::optional<double> countSize;  // none: the count style's own size
};
const ChipLook& chipLook(bool desktopLook);

// Who shows as faces on one chip: none when the list of people is
// incomplete or the chip counts four or more; in a direct chat everyone, the
// signed-in user first; in a group only while the whole message has fewer
// than four reactions, latest first.
std::vector<Person> facesOf(const Reaction& reaction, bool inGroup, const QString& ownUserId, std::int64_t total);

struct ReactionChip {
    QString key;
    QRectF rect;  // relative to the row of chips
    std::vector<Person> faces;
};

struct ReactionChips {
    std::vector<ReactionChip> chips;
    QSizeF size;
};

// The chips, wrapped within maxWidth with 4 between chips and lines.
ReactionChips layoutReactionChips(const std::vector<Reaction>& reactions, const Theme& theme, bool inGroup,
                                  const QString& ownUserId, double maxWidth);

// colours: in an own bubble, in another's, or over the wallpaper.
enum class ChipPlace { incoming, outgoing, bubbleless };
void paintReactionChip(QPainter& p, const ReactionChip& chip, const Reaction& reaction, ChipPlace place,
                       const RowContext& context, QPointF origin);

} // namespace bubble
} // namespace tolm
