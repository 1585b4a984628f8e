#pragma once
// Measures, motion and ring colours of the stories row above a Telegram
// account's chats and of the avatars that fly between it and the header.

#include "widgets/theme/story_ring_metrics.h"
#include "widgets/theme/theme_colors.h"

#include <QColor>

namespace tolm {

struct StoriesRowMetrics {
    double height = 89;        // the row, and the extent of its fold
    double cellWidth = 70;     // one item of the horizontal list
    double cellHeight = 81;
    double insetX = 3;         // the list's inset left and right
    double insetY = 4;         // and top and bottom
    double avatarLeft = 11;    // the avatar square inside a cell
    double avatarTop = 5;
    double avatar = 48;
    double ringGap = 3.5;      // the ring outside the avatar
    double ringWidth = 2;
    double labelTop = 60;      // the name under the avatar
    double labelInset = 1;
    double labelSize = 11;
    double ownLabelSize = 10;
    double verifiedGap = 4;
    double verified = 13;
    double pressedScale = 0.92;
    double pressMs = 150;
    double longPressMs = 400;
    double wheelStep = 0.5;    // of a wheel notch's pixels
    // The own cell's badges: "+" and the failed mark, their rim and glyphs.
    double badge = 22;
    double badgeRim = 2;
    double plusOffset = 16;
    double failedOffset = 17;
    double plusGlyph = 14;
    double failedGlyph = 12;
    double failedRingGrow = 4;
    double uploadRingGrow = 3;
    // Fading out while the row folds into the header.
    double fadeEnd = 0.3;      // invisible from this progress on
    double inputEnd = 0.2;     // takes no pointer above this progress
    int flownCells = 3;        // the first peers whose avatars fly
};

struct StoriesFlightMetrics {
    double mini = 26.33;       // a folded avatar in the header
    double miniRingGap = 2.17;
    double step = 16;          // the folded avatars overlap in these steps
    double backdropGrow = 1.5; // the header's colour around each one
    double targetX = 72;       // the first folded avatar from the header's start
    double targetY = 14.835;   // and under the top inset
    double wholeRingFrom = 0.5;  // flight values above draw one arc per ring
    double foldMs = 1000;      // the flight toward the header
    double unfoldMs = 300;     // and back into the row
    double settleMs = 200;     // a released pull, and the list to a strip's rest
    double toTopMs = 300;      // the list back to its top before the strip opens
};

// The sheet of a failed own story upload: its heading over two action rows.
struct StoryFailedSheetMetrics {
    double side = 16;
    double top = 16;
    double errorGap = 2;      // between the title and the error
    double headingBottom = 8;
    double paddingBottom = 12;
    double minWidth = 300;
};

inline constexpr StoriesRowMetrics kStoriesRowMetrics{};
inline constexpr StoryFailedSheetMetrics kStoryFailedSheetMetrics{};
inline constexpr StoriesFlightMetrics kStoriesFlightMetrics{};

// The own cell's colours by brightness: the story rings' gradients (unread
// stories and close friends', from story_ring_metrics.h), a failed upload's
// and the "add" badge's.
struct StoryRingColors {
    QColor unreadFrom, unreadTo;
    QColor friendsFrom, friendsTo;
    QColor failed;    // the own cell's failed upload
    QColor plus;      // the own cell's "add" badge

    static StoryRingColors of(ThemeBrightness brightness) {
        const StoryRingColours& ring = StoryRingColours::of(brightness == ThemeBrightness::dark);
        return {QColor::fromRgba(ring.unreadFrom),  QColor::fromRgba(ring.unreadTo),
                QColor::fromRgba(ring.friendsFrom), QColor::fromRgba(ring.friendsTo),
                QColor::fromRgba(0xFFE53935u),      QColor::fromRgba(0xFF3E88F7u)};
    }
};

} // namespace tolm
