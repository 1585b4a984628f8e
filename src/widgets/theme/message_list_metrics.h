#pragma once
// Measures and motion of the message list that are the same in every look.

namespace tolm {

struct MessageListMetrics {
    // The motion of rows arriving and leaving, the highlight of a row gone
    // to, and the scroll that centres it.
    double motionMs = 250;
    double fadeMs = 120;
    double lightMs = 1250;
    double centerMs = 300;
    double mostSlide = 250;  // the most a batch of arriving rows slides in
    // Swipe to reply.
    double swipeThreshold = 50;
    double swipeMost = 80;
    double swipeBackMs = 180;
    // The round buttons at the bottom corner (to the newest, to mentions).
    double buttonSide = 44;
    double buttonGap = 12;
    double downTravelToShow = 100;  // the scroll toward older rows that shows the down button
    double pagingReach = 200;       // how near the top an older page is asked for
    double selectionRoom = 40;      // the room own bubbles make for the selection circle
    double unreadLineTop = 39;      // the unread line's top under the list's top on opening
    // How far past a row its tail and shadow may reach.
    double sideBleed = 12;
    double paintBleed = 8;
    // A sent message's bubble flying from the field starts this far past its row's bubble's end.
    double flightStartPast = 4;
};

inline constexpr MessageListMetrics kMessageListMetrics{};

} // namespace tolm
