/*
 * Turns a window size into width limits for bubbles and their bodies, and fits stickers and photos
 * into theirs. The bubble, text, link, contact, map and album limits share a pattern: pick a
 * column, subtract fixed spaces and the avatar's, then raise the result to a floor. No state is
 * kept. Photo sizing alone works in physical pixels, and pictureSize converts back at the end.
 */
#include "features/chat/bubble_widths.h"

#include "widgets/theme/message_row_metrics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolm::bubble {
namespace {

// std::min/max drop a NaN silently; a NaN size must give NaN widths.
double lo(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
double hi(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }
double shortSide(QSizeF s) { return lo(s.width(), s.height()); }
double longSide(QSizeF s) { return hi(s.width(), s.height()); }

// A step in single precision, as the photo-size rules compute it. (Named
// apart from album_layout.cpp's f32: the two may share a unity unit.)
double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// Truncation that never overflows: NaN 0, infinities to the int range.
int toInt(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= double(INT_MAX))
        return INT_MAX;
    if (x <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

int dp(double v, double ratio) { return v == 0 ? 0 : static_cast<int>(std::ceil(ratio * v)); }

} // namespace

bool telegramTablet(QSizeF size) { return shortSide(size) >= 600; }

// Measured on the short side above 690, otherwise on the long side. 800 by 1280 gives 800 - 320 =
// 480; 600 by 1024 leaves 665.6, cut to the short side's 600.
double telegramMinTabletSide(QSizeF size) {
    const double s = shortSide(size);
    const double l = longSide(size);
    if (s > 690)
        return s - hi(35 * s / 100, 320);
    return lo(s, l - hi(35 * l / 100, 320));
}

double telegramCellShortSide(QSizeF size) {
    return telegramTablet(size) ? telegramMinTabletSide(size) : shortSide(size);
}

double telegramCellWidth(QSizeF size) {
    return telegramTablet(size) ? telegramMinTabletSide(size) : size.width();
}

// On a phone held sideways this follows the long side, unlike telegramCellShortSide: 844 by 390
// gives 794, not 390.
double telegramTextParent(QSizeF size) {
    if (telegramTablet(size))
        return telegramMinTabletSide(size);
    return size.width() > size.height() ? size.width() - 50 : size.width();
}

// The floor is applied last and wins over the window: a desktop width of 200 leaves 128, raised to
// 160.
double bubbleMaxWidth(QSizeF size, bool hasAvatar, bool desktopLook) {
    if (desktopLook)
        return hi(lo(size.width() - 72 - (hasAvatar ? 40 : 0), 430), 160);
    return hi(telegramCellShortSide(size) - 80 - (hasAvatar ? 42 : 0), 160);
}

double messageTextMaxWidth(QSizeF size, bool hasAvatar, bool desktopLook) {
    if (desktopLook)
        return bubbleMaxWidth(size, hasAvatar, true) - 22;
    return hi(telegramTextParent(size) - 80 - (hasAvatar ? 52 : 0), 138);
}

double linkPreviewMaxWidth(QSizeF size, bool hasAvatar) {
    return hi(telegramCellWidth(size) - 80 - (hasAvatar ? 52 : 0), 138);
}

double contactBodyWidth(QSizeF size, bool hasAvatar) {
    return hi(lo(telegramCellWidth(size) - 50 - (hasAvatar ? 52 : 0), 270) - 13, 160);
}

double locationMapWidth(QSizeF size, bool hasAvatar, bool hasVenue) {
    return hi(lo(telegramCellWidth(size) - 50 - (hasAvatar ? 52 : 0), 289) - 4 - (hasVenue ? 17 : 8), 120);
}

double albumMaxWidth(QSizeF size, bool hasAvatar) {
    const double column = telegramTablet(size) ? telegramMinTabletSide(size) : size.width();
    return hi(column * 0.8 - 9 - (hasAvatar ? 48 : 0), 120);
}

double pollBodyWidthOf(double textWidth) { return lo(textWidth, 500) + 31 - 13; }

double stickerQuoteMaxWidth(QSizeF size, bool hasAvatar, double contentWidth) {
    return hi(telegramCellShortSide(size) - (hasAvatar ? 42 : 0) - (contentWidth + 12) - 57, 60);
}

// Buttons of a row share the widest label's width: labels of 40.2 and 30 give 2 * (41 + 16) + 5 =
// 119. No rows give 0.
double wantedKeyboardWidth(const std::vector<std::vector<double>>& rows) {
    double best = 0;
    for (const auto& row : rows) {
        if (row.empty())
            continue;
        double widest = 0;
        for (double w : row)
            widest = std::max(widest, w);
        const auto n = static_cast<double>(row.size());
        best = std::max(best, (std::ceil(widest) + 4 + 12) * n + (n - 1) * 5);
    }
    return best;
}

double botKeyboardWidth(bool hasAvatar, QSizeF size, double bubbleWidth, double wanted) {
    if (wanted <= bubbleWidth)
        return bubbleWidth;
    const double limit =
        telegramCellShortSide(size) - (telegramTablet(size) ? 0 : 5) - 10 - (hasAvatar ? 52 : 0);
    return std::max(bubbleWidth, std::min(wanted, limit));
}

double stickerSide(QSizeF screen, bool desktopLook) {
    return desktopLook ? kMessageRowMetrics.kind.stickerDesktopSide : shortSide(screen) / 2;
}

QSizeF stickerSize(double w, double h, double side) {
    if (!(w >= 1) || !(h > 0))
        return {side, side};
    // d is the height at full width: 256 by 512 in a side of 200 gives 400, too tall, so the
    // result is 100 by 200.
    const double d = h * side / w;
    // std::round takes halves away from zero.
    return d > side ? QSizeF(std::round(side * side / d), std::round(side)) : QSizeF(std::round(side), std::round(d));
}

std::pair<int, int> messagePictureSize(double width, double height, int maxWidth, int maxHeight, double ratio) {
    // An unknown picture arrives as 0 by 0: the scale is 0, the divisions give NaN, toInt makes
    // them 0, and both sides fall back to 150 dp.
    const double scale = single(width / maxWidth);
    int w = toInt(single(width / scale));
    int h = toInt(single(height / scale));
    if (w == 0)
        w = dp(150, ratio);
    if (h == 0)
        h = dp(150, ratio);
    if (h > maxHeight) {
        // 1000 by 2000 in 500 by 600 first becomes 500 by 1000, then 300 by 600.
        const double s2 = single(double(h) / maxHeight);
        w = toInt(single(w / s2));
        h = maxHeight;
    } else if (h < dp(120, ratio)) {
        // A flat picture is raised to 120 dp while its width stays within maxWidth, so proportions
        // may be lost: 2000 by 100 in 500 by 600 at ratio 1 gives 500 by 120.
        h = dp(120, ratio);
        const double hs = single(height / h);
        const double t = single(width / hs);
        if (t < maxWidth)
            w = toInt(t);
    }
    return {w, h};
}

QSizeF pictureSize(std::optional<int> width, std::optional<int> height, bool hasAvatar, QSizeF screen,
                   double minWidth, double ratio) {
    const bool known = width && height && *width >= 1 && *height >= 1;
    const double pw = known ? *width : 0;
    const double ph = known ? *height : 0;
    const int shortest = static_cast<int>(std::lround(std::min(screen.width(), screen.height()) * ratio));
    int maxW = 0, maxH = 0;
    const auto capped = [&](double side) {
        // The float constant lies just under 0.7, so 1000 times it is about 699.99999; rounding to
        // single restores 700 before the truncation.
        const int base = toInt(single(side * double(0.7f)));
        maxW = std::min(base, 1280);
        maxH = std::min(base + dp(100, ratio), 1280);
    };
    if (telegramTablet(screen))
        capped(static_cast<double>(std::lround(telegramMinTabletSide(screen) * ratio)));
    else if (!known || pw < ph)
        capped(shortest);
    else {
        // For landscape and square pictures: 390 logical at ratio 2 is 780, less 128 gives 652, or
        // 548 beside an avatar. The avatar does not change the height limit.
        maxW = shortest - dp(64, ratio) - (hasAvatar ? dp(52, ratio) : 0);
        maxH = shortest - dp(64, ratio) + dp(100, ratio);
    }
    auto [w, h] = messagePictureSize(pw, ph, maxW, maxH, ratio);
    // Shrinking a very tall, thin picture can truncate its width to 0, as with 1 by 3000 in 500 by
    // 600.
    if (w == 0 || h == 0)
        w = h = dp(150, ratio);
    return {std::max(w / ratio, minWidth), h / ratio};
}

} // namespace tolm::bubble
