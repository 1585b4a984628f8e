#pragma once
// Measures and motion of the desktop window and home: the columns, the
// folder rail and the main menu, the same in every brightness.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tolm {

// A folder's button on the rail.
struct FolderButtonMetrics {
    double minHeight = 62;
    double badgeHeight = 17;
    QPointF badgeOrigin{39, 7};
    QRectF iconBox{18 + 4, 6 + 4, 28, 28};  // 28 centred in the 36 box at (18, 6)
};

// The main menu sliding in from the left edge.
struct MainMenuMetrics {
    int width = 274;
    int headerHeight = 134;
    double avatar = 48;
    int itemHeight = 40;
    double iconGap = 21;
    double iconSize = 24;
    double labelGap = 16;
    double endGap = 19;
    double switchWidth = 37;
    double switchHeight = 20;
    // The gap on each side of the divider under "My Profile".
    int profileGap = 6;
};

// The modal box the desktop shows a phone page in.
struct DesktopBoxMetrics {
    double width = 400;
    double height = 560;
    double radius = 8;
};

// The desktop window's columns: the chat list, the chat and the third
// column beside them.
struct DesktopColumnsMetrics {
    double listMinWidth = 260;
    double listCollapsedWidth = 66;
    double listCollapseBelow = 130;
    double chatMinWidth = 380;
    double thirdMinWidth = 292;
    double thirdMaxWidth = 392;
    double threeColumnsMinWidth = 932;
};

// The connecting pill over the chat list: the pill inside its box with a
// margin all round, its round icons inset from the box's edges.
struct DesktopConnectingMetrics {
    double margin = 7;
    double pill = 30;  // its height, and its width past the text's
    double icon = 20;
    double iconInset = 12;
};

struct DesktopMetrics {
    // The window widths from which the folder rail, and then two columns, show.
    double folderRailMinWidth = 452;
    double twoColumnsMinWidth = 640;
    int folderBarWidth = 72;  // app pixels
    double folderMenuHeight = 54;  // the menu button atop the rail
    double connectingMs = 150;  // the connecting bar's fade
    int plainRowHeight = 62;    // a row of the plain chat list
    // The window's least size in app pixels, and its size on a first start.
    QSizeF windowMinimum{380, 480};
    QSizeF windowDefault{800, 600};
    // Pictures handed to the system, in pixels: the tray's icon and a
    // notification's sender picture.
    int trayIcon = 64;
    int notificationPicture = 168;

    DesktopColumnsMetrics columns;
    DesktopConnectingMetrics connecting;
    FolderButtonMetrics folderButton;
    MainMenuMetrics mainMenu;
    DesktopBoxMetrics box;
};

inline constexpr DesktopMetrics kDesktopMetrics{};

} // namespace tolm
