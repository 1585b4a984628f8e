// The one tile-picture piece of the maps: which bytes become a picture (and
// which stay the ground), decoding off the UI thread, one fetch per tile at
// a time, the byte cap of the decoded cache, and the message list's stills
// composed from it.

#include "features/location/map_stills.h"
#include "features/location/tile_pictures.h"

#include "support/png_bytes.h"
#include "support/run_task.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <zlib.h>

namespace tolm::location {
namespace {

QByteArray picturesPng(int width, int height, QColor colour = Qt::blue) {
    return test::solidPng(QSize(width, height), colour);
}

// A PNG whose header names width × height pixels and whose data is cut off:
// a reader that trusted the header would allocate for all of them.
QByteArray picturesClaimedPng(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    char dims[8];
    qToBigEndian(width, dims);
    qToBigEndian(height, dims + 4);
    ihdr.append(dims, 8);
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    char length[4];
    qToBigEndian(quint32(13), length);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))), crc);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(length, 4) + ihdr + QByteArray(crc, 4) +
           QByteArray(64, '\0');
}

// A tile source that answers from a table by key (none for others), counts
// what it is asked, and may hold its answers until released.
class PicturesSource final : public MapTiles {
public:
    std::map<QString, QByteArray> bytes;
    std::map<QString, int> asked;
    bool hold = false;
    std::vector<Completion<void>> held;

    QCoro::Task<std::optional<QByteArray>> tile(int z, int x, int y) override {
        const QString key = mapTileKey(z, x, y);
        ++asked[key];
        if (hold) {
            Completion<void> gate;
            held.push_back(gate);
            auto wait = gate.wait();
            co_await std::move(wait);
        }
        const auto it = bytes.find(key);
        if (it == bytes.end()) co_return std::nullopt;
        co_return it->second;
    }
};

struct PicturesRig {
    std::shared_ptr<PicturesSource> source = std::make_shared<PicturesSource>();
    std::vector<std::pair<QString, bool>> answers;

    std::unique_ptr<TilePictures> make(qint64 cap = TilePictures::kDecodedBytes) {
        return std::make_unique<TilePictures>(
            [s = source] { return s; }, [this](const QString& key, bool ok) { answers.emplace_back(key, ok); }, cap);
    }
    bool answered(const QString& key) const {
        return std::any_of(answers.begin(), answers.end(), [&](const auto& a) { return a.first == key; });
    }
};

TEST(TilePicturesTest, OnlyAPngOfATilesSizeBecomesAPicture) {
    const QByteArray tile = picturesPng(256, 256);
    QByteArray big = QByteArray("\x89PNG\r\n\x1a\n", 8);
    big.append(QByteArray(3 << 20, '\0'));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize decoded;  // empty: stays the ground
    } cases[] = {
        {"a 256-pixel tile", tile, QSize(256, 256)},
        {"a 512-pixel tile for a sharp screen", picturesPng(512, 512), QSize(512, 512)},
        {"a 1024-pixel tile, decoded at 512", picturesPng(1024, 1024), QSize(512, 512)},
        {"no PNG", QByteArray("<html>not a tile</html>"), QSize()},
        {"the PNG bytes, then nothing that decodes", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(500, 'x'), QSize()},
        {"a tile cut off in its data", tile.left(tile.size() / 2), QSize()},
        {"over 2 MiB", big, QSize()},
        {"a header of 100000 × 100000 pixels", picturesClaimedPng(100000, 100000), QSize()},
        {"a header of 2048 × 16 pixels", picturesClaimedPng(2048, 16), QSize()},
        {"a real 2048-pixel tile", picturesPng(2048, 2048), QSize()},
        {"empty", QByteArray(), QSize()},
    };
    for (const auto& c : cases) {
        const QImage image = decodeMapTile(c.bytes);
        EXPECT_EQ(image.isNull(), c.decoded.isEmpty()) << c.name;
        if (!image.isNull()) {
            EXPECT_EQ(image.size(), c.decoded) << c.name;
        }

        PicturesRig rig;
        rig.source->bytes[QStringLiteral("3/1/1")] = c.bytes;
        auto pictures = rig.make();
        pictures->ask(3, 1, 1);
        ASSERT_TRUE(test::spinUntil([&] { return rig.answered(QStringLiteral("3/1/1")); })) << c.name;
        ASSERT_EQ(rig.answers.size(), 1u) << c.name;
        EXPECT_EQ(rig.answers[0].second, !c.decoded.isEmpty()) << c.name;
        EXPECT_EQ(pictures->holds(QStringLiteral("3/1/1")), !c.decoded.isEmpty()) << c.name;
        EXPECT_FALSE(pictures->asking(QStringLiteral("3/1/1"))) << c.name;
    }
}

