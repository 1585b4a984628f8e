#pragma once
// Measures of the chat info screen's sections, the same in every brightness.

namespace tolm {

// The members' rows.
struct MemberListMetrics {
    double rowHeight = 56;
    double avatar = 42;
    double start = 16;
    double textStart = 72;
    double menuSide = 40;
};

// The shared media tabs and their grid.
struct SharedMediaMetrics {
    double gridGap = 2;
    double contentRadius = 12;
    double contentMargin = 12;
    double iconSide = 40;
    int nearEnd = 400;  // how near the end of the scroll more is asked for
    // The tab chips: their label's padding, their row's sides and gaps, and
    // the space above the row and under it.
    double chipPadX = 14;
    double chipPadY = 8;
    double chipRowSide = 12;
    double chipGap = 4;
    double chipsAbove = 12;
    double chipsBelow = 8;
};

// The profile header's avatar and the action buttons under it.
struct ChatInfoHeaderMetrics {
    double avatar = 90;
    double actionHeight = 64;
};

struct ChatInfoMetrics {
    ChatInfoHeaderMetrics header;
    MemberListMetrics members;
    SharedMediaMetrics sharedMedia;
};

inline constexpr ChatInfoMetrics kChatInfoMetrics{};

} // namespace tolm
