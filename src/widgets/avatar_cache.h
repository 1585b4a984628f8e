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

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AvatarCache {
public:
    static constexpr qsizetype kBytesCap = 16 * 1024 * 1024;
    static constexpr qsizetype kImagesCap = 32 * 1024 * 1024;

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

    qsizetype bytesCost() const { return bytes_.totalCost(); }

private:
    void startDecode(const QString& address, int side);
    QCoro::Task<void> runDecode(QString address, int side, std::uint64_t generation, QByteArray bytes);
    void finishDecode(const QString& address, int side, std::uint64_t generation, QImage image);

    QCache<QString, QByteArray> bytes_;
    QCache<QString, QImage> images_;
    std::map<QString, std::uint64_t> generations_;  // bumped by each put
    std::map<QString, std::vector<Decoded>> waiting_;  // by image key
    std::unique_ptr<Worker> decoder_;  // made at the first decode
    TaskScope tasks_;                  // last: cancelled first
};

// Decodes encoded picture bytes into a square of side pixels (or of the
// picture's shorter side when that is smaller: never enlarged), scaled to
// cover and centred; a null image when they do not decode. Never throws.
QImage decodeCoverSquare(const QByteArray& bytes, int side);

// The run's avatar cache.
extern const Provider<std::shared_ptr<AvatarCache>> avatarCacheProvider;

} // namespace tolm
