#pragma once
// Measures of the player bar over the chat list and the conversation, and
// of the music player sheet.

namespace tolm {

struct PlayerBarMetrics {
    double height = 36;
    double button = 36;       // the play/pause and close squares
    double toggleGlyph = 22;
    double closeGlyph = 20;
    double hairline = 0.5;    // under the docked bar
    double floatRadius = 18;  // the floating glass panel
    double floatSide = 6;     // the floating bar from the message area's sides and top
    double titleSize = 14;
    double speedSide = 8;     // the speed button's padding
    double speedTop = 9;
    double longMinutes = 10;  // music from this length on offers the speed button
};

// The framed speed label: value then "X".
struct SpeedLabelMetrics {
    double textSize = 10;
    int textWeight = 700;
    double frame = 1.6;
    double radius = 3.8;
    double padX = 3;
    double padY = 1;
};

struct PlayerSheetMetrics {
    double heightShare = 0.8;  // of the window, at most
    double listPad = 8;        // above and below the track list
    double rowHeight = 56;
    double rowSide = 16;
    double face = 44;          // a track's round button
    double faceGlyph = 24;
    double faceGap = 12;
    double titleSize = 15;
    double subSize = 13;
    double divider = 0.5;
    double headerSide = 16;
    double headerTop = 12;
    double headerTitleSize = 16;
    double speedPad = 12;
    double seekHeight = 24;
    double seekTrack = 3;
    double seekKnob = 12;
    double timesSize = 12;
    double controlsSide = 8;
    double controlsBottom = 12;
    double shuffle = 22;
    double skip = 32;
    double toggle = 48;
    double controlBox = 52;  // each control's tappable square
    double minWidth = 360;
};

inline constexpr PlayerBarMetrics kPlayerBar{};
inline constexpr SpeedLabelMetrics kSpeedLabel{};
inline constexpr PlayerSheetMetrics kPlayerSheet{};

} // namespace tolm
