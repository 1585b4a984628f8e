#include "features/location/tile_pictures.h"

#include "widgets/boxed_image.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace tolm::location {

namespace {

// Tiles are drawn 256 logical pixels a side: at most twice that is decoded.
constexpr int kTileDecodeSide = 512;

} // namespace

QImage decodeMapTile(const QByteArray& bytes) {
    if (!looksLikePng(bytes) || bytes.size() > kMostMapTileBytes) return {};
    {
        // The header alone refuses a huge tile before any pixel is decoded.
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly)) return {};
        QImageReader reader(&buffer, "png");
        const QSize stored = reader.size();
        if (!stored.isValid() || stored.isEmpty() || stored.width() > kMostTileSide || stored.height() > kMostTileSide)
            return {};
    }
    return decodeBoxed(bytes, QSize(kTileDecodeSide, kTileDecodeSide), false);
}

TilePictures::TilePictures(MapTileSource source, Answered answered, qint64 decodedBytes)
    : source_(std::move(source)), answered_(std::move(answered)), decoded_(std::max<qint64>(1, decodedBytes)) {}

TilePictures::~TilePictures() { tasks_.cancel(); }

const QImage* TilePictures::picture(const QString& key) { return decoded_.object(key); }

void TilePictures::ask(int z, int x, int y) {
    const QString key = mapTileKey(z, x, y);
    if (decoded_.contains(key)) {
        if (answered_) answered_(key, true);
        return;
    }
    if (!asking_.insert(key).second) return;
    tasks_.spawn(load(key, z, x, y));
}

void TilePictures::awaitDecoder() {
    if (decoder_) decoder_->drain();
}

QCoro::Task<void> TilePictures::load(QString key, int z, int x, int y) {
    // No conditional expression and no awaited temporary here: GCC 12 gets both wrong in coroutines.
    std::shared_ptr<MapTiles> tiles;
    if (source_) tiles = source_();
    std::optional<QByteArray> bytes;
    if (tiles) {
        auto asking = tiles->tile(z, x, y);
        auto guarded = tasks_.run(std::move(asking));
        bytes = co_await std::move(guarded);
    }
    QImage picture;
    if (bytes && !bytes->isEmpty()) {
        if (!decoder_) decoder_ = std::make_unique<Worker>(QStringLiteral("map-tiles"));
        try {
            auto decoding = tasks_.run(decoder_->run([b = std::move(*bytes)] { return decodeMapTile(b); }));
            picture = co_await std::move(decoding);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            picture = QImage();  // out of memory: the ground stays
        }
    }
    asking_.erase(key);
    bool ok = false;
    if (!picture.isNull()) {
        const qint64 cost = std::max<qint64>(1, picture.sizeInBytes());
        // A picture over the whole cap is dropped by the cache: no answer of a picture then.
        ok = decoded_.insert(key, new QImage(std::move(picture)), cost);
    }
    if (answered_) answered_(key, ok);
}

} // namespace tolm::location
