/*
 * Serves map tiles from three places in turn: memory, the tile folder, then the tile server.
 * tile() answers from memory or joins the one load() running for that key. load() reads the file
 * on a worker and calls bring() when the file is stale or absent, then stores what came, or falls
 * back to the stale bytes. bring() limits the downloads and notes failures, which paused() reads
 * before the next one. Waits on files, slots and downloads go through tasks_, whose cancellation
 * ends them with TaskCancelled.
 */
#include "data/places/map_tiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace tolm {

namespace {

constexpr std::chrono::milliseconds kTileWait{10'000};

// A tile's file as it stands: its bytes and whether it is fresh. An error,
// an empty file or one over the tile cap (never read) counts as no file.
struct TileFileRead {
    QByteArray bytes;
    bool fresh = false;
};

TileFileRead readTileFile(const QString& path, const QDateTime& now, std::chrono::seconds maxAge) {
    TileFileRead out;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMostMapTileBytes) return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    // One byte more than the cap is asked for, so an oversized file shows by its size while the
    // memory used stays bounded.
    out.bytes = file.read(kMostMapTileBytes + 1);
    // Grown since it was measured: no file either.
    if (out.bytes.size() > kMostMapTileBytes) return {};
    // A read that broke off may have left part of a tile in bytes; the empty result drops it.
    if (file.error() != QFileDevice::NoError) return {};
    const QDateTime modified = info.lastModified();
    // Counted in 64 bits: 30 days are 2,592,000,000 ms, more than a 32-bit int holds. A file
    // without a valid time is kept, but as stale.
    out.fresh = modified.isValid() && modified.msecsTo(now) < qint64(maxAge.count()) * 1000;
    return out;
}

// Written to "<file>.part", flushed, then renamed onto the file; errors are
// dropped (the tile stays in memory and comes again later).
void writeTileFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return;
    const QString part = path + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    // A short write counts as failed. The flush hands Qt's buffer to the system here, so that its
    // error is seen before the rename.
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written) {
        QFile::remove(part);
        return;
    }
    // QFile::rename does not replace an existing file, so the old tile has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path)) QFile::remove(part);
}

} // namespace

QCoro::Task<std::optional<QByteArray>> NoMapTiles::tile(int, int, int) { co_return std::nullopt; }

QString mapTileKey(int z, int x, int y) {
    return QString::number(z) + QLatin1Char('/') + QString::number(x) + QLatin1Char('/') + QString::number(y);
}

bool isMapTile(int z, int x, int y) {
    // Comes before the shift, which is undefined for a negative count. At zoom 12, n is 4096:
    // column 4095 passes, column 4096 does not.
    if (z < 0 || z > 19 || x < 0 || y < 0) return false;
    const qint64 n = qint64(1) << z;
    return x < n && y < n;
}

