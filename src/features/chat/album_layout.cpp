/*
 * Lays out the items of an album from their width-to-height ratios. albumLayout replaces unusable
 * ratios, derives shared limits and picks a shape: one full-width item, a fixed arrangement for
 * two to four, or the rows search for more items and for an album with a ratio above 2.
 * albumLayoutAnyCount stacks several such layouts for larger albums. Widths are in units of which
 * 800 fill the album, heights are fractions of 814; albumRects scales both and albumSize measures
 * the result. albumRects relies on the order in which the layouts return their positions.
 */
#include "features/chat/album_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolm::bubble {
namespace {

constexpr double kWide = 800;
constexpr double kTall = 814;

// Halves go up for negative values too: -2.5 gives -2, where std::lround gives -3.
int roundHalfUp(double x) { return static_cast<int>(std::floor(x + 0.5)); }
int whole(double x) { return static_cast<int>(x); }  // toward zero
// Cuts a value to float precision. The row search compares sums built this way, so plain doubles
// could tip a near tie to another split.
double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

// Limits and traits the layouts share: classes has one letter per item, minWidth and sideAllowance
// are in width units, and minHeight is a fraction of 814.
struct Derived {
    std::size_t n = 0;
    QString classes;
    bool wide = false;
    double mean = 0;
    int minWidth = 0;
    int sideAllowance = 0;
    double minHeight = 0;
};

Derived derive(const std::vector<double>& r, double a, double s) {
    Derived d;
    d.n = r.size();
    double sum = 1;  // the sum starts at 1
    for (double x : r) {
        d.classes += x > 1.2 ? QLatin1Char('w') : x < 0.8 ? QLatin1Char('n') : QLatin1Char('q');
        d.wide = d.wide || x > 2.0;
        sum = f32(sum + x);
    }
    // Because of the extra 1, two square items have a mean of 1.5, and the thresholds are compared
    // with this raised value.
    d.mean = f32(sum / static_cast<double>(d.n));
    // Pixels per width unit, so both factors must be above zero. With a = 2 and s = 400 it is 1,
    // which makes minWidth 240 and sideAllowance 80.
    const double unitPx = s * a / kWide;
    d.minWidth = whole(std::floor(std::ceil(120 * a) / unitPx));
    d.sideAllowance = whole(std::floor(std::ceil(40 * a) / unitPx));
    d.minHeight = std::ceil(100 * a) / kTall;
    return d;
}

AlbumPosition pos(int c0, int c1, int r0, int r1, int width, double height, int sides) {
    return AlbumPosition{c0, c1, r0, r1, width, height, sides, std::nullopt};
}

std::vector<AlbumPosition> two(const std::vector<double>& r, const Derived& d) {
    const double r0 = r[0], r1 = r[1];
    // The difference is signed, so a second item much wider than the first still goes below it.
    // Ratios 1.5 and 1.5 ask for 533 each and are capped at 407, half of 814.
    if (d.classes == u"ww" && d.mean > 1.375921375921376 && r0 - r1 < 0.2) {
        const double h = roundHalfUp(std::min(kWide / r0, std::min(kWide / r1, 407.0))) / kTall;
        return {pos(0, 0, 0, 0, 800, h, 7), pos(0, 0, 1, 1, 800, h, 11)};
    }
    if (d.classes == u"ww" || d.classes == u"qq") {
        const double h = roundHalfUp(std::min(400 / r0, std::min(400 / r1, kTall))) / kTall;
        return {pos(0, 0, 0, 0, 400, h, 13), pos(1, 1, 0, 0, 400, h, 14)};
    }
    // For equal heights the widths divide as the ratios do: 0.5 and 1.5 give w0 = 200 and w1 =
    // 600. A minWidth of 240 turns that into 240 and 560, and both items take the lower natural
    // height, 373.
    int w1 = whole(std::max(320.0, double(roundHalfUp(kWide / r0 / (1 / r0 + 1 / r1)))));
    int w0 = 800 - w1;
    if (w0 < d.minWidth) {
        w0 = d.minWidth;
        w1 = 800 - d.minWidth;
    }
    const double h = std::min(kTall, double(roundHalfUp(std::min(w0 / r0, w1 / r1)))) / kTall;
    return {pos(0, 0, 0, 0, w0, h, 13), pos(1, 1, 0, 0, w1, h, 14)};
}

std::vector<AlbumPosition> three(const std::vector<double>& r, const Derived& d) {
    const double r0 = r[0], r1 = r[1], r2 = r[2];
    if (d.classes[0] == QLatin1Char('n')) {
        // b is the third item's height; the second gets the rest of 814. Ratios 0.5, 1 and 1 give
        // b = 400 and, with a minWidth of 240 and an allowance of 80, 400 for both columns. With a
        // very narrow first item the columns can total less than 800.
        const double b = std::min(407, roundHalfUp(kWide * r1 / (r2 + r1)));
        const int right = whole(std::max(double(d.minWidth),
                                         std::min(400.0, double(roundHalfUp(std::min(r2 * b, r1 * (kTall - b)))))));
        const int left = roundHalfUp(std::min(r0 * kTall + d.sideAllowance, kWide - right));
        AlbumPosition first = pos(0, 0, 0, 1, left, 1.0, 13);
        // Having this set, whatever its values, is what sends albumRects down its left-column
        // path.
        first.siblingHeights = std::vector<double>{b / kTall, (kTall - b) / kTall};
        return {first, pos(1, 1, 0, 0, right, (kTall - b) / kTall, 6), pos(0, 1, 1, 1, right, b / kTall, 10)};
    }
    // Natural height at full width, held to 0.66 of 814. The two items below share the lower of
    // their own natural heights at width 400.
    const int e = roundHalfUp(std::min(kWide / r0, 537.24));
    // The lower height subtracts the top item's fraction from 814 units.
    const double lower =
        std::max(d.minHeight, std::min(kTall - e / kTall, double(roundHalfUp(std::min(400 / r1, 400 / r2)))) / kTall);
    return {pos(0, 1, 0, 0, 800, e / kTall, 7), pos(0, 0, 1, 1, 400, lower, 9), pos(1, 1, 1, 1, 400, lower, 10)};
}

std::vector<AlbumPosition> four(const std::vector<double>& r, const Derived& d, double a) {
    const double r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
    if (d.classes[0] == QLatin1Char('w')) {
        const int t = roundHalfUp(std::min(kWide / r0, 537.24));
        // The height at which the three lower items would fill 800 together: three squares give
        // 267. The outer two are then held to their limits and the middle one takes what remains.
        const int h = roundHalfUp(kWide / (r2 + r1 + r3));
        int w0 = whole(std::max(double(d.minWidth), std::min(320.0, r1 * h)));
        int w2 = whole(std::max(std::max(double(d.minWidth), 264.0), r3 * h));
        int w1 = 800 - w0 - w2;
        const int least = whole(std::ceil(58 * a));
        if (w1 < least) {
            // The outer items give up exactly what the middle one lacks, so the row still totals
            // 800. A gap of 5 takes 2 from w0 and 3 from w2.
            const int gap = least - w1;
            const int half = gap / 2;
            w0 -= half;
            w2 -= gap - half;
            w1 = least;
        }
        const double lower = std::max(d.minHeight, std::min(kTall - t / kTall, double(h)) / kTall);
        return {pos(0, 2, 0, 0, 800, t / kTall, 7), pos(0, 0, 1, 1, w0, lower, 9), pos(1, 1, 1, 1, w1, lower, 8),
                pos(2, 2, 1, 1, w2, lower, 10)};
    }
    // The width at which the natural heights of the three right items add up to 814: three squares
    // give 271. The upper two are then held to 0.33 each and the third takes the rest, so the
    // column always sums to 1.
    const int c = std::max(d.minWidth, roundHalfUp(kTall / (1 / r1 + 1 / r2 + 1 / r3)));
    const double least = std::ceil(120 * a);
    const double h0 = std::min(0.33, std::max(least, c / r1) / kTall);
    const double h1 = std::min(0.33, std::max(least, c / r2) / kTall);
    const double h2 = 1 - h0 - h1;
    const int left = roundHalfUp(std::min(r0 * kTall + d.sideAllowance, kWide - c));
    AlbumPosition first = pos(0, 0, 0, 2, left, h0 + h1 + h2, 13);
    first.siblingHeights = std::vector<double>{h0, h1, h2};
    return {first, pos(1, 1, 0, 0, c, h0, 6), pos(0, 1, 1, 1, c, h1, 2), pos(0, 1, 2, 2, c, h2, 10)};
}

std::vector<AlbumPosition> rows(const std::vector<double>& r, const Derived& d, bool mine) {
    const std::size_t n = d.n;
    std::vector<double> cropped;
    cropped.reserve(n);
    for (double x : r) {
        // Pulls all items to the same side of square, wide for a mean above 1.1 and tall
        // otherwise, then into 0.66667 to 1.7. At a mean of 1.5, a ratio of 0.6 becomes 1 and 2.5
        // becomes 1.7.
        double c = d.mean > 1.1 ? std::max(x, 1.0) : std::min(x, 1.0);
        cropped.push_back(std::max(std::min(c, 1.7), 0.66667));
    }
    // The height at which the row fills 800: ratios 1.0 and 1.5 give 320.
    auto rowHeight = [&](std::size_t from, std::size_t count) {
        double sum = 0;
        for (std::size_t i = from; i < from + count; ++i)
            sum = f32(sum + cropped[i]);
        return f32(kWide / sum);
    };

    // Collects the splits into two, three or four rows of at most 3 items; the middle row of three
    // may hold 4 when the mean is below 0.85. Four rows of 3 are the largest split, so more than
    // 12 items give an empty result.
    std::vector<std::vector<std::size_t>> candidates;
    for (std::size_t j = 1; j < n; ++j)
        if (j <= 3 && n - j <= 3)
            candidates.push_back({j, n - j});
    const std::size_t middleCap = d.mean < 0.85 ? 4 : 3;
    for (std::size_t j = 1; j + 1 < n; ++j)
        for (std::size_t k = 1; k < n - j; ++k)
            if (j <= 3 && k <= middleCap && n - j - k <= 3)
                candidates.push_back({j, k, n - j - k});
    for (std::size_t j = 1; j + 2 < n; ++j)
        for (std::size_t k = 1; k < n - j; ++k)
            for (std::size_t l = 1; l < n - j - k; ++l)
                if (j <= 3 && k <= 3 && l <= 3 && n - j - k - l <= 3)
                    candidates.push_back({j, k, l, n - j - k - l});
    if (candidates.empty())
        return {};

    std::size_t best = 0;
    double bestCost = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const auto& counts = candidates[c];
        double sum = 0;
        double lowest = std::numeric_limits<double>::infinity();
        std::size_t from = 0;
        for (std::size_t count : counts) {
            const double h = rowHeight(from, count);
            sum = f32(sum + h);
            lowest = std::min(lowest, h);
            from += count;
        }
        // The best split has a total height close to 1064; a row with more items than the next
        // adds one penalty, however often it happens. For five squares, 2 + 3 costs 397, 3 + 2
        // costs 477 and 1 + 2 + 2 costs 536.
        double cost = std::abs(sum - 1064);
        for (std::size_t i = 0; i + 1 < counts.size(); ++i)
            if (counts[i] > counts[i + 1]) {
                cost *= 1.2;
                break;
            }
        if (lowest < d.minWidth)
            cost *= 1.5;
        // A tie keeps the earlier candidate, which has the same number of rows or fewer.
        if (cost < bestCost) {
            bestCost = cost;
            best = c;
        }
    }

