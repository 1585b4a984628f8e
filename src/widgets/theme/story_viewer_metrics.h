#pragma once
// Measures, colours and timing of the story viewer. Stories are drawn on
// their own dark stage whatever the app's brightness, so the colours live
// here rather than in the light and night palettes.

#include <QRgb>

namespace tolm {

struct StoryBarsMetrics {
    double top = 8;         // from the story's top
    double height = 2;
    double side = 5;        // free at each end of the strip
    double gap = 2;         // below 50 stories
    double gapMany = 1;     // 50 to 100 stories; above that one device pixel
    double maxRadius = 1;
    QRgb track = 0x55FFFFFF;
    QRgb fill = 0xFFFFFFFF;
    double pulseLift = 0.2;  // how far the loading pulse brightens the current track
};

struct StoryShimmerMetrics {
    double cycleMs = 1108;
    double band = 240;
    double radius = 10;
    double stroke = 2;
    QRgb fillColor = 0x20FFFFFF;
    QRgb strokeColor = 0x66FFFFFF;
};

struct StoryPageMetrics {
    double photoMs = 10000;   // a photo runs this long
    double pulseMs = 600;     // each way of the buffering pulse
    double tapBack = 0.33;    // of the page's width: taps left of it go back
    double radius = 10;       // the story's corners
    QRgb background = 0xFF191919;
    QRgb failedBackground = 0xFF333333;
    double failedSize = 15;
    double failedSide = 32;
    double topShade = 72;
    QRgb topShadeColor = 0x40000000;
    double bottomShadeWithBar = 56;
    double bottomShade = 110;
    QRgb bottomShadeColor = 0x80000000;
    double captionBottomWithBar = 8;
    double captionBottom = 56;
    double stillBlur = 12;
    double overlaysFadeMs = 150;
    // Header and top buttons.
    double headerTop = 17;
    double headerHeight = 40;
    double avatar = 32;
    double avatarLeft = 12;
    double avatarTop = 2;
    double nameLeft = 54;
    double nameSize = 14;
    double timeTop = 18;
    double timeSize = 12;
    double reserveBase = 48;
    double button = 40;
    double buttonTop = 15;
    double buttonRight = 2;
    double icon = 24;
    // The own story's bar.
    double selfBarHeight = 48;
    double selfBarGap = 8;
    double selfBarOver = 56;
    double selfTextSize = 14;
    double selfLeft = 16;
};

struct StoryViewerMotion {
    double openMs = 250;
    double closeMs = 320;
    double turnMs = 300;       // to the next or previous peer
    double springMs = 150;     // back after a short drag down
    double dismissAt = 24;     // px of drag offset that close on release
    double dismissSpan = 80;   // px over which the backdrop fades
    double dragRate = 0.6;     // of the finger's movement
    double dragRateFar = 0.3;  // past 0.8 of the span, downward
    double longPressMs = 400;
    double seenBatchMs = 2000;
    double axisSlop = 8;       // px before a drag picks its axis
    double swipeTurn = 0.25;   // of the width that turns to the next peer
    double backdropMin = 0.5;
    double scaleMin = 0.85;
    double openScale = 0.9;
};

struct StoryViewerMetrics {
    StoryBarsMetrics bars;
    StoryShimmerMetrics shimmer;
    StoryPageMetrics page;
    StoryViewerMotion motion;
};

inline constexpr StoryViewerMetrics kStoryViewerMetrics{};

} // namespace tolm
