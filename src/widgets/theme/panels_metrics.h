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
    double moveMs = 400;
    double expandMs = 240;
};

// The desktop emoji list.
struct DesktopEmojiMetrics {
    int searchHeight = 49;
    int headingHeight = 33;
    int footerHeight = 36;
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

struct PanelsMetrics {
    TabbedPanelMetrics panel;
    TabbedSelectorMetrics selector;
    EmojiSearchRowMetrics searchRow;
    DesktopEmojiFooterMetrics footer;
    DesktopEmojiMetrics desktopEmoji;
    SuggestionsStripMetrics suggestionsStrip;
    SuggestEmojiMetrics suggest;
};

inline constexpr PanelsMetrics kPanelsMetrics{};

} // namespace tolm
