#include "features/media/gif_movies.h"

#include "support/fake_video_engine.h"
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

// A clip sent as a GIF (or a video) is no GIF file: it plays muted and
// looping through the video playback, its frames cut to cover the box.
TEST(GifMovies, AFileThatIsNoGifPlaysAsAMutedLoopingClip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = write(dir, QStringLiteral("clip.gif"), QByteArray("\0\0\0\x18" "ftypmp42 an mp4, not a gif"));
    {
        GifMovies without;
        EXPECT_FALSE(without.show(QStringLiteral("$clip"), clip)) << "no video playback: the still stays";
    }
    auto engine = std::make_shared<test::FakeVideoEngine>();
    auto slots = std::make_shared<PlayerSlots>(6);
    GifMovies movies;
    movies.setVideoPlayback(std::make_shared<DeviceVideoPlayback>(PlayerAudio::audioTracks, slots, engine));
    QSignalSpy frames(&movies, &GifMovies::frameChanged);
    const QString id = QStringLiteral("$clip");
    ASSERT_TRUE(movies.show(id, clip));
    EXPECT_FALSE(movies.show(QStringLiteral("$gone"), dir.filePath(QStringLiteral("missing.mp4"))));
    ASSERT_EQ(engine->players.size(), 1u);
    test::FakeVideoPlayer* player = engine->players[0];
    EXPECT_EQ(player->request.address, QUrl::fromLocalFile(clip));
    EXPECT_EQ(player->request.headers.count(QString::fromLatin1(kVideoSilentHeader)), 1u) << "opened silent";
    EXPECT_EQ(slots->count(), 1);
    EXPECT_FALSE(movies.frame(id, QSize(100, 100)));
    player->initialise(std::chrono::milliseconds(2000), QSizeF(200, 100));
    EXPECT_EQ(player->volume, 0.0);
    EXPECT_TRUE(player->report.looping);
    EXPECT_TRUE(player->report.playing);
    ASSERT_TRUE(movies.videoState(id));
    EXPECT_TRUE(movies.videoState(id)->ready);
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    player->show(picture);
    EXPECT_GE(frames.count(), 1);
    const auto frame = movies.frame(id, QSize(50, 50));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(50, 50));  // cut to the box it covers
    EXPECT_EQ(frame->pixelColor(25, 25), QColor(Qt::red));

    // A player that fails shows the still again.
    player->report.error = QStringLiteral("invalid or unsupported media");
    player->tell();
    EXPECT_FALSE(movies.frame(id, QSize(50, 50)));
    EXPECT_TRUE(movies.videoState(id)->failed);

    // Hidden: the player goes and its slot is free for the next one.
    movies.hide(id);
    EXPECT_TRUE(engine->players.empty());
    EXPECT_EQ(slots->count(), 0);
    EXPECT_FALSE(movies.videoState(id));
}

TEST(GifMovies, AGifOfTheOutsideServicePlaysFromItsAddressWithoutHeaders) {
    auto engine = std::make_shared<test::FakeVideoEngine>();
    GifMovies movies;
    movies.setVideoPlayback(std::make_shared<DeviceVideoPlayback>(PlayerAudio::volumeOnly, std::make_shared<PlayerSlots>(), engine));
    ASSERT_TRUE(movies.show(QStringLiteral("$web"), QStringLiteral("https://media.gifs.example/a.mp4")));
    ASSERT_EQ(engine->players.size(), 1u);
    EXPECT_EQ(engine->players[0]->request.address, QUrl(QStringLiteral("https://media.gifs.example/a.mp4")));
    // Only the private silent marker, which the engine drops before any request.
    EXPECT_EQ(videoRequestHeaders(engine->players[0]->request.headers).lines, QString());
}

} // namespace
} // namespace tolm
