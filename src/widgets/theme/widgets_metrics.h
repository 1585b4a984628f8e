#pragma once
// Measures and motion of the shared widgets that are not the toolkit's
// components in ThemeMetrics: the progress ring, quotes in formatted text,
// the link tooltip, the connection title, the wheel picker, the app style.

#include <QtGlobal>

namespace tolm {

// The download and upload ring.
struct ProgressRingMetrics {
    double stroke = 3;
    double inset = 4;
    double cross = 7;
};

// Quote block geometry in formatted text.
struct QuoteBlockMetrics {
    qreal inset = 10;
    qreal room = 34;
    qreal stretch = 0.7;
    qreal radius = 5;
    qreal bar = 3;
    qreal markSlot = 16;
    // The text's top in its block: the first of several quotes sits lower.
    qreal textTop = 6;
    qreal textTopFirstOfSeveral = 8;
    qreal textBottom = 7;
    qreal textBottomLone = 6;
};

// The tooltip that shows a link's address under the pointer.
struct LinkTooltipMetrics {
    int belowPointer = 20;
    int maxWidth = 400;
    int paddingX = 7;
    int paddingY = 4;
    int radius = 4;
};

// The menus of rows that open from a button (a screen's more menu, mute).
struct PopupMenuMetrics {
    int rowHeight = 48;
    int rowMinWidth = 196;
    double iconStart = 18;  // the icon from the row's start, and the text from its end
    double icon = 24;
    double iconGap = 16;    // between the icon and the text
    double padding = 8;     // above the first row and below the last
    int windowMargin = 8;   // the menu from the window's edges
    double rippleMs = 200;  // a pressed row's splash
};

// The turning ring of something on its way.
struct BusyRingMetrics {
    int side = 36;
    double stroke = 3;
    double turnMs = 1000;  // one whole turn
};

// The rounded search field: the glass at its start, the clear button at its end.
struct SearchPillMetrics {
    double height = 40;
    double side = 12;  // the glass from the start; the text from the end while nothing clears
    double glass = 22;
    double glassGap = 8;  // between the glass and the text
    double clearButton = 40;
    double clearInset = 10;  // the cross inside its button
};

// The online dot on an avatar: on the desktop by its lower right corner,
// past its right edge and above its bottom; on the phone centred on the
// circle's rim at 45 degrees.
struct OnlineDotMetrics {
    double desktopSide = 12;
    double desktopOverhang = 1;
    double desktopLift = 1;
    double phoneSide = 17;
};

// The centred pill of service lines: its text padded inside it, the pill
// no wider than the width offered less the room.
struct ServicePillMetrics {
    double room = 60;
    double padX = 10;
    double padY = 3;
    double hintRoom = 80;  // the width it asks for beyond its text
};

// The on and off switch: its tap target and the track drawn centred in it.
struct SwitchMetrics {
    double target = 48;
    double trackWidth = 37;
    double trackHeight = 20;
};

// The centred dialog: its column's padding, the gap between its parts and
// its least width.
struct DialogMetrics {
    double paddingTop = 24;
    double paddingStart = 24;
    double paddingEnd = 8;
    double paddingBottom = 8;
    double spacing = 16;
    double minWidth = 280;
};

// The bottom sheet of mute periods.
struct MuteSheetMetrics {
    double paddingTop = 20;
    double paddingBottom = 12;
    double minWidth = 300;
};

struct WidgetsMetrics {
    // The app style's scroll bars and menus.
    int scrollBarExtent = 10;
    int scrollThumbLeast = 32;  // a thumb stays long enough to catch
    int menuInset = 16;  // a menu row's text from its edges, and the gap after its icon
    // The chat wallpaper's pattern tile: 400 x 400, never scaled.
    qreal wallpaperTile = 400;
    double ellipsisCycleMs = 1700;  // the connection title's dots
    double titleSwitchMs = 220;     // the connection title giving way to the chat's
    int wheelRowHeight = 42;
    double themeChangeMs = 200;  // the mix from one theme to the next
    double pillRadius = 11;
    int sheetMaxWidth = 640;  // a bottom sheet on a wide window

    ProgressRingMetrics progressRing;
    QuoteBlockMetrics quote;
    LinkTooltipMetrics linkTooltip;
    PopupMenuMetrics popupMenu;
    BusyRingMetrics busyRing;
    SearchPillMetrics searchPill;
    DialogMetrics dialog;
    MuteSheetMetrics muteSheet;
    ServicePillMetrics servicePill;
    OnlineDotMetrics onlineDot;
    SwitchMetrics switchControl;
};

inline constexpr WidgetsMetrics kWidgetsMetrics{};

} // namespace tolm