bool looksLikePng(const QByteArray& bytes) {
    // The size test guards the indexing. The cast is needed because char may be signed, and 0x89
    // would then compare as -119.
    return bytes.size() > 8 && quint8(bytes[0]) == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

OsmMapTiles::OsmMapTiles(QString folder, QUrl server, QString chatHost, Fetch fetch, std::shared_ptr<Clock> clock)
    : folder_(std::move(folder)),
      server_(std::move(server)),
      userAgent_(QStringLiteral("Tolm/2.1.64 (") + chatHost + QLatin1Char(')')),
      fetch_(std::move(fetch)),
      clock_(clock ? std::move(clock) : SystemClock::shared()),
      files_(QStringLiteral("map-tiles")) {
    if (!fetch_) fetch_ = fetchMapTile;
}

// tasks_ is declared last in the class and so destroyed first, while the members its tasks use
// still exist.
OsmMapTiles::~OsmMapTiles() = default;

QUrl OsmMapTiles::uriOf(int z, int x, int y) const {
    QUrl uri = server_;
    // Integers only: no text from outside becomes a path segment.
    uri.setPath(QLatin1Char('/') + mapTileKey(z, x, y) + QStringLiteral(".png"));
    // setPath has replaced any path of the base address; its query and fragment are dropped as
    // well.
    uri.setQuery(QString());
    uri.setFragment(QString());
    return uri;
}

QString OsmMapTiles::fileOf(int z, int x, int y) const {
    return QDir(folder_).filePath(QString::number(z) + QLatin1Char('/') + QString::number(x) + QLatin1Char('/') +
                                  QString::number(y) + QStringLiteral(".png"));
}

bool OsmMapTiles::inMemory(int z, int x, int y) const { return memoryAt_.count(mapTileKey(z, x, y)) > 0; }

QCoro::Task<std::optional<QByteArray>> OsmMapTiles::tile(int z, int x, int y) {
    if (!isMapTile(z, x, y)) co_return std::nullopt;
    const QString key = mapTileKey(z, x, y);
    // splice moves the list node without invalidating iterators, so the one held in memoryAt_
    // remains right after the move.
    if (auto at = memoryAt_.find(key); at != memoryAt_.end()) {
        // The newest in use order now.
        memory_.splice(memory_.end(), memory_, at->second);
        co_return std::optional<QByteArray>(at->second->second);
    }
    Pending waiting;
    if (auto pending = loading_.find(key); pending != loading_.end()) {
        waiting = pending->second;
    } else {
        // Entered before the load starts, because load() erases the key at its end; an entry made
        // afterwards could outlive its load and hold up later asks.
        loading_.emplace(key, waiting);
        // The load belongs to tasks_, not to the first asker, and later askers for the same key
        // wait on the same Pending.
        tasks_.spawn(load(z, x, y, key, waiting));
    }
    // Awaited as named tasks: GCC 12 may destroy a co_await's temporaries twice.
    auto wait = waiting.wait();
    std::optional<QByteArray> bytes = co_await std::move(wait);
    co_return bytes;
}

QCoro::Task<void> OsmMapTiles::load(int z, int x, int y, QString key, Pending pending) {
    std::optional<QByteArray> result;
    try {
        const QString path = fileOf(z, x, y);
        const QDateTime now = clock_->now();
        const std::chrono::seconds maxAge = kMaxAge;
        // The worker's function captures copies only, so it touches no member from the other
        // thread.
        auto reading = files_.run([path, now, maxAge] { return readTileFile(path, now, maxAge); });
        auto guarded = tasks_.run(std::move(reading));
        const TileFileRead disk = co_await std::move(guarded);
        if (!disk.bytes.isEmpty() && disk.fresh) {
            result = disk.bytes;
        } else {
            std::optional<QByteArray> brought;
            // During the pause the server is not asked, and brought stays empty, which leads to
            // the stale file below.
            if (!paused()) {
                auto bringing = bring(z, x, y);
                brought = co_await std::move(bringing);
            }
            if (brought) {
                QByteArray bytes = *brought;
                auto writing = files_.run([path, bytes] { writeTileFile(path, bytes); });
                auto written = tasks_.run(std::move(writing));
                co_await std::move(written);
                result = std::move(*brought);
            } else if (!disk.bytes.isEmpty()) {
                // A stale tile is better than none.
                result = disk.bytes;
            }
        }
    } catch (const TaskCancelled&) {
        // The source is gone: only the waiters are told.
        pending.complete(std::nullopt);
        // Leaves before the lines below, which use memory_ and loading_; pending is the
        // coroutine's own copy.
        throw;
    }
    if (result) remember(key, *result);
    // Memory and loading_ are settled before the waiters are told. One that asks again at once
    // then finds the tile in memory or, after none, starts a new load instead of joining this
    // finished one.
    loading_.erase(key);
    pending.complete(result);
}

bool OsmMapTiles::paused() const {
    if (!failedAt_) return false;
    // A failure at second 0 pauses up to 19.999 s; at 20.000 s downloads are allowed again.
    return failedAt_->msecsTo(clock_->now()) < qint64(std::chrono::milliseconds(kPause).count());
}

QCoro::Task<std::optional<QByteArray>> OsmMapTiles::bring(int z, int x, int y) {
    // Checked again after each wake-up: another task may have taken the freed slot before this one
    // resumes, and then it queues anew at the back.
    while (running_ >= kMostDownloads) {
        Completion<void> woken;
        waiters_.push_back(woken);
        auto wait = woken.wait();
        auto guarded = tasks_.run(std::move(wait));
        co_await std::move(guarded);
    }
    ++running_;
    std::optional<QByteArray> bytes;
    bool failed = false;
    try {
        auto fetching = fetch_(uriOf(z, x, y), userAgent_);
        auto guarded = tasks_.run(std::move(fetching));
        bytes = co_await std::move(guarded);
    } catch (const TaskCancelled&) {
        throw;  // the source is gone
    } catch (...) {
        // Any other error becomes none, so load() can still fall back to a stale file.
        failed = true;
    }
    // An answer that is none or no PNG, such as an error page sent with status 200, starts the
    // pause just as a thrown error does and never reaches the disk.
    if (failed || !bytes || !looksLikePng(*bytes)) {
        failedAt_ = clock_->now();
        bytes.reset();
    } else {
        failedAt_.reset();
    }
    // The slot is given back before a waiter is woken, since the waiter tests running_ again. Each
    // finished download wakes one, the longest waiting.
    --running_;
    if (!waiters_.empty()) {
        Completion<void> first = waiters_.front();
        // Taken off the queue before complete(), which may resume the waiter and let it change
        // waiters_.
        waiters_.pop_front();
        first.complete();
    }
    co_return bytes;
}

void OsmMapTiles::remember(const QString& key, const QByteArray& bytes) {
    // A second node for the same key would break the pairing of list and map: evicting the older
    // node would erase the index of the newer.
    if (auto at = memoryAt_.find(key); at != memoryAt_.end()) {
        memory_.erase(at->second);
        memoryAt_.erase(at);
    }
    memory_.emplace_back(key, bytes);
    memoryAt_[key] = std::prev(memory_.end());
    while (int(memory_.size()) > kMemoryTiles) {
        // The map entry goes first, as its key is read from the node that pop_front destroys.
        memoryAt_.erase(memory_.front().first);
        memory_.pop_front();
    }
}

QCoro::Task<std::optional<QByteArray>> fetchMapTile(QUrl uri, QString userAgent) {
    return fetchMapTileWithin(std::move(uri), std::move(userAgent), kTileWait);
}

QCoro::Task<std::optional<QByteArray>> fetchMapTileWithin(QUrl uri, QString userAgent, std::chrono::milliseconds within) {
    // A client of its own for each request, closed on every path.
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(uri);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // A redirect therefore arrives as its own 3xx status and is refused below like any status
    // other than 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // That long without progress (connecting, the head, each chunk) fails it.
    request.setTransferTimeout(int(within.count()));
    // Declared after manager and so destroyed before it; the manager is the reply's parent and
    // would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    struct Outcome {
        QByteArray body;
        bool refused = false;  // not 200, or too large
    };
    auto outcome = std::make_shared<Outcome>();
    Completion<void> ended;
    QNetworkReply* r = reply.get();
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, outcome] {
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            outcome->refused = true;
            r->abort();
        }
    });
    QObject::connect(r, &QIODevice::readyRead, r, [r, outcome] {
        if (outcome->refused) return;
        // Emptied at each chunk, so the cap is tested as the bytes come in and not after the whole
        // body.
        outcome->body += r->readAll();
        if (outcome->body.size() > kMostMapTileBytes) {
            outcome->refused = true;
            outcome->body.clear();
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::finished, r, [ended]() mutable { ended.complete(); });
    // A reply that had already finished would not emit finished again, and the wait would not end.
    if (r->isFinished()) ended.complete();
    auto wait = ended.wait();
    co_await std::move(wait);
    // Tested before error(), because abort() leaves an error on the reply that would otherwise be
    // thrown as a connection failure.
    if (outcome->refused) co_return std::nullopt;
    if (r->error() != QNetworkReply::NoError) {
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP refusal is an answer, not a failure of the connection.
        if (status.isValid() && status.toInt() != 200) co_return std::nullopt;
        throw std::runtime_error("map tile download failed");
    }
    if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::nullopt;
    // Takes what is still buffered after the last readyRead, hence the second test of the cap.
    outcome->body += r->readAll();
    if (outcome->body.size() > kMostMapTileBytes) co_return std::nullopt;
    co_return outcome->body;
}

const Provider<std::shared_ptr<MapTiles>> mapTilesProvider(
    QStringLiteral("mapTilesProvider"), [](Ref&) -> std::shared_ptr<MapTiles> { return std::make_shared<NoMapTiles>(); });

} // namespace tolm
