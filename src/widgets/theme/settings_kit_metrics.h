#pragma once
// Measures of the settings kit's elements, in app pixels (the elements scale
// them by the interface scale), the same in every look and brightness.

namespace tolm {

struct SettingsKitMetrics {
    // The top bar of a grouped page.
    double barButton = 48;             // the back arrow's side
    double barEdge = 4;                // the back arrow and the actions from the bar's ends
    double titleStart = 16;            // the title's start with no back arrow shown
    double titleStartTopLevel = 22;    // the same on a tab or pane root
    double titleStartAfterBack = 72;   // the same after the back arrow
    double titleEndGap = 16;           // between the title and the actions or the bar's end
    double fabEdge = 16;               // the floating button from the bottom and end edges
    double busyLineHeight = 2;

    // The blocks of a grouped list.
    double cardMargin = 12;            // a card from the page's sides
    double cardRadius = 16;
    double headerHeight = 47;
    double headerTop = 7;              // above the header's text box
    double headerSide = 18;            // the header's text from both sides
    double headerTextHeight = 32;      // the text box; the text sits at its bottom
    int headerHintWidth = 200;
    double noteSide = 21;              // a note's text from both sides
    double noteTop = 10;
    double noteBottom = 16;
    int noteHintWidth = 360;
    double gapHeight = 12;

    // The rows of the shared frame, and the value row.
    double rowHeight = 50;
    double rowHeightWithSubtitle = 60;
    int rowHintWidth = 320;
    double rowStart = 21;              // the texts' start without a leading part
    double leadingStart = 18;          // the leading slot's start
    double leadingSlot = 28;           // the slot's width; its part is centred in it
    double leadingGap = 18;            // between the slot and the texts
    double trailingGap = 12;           // between the texts and the trailing part
    double rowEnd = 20;                // the end space of a row
    double subtitleGap = 3;            // between the title and the subtitle, the value and the caption
    double valueMaxWidth = 160;        // a row's value is cut past it
    double infoRowPadding = 9;         // above and below a value row's texts
    double iconSquare = 28;            // the gradient tile at a row's start
    double iconSquareRadius = 10;
    double iconSquareGlyph = 24;       // the glyph centred on the tile
    double switchEnd = 14.5;           // a row's switch from the row's end
    double rowGlyph = 24;              // a plain glyph in a row

    // The action row of sheets and menus.
    double sheetRowHeight = 48;
    int sheetRowHintWidth = 240;
    double sheetRowSide = 16;          // the icon from the start, the trailing part from the end
    double sheetIcon = 24;
    double sheetLabelStart = 60;
    double sheetTrailingGap = 12;      // between the label and the trailing part

    // The phone logins.
    double loginTitleGap = 8;          // between the title and the subtitle of the header
    int loginFieldHeight = 64;
    double loginBorderTop = 8;         // the field's border passes through the middle of its label

    // The large header of account and profile pages; its lines stand by the
    // avatar's size.
    double profileAvatarTop = 11;       // the avatar from the header's top
    double profileAvatarMargin = 8;     // the avatar's tap area beyond it at the sides and below
    double profileTitleOffset = 36.33;  // the name line's top, past the avatar's size
    double profileSubtitleOffset = 66;  // the subtitle line's top, past the avatar's size
    double profileBlockExtra = 98;      // the header's height past the avatar's size
    double profileMinWidth = 240;
    double profileLineInset = 24;       // the lines from both sides
    double profileCamera = 30;          // the camera button's side
    double networkBadgeShare = 0.36;    // a network badge's side on an avatar, of the avatar's
    double profileCameraBack = 20;      // its start: the avatar's size less this; its middle at 5/6 of the avatar's height
    double profileVerified = 20;        // the verified badge's side
    double profileVerifiedGap = 4;      // between the name and the badge

    // The power usage page.
    int powerHintWidth = 360;
    double powerCardHeight = 112;       // the level card
    double powerRowHeight = 50;         // an option row, a part row
    double powerPartsOpenHeight = 100;  // the parts area open: two rows
};

inline constexpr SettingsKitMetrics kSettingsKitMetrics{};

} // namespace tolm
