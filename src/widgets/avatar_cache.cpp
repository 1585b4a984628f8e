/*
 * Holds encoded pictures and their decoded squares in two size-limited caches and decodes on
 * worker threads for painting code. put() stores bytes and raises the address's generation;
 * decode() queues a callback under the address-and-side key and starts work through startDecode(),
 * which picks a worker by lineOf(). runDecode() awaits that worker, and finishDecode() compares
 * generations before it caches the image and tells the waiters. avatarPictureOrAsk() drives this
 * from a paint: it returns a ready image, or begins a decode or a fetch that ends in a repaint.
 */
#include "widgets/avatar_cache.h"

#include "widgets/boxed_image.h"

#include "platform/picture_limits.h"

#include <QBuffer>
#include <QPointer>
#include <QWidget>
#include <QImageReader>

#include <algorithm>

namespace tolm {

const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider(
    QStringLiteral("avatarCacheProvider"), [](Ref&) { return std::make_shared<AvatarCache>(); });

AvatarCache::AvatarCache() : bytes_(kBytesCap), images_(kImagesCap) {}

AvatarCache::~AvatarCache() = default;

// The cache keeps ownership: the pointer dies once a later put() replaces or evicts the entry, so
// don't hold it across one.
const QByteArray* AvatarCache::bytes(const QString& address) { return bytes_.object(address); }

void AvatarCache::put(const QString& address, const QByteArray& data) {
    if (data.isEmpty()) return;
    const qsizetype cost = std::max<qsizetype>(1, data.size());
    // QCache drops an object costlier than its whole capacity along with the entry it would
    // replace; returning first keeps the older bytes.
    if (cost > kBytesCap) return;
    bytes_.insert(address, new QByteArray(data), cost);
    ++generations_[address];
    // New bytes make earlier decodes of the address stale.
    const auto keys = images_.keys();
    // The closing # stops address "a" from matching the keys of "ab".
    const QString prefix = address + QLatin1Char('#');
    for (const QString& key : keys) {
        if (key.startsWith(prefix)) images_.remove(key);
    }
}

std::optional<QImage> AvatarCache::image(const QString& address, int side) {
    const QString key = address + QLatin1Char('#') + QString::number(side);
    if (const QImage* hit = images_.object(key)) return *hit;
    const QByteArray* data = bytes_.object(address);
    if (!data) return std::nullopt;
    QImage decoded = decodeCoverSquare(*data, side);
    if (decoded.isNull()) return std::nullopt;
    // QCache may delete an oversized image at once, so the local copy is returned rather than the
    // cached pointer.
    images_.insert(key, new QImage(decoded), std::max<qsizetype>(1, decoded.sizeInBytes()));
    return decoded;
}

std::optional<QImage> AvatarCache::decoded(const QString& address, int side) {
    const QString key = address + QLatin1Char('#') + QString::number(side);
    if (const QImage* hit = images_.object(key)) return *hit;
    return std::nullopt;
}

void AvatarCache::decode(const QString& address, int side, Decoded done) {
    if (auto hit = decoded(address, side)) {
        done(std::move(hit));
        return;
    }
    if (!bytes_.object(address)) {
        done(std::nullopt);
        return;
    }
    const QString key = address + QLatin1Char('#') + QString::number(side);
    auto& waiting = waiting_[key];
    waiting.push_back(std::move(done));
    // The callback is queued first because a refused picture finishes inside startDecode(), which
    // empties this list. Later asks for the same key just join it.
    if (waiting.size() == 1) startDecode(address, side);
}

AvatarCache::Line AvatarCache::lineOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return Line::large;
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    // A header that names no size may take long: not among the small ones.
    if (!stored.isValid() || stored.isEmpty()) return Line::large;
    if (!withinPixelCap(stored)) return Line::refused;
    // Widening to 64 bits before multiplying avoids int overflow. 1024 x 1024 is still small; 1025
    // x 1024 is large.
    return qint64(stored.width()) * stored.height() > kLargePixels ? Line::large : Line::small;
}

void AvatarCache::startDecode(const QString& address, int side) {
    const QByteArray* data = bytes_.object(address);
    if (!data) {
        finishDecode(address, side, generations_[address], QImage());
        return;
    }
    const Line line = lineOf(*data);
    ++started_[std::size_t(line)];
    if (line == Line::refused) {
        // Passing the current generation makes finishDecode() tell the waiters none instead of
        // starting over.
        finishDecode(address, side, generations_[address], QImage());
        return;
    }
    tasks_.spawn(runDecode(address, side, generations_[address], *data, line == Line::large));
}

// The arguments are taken by value because the coroutine outlives its caller's references, and the
// cache may evict the bytes meanwhile.
QCoro::Task<void> AvatarCache::runDecode(QString address, int side, std::uint64_t generation, QByteArray bytes,
                                         bool large) {
    auto& decoder = large ? largeDecoder_ : decoder_;
    if (!decoder) decoder = std::make_unique<Worker>(large ? QStringLiteral("avatars-large") : QStringLiteral("avatars"));
    auto decoding = tasks_.run(decoder->run([bytes, side] { return decodeCoverSquare(bytes, side); }));
    QImage image;
    try {
        image = co_await std::move(decoding);
    } catch (const TaskCancelled&) {
        // Cancellation leaves without finishDecode(), so no callback runs.
        throw;
    } catch (...) {
        image = QImage();  // out of memory: told as no picture
    }
    finishDecode(address, side, generation, std::move(image));
}

void AvatarCache::finishDecode(const QString& address, int side, std::uint64_t generation, QImage image) {
    const QString key = address + QLatin1Char('#') + QString::number(side);
    if (generation != generations_[address] && bytes_.object(address)) {
        startDecode(address, side);  // the bytes changed while this one ran
        return;
    }
    // The list leaves the map before any callback runs, so a callback may call decode() for the
    // same key and start a fresh list.
    auto node = waiting_.extract(key);
    std::optional<QImage> result;
    if (!image.isNull()) {
        images_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
        result = std::move(image);
    }
    if (node.empty()) return;
    for (auto& done : node.mapped()) done(result);
}

QImage decodeCoverSquare(const QByteArray& bytes, int side) {
    if (side < 1) return {};
    // Decoded no larger than needed to cover the square, and never enlarged:
    // a small picture is kept at its own size and scaled when drawn, so the
    // decoded cache holds no more pixels than stored.
    QImage image = decodeBoxed(bytes, QSize(side, side), true);
    if (image.isNull()) return {};
    // For side 100 and a decoded 60 x 40 image, side becomes 40, the scaled image stays 60 x 40,
    // and the crop starts at x = 10, y = 0.
    side = std::min(side, std::min(image.width(), image.height()));
    image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (image.width() - side) / 2;
    const int y = (image.height() - side) / 2;
    return image.copy(x, y, side, side).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> avatarPictureOrAsk(AvatarCache& cache, const QString& address, int side, QWidget* shown,
                                         std::set<QString>& asked, const AvatarFetch& fetch) {
    if (address.isEmpty()) return std::nullopt;
    if (auto image = cache.decoded(address, side)) return image;
    // The callback can outlive the widget; the QPointer is null by then and the repaint is
    // skipped.
    QPointer<QWidget> view(shown);
    const auto repaint = [view] {
        if (view) view->update();
    };
    if (cache.bytes(address)) {
        // Decoded off the UI thread; painted when ready.
        cache.decode(address, side, [repaint](std::optional<QImage>) { repaint(); });
    } else if (fetch && asked.insert(address).second) {
        fetch(address, repaint);
    }
    return std::nullopt;
}

} // namespace tolm
