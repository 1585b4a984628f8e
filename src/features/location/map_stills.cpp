#include "features/location/map_stills.h"

#include <QPainter>

#include <cmath>

namespace tolm::location {

namespace {

// Decoded tiles kept for the stills in view and a few more.
constexpr int kStillTiles = 96;
constexpr int kStills = 48;
// A tile that came back empty is asked again after the tile source's pause.
constexpr qint64 kStillRetryMs = 20'000;

} // namespace

MapStills::MapStills(MapTileSource tiles, std::function<void()> changed)
    : source_(std::move(tiles)), changed_(std::move(changed)) {}

MapStills::~MapStills() = default;

std::optional<QImage> MapStills::still(const GeoPoint& center, QSizeF size, double ratio) {
    if (size.isEmpty()) return std::nullopt;
    const QSize pixels = (size * ratio).toSize();
    const QString id = geoUriOf(center) + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x') +
                       QString::number(pixels.height());
    if (auto held = stills_.find(id); held != stills_.end()) return held->second;

    const std::vector<MapTile> tiles = tilesFor(center, kStillZoom, size.width(), size.height());
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    bool any = false;
    bool whole = true;
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const MapTile& t : tiles) {
            const auto at = tileAt_.find(t.key());
            if (at == tileAt_.end()) {
                whole = false;
                ask(t);
                continue;
            }
            tiles_.splice(tiles_.end(), tiles_, at->second);
            p.drawImage(QRectF(t.left, t.top, kTileSide, kTileSide), at->second->second);
            any = true;
        }
    }
    if (!any) return std::nullopt;
    // A still that lacks tiles is made again as they come.
    if (whole) {
        if (int(stills_.size()) >= kStills) stills_.clear();
        stills_[id] = out;
    }
    return out;
}

void MapStills::ask(const MapTile& tile) {
    const QString key = tile.key();
    if (asking_.count(key)) return;
    if (auto miss = missed_.find(key);
        miss != missed_.end() && miss->second.msecsTo(QDateTime::currentDateTimeUtc()) < kStillRetryMs)
        return;
    asking_.insert(key);
    tasks_.spawn(fetch(key, tile.zoom, tile.x, tile.y));
}

QCoro::Task<void> MapStills::fetch(QString key, int z, int x, int y) {
    // No conditional expression and no awaited temporary here: GCC 12 gets both wrong in coroutines.
    std::shared_ptr<MapTiles> tiles;
    if (source_) tiles = source_();
    std::optional<QByteArray> bytes;
    if (tiles) {
        auto asking = tiles->tile(z, x, y);
        auto guarded = tasks_.run(std::move(asking));
        bytes = co_await std::move(guarded);
    }
    asking_.erase(key);
    QImage picture;
    if (!bytes || !picture.loadFromData(*bytes, "PNG")) {
        missed_[key] = QDateTime::currentDateTimeUtc();
        co_return;
    }
    missed_.erase(key);
    keepTile(key, std::move(picture));
    stills_.clear();
    if (changed_) changed_();
}

void MapStills::keepTile(const QString& key, QImage picture) {
    if (auto at = tileAt_.find(key); at != tileAt_.end()) {
        tiles_.erase(at->second);
        tileAt_.erase(at);
    }
    tiles_.emplace_back(key, std::move(picture));
    tileAt_[key] = std::prev(tiles_.end());
    while (int(tiles_.size()) > kStillTiles) {
        tileAt_.erase(tiles_.front().first);
        tiles_.pop_front();
    }
}

} // namespace tolm::location