    const auto& counts = candidates[best];
    std::vector<AlbumPosition> out;
    out.reserve(n);
    std::size_t from = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const std::size_t count = counts[k];
        const double h = rowHeight(from, count);
        const std::size_t rowStart = out.size();
        int used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            int sides = 0;
            if (k == 0)
                sides |= albumTop;
            if (k + 1 == counts.size())
                sides |= albumBottom;
            if (i == 0)
                sides |= albumLeft;
            if (i + 1 == count)
                sides |= albumRight;
            const int w = whole(cropped[from + i] * h);
            used += w;
            const int column = static_cast<int>(i);
            const int row = static_cast<int>(k);
            out.push_back(pos(column, column, row, row, w, std::max(d.minHeight, h / kTall), sides));
        }
        // Truncated widths leave units over: three squares take 266 each and 2 remain. They go to
        // the row's first item for mine, otherwise to its last, so the row totals 800.
        out[mine ? rowStart : out.size() - 1].width += 800 - used;
        from += count;
    }
    return out;
}

// A ratio that cannot be laid out (zero, negative, not finite) counts as square.
std::vector<double> usable(const std::vector<double>& ratios) {
    std::vector<double> out;
    out.reserve(ratios.size());
    for (double r : ratios)
        out.push_back(std::isfinite(r) && r > 0 ? r : 1.0);
    return out;
}

} // namespace

