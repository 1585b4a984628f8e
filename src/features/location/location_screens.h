#pragma once
// The full-page location screens: the view of one place on an interactive
// map with "Open in Maps", and the picker that sends the centre of the map
// after the user's last pan or pinch. Element keys: "location-view",
// "location-view-title", "location-view-address", "location-open-maps";
// "location-picker", "location-no-map", "location-pin", "location-send",
// "location-send-note", and, once the device gave its position,
// "location-send-current" with "location-send-current-note".

#include "base/task_scope.h"
#include "data/places/device_location.h"
#include "data/places/geo.h"
#include "features/location/tile_map.h"
#include "widgets/link_opener.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace tolm {

class GroupedScaffold;

namespace location {

// What the location screens read.
struct LocationUses {
    MapTileSource tiles;
    std::shared_ptr<LinkOpener> links;
    std::shared_ptr<DeviceLocation> device;
};
LocationUses locationUsesOf(ProviderContainer& container);

// Hands a geo address to the system; "Could not open the link" over from
// when it is refused (or is no address) and from is still shown.
void openGeoAddress(QWidget* from, LinkOpener* links, const QString& address);

class LocationViewScreen final : public QWidget {
    Q_OBJECT
public:
    LocationViewScreen(LocationUses uses, GeoPoint point, std::optional<Venue> venue, QWidget* parent = nullptr);

    TileMap* map() const { return map_; }
    // The venue's address when it has one, else the point's text.
    QString addressLine() const;
    // "Open in Maps": the point's 6-decimal geo address to the system.
    void openInMaps();

Q_SIGNALS:
    void backRequested();

private:
    LocationUses uses_;
    GeoPoint point_;
    std::optional<Venue> venue_;
    TileMap* map_ = nullptr;
};

struct PickedPlace {
    GeoPoint point;
    bool operator==(const PickedPlace&) const = default;
};

class LocationPickerScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LocationPickerScreen(LocationUses uses, QWidget* parent = nullptr);
    ~LocationPickerScreen() override;

    TileMap* map() const { return map_; }
    const std::optional<GeoPoint>& picked() const { return picked_; }
    // The device's position, once it came (a point within ±90 / ±180).
    const std::optional<GeoPoint>& current() const { return here_; }
    bool noMap() const { return noMap_; }
    // Closes the picker with the picked point (nothing before the first gesture).
    void send();
    // Closes the picker with the device's position (nothing before it came).
    void sendCurrent();

Q_SIGNALS:
    void chosen(PickedPlace place);
    void backRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    QCoro::Task<void> askDevice();

    LocationUses uses_;
    std::shared_ptr<DeviceLocation> device_;
    std::optional<GeoPoint> picked_;
    std::optional<GeoPoint> here_;
    bool noMap_ = false;
    std::unique_ptr<TileMapController> controller_;
    QWidget* area_ = nullptr;
    TileMap* map_ = nullptr;
    QLabel* banner_ = nullptr;
    QWidget* pin_ = nullptr;
    QWidget* sendRow_ = nullptr;
    QWidget* currentRow_ = nullptr;
    TaskScope tasks_;
};

// Pushes the view of a place over from's page stack.
void openLocationView(QWidget* from, LocationUses uses, GeoPoint point, std::optional<Venue> venue);
// Shows the view of a place over the whole of from's window, above what
// covers it (a story viewer); ends when the user goes back.
QCoro::Task<void> showLocationOver(QWidget* from, LocationUses uses, GeoPoint point, std::optional<Venue> venue);
// Pushes the picker; the picked place, or none when the user went back.
QCoro::Task<std::optional<PickedPlace>> pickPlace(QWidget* from, LocationUses uses);
// The same, as the point picked.
QCoro::Task<std::optional<GeoPoint>> pickPoint(QWidget* from, LocationUses uses);

} // namespace location
} // namespace tolm
