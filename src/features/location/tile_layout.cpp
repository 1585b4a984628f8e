/*
 * Converts between geographic points and world pixels and lays out the tiles that cover a view.
 * tilesFor projects the centre with worldOf, finds the columns and rows the view touches and
 * places each from the view's corner; pointOf is the way back after a move in pixels. Nothing here
 * keeps state.
 */
#include "features/location/tile_layout.h"

#include "data/places/map_tiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolm::location {

QString MapTile::key() const { return mapTileKey(zoom, x, y); }

QString MapTile::placementKey() const {
    return QStringLiteral("tile-") + key() + QLatin1Char('@') +
           QString::number(static_cast<long long>(std::trunc(left / kTileSide)));
}

std::pair<double, double> worldOf(const GeoPoint& point, int zoom) {
    const double size = kTileSide * std::ldexp(1.0, zoom);
    // The clamp keeps s short of ±1, where the logarithm below has no finite value. At zoom 0 the
    // point (0, 0) gives (128, 128).
    const double lat = std::clamp(point.latitude, -kMercatorLimit, kMercatorLimit);
    const double s = std::sin(lat * std::numbers::pi / 180);
    const double x = (point.longitude + 180) / 360 * size;
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * size;
    return {x, y};
}

GeoPoint pointOf(int zoom, double x, double y) {
    const double size = kTileSide * std::ldexp(1.0, zoom);
    // The double fmod brings a negative x into the world too: at zoom 0, -10 becomes 246, which is
    // longitude 165.9375.
    const double lon = std::fmod(std::fmod(x, size) + size, size) / size * 360 - 180;
    const double f = std::numbers::pi - 2 * std::numbers::pi * std::clamp(y, 0.0, size) / size;
    const double lat = std::atan((std::exp(f) - std::exp(-f)) / 2) * 180 / std::numbers::pi;
    return GeoPoint{lat, lon};
}

std::vector<MapTile> tilesFor(const GeoPoint& center, int zoom, double width, double height) {
    std::vector<MapTile> out;
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude) || !(width > 0) || !(height > 0))
        return out;
    // The cap bounds the work: 8192 pixels touch at most 33 columns.
    width = std::min(width, kMostViewSide);
    height = std::min(height, kMostViewSide);
    zoom = std::clamp(zoom, 0, kMapMaxZoom);
    const long long n = 1LL << zoom;
    const double size = kTileSide * double(n);
    auto [cx, cy] = worldOf(center, zoom);
    // Whole turns of the world change no tile: far longitudes stay small numbers.
    cx = std::fmod(cx, size);
    if (cx < 0) cx += size;
    const double left = cx - width / 2;
    const double top = cy - height / 2;
    const auto firstColumn = static_cast<long long>(std::floor(left / kTileSide));
    // Ceil minus one leaves out a tile that only touches the edge: left 0 and width 512 give
    // columns 0 and 1.
    const auto lastColumn = static_cast<long long>(std::ceil((left + width) / kTileSide)) - 1;
    const auto firstRow = static_cast<long long>(std::floor(top / kTileSide));
    const auto lastRow = static_cast<long long>(std::ceil((top + height) / kTileSide)) - 1;
    for (long long row = firstRow; row <= lastRow; ++row) {
        if (row < 0 || row >= n) continue;
        for (long long column = firstColumn; column <= lastColumn; ++column) {
            MapTile t;
            t.zoom = zoom;
            // The remainder of a negative column is negative in C++, hence the added n: at zoom 2,
            // column -1 becomes 3. The left edge below uses the unwrapped column, so the copy
            // stays where the view needs it.
            t.x = static_cast<int>(((column % n) + n) % n);
            t.y = static_cast<int>(row);
            t.left = double(column) * kTileSide - left;
            t.top = double(row) * kTileSide - top;
            out.push_back(t);
        }
    }
    return out;
}

GeoPoint mapCenterOf(const GeoPoint& point) {
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude)) return GeoPoint{0, 0};
    GeoPoint out = point;
    out.latitude = std::clamp(point.latitude, -kMercatorLimit, kMercatorLimit);
    // Exactly ±180 is kept as given. Beyond it, 190 becomes -170 and -190 becomes 170.
    if (std::abs(point.longitude) > 180) {
        out.longitude = std::fmod(point.longitude + 180, 360);
        if (out.longitude < 0) out.longitude += 360;
        out.longitude -= 180;
    }
    return out;
}

int clampedMapZoom(int zoom) { return std::clamp(zoom, kMapMinZoom, kMapMaxZoom); }

} // namespace tolm::location