QString AlbumPosition::toString() const {
    return QStringLiteral("AlbumPosition(%1-%2, %3-%4, %5 x %6, %7)")
        .arg(firstColumn)
        .arg(lastColumn)
        .arg(firstRow)
        .arg(lastRow)
        .arg(width)
        .arg(height, 0, 'f', 4)
        .arg(sides);
}

double albumRatioOf(std::optional<int> width, std::optional<int> height) {
    // A missing or non-positive size counts as square, which also keeps zero out of the division.
    if (!width || !height || *width < 1 || *height < 1)
        return 1.0;
    return double(*width) / double(*height);
}

std::vector<AlbumPosition> albumLayout(const std::vector<double>& ratios, bool mine, double pixelRatio,
                                       double shorterSide) {
    if (ratios.empty())
        return {};
    const std::vector<double> r = usable(ratios);
    const Derived d = derive(r, pixelRatio, shorterSide);
    if (d.n == 1)
        return {pos(0, 0, 0, 0, 800, roundHalfUp(std::min(kWide / r[0], 407.0)) / kTall, 15)};
    if (!d.wide && d.n == 2)
        return two(r, d);
    if (!d.wide && d.n == 3)
        return three(r, d);
    if (!d.wide && d.n == 4)
        return four(r, d, pixelRatio);
    return rows(r, d, mine);
}

