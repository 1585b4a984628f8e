#pragma once
// Measures and motion of the conversation's bars, menus and sheets, the same
// in every brightness.

namespace tolm {

// The sponsored message card at the end of a channel.
struct SponsoredCardMetrics {
    double insetStart = 8;
    double insetTop = 6;
    double insetBottom = 4;
    double pad = 7;
    double gap = 6;
    double button = 36;
    double picture = 48;
};

// The pinned message bar under the header.
struct PinnedBarMetrics {
    int height = 48;
    double moveMs = 220;
    double lineLeft = 13;
    double lineWidth = 3;
    double thumbLeft = 22;
    double thumbTop = 8;
    double thumbSide = 32;
    double textsWithPicture = 60;
    double textsAlone = 23;
    double textsRight = 44;
    double titleTop = 7.3;
    double previewTop = 25.3;
    double radius = 18;
    // The rounded panel inside the bar, and the buttons at its end.
    double panelSide = 6;
    double panelTop = 4;  // and below it
    double button = 36;
    double buttonEnd = 2;
    double buttonEndWithList = 7;
};

// The message menu: its motion and its rows.
struct MessageMenuMetrics {
    double openMs = 320;
    double closeMs = 220;
    double rippleMs = 200;
    double rowRoom = 18;
    double iconGap = 19;
    double iconSize = 24;
    double faceSize = 24;
    double faceStep = 16;
    double personAvatar = 30;
    double personGlyph = 18;
    double desktopRowHeight = 34;
    double phoneRowHeight = 48;
    // Where the pop-up stands: left of the anchor by the gap, never nearer a
    // screen's side than the inset, nor its bottom than the bottom inset.
    double anchorGap = 20;
    double screenInset = 6;
    double screenBottomInset = 8;
};

// The bar in place of the composer where the user may not write.
struct ReadOnlyBarMetrics {
    int height = 44;
    int side = 7;
    int below = 9;
    int above = 6;
};

// The zones shown while files are dragged over the chat.
struct ChatDropAreaMetrics {
    double zoneMargin = 10;
    double zonePadX = 20;
    double zoneRadius = 8;
    double zoneBorder = 2;
    double titleSize = 22;
    double subtitleSize = 16;
    double lineGap = 6;
};

// The phone look's veils over the rows under its bars: the top one reaches
// past the header and is solid until solidEnd above its foot; the bottom one
// reaches past the bar and a fade.
struct ChatVeilMetrics {
    double belowHeader = 8;
    double solidEnd = 14;
    double aboveBar = 9;
    double fade = 4;
};

// A bot's reply keyboard in place of the system one: its rows and the room
// around them, never lower than its least.
struct BotKeyboardMetrics {
    double row = 44;
    double gap = 4;
    double pad = 16;
    double least = 60;
};

// The sheet of a shared contact's number: the number's heading and the
// sheet's foot under its rows.
struct ContactNumberSheetMetrics {
    double titleSide = 22;
    double titleTop = 16;
    double titleBottom = 8;
    double paddingBottom = 12;
    double minWidth = 300;
};

struct ConversationMetrics {
    int headerHeight = 54;  // the desktop chat header
    int phoneHeaderHeight = 58;
    // The header's buttons: the desktop's widths (as high as the header), the
    // phone's square.
    int headerBackWidth = 52;
    int headerButtonWidth = 40;
    int headerMenuWidth = 44;
    int phoneHeaderButton = 46;
    // The ended banner's holder: the pill and the padding above it.
    int endedBannerHeight = 46;
    int searchRowHeight = 70;  // a found message in the chat search list
    double snackOverBars = 9;  // a snack's gap over the bars at the chat's foot
    // The export sheet's slide in and out.
    double exportEnterMs = 250;
    double exportExitMs = 200;
    int exportMaxWidth = 640;
    // The selection bar's Reply while it cannot reply: the link colour at this alpha.
    double selectionReplyOffAlpha = 0.4;

    SponsoredCardMetrics sponsored;
    PinnedBarMetrics pinnedBar;
    MessageMenuMetrics menu;
    ReadOnlyBarMetrics readOnlyBar;
    ChatDropAreaMetrics dropArea;
    ChatVeilMetrics veil;
    BotKeyboardMetrics botKeyboard;
    ContactNumberSheetMetrics contactNumberSheet;
};

inline constexpr ConversationMetrics kConversationMetrics{};

} // namespace tolm
