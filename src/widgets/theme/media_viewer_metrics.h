#pragma once
// Measures and motion of the media viewer, the same in every brightness.

namespace tolm {

// The pages' strip: the gap between pages and the leaf to the next.
struct ViewerPagerMetrics {
    double gap = 30;
    double durationMs = 250;
    double fling = 650;  // px/s that leaf to the next page whatever the travel
};

// The video controls over a playing video.
struct ViewerVideoMetrics {
    int toggleDisc = 60;  // an icon of 36 with insets of 12
    int barSide = 12;
    int barBelow = 12;
    int seekHeight = 32;
    int timeGap = 8;
};

struct MediaViewerMetrics {
    // The bars' buttons and the arrows beside the picture.
    int cell = 56;
    int side = 4;
    int barExtra = 16;
    int arrowBox = 48;
    int arrowInset = 8;
    // The whole screen's fade and the bars': each moves by 1 in this time.
    double fadeMs = 200;

    ViewerPagerMetrics pager;
    ViewerVideoMetrics video;
};

inline constexpr MediaViewerMetrics kMediaViewerMetrics{};

} // namespace tolm
