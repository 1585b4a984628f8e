#pragma once
// How the items of an album tile a rectangle. The layout works in a virtual
// album 800 units wide; heights are fractions of a virtual height of 814
// units. albumRects turns the positions into logical pixels.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tolm::bubble {

enum AlbumSide : int { albumLeft = 1, albumRight = 2, albumTop = 4, albumBottom = 8 };

struct AlbumPosition {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
    int width = 0;        // of 800 units
    double height = 0;    // fraction of 814 units
    int sides = 0;        // AlbumSide bits the item touches
    // Only on the first item of the layouts with a tall item in a left
    // column: the heights of the items stacked to its right, from the top.
    std::optional<std::vector<double>> siblingHeights;

    bool operator==(const AlbumPosition&) const = default;
    QString toString() const;
};

// The ratio an album item is laid out with: width / height when both are
// known and at least 1, else 1.
double albumRatioOf(std::optional<int> width, std::optional<int> height);

// One position per ratio, or none for no ratios or more than 12 of them.
std::vector<AlbumPosition> albumLayout(const std::vector<double>& ratios, bool mine,
                                       double pixelRatio, double shorterSide);

// Like albumLayout, but an album of any count gets a layout: more than 12
// items (a bridge may send any count) are laid out in stacked groups.
std::vector<AlbumPosition> albumLayoutAnyCount(const std::vector<double>& ratios, bool mine,
                                               double pixelRatio, double shorterSide);

// heightUnit: pixels per height fraction 1.0; widthScale: pixels per unit.
std::vector<QRectF> albumRects(const std::vector<AlbumPosition>& positions, double heightUnit,
                               double widthScale);
QSizeF albumSize(const std::vector<QRectF>& rects);

} // namespace tolm::bubble
