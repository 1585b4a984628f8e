#pragma once
// Measures and motion of the phone home: its tab bar and the slide between
// its pages, the same in every brightness.

namespace tolm {

struct HomeMetrics {
    double slideMs = 320;      // the slide between the home's pages
    double barMs = 380;        // the tab bar leaving while searching, and coming back
    double scrollTopMs = 300;  // a tap on the current tab scrolling its list to the top
    // The tab bar.
    double barHeight = 56;
    double barPadding = 4;
    double cellHeight = 48;
    // The navigation size of the unread badge (the home paints it itself,
    // apart from the badge widgets, whose class name the desktop window's
    // badge shares).
    double navBadgeHeight = 16;
    double navBadgePadding = 4;
    // The badge's centre past the middle of the chats tab and below its top.
    double navBadgeShift = 11;
    double navBadgeDrop = 10;
};

inline constexpr HomeMetrics kHomeMetrics{};

} // namespace tolm
