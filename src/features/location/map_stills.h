#pragma once
// The still maps of location messages in the message list: each composed
// from the tiles around its point at zoom 15, with what has arrived so far,
// so that the painted list draws a map without a widget per row. A tile
// that arrives repaints the list (changed).

#include "base/task_scope.h"
#include "data/places/geo.h"
#include "features/location/tile_map.h"

#include <QImage>
#include <QSize>

#include <QDateTime>

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace tolm::location {

inline constexpr int kStillZoom = 15;

class MapStills {
public:
    MapStills(MapTileSource tiles, std::function<void()> changed);
    ~MapStills();

    // The map around center in a view of size (logical pixels) drawn at
    // ratio device pixels each; none until one of its tiles has come. The
    // tiles it lacks are asked for.
    std::optional<QImage> still(const GeoPoint& center, QSizeF size, double ratio);

    // Tile pictures held now.
    int tileCount() const { return int(tiles_.size()); }

private:
    void ask(const MapTile& tile);
    QCoro::Task<void> fetch(QString key, int z, int x, int y);
    void keepTile(const QString& key, QImage picture);

    MapTileSource source_;
    std::function<void()> changed_;
    // Decoded tiles by key, newest use last.
    std::list<std::pair<QString, QImage>> tiles_;
    std::map<QString, std::list<std::pair<QString, QImage>>::iterator> tileAt_;
    std::set<QString> asking_;
    std::map<QString, QDateTime> missed_;
    // Composed stills by point and size, dropped when a tile arrives.
    std::map<QString, QImage> stills_;
    TaskScope tasks_;
};

} // namespace tolm::location
