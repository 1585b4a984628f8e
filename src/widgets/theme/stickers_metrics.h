#pragma once
// Measures of the sticker and GIF pages of the panel, the same in every
// brightness.

namespace tolm {

struct StickerPageMetrics {
    double searchHeight = 50;
    double trendingHeader = 52;
    double noteHeight = 120;
};

struct GifPageMetrics {
    double row = 100;
    double search = 50;
    double title = 34;
    double loading = 48;
};

struct StickersMetrics {
    StickerPageMetrics stickerPage;
    GifPageMetrics gifPage;
};

inline constexpr StickersMetrics kStickersMetrics{};

} // namespace tolm
