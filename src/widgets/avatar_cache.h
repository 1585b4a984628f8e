#pragma once
// The shared in-memory cache of avatar and reaction pictures: the encoded
// bytes by address (16 MiB, least recently used out first) and the decoded
// images by address and pixel size, so a row that scrolls back into view
// paints its picture in the first frame.

#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "base/worker.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace tolm {

class AvatarCache {
public:
    static constexpr qsizetype kBytesCap = 16 * 1024 * 1024;
    static constexpr qsizetype kImagesCap = 32 * 1024 * 1024;
    // Pictures stored larger than this decode in a line of their own, so a
    // large one never holds the small ones back.
    static constexpr qint64 kLargePixels = 1024 * 1024;

    // Which line a picture's bytes decode in, from their header alone:
    // over the pixel cap they are refused without a decode.
    enum class Line { small, large, refused };
    static Line lineOf(const QByteArray& bytes);

    AvatarCache();
    ~AvatarCache();
    AvatarCache(const AvatarCache&) = delete;
    AvatarCache& operator=(const AvatarCache&) = delete;

    // The bytes of an address, or none; a hit counts as a use.
    const QByteArray* bytes(const QString& address);
    void put(const QString& address, const QByteArray& bytes);

    // The picture of an address decoded at side pixels (square, cropped to
    // cover), from the decoded cache or from the cached bytes; none when the
    // bytes are missing or do not decode.
    // Decodes on the calling thread; screens use decoded() and decode().
    std::optional<QImage> image(const QString& address, int side);

    // The decoded picture when one is ready; never decodes.
    std::optional<QImage> decoded(const QString& address, int side);
    // Decodes the cached bytes on a worker thread and calls done on the UI
    // thread with the picture, or none when the bytes are missing or do not
    // decode. Asks for one address and side share one decode; bytes put
    // meanwhile are decoded again before anyone is told.
    using Decoded = std::function<void(std::optional<QImage>)>;
    void decode(const QString& address, int side, Decoded done);
    // Decodes running or waiting to be told.
    std::size_t decodesInFlight() const { return waiting_.size(); }
    // Decodes given to each line since the start.
    int decodesStarted(Line line) const { return started_[std::size_t(line)]; }

    qsizetype bytesCost() const { return bytes_.totalCost(); }

private:
    void startDecode(const QString& address, int side);
    QCoro::Task<void> runDecode(QString address, int side, std::uint64_t generation, QByteArray bytes, bool large);
    void finishDecode(const QString& address, int side, std::uint64_t generation, QImage image);

    QCache<QString, QByteArray> bytes_;
    QCache<QString, QImage> images_;
    std::map<QString, std::uint64_t> generations_;  // bumped by each put
    std::map<QString, std::vector<Decoded>> waiting_;  // by image key
    std::unique_ptr<Worker> decoder_;       // small pictures; made at the first decode
    std::unique_ptr<Worker> largeDecoder_;  // the rest; made at the first large one
    int started_[3] = {0, 0, 0};
    TaskScope tasks_;                  // last: cancelled first
};

// Decodes encoded picture bytes into a square of side pixels (or of the
// picture's shorter side when that is smaller: never enlarged), scaled to
// cover and centred; a null image when they do not decode. Never throws.
QImage decodeCoverSquare(const QByteArray& bytes, int side);

// The run's avatar cache.
extern const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider;

// Fetches an address's bytes into the cache, then calls done.
using AvatarFetch = std::function<void(const QString& address, std::function<void()> done)>;

// The picture of address at side pixels when it is decoded; else none, and
// cached bytes are decoded off the UI thread or, once per address in asked,
// fetched: shown repaints when either is ready.
std::optional<QImage> avatarPictureOrAsk(AvatarCache& cache, const QString& address, int side, QWidget* shown,
                                         std::set<QString>& asked, const AvatarFetch& fetch);

} // namespace tolm
