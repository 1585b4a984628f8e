/*
 * Composes one picture per map point and pixel size from decoded tiles and keeps the complete ones
 * for later calls. A call to still draws the tiles held and asks for the rest. Each tile that
 * arrives empties the composed pictures and runs the changed callback, after which the owner can
 * call still again for a fuller map.
 */
#include "features/location/map_stills.h"

#include <QPainter>

#include <cmath>

namespace tolm::location {

namespace {

constexpr int kStills = 48;
// A tile that came back empty is asked again after the tile source's pause.
constexpr qint64 kStillRetryMs = 20'000;

} // namespace

MapStills::MapStills(MapTileSource tiles, std::function<void()> changed, qint64 decodedBytes)
    : changed_(std::move(changed)),
      pictures_(std::move(tiles), [this](const QString& key, bool ok) { answered(key, ok); }, decodedBytes) {}

MapStills::~MapStills() = default;

std::optional<QImage> MapStills::still(const GeoPoint& center, QSizeF size, double ratio) {
    // The negated test also turns away a ratio that is NaN.
    if (size.isEmpty() || !(ratio > 0)) return std::nullopt;
    const QSize pixels = (size * ratio).toSize();
    if (pixels.isEmpty()) return std::nullopt;
    const QString id = geoUriOf(center) + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x') +
                       QString::number(pixels.height());
    if (auto held = stills_.find(id); held != stills_.end()) return held->second;

    const std::vector<MapTile> tiles = tilesFor(center, kStillZoom, size.width(), size.height());
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical pixels, the unit of a tile's left and top.
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    bool any = false;
    bool whole = true;
    {
        // The inner block ends the painter before the image is stored or returned.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const MapTile& t : tiles) {
            const QImage* picture = pictures_.picture(t.key());
            if (!picture) {
                whole = false;
                ask(t);
                continue;
            }
            p.drawImage(QRectF(t.left, t.top, kTileSide, kTileSide), *picture);
            any = true;
        }
    }
    if (!any) return std::nullopt;
    // A still that lacks tiles is made again as they come.
    if (whole) {
        // A full cache is emptied whole, so the 49th different still starts it anew.
        if (int(stills_.size()) >= kStills) stills_.clear();
        stills_[id] = out;
    }
    return out;
}

void MapStills::ask(const MapTile& tile) {
    const QString key = tile.key();
    if (pictures_.asking(key)) return;
    // No timer asks again: the first still call after the pause does.
    if (auto miss = missed_.find(key);
        miss != missed_.end() && miss->second.msecsTo(QDateTime::currentDateTimeUtc()) < kStillRetryMs)
        return;
    pictures_.ask(tile.zoom, tile.x, tile.y);
}

void MapStills::answered(const QString& key, bool ok) {
    // A miss only notes its time; it does not run changed.
    if (!ok) {
        missed_[key] = QDateTime::currentDateTimeUtc();
        return;
    }
    missed_.erase(key);
    stills_.clear();
    if (changed_) changed_();
}

} // namespace tolm::location