std::vector<AlbumPosition> albumLayoutAnyCount(const std::vector<double>& ratios, bool mine, double pixelRatio,
                                               double shorterSide) {
    // Matches the largest count rows can split, so a higher value would let a group come back
    // empty.
    constexpr std::size_t kMost = 12;
    if (ratios.size() <= kMost)
        return albumLayout(ratios, mine, pixelRatio, shorterSide);
    // Even groups of 7 to 12 items: each takes the rows layout (no tall left
    // column), so the groups stack as further rows of one album.
    const std::size_t groups = (ratios.size() + kMost - 1) / kMost;
    std::vector<AlbumPosition> out;
    out.reserve(ratios.size());
    std::size_t from = 0;
    int rowBase = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        // Dividing the remaining items by the remaining groups spreads the remainder: 13 items
        // make 6 and 7, 25 make 8, 8 and 9.
        const std::size_t count = (ratios.size() - from) / (groups - g);
        const std::vector<double> part(ratios.begin() + static_cast<std::ptrdiff_t>(from),
                                       ratios.begin() + static_cast<std::ptrdiff_t>(from + count));
        int lastRow = 0;
        for (AlbumPosition p : albumLayout(part, mine, pixelRatio, shorterSide)) {
            // Where two groups meet is an inner edge, so the outer flag goes and albumRects insets
            // it like the others.
            if (g > 0)
                p.sides &= ~albumTop;
            if (g + 1 < groups)
                p.sides &= ~albumBottom;
            // Row numbers continue across groups, because albumRects starts a new row only when
            // firstRow changes.
            p.firstRow += rowBase;
            p.lastRow += rowBase;
            lastRow = std::max(lastRow, p.lastRow);
            out.push_back(p);
        }
        rowBase = lastRow + 1;
        from += count;
    }
    return out;
}

std::vector<QRectF> albumRects(const std::vector<AlbumPosition>& positions, double heightUnit, double widthScale) {
    std::vector<QRectF> out;
    if (positions.empty())
        return out;
    out.reserve(positions.size());
    if (!positions.front().siblingHeights) {
        double x = 0, y = 0, rowHeight = 0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const auto& p = positions[i];
            if (i == 0 || p.firstRow != positions[i - 1].firstRow) {
                x = 0;
                y += rowHeight;
                rowHeight = p.height * heightUnit;
            }
            const double w = p.width * widthScale;
            out.push_back(QRectF(QPointF(x, y), QPointF(x + w, y + p.height * heightUnit)));
            x += w;
        }
    } else {
        const double left = positions.front().width * widthScale;
        double y = 0;
        // Holds the left item's place so that indexes keep matching positions. Its height is the
        // sum of the right column, known only after the loop, so both columns end level.
        out.push_back(QRectF());
        for (std::size_t i = 1; i < positions.size(); ++i) {
            const auto& p = positions[i];
            const double h = p.height * heightUnit;
            out.push_back(QRectF(QPointF(left, y), QPointF(left + p.width * widthScale, y + h)));
            y += h;
        }
        out.front() = QRectF(QPointF(0, 0), QPointF(left, y));
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int sides = positions[i].sides;
        QRectF& r = out[i];
        // An inner edge moves in by 1, which leaves 2 between neighbours, while outer edges stay
        // on the album's border.
        if (!(sides & albumLeft))
            r.setLeft(r.left() + 1);
        if (!(sides & albumTop))
            r.setTop(r.top() + 1);
        if (!(sides & albumRight))
            r.setRight(r.right() - 1);
        if (!(sides & albumBottom))
            r.setBottom(r.bottom() - 1);
    }
    return out;
}

// Measures from the origin to the farthest edges; no rectangles give 0 x 0.
QSizeF albumSize(const std::vector<QRectF>& rects) {
    double w = 0, h = 0;
    for (const QRectF& r : rects) {
        w = std::max(w, r.right());
        h = std::max(h, r.bottom());
    }
    return {w, h};
}

} // namespace tolm::bubble
