#pragma once
// The map's tile pictures, one piece for every map: it asks the bound tile
// source for a tile's bytes, decodes them on a worker thread into a cache
// capped in bytes (least recently drawn out first) and tells its owner when
// the answer for an asked tile comes. The UI thread only draws finished
// pictures. Bytes that are no PNG, are over the tile source's byte cap or
// name more than 1024 pixels a side never become a picture: the map keeps
// its ground there.

#include "base/task_scope.h"
#include "base/worker.h"
#include "data/places/map_tiles.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <set>

namespace tolm::location {

// The tile source the map asks, read anew for each tile it does not hold.
using MapTileSource = std::function<std::shared_ptr<MapTiles>()>;

inline constexpr int kMostTileSide = 1024;

// A tile's bytes decoded, at most 512 pixels a side; null for bytes that are
// no PNG, over kMostMapTileBytes, or whose header names a side over
// kMostTileSide (refused before anything is decoded).
QImage decodeMapTile(const QByteArray& bytes);

class TilePictures {
public:
    // About 96 decoded tiles of 256 × 256.
    static constexpr qint64 kDecodedBytes = qint64(24) << 20;

    // A tile asked for came: ok when its picture is held now.
    using Answered = std::function<void(const QString& key, bool ok)>;

    TilePictures(MapTileSource source, Answered answered, qint64 decodedBytes = kDecodedBytes);
    ~TilePictures();
    TilePictures(const TilePictures&) = delete;
    TilePictures& operator=(const TilePictures&) = delete;

    // The held picture of a tile key (it becomes the newest in use), or null.
    const QImage* picture(const QString& key);
    bool holds(const QString& key) const { return decoded_.contains(key); }
    // Asks for a tile: a held one is answered at once, one on its way is not
    // asked again, any other is fetched and decoded.
    void ask(int z, int x, int y);
    bool asking(const QString& key) const { return asking_.count(key) > 0; }
    int heldCount() const { return int(decoded_.count()); }
    qint64 heldBytes() const { return decoded_.totalCost(); }

    // Blocks until the decoder ran what it was given (tests); the answers
    // then wait on this thread's event loop.
    void awaitDecoder();

private:
    QCoro::Task<void> load(QString key, int z, int x, int y);

    MapTileSource source_;
    Answered answered_;
    QCache<QString, QImage> decoded_;  // by tile key, cost in bytes
    std::set<QString> asking_;
    std::unique_ptr<Worker> decoder_;  // made at the first decode; its jobs hold only bytes
    TaskScope tasks_;                  // last: cancelled first
};

} // namespace tolm::location
