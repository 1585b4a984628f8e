#include "features/media/gif_movies.h"

#include "support/gif_sample.h"
#include "support/posted_events.h"
#include "fixtures/picture_samples.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace tolm {
namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(GifMovies, AnimatedGifsPlayWhileShownAndOnlyAFewAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString moving = write(dir, QStringLiteral("moving.gif"), test::gifSample({0, 1}));
    const QString still = write(dir, QStringLiteral("still.gif"), test::gifSample({0}));
    const QString broken = write(dir, QStringLiteral("broken.gif"), QByteArray("GIF89a not really"));

    GifMovies movies(2);
    QSignalSpy frames(&movies, &GifMovies::frameChanged);
    EXPECT_FALSE(movies.show(QStringLiteral("$broken"), broken));
    EXPECT_FALSE(movies.show(QStringLiteral("$gone"), dir.filePath(QStringLiteral("missing.gif"))));
    EXPECT_EQ(movies.count(), 0);
    // Nothing to play: found so by the decoder, it stops by itself.
    movies.show(QStringLiteral("$still"), still);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !movies.playing(QStringLiteral("$still")); }, 5000));
    EXPECT_EQ(movies.count(), 0);
    EXPECT_FALSE(movies.frame(QStringLiteral("$still")));

    ASSERT_TRUE(movies.show(QStringLiteral("$a"), moving));
    EXPECT_TRUE(movies.show(QStringLiteral("$a"), moving));  // already playing: one movie
    EXPECT_EQ(movies.count(), 1);
    // Both colours show as the frames go by.
    std::set<QRgb> seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (const auto frame = movies.frame(QStringLiteral("$a")))
                seen.insert(frame->pixel(0, 0) & 0xFFFFFF);
            return seen.size() == 2;
        },
        5000));
    EXPECT_GE(frames.count(), 2);

    ASSERT_TRUE(movies.show(QStringLiteral("$b"), moving));
    EXPECT_FALSE(movies.show(QStringLiteral("$c"), moving));  // over the limit
    movies.hide(QStringLiteral("$a"));
    EXPECT_FALSE(movies.frame(QStringLiteral("$a")));
    EXPECT_TRUE(movies.show(QStringLiteral("$c"), moving));
    movies.hideAll();
    EXPECT_EQ(movies.count(), 0);
    frames.clear();
    // A movie shown after them turns two frames, in which time any of theirs
    // would have turned too: only its own come.
    ASSERT_TRUE(movies.show(QStringLiteral("$d"), moving));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 2; }, 5000));
    for (const auto& args : frames) EXPECT_EQ(args.at(0).toString(), QStringLiteral("$d"));
}

TEST(GifMovies, AGifOverThePixelCapDoesNotPlayAndNothingOfItIsDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the header is right: nothing may read further.
    const QString huge = write(dir, QStringLiteral("huge.gif"), test::gifOfSize(QSize(9000, 9000), {0, 1}, false));
    ASSERT_FALSE(withinPixelCap(QSize(9000, 9000)));
    GifMovies movies;
    EXPECT_FALSE(movies.show(QStringLiteral("$huge"), huge));
    EXPECT_FALSE(movies.playing(QStringLiteral("$huge")));
    test::deliverPosted();  // refused at once: no movie was started to decode later
    EXPECT_EQ(movies.framesDecoded(), 0);
}

TEST(GifMovies, TheMoviesPlayingAtOnceHoldNoMoreSourcePixelsThanOnePicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize side(4000, 4000);
    const QString large = write(dir, QStringLiteral("large.gif"), test::gifOfSize(side, {0, 1}, false));
    const QString small = write(dir, QStringLiteral("small.gif"), test::gifSample({0, 1}));
    GifMovies movies(8);
    const qint64 fit = GifMovies::kPlayingPixels / (qint64(side.width()) * side.height());
    ASSERT_GE(fit, 1);
    for (qint64 i = 0; i < fit; ++i) EXPECT_TRUE(movies.show(QStringLiteral("$large%1").arg(i), large));
    EXPECT_FALSE(movies.show(QStringLiteral("$one-more"), large));
    EXPECT_EQ(movies.sourceSize(QStringLiteral("$large0")), side);
    movies.hide(QStringLiteral("$large0"));
    EXPECT_TRUE(movies.show(QStringLiteral("$one-more"), large));
    // A small one still fits beside them.
    EXPECT_TRUE(movies.show(QStringLiteral("$tiny"), small));
}

TEST(GifMovies, LargeFramesArriveThroughTheWorkerScaledToTheSizeShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString large = write(dir, QStringLiteral("large.gif"), test::gifOfSize(QSize(4000, 4000), {0, 1}));
    GifMovies movies;
    const QString id = QStringLiteral("$large");
    ASSERT_TRUE(movies.show(id, large));
    EXPECT_EQ(movies.sourceSize(id), QSize(4000, 4000));
    // Nothing is decoded on the way in: the first frame comes later.
    EXPECT_FALSE(movies.frame(id));
    std::set<QRgb> seen;
    bool shownSize = false;
    const QSize box(200, 150);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (const auto frame = movies.frame(id, box)) {
                // Never stored larger than the first box (before the row
                // said its size) or the one drawn.
                EXPECT_LE(frame->width(), GifMovies::kDefaultBox.width());
                EXPECT_LE(frame->height(), GifMovies::kDefaultBox.height());
                seen.insert(frame->pixel(frame->width() / 2, frame->height() / 2) & 0xFFFFFF);
                // Covering the box, keeping the square.
                if (frame->size() == QSize(200, 200)) shownSize = true;
            }
            return shownSize && seen.size() == 2;
        },
        20000));
    EXPECT_GE(movies.framesDecoded(), 2);
    EXPECT_EQ(movies.framesDecodedOnUiThread(), 0);
}

} // namespace
} // namespace tolm
