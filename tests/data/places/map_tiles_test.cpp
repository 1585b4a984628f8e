// The tile source: which tiles exist, the memory and disk caches with their
// limits and ages, one load per tile, two downloads at most, the pause after
// a failed download, and the ".part" file renamed into place.

#include "data/places/map_tiles.h"

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>

namespace tolm::test {
namespace {

// Drives the tile source with a scripted fetch function and a fake clock, so that ages and pauses
// are tested without a network or real waiting; the later tests run the real fetch against servers
// on the loopback address. TilesRig joins a temporary cache folder, the script and the clock to
// one OsmMapTiles. With hold set, a fetch stops until releaseFirst(), which shows downloads in the
// middle of their work. The scripted tiles are just the PNG signature and a tag, by default the
// asked path, so each result tells where it came from.
QByteArray tilesPng(const QByteArray& tag) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + tag; }

// The tile server as the tests script it: answers by path, held answers
// wait for a release, every asked address is kept.
struct TilesServer {
    // An entry without bytes stands for a failed request. A path with no entry gets a tile tagged
    // with that path.
    std::map<QString, std::optional<QByteArray>> answers;
    bool fails = false;
    std::vector<QUrl> asked;
    std::vector<QString> agents;
    bool hold = false;
    std::vector<Completion<void>> held;

    OsmMapTiles::Fetch fetch() {
        // The function keeps a pointer to this server, which must therefore outlive the tile
        // source using it. Address and agent are taken by value, so they stay valid while the
        // coroutine is suspended.
        return [this](QUrl uri, QString agent) -> QCoro::Task<std::optional<QByteArray>> {
            asked.push_back(uri);
            agents.push_back(agent);
            // Failure and answer are settled before the wait, so changing the script while a
            // request is held affects later requests only.
            const bool failing = fails;
            std::optional<QByteArray> answer = tilesPng(uri.path().toLatin1());
            if (auto it = answers.find(uri.path()); it != answers.end()) answer = it->second;
            if (hold) {
                Completion<void> gate;
                held.push_back(gate);
                auto wait = gate.wait();
                co_await std::move(wait);
            }
            if (failing) throw std::runtime_error("no connection");
            co_return answer;
        };
    }
    void releaseFirst() {
        Completion<void> gate = held.front();
        // Taken out before completing, so that held is already right for whatever code the
        // completion sets going.
        held.erase(held.begin());
        gate.complete();
    }
};

struct TilesRig {
    // The order of the members matters: tiles is built last, from the folder, the server and the
    // clock above it.
    TempDir dir;
    TilesServer server;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    OsmMapTiles tiles{dir.path() + QStringLiteral("/map-tiles"), QUrl(QStringLiteral("https://tile.example.org")),
                      QStringLiteral("chat.example.org"), server.fetch(), clock};

