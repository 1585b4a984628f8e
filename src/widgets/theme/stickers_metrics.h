#pragma once
// Measures of the sticker and GIF pages of the panel, the same in every
// brightness.

namespace tolm {

// The search field over both pages' grids, inside their search row.
struct PanelSearchFieldMetrics {
    double side = 8;
    double top = 5;
    double height = 40;
};

// The tabs of the sticker page's strip, by look.
struct StickerTabsMetrics {
    double desktopStrip = 36;
    double phoneStrip = 44;
    double desktopTab = 30;
    double phoneTab = 48;
    double desktopInset = 3;
    double phoneInset = 4;
    double square = 28;
};

struct StickerPageMetrics {
    double searchHeight = 50;
    double desktopTitle = 33;
    double phoneTitle = 34;
    // The add button of a trending pack's header, at its end.
    double addWidth = 70;
    double addHeight = 28;
    double addInset = 12;
    double trendingHeader = 52;
    double noteHeight = 120;
};

struct GifPageMetrics {
    double row = 100;
    double search = 50;
    double title = 34;
    double loading = 48;
};

// The sheet of a pack opened from a link: its grid's side room and the add
// button under it.
struct PackSheetMetrics {
    double side = 8;
    double button = 48;
};

// The menu rows beside a sticker's preview.
struct StickerPreviewMetrics {
    double row = 48;
    double icon = 24;
};

struct StickersMetrics {
    PanelSearchFieldMetrics searchField;
    PackSheetMetrics packSheet;
    StickerPreviewMetrics preview;
    StickerTabsMetrics tabs;
    StickerPageMetrics stickerPage;
    GifPageMetrics gifPage;
};

inline constexpr StickersMetrics kStickersMetrics{};

} // namespace tolm
