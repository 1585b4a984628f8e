#pragma once
// Measures and motion of the rates bot's panel, coin detail, chart and coin
// sheet, the same in every brightness.

namespace tolm {

struct RatesPanelMetrics {
    double side = 6;  // in from both sides of the chat, and below its top bars
    double radius = 18;
    double header = 44;
    double row = 56;
    double listBottom = 6;
    double tabs = 40;
    double tabRadius = 14;
    double tabInset = 4;
    double openMin = 420;  // the least height while a coin is open
    double least = 202;    // never lower when the room is short
    double titleLeft = 16;
    double titleGap = 8;
    double button = 36;
    double buttonEnd = 4;
    double glyph = 20;
    double avatar = 40;
    double avatarLeft = 12;
    double avatarGap = 12;
    double rowEnd = 12;
    double priceGap = 8;
    double lineGap = 3;
    double capGap = 4;
    double rankGap = 8;
    double rankPad = 4;
    double rankRadius = 4;
    int rankAlpha = 46;  // 18 % of the muted colour
    double arrow = 14;
    double refreshMs = 10000;
    double turnMs = 900;
    double tabMs = 200;
    double longPressMs = 400;
    double menuRow = 48;
    double menuWidth = 196;
};

struct RateDetailMetrics {
    double header = 44;
    double headerStart = 16;
    double backButton = 40;
    double avatar = 28;
    double gap = 10;
    double side = 16;
    double priceLine = 30;
    double changeLine = 26;
    double changeGap = 6;
    double arrow = 16;
    double arrowGap = 2;
    double failureAbove = 30;  // the failure text over the middle, the Retry under it
    double failureHeight = 24;
    double axis = 20;
    double tabs = 28;
    double tabRadius = 14;
    double tabsBottom = 8;
    double labelInset = 8;
    double lowLabelUp = 2;
    double spinner = 24;
    double spinnerStroke = 2;
    double tabMs = 200;
};

struct RateChartMetrics {
    double top = 6;         // the highest price lies this far below the top
    double bandLoss = 8;    // of the height, for the band of the curve
    double bandShare = 1.5; // the curve takes two thirds of the band
    double line = 2;
    int areaAlpha = 77;     // 30 % at the top, fading to none
    int crossAlpha = 51;    // 20 %
    double cross = 4;
    double marker = 5;
    double markerLine = 2;
};

struct CoinSheetMetrics {
    double detail = 420;
    double button = 74;
    double buttonWidth = 92;
    double gap = 8;
    double side = 12;
    double top = 8;
    double bottom = 12;
    double glyph = 24;
    double glyphTop = 10;
    double labelGap = 4;   // between the glyph and the label
    double labelSide = 4;
    double radius = 12;
    double share = 0.9;  // of the window's height at most
};

struct RatesMetrics {
    RatesPanelMetrics panel;
    RateDetailMetrics detail;
    RateChartMetrics chart;
    CoinSheetMetrics sheet;
};

inline constexpr RatesMetrics kRatesMetrics{};

} // namespace tolm
