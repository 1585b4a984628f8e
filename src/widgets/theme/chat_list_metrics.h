#pragma once
// Measures and motion of the chat list and its screens, the same in every
// brightness.

namespace tolm {

// The folder tabs above the list.
struct FilterTabsMetrics {
    double height = 50;
    double motionMs = 320;  // the pill's slide and the strip's scroll
    double dragSlop = 18;   // the travel that makes a press a drag
    // The desktop strip's panel and its pills.
    double panelInsetX = 10.665;
    double panelInsetY = 6.665;
    double band = 36.67;
    double panelRadius = 18.33;
    double ends = 4.835;
    double pillTop = 4.335;
    double pillHeight = 28;
    double removeWidth = 22.33;
};

// The archive's row at the top of the list.
struct ArchiveRowMetrics {
    double swipeAccept = 0.45;  // a swipe released beyond this share of the row's width runs its action
    double swipeSlop = 10;
    double swipeBackMs = 200;
};

// The painted rows of the folders screen.
struct FolderRowsMetrics {
    int rowHeight = 60;
    int dragStart = 4;  // the travel that starts a drag and ends a hold
};

// The list of chats to pick for a folder.
struct FolderChatsMetrics {
    int labelHeight = 40;
    int rowHeight = 58;
    int picture = 46;
};

// The desktop preview of a chat, held open over the list.
struct ChatPreviewMetrics {
    int width = 380;
    int mostHeight = 420;
    double fadeMs = 150;
    int headerHeight = 52;
    int markHeight = 39;
    int shadowReach = 10;  // how far the card's shadow reaches past it
};

// The people rows of the new message screen.
struct NewMessageMetrics {
    double rowHeight = 62;
    double avatar = 46;
};

struct ChatListMetrics {
    // Row heights of the looks.
    double phoneRowHeight = 70;
    double phoneRowHeightThreeLines = 78;
    double desktopRowHeight = 62;
    // The desktop row narrower than this shows the avatar alone.
    double desktopNarrowWidth = 100;
    // A press closer to the row's start than this lies on the avatar.
    double avatarZone = 68;
    // A swipe released beyond this share of the row's width runs its action.
    double swipeAccept = 0.45;
    double swipeSlop = 10;
    double swipeBackMs = 200;
    double sectionTurnMs = 200;  // a section header's chevron
    // The stories strip's height when unfolded.
    double storiesExtent = 89;
    // The header above the list.
    double headerHeight = 56;
    double desktopHeaderHeight = 54;
    int headerSearchGlyph = 24;

    FilterTabsMetrics filterTabs;
    ArchiveRowMetrics archive;
    FolderRowsMetrics folders;
    FolderChatsMetrics folderChats;
    ChatPreviewMetrics preview;
    NewMessageMetrics newMessage;
};

inline constexpr ChatListMetrics kChatListMetrics{};

} // namespace tolm
