// The pictures of animated GIF and WebP stickers with large frames: the UI
// thread only swaps in frames the worker decoded at the painted size, frames
// over the pixel cap never move, and only a budget of them moves at once.

#include "features/stickers/sticker_art.h"

#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "fixtures/picture_samples.h"
#include "sticker_fakes.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "widgets/theme/theme.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tolm::test {
namespace {

// Paints stickers into a small canvas, moves the fake clock one frame at a time and watches which
// pictures change. Painting tells StickerArt what is in view, the clock's tick asks for new
// frames, and the event loop brings back what the worker decoded in real time. The waits therefore
// spin with a real time limit instead of counting ticks. A picture's cacheKey tells its still from
// a later frame without comparing pixels.
constexpr QSize kBox(64, 64);

struct ArtRig {
    std::shared_ptr<FakeStickerService> service = std::make_shared<FakeStickerService>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    StickerArt art{groupRef<MediaOps>(service, &ChatService::media), std::make_shared<ByteCache>(ByteCache::kStickers),
                   std::make_shared<LottieLibrary>(),
                   std::make_shared<AnimationBudget>(), clock};
    std::vector<Sticker> stickers;

    // count stickers, each its own file of bytes.
    void add(const QString& name, int count, const QByteArray& bytes) {
        for (int i = 0; i < count; ++i) {
            Sticker s = fakeSticker(name, QString::number(i));
            // The sticker has to be declared a GIF to match the bytes stored for it.
            s.mimeType = QStringLiteral("image/gif");
            service->media.files[s.mxc] = bytes;
            stickers.push_back(s);
        }
    }
    // The canvas is never read, so it does not matter that all stickers are drawn over one
    // another. Painting is done for its effect on the art.
    void paint(const std::vector<Sticker>& which) {
        QImage canvas(kBox, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        for (const Sticker& s : which) art.paint(painter, s, QRectF(QPointF(0, 0), QSizeF(kBox)), Theme::light(false));
    }
    // Every still is there.
    bool loaded() {
        // Painting starts the loads, and the wait below only looks at their state.
        paint(stickers);
        return spinUntil(
            [&] {
                return std::all_of(stickers.begin(), stickers.end(),
                                   [&](const Sticker& s) { return art.shown(s) == StickerArt::Shown::picture; });
            },
            30000);
    }
    // One turn of the grid: painted, then the timer's tick.
    void turn(const std::vector<Sticker>& which) {
        // Painting comes before the tick because the tick works on what was painted. A sticker
        // left out of the list counts as out of view and gives up its place.
        paint(which);
        clock->advance(StickerArt::kFrame);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// 1024×1024: the largest frames that move.
QByteArray largeMovingGif() {
    // This is 1,048,576 pixels a frame, while one more column already exceeds the cap in the next
    // test. The two frames differ in colour at the centre, which is how they are told apart.
    return gifOfSize(QSize(1024, 1024), {0, 1});
}

TEST(StickerArt, LargeFramesAreDecodedOnTheWorkerAtThePaintedSize) {
    ArtRig rig;
    rig.add(QStringLiteral("large"), 3, largeMovingGif());
    ASSERT_TRUE(rig.loaded());
    std::map<QString, qint64> stills;
    for (const Sticker& s : rig.stickers) {
        const QImage still = rig.art.picture(s);
        EXPECT_LE(still.width(), 256);
        stills[s.id] = still.cacheKey();
    }

    // The tick that starts them decodes nothing itself: their stills stay
    // up until the worker's first frames come.
    rig.paint(rig.stickers);
    // The clock is moved without processing events, unlike in turn(), so no frame from the worker
    // can arrive before the stills are compared.
    rig.clock->advance(StickerArt::kFrame);
    EXPECT_EQ(rig.art.moving(), 3);
    for (const Sticker& s : rig.stickers) EXPECT_EQ(rig.art.picture(s).cacheKey(), stills[s.id]) << s.id.toStdString();

    std::map<QString, std::set<QRgb>> seen;
    const bool allMoved = spinUntil(
        [&] {
            rig.turn(rig.stickers);
            for (const Sticker& s : rig.stickers) {
                const QImage now = rig.art.picture(s);
                if (now.cacheKey() == stills[s.id]) continue;
                EXPECT_EQ(now.size(), kBox) << "a frame at the painted size";
                // The mask drops alpha and keeps the colour. A sticker is done once its set holds
                // two colours, one from each frame.
                seen[s.id].insert(now.pixel(now.width() / 2, now.height() / 2) & 0xFFFFFF);
            }
            return std::all_of(rig.stickers.begin(), rig.stickers.end(),
                               [&](const Sticker& s) { return seen[s.id].size() == 2; });
        },
        30000);
    EXPECT_TRUE(allMoved) << "both frames of each sticker came";
    // Three stickers with two frames each make at least 6. The animation may have looped by then,
    // so more are allowed.
    EXPECT_GE(rig.art.framesDecoded(), 6);
    EXPECT_EQ(rig.art.framesDecodedOnUiThread(), 0);
}

TEST(StickerArt, AnAnimatedPictureOverThePixelCapKeepsItsStill) {
    struct Row {
        QSize size;
        const char* why;
    };
    const std::vector<Row> table = {
        {QSize(1025, 1024), "just over the cap"},
        {QSize(4000, 4000), "16 Mpx frames"},
    };
    for (const Row& row : table) {
        // Guards the table itself: a row within the cap would prove nothing. The cast comes first
        // so that the product is computed in 64 bits.
        ASSERT_GT(qint64(row.size.width()) * row.size.height(), StickerArt::kMaxMovingPixels);
        ArtRig rig;
        rig.add(QStringLiteral("huge"), 2, gifOfSize(row.size, {0, 1}));
        ASSERT_TRUE(rig.loaded()) << row.why;
        const Sticker& s = rig.stickers.front();
        const QImage still = rig.art.picture(s);
        ASSERT_FALSE(still.isNull()) << row.why;
        EXPECT_LE(still.width(), 256) << row.why;
        // That nothing happens cannot be waited for, so a fixed number of turns gives a wrong
        // start the chance to show.
        for (int i = 0; i < 20; ++i) rig.turn(rig.stickers);
        EXPECT_EQ(rig.art.moving(), 0) << row.why;
        EXPECT_EQ(rig.art.framesDecoded(), 0) << row.why;
        EXPECT_EQ(rig.art.picture(s).cacheKey(), still.cacheKey()) << row.why;
    }
}

TEST(StickerArt, NoMoreThanTheBudgetMoveAtOnceAndAPlaceGivenBackIsTaken) {
    ArtRig rig;
    rig.add(QStringLiteral("many"), 12, largeMovingGif());
    ASSERT_TRUE(rig.loaded());
    std::map<QString, qint64> stills;
    for (const Sticker& s : rig.stickers) stills[s.id] = rig.art.picture(s).cacheKey();
    // Collects the ids whose picture is no longer the recorded still, which means that they have
    // moved at least once.
    auto changed = [&] {
        std::set<QString> out;
        for (const Sticker& s : rig.stickers)
            if (rig.art.picture(s).cacheKey() != stills[s.id]) out.insert(s.id);
        return out;
    };

    // Long enough for every mover to show a frame of its own.
    ASSERT_TRUE(spinUntil(
        [&] {
            rig.turn(rig.stickers);
            // Checked on every turn, so going over the budget even briefly fails.
            EXPECT_LE(rig.art.moving(), StickerArt::kMaxMovingPictures);
            return int(changed().size()) >= StickerArt::kMaxMovingPictures;
        },
        30000));
    // The wait ends as soon as the budget is reached. Ten more turns would reveal one mover too
    // many, or places passed around among the stickers.
    for (int i = 0; i < 10; ++i) rig.turn(rig.stickers);
    const std::set<QString> movers = changed();
    EXPECT_EQ(int(movers.size()), StickerArt::kMaxMovingPictures) << "the others keep their stills";
    EXPECT_EQ(rig.art.moving(), StickerArt::kMaxMovingPictures);

    // The movers scroll out of view: the waiting ones move in their places.
    std::vector<Sticker> rest;
    for (const Sticker& s : rig.stickers)
        if (!movers.count(s.id)) rest.push_back(s);
    // Twelve stickers less the eight movers leave four that still show their stills.
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_TRUE(spinUntil(
        [&] {
            // Only the waiting stickers are painted from now on, and that is what frees the places
            // of the earlier movers.
            rig.turn(rest);
            return std::all_of(rest.begin(), rest.end(),
                               [&](const Sticker& s) { return rig.art.picture(s).cacheKey() != stills[s.id]; });
        },
        30000));
    // Exactly four move, so the eight that are no longer painted have stopped counting.
    EXPECT_EQ(rig.art.moving(), 4);
    EXPECT_EQ(rig.art.framesDecodedOnUiThread(), 0);
}

} // namespace
} // namespace tolm::test
