#pragma once
// The spherical Web Mercator projection of the map and the tiles that cover
// a view. World pixels: at zoom z the world is a square of 256 × 2^z pixels,
// x growing east from longitude -180, y growing south from latitude
// 85.05112878.

#include "data/places/geo.h"

#include <QString>

#include <utility>
#include <vector>

namespace tolm::location {

inline constexpr double kTileSide = 256;
inline constexpr double kMercatorLimit = 85.05112878;
inline constexpr int kMapMinZoom = 2;
inline constexpr int kMapMaxZoom = 19;

// One tile laid out in a view: its column wrapped into the world, its row,
// and its top-left corner from the view's top-left corner.
struct MapTile {
    int zoom = 0;
    int x = 0;
    int y = 0;
    double left = 0;
    double top = 0;

    bool operator==(const MapTile&) const = default;
    // "zoom/x/y", the tile source's key.
    QString key() const;
    // "tile-<key>@<n>", n the tile's left / 256 truncated: copies of one
    // tile across a wrapped world stay apart.
    QString placementKey() const;
};

// The world pixels of a point (latitude clamped to the projection's limit;
// no wrapping).
std::pair<double, double> worldOf(const GeoPoint& point, int zoom);
// The point at world pixels: x wraps around the world, y is clamped to it.
GeoPoint pointOf(int zoom, double x, double y);
// The tiles covering a view of width × height centred on center, row by
// row from the top, each row from the left; rows outside the world are left
// out. A centre that is no number lays out nothing; a longitude beyond the
// world wraps; a side is taken as at most kMostViewSide; zoom into 0..19.
std::vector<MapTile> tilesFor(const GeoPoint& center, int zoom, double width, double height);
inline constexpr double kMostViewSide = 8192;
// A map's centre from outside: as given within the world, the latitude
// clamped to the projection and the longitude wrapped into -180..180 beyond
// it, (0, 0) for a coordinate that is no number.
GeoPoint mapCenterOf(const GeoPoint& point);
// A zoom taken into 2..19.
int clampedMapZoom(int zoom);

} // namespace tolm::location
