#pragma once
// Measures of the inline bot results above the composer, the same in every
// brightness.

namespace tolm {

struct InlineBotMetrics {
    // The list: fixed rows, the box no higher than its cap.
    double listRow = 68;
    double listCap = 238;
    double thumb = 52;
    double thumbInset = 8;
    double thumbRadius = 4;
    double textLeft = 72;
    double textRight = 8;
    double titleTop = 7;
    double titleSize = 15;
    double descriptionTop = 27;
    double descriptionSize = 13;
    double textHeight = 1.25;  // line height as a multiple of the size
    int descriptionLines = 2;
    double divider = 0.5;
    // The gallery: cells 100 high in justified rows.
    double galleryCell = 100;
    double galleryGap = 2;
    double galleryRowStep = 102;  // a row and the gap under it
    double galleryCap = 255;
    double aspectLeast = 0.5;
    double aspectMost = 2.5;
    // The row that leads to the bot's own chat.
    double switchRow = 36;
    double switchSize = 15;
    double switchSide = 16;
    // The letter of a result without a picture.
    double letterSize = 24;
    // Raised on the phone look, flat on the desktop.
    double cornerRadius = 12;
    double shadow = 8;
    double changeMs = 200;
    // Pictures are decoded no larger than this on their longer side.
    int thumbDecodeSide = 320;
    // The next page is asked this near the end.
    double loadMoreWithin = 200;
};

inline constexpr InlineBotMetrics kInlineBotMetrics{};

} // namespace tolm
