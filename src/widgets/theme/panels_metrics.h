#pragma once
// Measures and motion of the emoji, sticker and GIF panels and the emoji
// suggestions, the same in every brightness.

namespace tolm {

// The desktop panel that holds the selector.
struct TabbedPanelMetrics {
    double bottomInset = 46;
    double width = 365;
    double margin = 10;
    double revealMs = 200;
    double fadeMs = 200;
};

// The selector's tab strip and its pages.
struct TabbedSelectorMetrics {
    double stripHeight = 43;
    double barTop = 40;  // the chosen tab's underline
    double barHeight = 3;
    double slideMs = 200;
    double barMs = 150;
};

// The desktop emoji list's search row.
struct EmojiSearchRowMetrics {
    double groupWidth = 30;
    double slideMs = 150;
    double pillInsetX = 9;
    double pillTop = 11;
    double pillHeight = 33;
    double fieldLeft = 33;
};

// The desktop emoji list's footer of sections.
struct DesktopEmojiFooterMetrics {
    double highlight = 28;  // the square behind the current section's button
    double moveMs = 400;
    double expandMs = 240;
};

// The desktop emoji list.
struct DesktopEmojiMetrics {
    int searchHeight = 49;
    int headingHeight = 33;
    int footerHeight = 36;
    // The grid's columns, in app pixels: cells of at least cellLeast in the
    // width less sidesRoom, centred from gridStart, rowGap between rows.
    int cellLeast = 37;
    int sidesRoom = 12;
    int gridStart = 8;
    int rowGap = 2;
    // An emoji's box in the grid.
    double boxWidth = 34;
    double boxHeight = 32;
};

// The strip of emoji suggested while a word is typed (phone look).
struct SuggestionsStripMetrics {
    int cell = 40;
    int margin = 8;
};

// The desktop bubble of suggested emoji over the field.
struct SuggestEmojiMetrics {
    double cell = 44;
    double height = 52;
    double body = 45.34;
    double showMs = 470;
    double revealFrom = 120.0 / 470.0;
    // The tail keeps the corner radius and half its width from both ends.
    double tailKeep = 17.66;
    double tailHalf = 8.66;
    double edge = 17;
};

// The quick reaction pill at a bubble's bottom corner; hovered, it widens
// upward by a step per reaction past the first, up to a most.
struct CornerReactionMetrics {
    double pillWidth = 36;
    double pillHeight = 32;
    double side = 7;  // the pill's centre past the bubble's side
    double lift = 9;  // and above its bottom
    double step = 28;
    double stepBase = 4;
    double mostExtra = 100;
};

struct PanelsMetrics {
    TabbedPanelMetrics panel;
    CornerReactionMetrics cornerReaction;
    TabbedSelectorMetrics selector;
    EmojiSearchRowMetrics searchRow;
    DesktopEmojiFooterMetrics footer;
    DesktopEmojiMetrics desktopEmoji;
    SuggestionsStripMetrics suggestionsStrip;
    SuggestEmojiMetrics suggest;
};

inline constexpr PanelsMetrics kPanelsMetrics{};

} // namespace tolm
