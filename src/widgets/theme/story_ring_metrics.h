#pragma once
// Measures and colours of story rings: the segmented ring around a chat's
// avatar and the larger ring of a profile's avatar; the story cell's menu.

#include <QColor>
#include <QRgb>

namespace tolm {

struct StoryRingColours {
    QRgb unreadFrom;
    QRgb unreadTo;
    QRgb friendsFrom;  // close friends
    QRgb friendsTo;
    QRgb profileRead;  // read segments of a profile's ring

    static const StoryRingColours& of(bool dark);
};

inline constexpr StoryRingColours kStoryRingLight{0xFF2C9EFCu, 0xFF2FC183u, 0xFF81CE2Du, 0xFF18BD36u, 0x3A000000u};
inline constexpr StoryRingColours kStoryRingDark{0xFF4AED55u, 0xFF4DC3FFu, 0xFFC9EB38u, 0xFF09C167u, 0x5AFFFFFFu};

inline const StoryRingColours& StoryRingColours::of(bool dark) { return dark ? kStoryRingDark : kStoryRingLight; }

// The ring of a chat's avatar.
struct StoryRingMetrics {
    double readStroke = 1.3;
    double unreadStroke = 2;
    double gap = 5;          // degrees, up to gapFewUpTo arcs
    double gapMany = 3;      // degrees, above that
    int gapFewUpTo = 20;
    double inset = 6;        // the avatar shrinks by this inside its ring
    // Where the gradient ends, in alignment units of the avatar's square.
    double gradientX = 1.6667;
    double gradientY = 1.0;
    // The read colour: luminance bounds and how far the background moves.
    double lightAbove = 0.721;
    double darkBelow = 0.25;
    double towardBlack = 0.20;
    double towardWhiteMid = 0.44;
    double towardWhiteDark = 0.20;
};
inline constexpr StoryRingMetrics kStoryRingMetrics{};

// The ring of a profile's 90-px avatar.
struct ProfileRingMetrics {
    double size = 90;
    double avatar = 82;
    double shrink = 4;
    double unreadGrow = 3.825;
    double readGrow = 3.41;
    double unreadStroke = 2.33;
    double readStroke = 1.5;
    int mostSegments = 50;
    double gap = 10;       // degrees, 2 to gapFewUpTo segments
    double gapMany = 6;
    int gapFewUpTo = 20;
};
inline constexpr ProfileRingMetrics kProfileRingMetrics{};

// The long-press menu of a story cell.
struct StoryCellMenuMetrics {
    int minWidth = 196;
    int besideCell = 8;   // left of the cell's left edge
    int aboveBottom = 2;  // above its bottom edge
};
inline constexpr StoryCellMenuMetrics kStoryCellMenuMetrics{};

} // namespace tolm
