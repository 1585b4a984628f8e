#pragma once
// Measures and motion of the composer: its bar, the rows above the field,
// the emoji and sticker panel, the send menu, the boxes that send files and
// forward messages, the attachment sheet.

#include <QMargins>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace tolm {

// The panel under or beside the bar (emoji, stickers, GIFs).
struct ComposerPanelMetrics {
    int tabBarHeight = 48;
    int defaultHeight = 320;
    int sideArea = 52;
    double slideMs = 250;
};

// The swap of the microphone and send icons.
struct ButtonSwapMetrics {
    double toSendMs = 220;
    double toMicMs = 150;
};

// A row above the field (reply, edit, forward, link preview).
struct ComposeStripMetrics {
    int height = 48;
    int boxWidth = 52;
    int boxHeight = 46;
};

struct ComposerBarMetrics {
    // The phone bar's row is one 44 px line: its buttons are 44 px boxes, and the
    // field's one line keeps 11 px above and 10 below, so the icons stand level
    // with the text (the text document adds its own 4 px margin).
    int phoneButton = 44;
    QMargins phoneFieldPadding{0, 11 - 4, 0, 10 - 4};
};

// The emoji page of the panel.
struct EmojiPageMetrics {
    int stripHeight = 36;
    double cellMin = 45;
    double searchRow = 50;
    double titleRow = 34;
    double scrollMs = 250;
    double stripWidthMs = 475;  // the category group widening or narrowing
    int toneCell = 42;
    double packButton = 36;  // a strip button's cell where packs are shown
};

// The emoji button of the bar.
struct EmojiButtonMetrics {
    int size = 29;
    double playMs = 250;
};

struct SendMenuMetrics {
    int entryHeight = 48;
    int gap = 4;
};

// The desktop box that sends dropped or pasted files.
struct SendFilesMetrics {
    int width = 364;
    int previewHeight = 160;
    int rowsMaxHeight = 320;
    int fileRowHeight = 44;
    int rowGap = 6;
    int unreadableHeight = 40;
};

// The attachment sheet and its grid.
struct AttachSheetMetrics {
    double chosenScale = 0.787;  // a chosen tile's picture
    int checkTarget = 42;
    double gap = 2;        // between tiles and at the grid's sides
    double markSide = 24;  // the pick ring in the check target's corner
    double markInset = 5;
    int bottomSpace = 72;
    // The sheet is dragged between these fractions of the height it may
    // take; it opens at the start extent, and dragged down to the least it
    // closes without a result.
    double sheetStartExtent = 0.6;
    double sheetMinExtent = 0.25;
    double sheetMaxExtent = 1.0;
    int sheetMaxWidth = 520;
};

// The desktop box that forwards messages.
struct ForwardBoxMetrics {
    // The box's measures: its width, the rows' height and the list's bounds.
    int boxWidth = 364;
    int rowHeight = 56;
    int listMin = 492;
    int listMax = 1476;
    double avatar = 42;
    // The chips' measures: their height, the title's most width and the
    // search field's bounds beside them.
    int chipHeight = 32;
    int chipTitleMost = 128;
    int chipGap = 8;
    int fieldLeast = 42;
    int fieldMost = 240;
    int iconSlot = 36;
    int selectMost = 104;
    // The box's measures beyond the list: the title bar, the buttons and the
    // comment field's bounds, in app pixels.
    int boxRadius = 8;
    int titleHeight = 48;
    int buttonHeight = 34;
    int buttonSide = 15;
    int buttonRadius = 4;
    int buttonFont = 14;
    int buttonsInset = 10;  // the buttons from the box's end and bottom, and above them
    int buttonGap = 6;
    int commentLeast = 36;
    int commentMost = 72;
    int commentInset = 5;
    double commentMotionMs = 150;
    double pickMotionMs = 150;
    int listPad = 10;
    // The folder tabs over the list.
    int stripHeight = 33;
    int tabHeight = 32;
    int tabSide = 9;
    int tabTitleTop = 7;
    int stripEnds = 9;
    int tabBarHeight = 3;
    int tabBarRadius = 2;
};

// The recording's floating controls, in the painter's box of app pixels
// whose point (48, 200) lies on the microphone button's centre, and the
// recorded preview's pill.
struct RecordMetrics {
    QRectF sendTarget{7, 159, 82, 82};  // the send circle while locked
    QRectF pauseTarget{24, 98, 48, 48};
    QSizeF lockTarget{36, 36};
    double circleRadius = 41;  // at rest and silent; the voice level adds up to levelGrowth
    double levelGrowth = 30;
    double lockPillRadius = 18;
    double lockGlyphLeft = 42;  // the padlock's body, a square
    double lockGlyphSide = 12;
    double hintRight = 66;  // the lock hint's bubble
    double hintRadius = 5;
    double previewBin = 44;  // the recorded preview's bin before its pill
    double previewPillHeight = 32;
    double previewPillEnd = 4;
    double previewPillRadius = 16;
    // The waveform in that pill: its start and top inside it, its height,
    // and the pill's width it leaves with the length's text.
    double previewWaveStart = 12;
    double previewWaveTop = 6;
    double previewWaveHeight = 20;
    double previewWaveRoom = 32;
    // The touch bar's indicator: the red dot and where it stands, the
    // timer's start and the hint's end space.
    double indicatorDot = 10;
    double indicatorDotStart = 12;
    double indicatorTimeStart = 30;
    double indicatorEnd = 12;
};

// The sheet that picks when a message is sent: its title row and its wheels.
struct SchedulePickerMetrics {
    QMarginsF titlePadding{22, 12, 8, 4};
    double wheelsPadding = 12;  // round the wheels on every side
};

struct ComposerMetrics {
    double sendSlotWideWidth = 100;
    double attachFadeMs = 100;       // the attach row's fade while the bar would send
    double roundCameraOpenMs = 180;  // the round camera growing out of the bar

    ComposerBarMetrics bar;
    ButtonSwapMetrics buttonSwap;
    ComposeStripMetrics strip;
    ComposerPanelMetrics panel;
    EmojiPageMetrics emoji;
    EmojiButtonMetrics emojiButton;
    SendMenuMetrics sendMenu;
    SendFilesMetrics sendFiles;
    AttachSheetMetrics attach;
    ForwardBoxMetrics forward;
    RecordMetrics record;
    SchedulePickerMetrics schedule;
};

inline constexpr ComposerMetrics kComposerMetrics{};

} // namespace tolm
