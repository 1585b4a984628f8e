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
    double tabPadding = 12;  // a title from its tab's sides, a remove cross from the end
    double badgeGap = 5;     // between a title and its counter
};

// The archive's row at the top of the list.
struct ArchiveRowMetrics {
    double swipeAccept = 0.45;  // a swipe released beyond this share of the row's width runs its action
    double swipeSlop = 10;
    double swipeBackMs = 200;
    // A hidden archive: a pull past the list's top this far reveals it, the
    // hint band grows up to it, and scrolling down beyond it hides it again.
    double pullReveal = 70;
    double pullSlop = 8;  // the travel down that makes a press a pull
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
    // The header's text lines: the title alone stands lower than over a
    // status line.
    int textStart = 60;
    int textEnd = 10;
    int titleTop = 17;
    int titleTopOverStatus = 9;
    int statusTop = 27;
    int lineHeight = 18;
};

// The people rows of the new message screen.
struct NewMessageMetrics {
    double rowHeight = 62;
    double avatar = 46;
};

// Where a chat row's avatar and texts stand.
struct ChatRowFormMetrics {
    double height;
    double avatar;
    double avatarLeft;
    double avatarTop;
    double textStart;
    double nameTop;
    double previewTop;
    double trailingTop;  // the badges' row
    double nameEnd;      // the title row's end from the row's end
    double previewEnd;   // the preview row's end from the row's end
    int previewLines;
};

// The marks of a chat row's title line; the desktop row keeps some closer.
struct ChatRowMarksMetrics {
    double delivery = 12;  // the clock's and a tick box's height
    double deliveryGap = 5;  // the ticks before the time
    double deliveryGapDesktop = 4;
    double titleGap = 8;  // the title before the ticks or the time
    double titleGapDesktop = 5;
    double verified = 16;
    double verifiedGap = 4;  // after the title
    double verifiedGapDesktop = 3;
    double muted = 12;
    double mutedGap = 6;
    // The capsule of a pinned phone row that holds the pin and the time.
    double pinEnd = 13;  // from the row's end
    double pinCapsuleHeight = 17;
    double pinCapsuleTop = 14.7;
    double pinCapsuleSide = 4;     // the pin from the capsule's start; its end without a time
    double pinCapsuleGlyph = 14;
    double pinCapsuleGlyphTop = 1.5;
    double pinCapsuleTimeGap = 2;  // between the pin and the time
    double pinCapsuleTimeEnd = 6;  // after the time
    // The phone row's time and delivery mark from the row's top.
    double timeTop = 17.2;
    double deliveryTop = 18.2;
    // The preview row's end: the counter, the mention mark before it, and
    // the room the preview keeps before them.
    double mentionGap = 4.34;
    double mentionGapDesktop = 4;
    double trailingGap = 12;
    double trailingGapDesktop = 6;
    double reorder = 22;  // the reorder handle's side
    double reorderDesktop = 20;
    double pinGlyph = 16;  // the pin of a pinned row without a counter
    double failedMark = 14;  // the exclamation mark in a failed row's disc
    double failedMarkDesktop = 13;
    double titleFade = 24;  // a phone title that does not fit fades over its last pixels
};

struct ChatListMetrics {
    // The row forms of the looks: the desktop row, and the phone's two-line
    // and three-line forms.
    ChatRowFormMetrics desktopRow{62, 46, 10, 8, 68, 10, 34, 34, 10, 10, 1};
    ChatRowFormMetrics phoneRow{70, 52, 11, 9, 76, 14, 39, 38, 15, 15.67, 1};
    ChatRowFormMetrics phoneRowThreeLines{78, 56, 11, 11, 80, 11, 34, 46, 15, 15.67, 2};
    ChatRowMarksMetrics rowMarks;
    // The desktop row narrower than this shows the avatar alone.
    double desktopNarrowWidth = 100;
    double narrowBadgeTop = 35;  // the counter on the narrow row's avatar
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
    double headerButton = 40;  // the header's new chat, menu and lock buttons
    // After a phone list's rows: they scroll clear of the new-chat button.
    double phoneListEnd = 72;

    FilterTabsMetrics filterTabs;
    ArchiveRowMetrics archive;
    FolderRowsMetrics folders;
    FolderChatsMetrics folderChats;
    ChatPreviewMetrics preview;
    NewMessageMetrics newMessage;
};

inline constexpr ChatListMetrics kChatListMetrics{};

} // namespace tolm
