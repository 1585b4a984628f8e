#pragma once
// Measures and colours of what lies over a story page: the caption, the
// areas and their hints, the reaction strips, the reply bar and the menu.
// A story is drawn on its own dark stage in every brightness, so the
// colours here do not follow the theme.

#include <QRgb>

namespace tolm {

struct StoryCaptionMetrics {
    double bodySize = 15;
    double moreSize = 16;
    int moreWeight = 500;
    double lineHeight = 1.17;
    int lines = 3;
    double side = 16;        // the text's inset left and right
    double vertical = 8;     // above and below the text
    double shadeAbove = 24;  // free shade above the text
    double bottomBar = 8;    // free below the text when a bar fits under the box
    double bottomNoBar = 56;
    double openShare = 0.6;  // of the box's height, the most an open caption takes
    QRgb shade = 0x81000000u;
    QRgb scrim = 0x81000000u;
    QRgb text = 0xFFFFFFFFu;
    int fadeMs = 150;
};

struct StoryAreaMetrics {
    QRgb shownFill = 0x1AFFFFFFu;
    double defaultRadius = 8;
    int hintMs = 5000;
    double hintLabel = 14;
    double hintChevron = 18;
    double hintUrlShare = 0.6;  // of the box's width
    double hintUrlScale = 0.85;
    QRgb hintUrl = 0x80FFFFFFu;
    QRgb hintFill = 0xCC000000u;
    double hintRadius = 8;
    double hintSide = 11;
    double hintVertical = 7;
    double hintGap = 4;       // between the area and its bubble
    double roomLink = 100;    // needed above an area for a link's bubble
    double roomOther = 50;
    double roomLimit = 100;
    QRgb bubbleDark = 0xB3000000u;
    QRgb bubbleLight = 0xFFFFFFFFu;
    QRgb customHeart = 0xFFFF2E38u;
    double glyphShare = 0.61;
    double glyphCentreCounted = 0.427;
    double countShare = 0.156;
    double countMost = 18;
    double countCentre = 0.839;
    double countBand = 20;
    double weatherRadius = 12;
    double weatherLeft = 10, weatherTop = 6, weatherRight = 12, weatherBottom = 6;
    double weatherText = 20;
    double weatherGap = 4;
};

struct StoryReactionsMetrics {
    double hintSize = 14;
    double hintSide = 12;
    double hintBelow = 8;
    double height = 52;
    QRgb fill = 0xF0262626u;
    double pad = 4;
    double item = 44;
    double mark = 38;
    QRgb markFill = 0x80FFFFFFu;
    double glyph = 28;
    QRgb hint = 0xFFFFFFFFu;
};

struct StoryReplyMetrics {
    double row = 48;
    double startGap = 7;
    double endGap = 4;
    double button = 40;
    double glyph = 24;
    double heart = 26;
    double field = 40;
    double fieldRadius = 20;
    QRgb fieldFill = 0xCC333333u;
    double fieldEndGap = 12;
    double textSize = 16;
    int fieldMostLines = 4;
    int most = 4096;
    QRgb lockedText = 0x80FFFFFFu;
    QRgb typingShade = 0x80000000u;
    QRgb heartFill = 0xFFFF2E38u;
    QRgb white = 0xFFFFFFFFu;
    double belowBox = 8;      // the row under the box when a bar fits
    double overBox = 56;      // else this far above the box's bottom
    double stripSide = 8;     // the strip over the field while writing
    double stripBelow = 8;
    double likesSide = 12;
    double likesAbove = 68;   // the likes bar's top above the row's top
    double emojiPanel = 280;  // the emoji panel's height when none is remembered
    int fadeMs = 150;
};

struct StoryMenuMetrics {
    int minWidth = 196;
    double speedRowSide = 18;
    double tickSlot = 24;
    double tickGap = 16;
    double speedNear = 0.05;
    int muteWaitMs = 3000;
};

struct StoryReportMetrics {
    int mostRequests = 6;
    int commentMost = 512;
    int commentMinLines = 2;
    int commentMostLines = 5;
    double side = 20;
    double top = 18;
    double titleBelow = 8;
    double bottom = 12;
    double fieldAbove = 12;
    double buttonAbove = 8;
};

struct StoryOverlayMetrics {
    StoryCaptionMetrics caption;
    StoryAreaMetrics areas;
    StoryReactionsMetrics reactions;
    StoryReplyMetrics reply;
    StoryMenuMetrics menu;
    StoryReportMetrics report;
};

inline constexpr StoryOverlayMetrics kStoryOverlayMetrics{};

} // namespace tolm
