#pragma once
// Measures and fixed colours of the avatar crop and the photo editor pages.

#include <QColor>

#include <array>

namespace tolm {

struct AvatarCropMetrics {
    double barHeight = 52;
    double windowInset = 32;  // the round window's side is the canvas's short side less this
    QColor veil = QColor::fromRgba(0x7F000000u);
    int maxSide = 800;        // the saved avatar's long side
};

struct PhotoEditorMetrics {
    double barHeight = 48;
    double firstRowHeight = 32;   // the crop tab's reset row
    double colorRowHeight = 40;
    double secondRowHeight = 48;
    double cropMargin = 24;       // around the picture on the crop tab
    double handleReach = 28;      // how far from a frame side a press still takes it
    QColor cropVeil = QColor::fromRgba(0x99000000u);
    QColor gridLine = QColor::fromRgba(0x88FFFFFFu);
    QColor selection = QColor::fromRgba(0xCCFFFFFFu);
    double cornerMark = 16;
    double swatch = 26;
    double swatchMargin = 6;
    QColor startColor = QColor::fromRgba(0xFFFF453Au);
    std::array<QColor, 9> swatches{QColor::fromRgba(0xFFFF453Au), QColor::fromRgba(0xFFFF8A00u),
                                   QColor::fromRgba(0xFFFFD60Au), QColor::fromRgba(0xFF34C759u),
                                   QColor::fromRgba(0xFF63E6E2u), QColor::fromRgba(0xFF0A84FFu),
                                   QColor::fromRgba(0xFFBF5AF2u), QColor::fromRgba(0xFF000000u),
                                   QColor::fromRgba(0xFFFFFFFFu)};
    double startWeight = 0.3;
    double wheelDegreesPerPixel = 0.2;
    double wheelHeight = 48;
    int maxSide = 2560;
};

inline const AvatarCropMetrics& avatarCropMetrics() {
    static const AvatarCropMetrics metrics;
    return metrics;
}

inline const PhotoEditorMetrics& photoEditorMetrics() {
    static const PhotoEditorMetrics metrics;
    return metrics;
}

} // namespace tolm