TEST(TilePicturesTest, DecodesOffTheUiThreadAndFetchesATileOnceAtATime) {
    PicturesRig rig;
    rig.source->bytes[QStringLiteral("4/2/2")] = picturesPng(256, 256);
    auto pictures = rig.make();
    pictures->ask(4, 2, 2);
    pictures->ask(4, 2, 2);
    EXPECT_EQ(rig.source->asked[QStringLiteral("4/2/2")], 1) << "one fetch while it is on its way";
    EXPECT_TRUE(pictures->asking(QStringLiteral("4/2/2")));
    // The bytes came at once; the picture waits for the worker and this thread's loop.
    pictures->awaitDecoder();
    EXPECT_FALSE(pictures->holds(QStringLiteral("4/2/2")));
    EXPECT_TRUE(rig.answers.empty());
    ASSERT_TRUE(test::spinUntil([&] { return !rig.answers.empty(); }));
    EXPECT_EQ(rig.answers, (std::vector<std::pair<QString, bool>>{{QStringLiteral("4/2/2"), true}}));
    ASSERT_TRUE(pictures->picture(QStringLiteral("4/2/2")));
    EXPECT_EQ(pictures->picture(QStringLiteral("4/2/2"))->pixelColor(10, 10), QColor(Qt::blue));
    // A held picture answers at once, without the source.
    pictures->ask(4, 2, 2);
    EXPECT_EQ(rig.answers.size(), 2u);
    EXPECT_EQ(rig.source->asked[QStringLiteral("4/2/2")], 1);
    // A tile without bytes answers none and may be asked again.
    pictures->ask(4, 0, 0);
    ASSERT_TRUE(test::spinUntil([&] { return rig.answered(QStringLiteral("4/0/0")); }));
    EXPECT_EQ(rig.answers.back(), (std::pair<QString, bool>{QStringLiteral("4/0/0"), false}));
    pictures->ask(4, 0, 0);
    EXPECT_EQ(rig.source->asked[QStringLiteral("4/0/0")], 2);
}

TEST(TilePicturesTest, TheDecodedPicturesStayWithinTheirBytes) {
    PicturesRig rig;
    const qint64 tileBytes = 256 * 256 * 4;
    for (int x = 0; x < 6; ++x) rig.source->bytes[mapTileKey(5, x, 0)] = picturesPng(256, 256);
    auto pictures = rig.make(3 * tileBytes);
    for (int x = 0; x < 6; ++x) {
        pictures->ask(5, x, 0);
        ASSERT_TRUE(test::spinUntil([&] { return rig.answered(mapTileKey(5, x, 0)); })) << x;
        if (x == 2) {
            ASSERT_TRUE(pictures->picture(mapTileKey(5, 0, 0))) << "drawn again: the newest in use";
        }
    }
    EXPECT_EQ(pictures->heldCount(), 3);
    EXPECT_LE(pictures->heldBytes(), 3 * tileBytes);
    EXPECT_TRUE(pictures->holds(mapTileKey(5, 5, 0)));
    EXPECT_FALSE(pictures->holds(mapTileKey(5, 1, 0))) << "used longest ago";
    // A cap smaller than one picture holds none and says so.
    PicturesRig small;
    small.source->bytes[QStringLiteral("5/0/0")] = picturesPng(256, 256);
    auto tiny = small.make(1000);
    tiny->ask(5, 0, 0);
    ASSERT_TRUE(test::spinUntil([&] { return small.answered(QStringLiteral("5/0/0")); }));
    EXPECT_FALSE(small.answers[0].second);
    EXPECT_EQ(tiny->heldCount(), 0);
}

TEST(TilePicturesTest, AnswersAfterTheOwnerIsGoneAreDropped) {
    for (bool decoding : {false, true}) {
        PicturesRig rig;
        rig.source->bytes[QStringLiteral("6/1/1")] = picturesPng(256, 256);
        rig.source->hold = !decoding;
        auto pictures = rig.make();
        pictures->ask(6, 1, 1);
        // Gone while the source holds its answer, or while the picture decodes.
        pictures.reset();
        for (auto& gate : rig.source->held) gate.complete();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(rig.answers.empty()) << decoding;
    }
}

TEST(MapStillsTest, AStillComesWithItsFirstTileAndAMissIsNotAskedAgainAtOnce) {
    auto source = std::make_shared<PicturesSource>();
    // The still around (0, 0) at zoom 15 needs the tiles around the middle of the world.
    const std::vector<MapTile> wanted = tilesFor(GeoPoint{0, 0}, kStillZoom, 240, 130);
    ASSERT_FALSE(wanted.empty());
    source->bytes[wanted.front().key()] = picturesPng(256, 256, Qt::red);
    int changed = 0;
    MapStills stills([source] { return source; }, [&] { ++changed; });
    EXPECT_FALSE(stills.still(GeoPoint{0, 0}, QSizeF(240, 130), 1)) << "nothing before a tile came";
    ASSERT_TRUE(test::spinUntil([&] { return changed > 0; }));
    const std::optional<QImage> still = stills.still(GeoPoint{0, 0}, QSizeF(240, 130), 1);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(240, 130));
    EXPECT_EQ(stills.tileCount(), 1);
    const MapTile& first = wanted.front();
    const QPoint inFirst(int(std::max(0.0, first.left) + 2), int(std::max(0.0, first.top) + 2));
    EXPECT_EQ(still->pixelColor(inFirst), QColor(Qt::red));
    // The tiles that answered none wait out their pause: drawing again asks nothing.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    std::map<QString, int> before = source->asked;
    stills.still(GeoPoint{0, 0}, QSizeF(240, 130), 1);
    EXPECT_EQ(source->asked, before);
    // A size that is no size, or no ratio, gives none.
    EXPECT_FALSE(stills.still(GeoPoint{0, 0}, QSizeF(0, 130), 1));
    EXPECT_FALSE(stills.still(GeoPoint{0, 0}, QSizeF(240, 130), 0));
}

} // namespace
} // namespace tolm::location