    std::optional<QByteArray> get(int z, int x, int y) { return run(tiles.tile(z, x, y)); }
    void putFile(int z, int x, int y, const QByteArray& bytes, int daysOld) {
        const QString path = tiles.fileOf(z, x, y);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out the buffered bytes first. A write after the time was set would
        // replace it with the present.
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The age is counted from the fake clock, not from the real time.
        ASSERT_TRUE(f.setFileTime(clock->now().addDays(-daysOld), QFileDevice::FileModificationTime));
    }
    QByteArray fileBytes(int z, int x, int y) {
        QFile f(tiles.fileOf(z, x, y));
        // A missing file reads as empty bytes, which equal no tile made by tilesPng.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(MapTilesTest, NamesAddressesFilesAndTheAgent) {
    TilesRig rig;
    // The same zoom/column/row sequence appears in the address and in the path on disk.
    EXPECT_EQ(mapTileKey(12, 2476, 1280), QStringLiteral("12/2476/1280"));
    EXPECT_EQ(rig.tiles.uriOf(12, 2476, 1280), QUrl(QStringLiteral("https://tile.example.org/12/2476/1280.png")));
    EXPECT_EQ(rig.tiles.fileOf(12, 2476, 1280), rig.dir.path() + QStringLiteral("/map-tiles/12/2476/1280.png"));
    EXPECT_EQ(rig.tiles.userAgent(), QStringLiteral("Tolm/2.1.64 (chat.example.org)"));
}

TEST(MapTilesTest, OnlyTilesOfTheWorldAreAskedFor) {
    // Zoom z has 2^z columns and rows. Zoom 1 has 0 and 1, so a 2 on either axis is outside, and
    // zoom 19, the last one allowed, ends at 2^19 - 1 = 524287.
    const struct {
        int z, x, y;
        bool tile;
    } cases[] = {
        {0, 0, 0, true},   {20, 0, 0, false}, {-1, 0, 0, false}, {1, 2, 0, false},
        {1, 1, 1, true},   {1, 0, 2, false},  {2, -1, 0, false}, {19, (1 << 19) - 1, (1 << 19) - 1, true},
    };
    for (const auto& c : cases) {
        TilesRig rig;
        EXPECT_EQ(rig.get(c.z, c.x, c.y).has_value(), c.tile) << c.z << "/" << c.x << "/" << c.y;
        // A tile outside the world is refused before any request goes out.
        EXPECT_EQ(rig.server.asked.size(), c.tile ? 1u : 0u);
        EXPECT_EQ(isMapTile(c.z, c.x, c.y), c.tile);
    }
    // NoMapTiles gives nothing even for tiles that exist.
    for (const auto& c : cases) EXPECT_FALSE(run(NoMapTiles().tile(c.z, c.x, c.y)));
}

TEST(MapTilesTest, ADownloadIsWrittenThroughAPartFileAndKept) {
    TilesRig rig;
    EXPECT_EQ(rig.get(3, 1, 2), tilesPng("/3/1/2.png"));
    EXPECT_EQ(rig.server.agents.front(), QStringLiteral("Tolm/2.1.64 (chat.example.org)"));
    EXPECT_EQ(rig.fileBytes(3, 1, 2), tilesPng("/3/1/2.png"));
    EXPECT_FALSE(QFileInfo::exists(rig.tiles.fileOf(3, 1, 2) + QStringLiteral(".part")));
    EXPECT_TRUE(rig.tiles.inMemory(3, 1, 2));
    // From memory, then (in a new run) from the disk: no second request.
    EXPECT_EQ(rig.get(3, 1, 2), tilesPng("/3/1/2.png"));
    // A second source over the same folder starts with an empty memory, so its bytes can only come
    // from the file. It shares the scripted server, where a further request would be counted.
    OsmMapTiles later(rig.dir.path() + QStringLiteral("/map-tiles"), QUrl(QStringLiteral("https://tile.example.org")),
                      QStringLiteral("c"), rig.server.fetch(), rig.clock);
    EXPECT_EQ(run(later.tile(3, 1, 2)), tilesPng("/3/1/2.png"));
    EXPECT_EQ(rig.server.asked.size(), 1u);
}

TEST(MapTilesTest, TwoAsksWhileLoadingShareOneDownload) {
    TilesRig rig;
    rig.server.hold = true;
    std::optional<QByteArray> first;
    std::optional<QByteArray> second;
    // The lambda captures nothing and gets all it needs as parameters, because a coroutine keeps
    // its parameters in its own frame but not the captures of its lambda.
    auto a = [](OsmMapTiles& t, std::optional<QByteArray>& out) -> QCoro::Task<void> {
        auto asking = t.tile(4, 3, 2);
        out = co_await std::move(asking);
    };
    auto one = a(rig.tiles, first);
    auto two = a(rig.tiles, second);
    // Both asks have been started, yet only one request has reached the server.
    ASSERT_TRUE(spinUntil([&] { return rig.server.held.size() == 1; }));
    rig.server.releaseFirst();
    ASSERT_TRUE(spinUntil([&] { return first && second; }));
    EXPECT_EQ(first, second);
    EXPECT_EQ(rig.server.asked.size(), 1u);
}

TEST(MapTilesTest, DiskTilesAreFreshFor30Days) {
    // The limit is tried a day to each side. If the download of an aged tile fails, the old bytes
    // are still returned and the file stays, since an old map is better than none.
    const struct {
        const char* name;
        int daysOld;
        bool serverFails;
        bool asks;
        QByteArray expected;
        QByteArray onDisk;
    } cases[] = {
        {"29 days: no request", 29, false, false, tilesPng("old"), tilesPng("old")},
        {"31 days: downloaded and replaced", 31, false, true, tilesPng("/5/1/1.png"), tilesPng("/5/1/1.png")},
        {"31 days, download fails: the old one", 31, true, true, tilesPng("old"), tilesPng("old")},
    };
    for (const auto& c : cases) {
        TilesRig rig;
        rig.putFile(5, 1, 1, tilesPng("old"), c.daysOld);
        rig.server.fails = c.serverFails;
        EXPECT_EQ(rig.get(5, 1, 1), c.expected) << c.name;
        EXPECT_EQ(rig.server.asked.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(rig.fileBytes(5, 1, 1), c.onDisk) << c.name;
        EXPECT_TRUE(rig.tiles.inMemory(5, 1, 1)) << c.name;
    }
}

TEST(MapTilesTest, AnEmptyFileIsNoFile) {
    TilesRig rig;
    // At one day old the file would be fresh by age, so only its size of 0 can cause the request.
    rig.putFile(5, 2, 2, QByteArray(), 1);
    EXPECT_EQ(rig.get(5, 2, 2), tilesPng("/5/2/2.png"));
    EXPECT_EQ(rig.server.asked.size(), 1u);
}

TEST(MapTilesTest, AFileOverTheTileCapIsNeverReadAndComesAgain) {
    // One byte over the cap tests the limit itself, and 100 MB a file that would be costly to load
    // whole.
    for (qint64 size : {kMostMapTileBytes + 1, qint64(100) << 20}) {
        TilesRig rig;
        // The content starts like a real tile, so it is not the signature that rules the file out.
        rig.putFile(5, 3, 3, tilesPng("huge"), 1);
        {
            // Sparse: 100 MB that take no room on the disk.
            QFile f(rig.tiles.fileOf(5, 3, 3));
            ASSERT_TRUE(f.resize(size));
        }
        EXPECT_EQ(rig.get(5, 3, 3), tilesPng("/5/3/3.png")) << size;
        EXPECT_EQ(rig.server.asked.size(), 1u) << size;
        EXPECT_EQ(rig.fileBytes(5, 3, 3), tilesPng("/5/3/3.png")) << "replaced by the download";
    }
}

TEST(MapTilesTest, AFailedDownloadPausesAllDownloadsFor20Seconds) {
    // All three kinds must end alike: no tile, no file and a pause. The exception of the last is
    // caught inside the source and does not reach the caller.
    const struct {
        const char* name;
        std::optional<QByteArray> answer;
        bool throws;
    } failures[] = {
        {"status other than 200 (no bytes)", std::nullopt, false},
        {"a body that is no PNG", QByteArray("<html>not a tile</html>"), false},
        {"a connection failure", tilesPng("x"), true},
    };
    for (const auto& f : failures) {
        TilesRig rig;
        rig.server.answers[QStringLiteral("/6/0/0.png")] = f.answer;
        rig.server.fails = f.throws;
        EXPECT_FALSE(rig.get(6, 0, 0)) << f.name;
        EXPECT_FALSE(QFileInfo::exists(rig.tiles.fileOf(6, 0, 0))) << f.name;
        // The server works again from here on, so only the pause can explain a missing tile.
        rig.server.fails = false;
        // During the pause: a tile without a file gives none without a request...
        rig.clock->advance(std::chrono::seconds(5));
        EXPECT_FALSE(rig.get(6, 1, 0)) << f.name;
        EXPECT_EQ(rig.server.asked.size(), 1u) << f.name;
        // ...while a stale file still serves.
        rig.putFile(6, 2, 0, tilesPng("stale"), 40);
        EXPECT_EQ(rig.get(6, 2, 0), tilesPng("stale")) << f.name;
        EXPECT_EQ(rig.server.asked.size(), 1u) << f.name;
        // After it the next tile downloads again, and success clears the pause.
        rig.clock->advance(std::chrono::seconds(16));
        EXPECT_EQ(rig.get(6, 1, 0), tilesPng("/6/1/0.png")) << f.name;
        EXPECT_EQ(rig.get(6, 3, 0), tilesPng("/6/3/0.png")) << f.name;
        // One failed request and two good ones; nothing was sent during the pause.
        EXPECT_EQ(rig.server.asked.size(), 3u) << f.name;
    }
}

TEST(MapTilesTest, MemoryKeeps160TilesByLastUse) {
    TilesRig rig;
    for (int x = 0; x < 160; ++x) ASSERT_TRUE(rig.get(8, x, 0));
    EXPECT_EQ(rig.tiles.memoryCount(), 160);
    // Asking for the first makes it the newest: the second is dropped next.
    ASSERT_TRUE(rig.get(8, 0, 0));
    ASSERT_TRUE(rig.get(8, 160, 0));
    EXPECT_EQ(rig.tiles.memoryCount(), 160);
    EXPECT_TRUE(rig.tiles.inMemory(8, 0, 0));
    EXPECT_FALSE(rig.tiles.inMemory(8, 1, 0));
    EXPECT_TRUE(rig.tiles.inMemory(8, 2, 0));
    EXPECT_TRUE(rig.tiles.inMemory(8, 160, 0));
}

TEST(MapTilesTest, AThirdDownloadWaitsForAFreeSlot) {
    TilesRig rig;
    rig.server.hold = true;
    int done = 0;
    auto ask = [](OsmMapTiles& t, int x, int& count) -> QCoro::Task<void> {
        auto asking = t.tile(9, x, 0);
        co_await std::move(asking);
        ++count;
    };
    auto a = ask(rig.tiles, 0, done);
    auto b = ask(rig.tiles, 1, done);
    auto c = ask(rig.tiles, 2, done);
    // Two requests are held at the server and the third stands in the source's own queue, not yet
    // sent.
    ASSERT_TRUE(spinUntil([&] { return rig.server.held.size() == 2 && rig.tiles.waiting() == 1; }));
    EXPECT_EQ(rig.tiles.running(), 2);
    EXPECT_EQ(rig.server.asked.size(), 2u);
    // One finished download frees its slot, which the waiting tile takes.
    rig.server.releaseFirst();
    ASSERT_TRUE(spinUntil([&] { return rig.server.asked.size() == 3; }));
    EXPECT_EQ(rig.server.asked.back().path(), QStringLiteral("/9/2/0.png")) << "first come, first served";
    // The third fetch entered its hold right after it was recorded, so two are held again and both
    // are let go here.
    rig.server.releaseFirst();
    rig.server.releaseFirst();
    ASSERT_TRUE(spinUntil([&] { return done == 3; }));
    // Each finished download has given its slot back.
    EXPECT_EQ(rig.tiles.running(), 0);
}

} // namespace
} // namespace tolm::test

namespace tolm::test {
namespace {

// One loopback HTTP server that answers every request with the same reply
// and keeps the request heads it read.
class TilesHttp {
public:
    // closes: the server ends each connection after its reply.
    explicit TilesHttp(QByteArray reply, bool closes = true) : reply_(std::move(reply)), closes_(closes) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal can stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request head may arrive in several pieces, so they are gathered until the
                    // blank line that ends it. The buffer is shared by all connections, so
                    // requests have to come one after another.
                    head_ += socket->readAll();
                    if (!head_.contains("\r\n\r\n")) return;
                    heads.push_back(head_);
                    head_.clear();
                    socket->write(reply_);
                    // Qt sends what is still waiting to be written before it closes the
                    // connection.
                    if (closes_) socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    std::vector<QByteArray> heads;

private:
    QTcpServer server_;
    QByteArray reply_;
    bool closes_ = true;
    QByteArray head_;
};

QByteArray tilesReply(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
}

TEST(MapTileFetchTest, TakesOnlyAWholeOkAnswerOfAtMost2MiB) {
    const QByteArray png = tilesPng("tile");
    // The cap is 2 MiB and the last body has 3 << 20 bytes, which is 3 MiB. For the redirect, the
    // single request head checked below shows that the new address was never asked for.
    const struct {
        const char* name;
        QByteArray reply;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"200 with a tile", tilesReply("200 OK", png), png},
        {"404", tilesReply("404 Not Found", "no such tile"), std::nullopt},
        {"a redirect is not followed", tilesReply("302 Found", "", "Location: /0/0/0.png\r\n"), std::nullopt},
        {"a body over 2 MiB", tilesReply("200 OK", QByteArray(3 << 20, 'x')), std::nullopt},
    };
    for (const auto& c : cases) {
        TilesHttp server(c.reply);
        const auto got = runGuarded(fetchMapTile(server.url(QStringLiteral("/1/0/0.png")), QStringLiteral("Tolm/2.1.64 (x)")));
        // There are two levels here: the outer value is missing if the fetch never ended, the
        // inner one if it ended without a tile.
        ASSERT_TRUE(got) << c.name << ": the fetch did not end";
        EXPECT_EQ(*got, c.expected) << c.name;
        ASSERT_EQ(server.heads.size(), 1u) << c.name;
        EXPECT_TRUE(server.heads[0].startsWith("GET /1/0/0.png HTTP/1.1")) << server.heads[0].toStdString();
        EXPECT_TRUE(server.heads[0].contains("User-Agent: Tolm/2.1.64 (x)")) << server.heads[0].toStdString();
    }
}

// A server that takes every connection and never says a word.
class SilentTiles {
public:
    SilentTiles() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                // The request is read and thrown away, so the client sees an open connection and
                // no reply.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
    int connections = 0;

private:
    QTcpServer server_;
};

TEST(MapTileFetchTest, AServerThatNeverAnswersFailsAfterTheWait) {
    SilentTiles server;
    QElapsedTimer took;
    took.start();
    // Silence raises an exception, unlike a 404, which ends normally without a tile.
    EXPECT_THROW(runGuarded(fetchMapTileWithin(server.url(QStringLiteral("/1/0/0.png")), QStringLiteral("x"),
                                               std::chrono::milliseconds(300))),
                 std::exception);
    EXPECT_EQ(server.connections, 1);
    // The wait is 300 ms; the wide limit keeps a slow machine from failing the test.
    EXPECT_LT(took.elapsed(), 10'000);
}

TEST(MapTileFetchTest, TheTileSourceOverASilentServerGivesNoneAndPauses) {
    SilentTiles server;
    TempDir dir;
    auto clock = std::make_shared<FakeClock>();
    // The fake clock stands still, so the pause holds for the second tile however long the first
    // one really took.
    OsmMapTiles tiles(
        dir.path() + QStringLiteral("/map-tiles"), server.base(), QStringLiteral("c"),
        [](QUrl uri, QString agent) { return fetchMapTileWithin(std::move(uri), std::move(agent), std::chrono::milliseconds(300)); },
        clock);
    const auto first = runGuarded(tiles.tile(4, 1, 1));
    ASSERT_TRUE(first) << "the tile did not end";
    EXPECT_FALSE(*first);
    // A download that ran out of time must also free its slot, or two of them would block all
    // later tiles.
    EXPECT_EQ(tiles.running(), 0);
    // The pause: the next tile asks nothing.
    const auto second = runGuarded(tiles.tile(4, 2, 1));
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    // The second tile opened no connection.
    EXPECT_EQ(server.connections, 1);
    EXPECT_FALSE(QFileInfo::exists(tiles.fileOf(4, 1, 1)));
}

TEST(MapTileFetchTest, A100MegabyteAnswerIsCutAt2MiB) {
    // The head names 100 MB; the body stops after 3 MiB and the connection stays open.
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n" + tilesPng("big") + QByteArray(3 << 20, 'x');
    // The connection stays open, so its end cannot finish the fetch. Only the cap can do so before
    // the five seconds are over.
    TilesHttp server(reply, false);
    const auto got = runGuarded(fetchMapTileWithin(server.url(QStringLiteral("/1/0/0.png")), QStringLiteral("x"),
                                                   std::chrono::milliseconds(5000)));
    ASSERT_TRUE(got) << "the fetch did not end";
    // A timeout would have thrown, so a plain empty result shows that the size stopped it.
    EXPECT_EQ(*got, std::nullopt);
}

TEST(MapTileFetchTest, NoServerIsAFailure) {
    QTcpServer closed;
    // Listening for a moment yields a port that was free. Once closed, nothing answers there and
    // the connection is refused.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/1/0/0.png").arg(port));
    EXPECT_THROW(runGuarded(fetchMapTile(nowhere, QStringLiteral("x"))), std::exception);
}

} // namespace
} // namespace tolm::test
