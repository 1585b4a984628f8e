#pragma once
// The still maps of location messages in the message list: each composed
// from the tiles around its point at zoom 15, with what has arrived so far,
// so that the painted list draws a map without a widget per row. A tile
// that arrives repaints the list (changed).

#include "data/places/geo.h"
#include "features/location/tile_layout.h"
#include "features/location/tile_pictures.h"

#include <QDateTime>
#include <QImage>
#include <QSize>

#include <functional>
#include <map>
#include <optional>

namespace tolm::location {

inline constexpr int kStillZoom = 15;

class MapStills {
public:
    // decodedBytes: what the decoded tiles may hold.
    MapStills(MapTileSource tiles, std::function<void()> changed,
              qint64 decodedBytes = TilePictures::kDecodedBytes);
    ~MapStills();

    // The map around center in a view of size (logical pixels) drawn at
    // ratio device pixels each; none until one of its tiles has come. The
    // tiles it lacks are asked for.
    std::optional<QImage> still(const GeoPoint& center, QSizeF size, double ratio);

    // Tile pictures held now.
    int tileCount() const { return pictures_.heldCount(); }
    // Blocks until the tile decoder ran what it was given (tests).
    void awaitDecoder() { pictures_.awaitDecoder(); }

private:
    void ask(const MapTile& tile);
    void answered(const QString& key, bool ok);

    std::function<void()> changed_;
    // When a tile last came back without a picture.
    std::map<QString, QDateTime> missed_;
    // Composed stills by point and size, dropped when a tile arrives.
    std::map<QString, QImage> stills_;
    // Last: its answers stop before the rest goes.
    TilePictures pictures_;
};

} // namespace tolm::location
