#pragma once
// The location view and picker over drawn tiles (a grid on a plain ground,
// made here: the screens never fetch map data).

#include "features/location/location_screens.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace tolm::screens {

class SampleMapTiles final : public MapTiles {
public:
    QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) override {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(QColor(236, 232, 220));
        QPainter p(&image);
        p.setPen(QColor(205, 198, 182));
        for (int i = 0; i < 256; i += 64) {
            p.drawLine(i, 0, i, 255);
            p.drawLine(0, i, 255, i);
        }
        p.setPen(QColor(90, 90, 110));
        p.drawText(QRect(8, 8, 240, 20), Qt::AlignLeft, mapTileKey(z, x, y));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
    }
};

// A device that knows its position at once, or none.
class SampleDeviceLocation final : public DeviceLocation {
public:
    explicit SampleDeviceLocation(std::optional<GeoPoint> here) : here_(here) {}
    QCoro::Task<std::optional<GeoPoint>> position() override { co_return here_; }

private:
    std::optional<GeoPoint> here_;
};

inline location::LocationUses sampleLocationUses(std::optional<GeoPoint> here = std::nullopt) {
    location::LocationUses uses;
    auto tiles = std::make_shared<SampleMapTiles>();
    uses.tiles = [tiles] { return tiles; };
    uses.device = std::make_shared<SampleDeviceLocation>(here);
    return uses;
}

inline QWidget* locationViewSample(QWidget* parent) {
    auto* screen = new location::LocationViewScreen(
        sampleLocationUses(), GeoPoint{48.8584, 2.2945},
        Venue{QStringLiteral("Eiffel Tower"), QStringLiteral("Champ de Mars, 5 Av. Anatole France, Paris")}, parent);
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    return screen;
}

// The picker; with here, after the device gave that position.
inline QWidget* locationPickerSample(QWidget* parent, std::optional<GeoPoint> here = std::nullopt) {
    auto* screen = new location::LocationPickerScreen(sampleLocationUses(here), parent);
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    return screen;
}

} // namespace tolm::screens
