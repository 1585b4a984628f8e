#pragma once
// Measures and fixed colours of the own stories' screens and sheets (the
// story grid, the views sheet, the own-story menu) and of stories shown in
// messages; the same in every brightness unless a pair says otherwise.

#include <QRgb>

namespace tolm {

struct StoryGridMetrics {
    int gap = 2;                  // between cells, both ways
    double cellRatio = 1.25;      // height over width
    int manyColumns = 3;          // from fewCells + 1 cells on
    int fewCells = 4;             // up to this many stand in one row
    int placeholdersAhead = 30;   // cells drawn beyond the loaded stories
    int scrimInset = 4;
    double scrimRadius = 10;
    int scrimPadX = 6;
    int scrimPadY = 2;
    int pinIcon = 12;
    int scrimText = 12;
    int nearEnd = 400;            // px from the end that ask for the next page
    int hintInset = 16;
    int hintText = 14;
    int bottomRoom = 88;          // under the list: the floating button's place
    int spinner = 28;
    int addButton = 56;           // My Stories' floating camera button, across
    QRgb scrimColor = 0x8C000000;
};

struct StoryViewsMetrics {
    double heightShare = 0.7;  // of the window
    QRgb background = 0xFF1C1C1E;
    QRgb heart = 0xFFFF2E38;
    int headerHeight = 56;
    int side = 16;
    int titleText = 20;
    int icon = 18;
    int iconGap = 4;
    int countText = 14;
    int countsGap = 12;
    int row = 58;
    int avatar = 42;
    int avatarGap = 14;
    int nameText = 16;
    int nameGap = 2;
    int timeText = 14;
    int reactionText = 22;
    int emptyText = 14;
    int nearEnd = 300;
    int spinner = 28;
    int whiteDim = 153;       // 60 % white
    int dividerAlpha = 31;    // 12 % white
};

struct OwnStoryMenuMetrics {
    int minWidth = 196;
    int privacyRow = 48;
};

struct StoryCellMetrics {
    double pictureShare = 0.53;   // of the width the bubble has
    double pictureMax = 300;
    double pictureRatio = 16.0 / 9.0;
    QRgb backdrop = 0xFF191919;
    int badgeInset = 4;
    double badgeRadius = 10;
    int badgePadX = 6;
    int badgePadY = 2;
    int badgeText = 12;
    QRgb badgeColor = 0x8C000000;
    double replyStillRadius = 4;
    int replyStillGap = 6;
    double mentionShare = 0.62;   // of the screen width
    int mentionLess = 34;
    int mentionStillLess = 106;
    int mentionPad = 10;
    int mentionGap = 10;
    int mentionText = 13;
    double mentionRadius = 16;
    double lineRadius = 11;
    int mentionPillHeight = 32;
    int mentionPillPad = 16;
    double mentionPillRadius = 16;
    int mentionPillAlpha = 38;    // 15 %
    int readRingAlpha = 89;       // 35 %: a read story's quiet ring
    double ringWidth = 2.5;
    int unreadInset = 4;
    int readInset = 3;
    double iconShare = 0.9;       // the timer-off icon of the expired line
    int iconGap = 4;
    QRgb ringDarkFrom = 0xFF4AED55, ringDarkTo = 0xFF4DC3FF;
    QRgb ringLightFrom = 0xFF2C9EFC, ringLightTo = 0xFF2FC183;
};

inline constexpr StoryGridMetrics kStoryGridMetrics{};
inline constexpr StoryViewsMetrics kStoryViewsMetrics{};
inline constexpr OwnStoryMenuMetrics kOwnStoryMenuMetrics{};
inline constexpr StoryCellMetrics kStoryCellMetrics{};

} // namespace tolm
