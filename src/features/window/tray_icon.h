#pragma once
// Unread counter images for launcher icons that take a picture rather than a
// number: a counter layer laid over the icon, and a small icon with the
// counter drawn in. Both are PNG squares with a transparent background.

#include "features/window/desktop_window.h"

#include <QByteArray>
#include <QString>

class QImage;

namespace tolm {

// Font size, horizontal padding and corner radius of a counter.
struct CounterLook {
    int fontSize = 0;
    int padding = 0;
    int radius = 0;
    bool operator==(const CounterLook&) const = default;
};

// 16, 20 and 24 stay; every other size takes the 32-pixel layer.
int counterLayerSize(int size);
// The count below 1000; from 1000 on ".." and the count modulo 100 in two digits.
QString badgeCountText(int count);
// The count below 100; from 100 on ".." and the last digit.
QString smallCounterText(int count);
CounterLook counterLayerLook(int layerSize, int textLength);

QByteArray counterLayerPng(const WindowBadge& badge, int iconSize);
QByteArray iconWithSmallCounterPng(const QImage& logo, const WindowBadge& badge, int size);

} // namespace tolm
