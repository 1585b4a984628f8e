#pragma once
// Measures and colours of the call screen, its visuals and the call bar. The
// call screen is dark in every theme, so its colours are fixed here.

#include <QRgb>

#include <array>

namespace tolm {

struct CallButtonMetrics {
    double controlSize = 52;  // the row of controls
    double answerSize = 60;   // accept and decline
    double labelGap = 6;
    double labelPt = 11;
    double minColumn = 68;    // a column is max(minColumn, size + columnExtra) wide
    double columnExtra = 8;
    int idleAlpha = 51;       // a plain circle: white at 20 %
};

struct CallHeaderMetrics {
    double area = 204;        // the full header's avatar area
    double avatar = 135;
    double avatarGap = 12;
    double statusGap = 6;
    double compactGap = 4;
    double side = 24;
    double top = 93;
    double compactSide = 56;
    double compactTop = 12;
    double namePt = 28;
    double statusPt = 15;
    int statusAlpha = 204;    // white at 80 %
};

struct CallWavesMetrics {
    double periodMs = 1500;
    double radius = 30;       // the accept circle's radius
    double growth = 18;
    double alpha = 0.35;
};

struct CallBarMetrics {
    double height = 36;
    double textPt = 14;
    int textWeight = 500;
    QRgb connectedStart = 0xFF52CE5Du;
    QRgb connectedEnd = 0xFF00B1C0u;
    QRgb mutedStart = 0xFF60C7FBu;
    QRgb mutedEnd = 0xFF519FF9u;
    QRgb waiting = 0xFF8599AAu;
};

struct CallMetrics {
    double cornerButton = 56;
    double cornerIcon = 24;
    double band = 186;          // the bottom band of the controls
    double bandBottomGap = 40;  // the controls' bottoms above the band's bottom
    double answerInset = 42;
    double answerTop = 40;
    double shadeTop = 180;
    double shadeBottom = 260;
    int shadeAlpha = 102;       // black at 40 % at the edge
    double previewBottom = 140;
    double previewRight = 16;
    double previewRadius = 4;
    double previewWidth = 0.23 * 1.4;  // of the window's width
    double previewHeight = 0.23;       // of the window's height
    int refreshMs = 300;
    double backgroundPeriodMs = 24000;

    QRgb green = 0xFF40C749u;
    QRgb red = 0xFFF01D2Cu;
    QRgb darkIcon = 0xFF1C2229u;
    std::array<QRgb, 4> connected{0xFF07A9ACu, 0xFF07BA63u, 0xFFA9CC66u, 0xFF5AB147u};
    std::array<QRgb, 4> settingUp{0xFFB456D8u, 0xFF8148ECu, 0xFF20A4D7u, 0xFF3F8BEAu};
    std::array<QRgb, 4> settingUpTurn{0xFF4576E9u, 0xFF3B7AF1u, 0xFF08B0A3u, 0xFF17AAE4u};

    CallButtonMetrics button;
    CallHeaderMetrics header;
    CallWavesMetrics waves;
    CallBarMetrics bar;
};

inline constexpr CallMetrics kCallMetrics{};

} // namespace tolm
