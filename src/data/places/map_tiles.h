#pragma once
// The source of the map's square 256-pixel PNG tiles, named by zoom, column
// and row (at zoom z the world is 2^z columns by 2^z rows, column 0 at
// longitude -180, row 0 at the northern edge). NoMapTiles never has one;
// OsmMapTiles downloads them from the tile server and keeps them in memory
// (160 tiles, by last use) and on disk (fresh for 30 days), at most 2
// downloads at once and none for 20 s after a failed one.

#include "base/clock.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "base/worker.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tolm {

class MapTiles {
public:
    virtual ~MapTiles() = default;
    // The tile's PNG bytes, or none when none can be had now (asking again
    // later may give bytes). Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) = 0;
};

class NoMapTiles final : public MapTiles {
public:
    QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) override;
};

// "12/2476/1280".
QString mapTileKey(int z, int x, int y);
// Whether z, x, y name a tile: zoom 0 to 19, column and row inside 2^z.
bool isMapTile(int z, int x, int y);
// A PNG as far as its first four bytes tell (more than 8 bytes in all).
bool looksLikePng(const QByteArray& bytes);
// The most bytes one tile may have, from the server or from its file.
inline constexpr qint64 kMostMapTileBytes = qint64(2) << 20;

class OsmMapTiles final : public MapTiles {
public:
    // The bytes at an address (none: not had), sent with the user agent; a
    // failure (time-out, connection) throws.
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl uri, QString userAgent)>;

    static constexpr int kMemoryTiles = 160;
    static constexpr int kMostDownloads = 2;
    static constexpr std::chrono::seconds kMaxAge{30 * 24 * 3600};
    static constexpr std::chrono::seconds kPause{20};

    // folder: the tile folder, made on the first write. server: the tile
    // server's base address (scheme and host, and a port where it has one).
    // chatHost names the service in the User-Agent.
    OsmMapTiles(QString folder, QUrl server, QString chatHost, Fetch fetch = {},
                std::shared_ptr<Clock> clock = nullptr);
    ~OsmMapTiles() override;

    QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) override;
    // The server's address of a tile: "<server>/12/2476/1280.png".
    QUrl uriOf(int z, int x, int y) const;
    // The tile's file: "<folder>/12/2476/1280.png".
    QString fileOf(int z, int x, int y) const;
    const QString& userAgent() const { return userAgent_; }

    // For tests: what is held now.
    int memoryCount() const { return int(memory_.size()); }
    bool inMemory(int z, int x, int y) const;
    int running() const { return running_; }
    int waiting() const { return int(waiters_.size()); }

private:
    using Pending = Completion<std::optional<QByteArray>>;
    QCoro::Task<void> load(int z, int x, int y, QString key, Pending pending);
    QCoro::Task<std::optional<QByteArray>> bring(int z, int x, int y);
    void remember(const QString& key, const QByteArray& bytes);
    bool paused() const;

    QString folder_;
    QUrl server_;
    QString userAgent_;
    Fetch fetch_;
    std::shared_ptr<Clock> clock_;
    // Oldest use first; the map finds a key's place in the list.
    std::list<std::pair<QString, QByteArray>> memory_;
    std::unordered_map<QString, std::list<std::pair<QString, QByteArray>>::iterator> memoryAt_;
    std::map<QString, Pending> loading_;
    std::deque<Completion<void>> waiters_;
    int running_ = 0;
    std::optional<QDateTime> failedAt_;
    Worker files_;
    TaskScope tasks_;
};

// The tile server's answer to one GET: none for a status other than 200 or
// a body over 2 MiB; throws on a time-out (10 s without progress) or a
// connection failure. Redirects are not followed.
QCoro::Task<std::optional<QByteArray>> fetchMapTile(QUrl uri, QString userAgent);
// The same with another time-out (tests: a server that never answers).
QCoro::Task<std::optional<QByteArray>> fetchMapTileWithin(QUrl uri, QString userAgent, std::chrono::milliseconds within);

// The bound tile source; NoMapTiles unless the composition root binds one.
extern const Provider<std::shared_ptr<MapTiles>> mapTilesProvider;

} // namespace tolm
