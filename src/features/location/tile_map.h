#pragma once
// The client's own map: 256-pixel raster tiles from the bound tile source
// laid around a centre, an optional marker pin and the attribution. An
// interactive map pans with a drag, zooms one step per wheel notch, pinch or
// double click, and tells its owner the centre after each gesture and
// whether any tile could be had. Element keys: "map-gestures" (the
// interactive map itself), painted parts "tile-<key>@<n>", "map-tile-<key>",
// "map-marker" and "map-attribution" (partRect).

#include "data/places/geo.h"
#include "data/places/map_tiles.h"
#include "features/location/tile_layout.h"
#include "features/location/tile_pictures.h"
#include "widgets/theme/theme.h"

#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm::location {

// A notifier a screen may hand to its map. A plain notification leaves the
// view as it is; moveTo centres the map on a point.
class TileMapController final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }
    void moveTo(GeoPoint point) { Q_EMIT moveRequested(point); }

Q_SIGNALS:
    void changed();
    void moveRequested(GeoPoint point);
};

// The map's view description.
struct TileMapView {
    GeoPoint center;
    int zoom = 15;  // taken into 2..19
    bool interactive = false;
    std::optional<GeoPoint> marker;
    TileMapController* controller = nullptr;
    // The centre at the end of each pan or pinch.
    std::function<void(GeoPoint)> onMoved;
    // Tiles became available (true) or every tile in view answered none (false).
    std::function<void(bool)> onTiles;
};

class TileMap final : public QWidget {
    Q_OBJECT
public:
    TileMap(TileMapView view, MapTileSource tiles, QWidget* parent = nullptr);
    ~TileMap() override;

    // A new view description: see the rules of setView in tile_map.cpp.
    void setView(TileMapView view);

    GeoPoint center() const { return center_; }
    int zoom() const { return zoom_; }
    // The tiles laid out now, in drawing order.
    const std::vector<MapTile>& tiles() const { return laid_; }
    // Tile keys asked for and not dropped since.
    int askedCount() const { return int(futures_.size()); }
    // Painted parts by key; a null rectangle when there is none.
    QRectF partRect(const QString& key) const;
    // Whether the decoded picture of a tile is held (it came from the decoder).
    bool hasPicture(const QString& tileKey) const { return pictures_.holds(tileKey); }
    // Blocks until the tile decoder ran what it was given (tests).
    void awaitDecoder() { pictures_.awaitDecoder(); }

    // The gestures, as the input events drive them (also for tests).
    void gestureStart();
    void gestureUpdate(double scale, QPointF focalDelta);
    void gestureEnd();
    void doubleTap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    void ask(const MapTile& tile);
    void answered(const QString& key, bool ok);
    void drag(QPointF delta);
    void zoomBy(int step);
    void follow(TileMapController* controller);

    TileMapView view_;
    GeoPoint center_;
    int zoom_ = 15;
    double scale_ = 1;
    std::vector<MapTile> laid_;
    std::map<QString, bool> futures_;  // asked keys in view (the value: unused)
    std::map<QString, bool> answers_;
    std::optional<bool> reported_;
    QPointer<TileMapController> controller_;
    QMetaObject::Connection listening_;
    QMetaObject::Connection moving_;
    // The mouse: where it was pressed, the last point, whether it pans.
    std::optional<QPointF> pressAt_;
    QPointF lastAt_;
    bool panning_ = false;
    double wheelRest_ = 0;
    // Last: its answers stop before the rest of the map goes.
    TilePictures pictures_;
};

// The map's ground where no tile shows.
const QColor& mapGround(const Theme& theme);
// The marker pin's box for a place at the view point `at` (its tip there),
// and the pin painted in it.
QRectF mapMarkerBox(QPointF at);
void paintMapMarker(QPainter& p, QPointF at, const Theme& theme);
// The attribution's box in the bottom-left corner of view, and the
// attribution "© OpenStreetMap" painted there.
QRectF mapAttributionBox(const QRectF& view, const Theme& theme);
void paintMapAttribution(QPainter& p, const QRectF& view, const Theme& theme);

// The source bound in container (mapTilesProvider).
MapTileSource mapTileSourceOf(ProviderContainer& container);

} // namespace tolm::location
