#pragma once
// Sizes of posting a story: the audience sheet with its people lists, and
// the composer over the story box.

#include <QColor>

namespace tolm {

struct StoryPrivacySheetMetrics {
    double rowHeight = 56;     // an audience row, a person row
    double badgeSize = 40;     // the audience's round badge, a person's avatar
    double glyphSize = 22;     // the glyph in the badge
    double side = 16;          // left and right of the rows
    double gap = 14;           // between badge and texts
    double radioSize = 22;     // the chosen mark, a person's check
    double radioBorder = 2;
    double headerTop = 20;
    double buttonSide = 16;    // around the confirming button
    double listShare = 0.8;    // a list page's part of the screen height
    double minWidth = 360;
    double minHeight = 480;
    int fadeMs = 200;          // the cross-fade between pages
    int everyoneSlot = 4;      // name colour slots of the badges
    int contactsSlot = 5;
    int closeFriendsSlot = 3;
    int selectedSlot = 0;
};

struct StoryComposerMetrics {
    double boxRadius = 10;
    double controlSize = 44;        // close, edit and period targets
    double controlInset = 8;
    double nextHeight = 40;
    double nextInset = 8;           // from the box's right edge
    double nextBelow = 12;          // under the box when the bar fits
    double nextAbove = 52;          // above the box's bottom edge otherwise
    double playSize = 56;
    double barPadding = 8;
    double fieldRadius = 18;
    double periodRing = 26;
    double periodRingWidth = 1.5;
    double periodText = 11;
    int periodMenuLeft = 160;       // the period menu opens this far left of the button
    int periodMenuUp = 110;         // and this far above it
    int captionLines = 4;
    int captionMax = 200;           // trimmed characters a caption may have
    int counterFrom = 150;          // the counter shows above this length
    QColor fill = QColor(0x30, 0x30, 0x30);  // the box before a picture shows
    QColor veil = QColor(0, 0, 0, 128);      // the caption bar's gradient end
    QColor glass = QColor(255, 255, 255, 36);  // the caption field's box
    QColor overText = QColor(255, 255, 255);
    QColor tooLong = QColor(0xFF, 0x45, 0x3A);
    QColor screen = QColor(0, 0, 0);
};

struct StoryPostingMetrics {
    StoryPrivacySheetMetrics sheet;
    StoryComposerMetrics composer;
};

inline constexpr StoryPostingMetrics kStoryPostingMetrics{};

} // namespace tolm
