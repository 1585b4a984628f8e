#include "features/media/video_playback.h"

#include "data/media_video_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tolm {
namespace {

// A real one-second clip through the device engine: it opens, tells its
// size and length, shows frames and plays to its end.
TEST(DeviceVideoEngine, PlaysAShortRealClipToItsEnd) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::rawAvi(64, 48, 10, 10, qRgb(200, 30, 30)));
    }
    DeviceVideoPlayback playback;
    // Muted: no sound output is needed on a machine without one.
    auto c = playback.open(VideoSource::file(path), true, false, true);
    int frames = 0;
    auto sub = c->frames().listen([&](const QImage& picture) {
        if (!picture.isNull()) ++frames;
    });
    if (!QTest::qWaitFor([&] { return c->value().ready || c->value().failed; }, 10000) || c->value().failed)
        GTEST_SKIP() << "this machine's media back end does not open the clip";
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->value().finished; }, 15000));
    EXPECT_NEAR(double(c->value().duration.count()), 1000.0, 100.0);
    EXPECT_EQ(c->value().size, QSizeF(64, 48));
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(c->value().playing);
    const QImage last = c->frame();
    ASSERT_FALSE(last.isNull());
    EXPECT_NEAR(qRed(last.pixel(32, 24)), 200, 30);
#endif
}

// A looping clip starts again at its end, whether or not the back end
// loops by itself, and never finishes.
TEST(DeviceVideoEngine, ALoopingClipStartsAgainAtItsEnd) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::rawAvi(32, 24, 5, 10, qRgb(30, 30, 200)));
    }
    DeviceVideoPlayback playback;
    auto c = playback.open(VideoSource::file(path), true, true, true);
    if (!QTest::qWaitFor([&] { return c->value().ready || c->value().failed; }, 10000) || c->value().failed)
        GTEST_SKIP() << "this machine's media back end does not open the clip";
    // Past its end (half a second) and into the next rounds.
    std::chrono::milliseconds last{0};
    bool wrapped = false;
    auto sub = c->changes().listen([&](const VideoState& s) {
        if (s.position < last) wrapped = true;
        last = s.position;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return wrapped; }, 8000));
    EXPECT_FALSE(c->value().finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c->value().playing; }, 3000));
#endif
}

TEST(DeviceVideoEngine, ABrokenFileFailsTheController) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.avi"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no video at all");
    }
    DeviceVideoPlayback playback;
    auto c = playback.open(VideoSource::file(path), true, false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->value().failed; }, 10000));
    EXPECT_FALSE(c->value().playing);
#endif
}

// Bad files end in the failed state, or play what they hold to an end;
// none hangs the controller or crashes.
TEST(DeviceVideoEngine, ACutFileAMisnamedFileAndAnUnknownCodecEndWithoutACrash) {
#if !__has_include(<QMediaPlayer>)
    GTEST_SKIP() << "built without Qt Multimedia: no video engine to play with";
#else
    QTemporaryDir dir;
    QByteArray unknownCodec = test::rawAvi(64, 48, 10, 10, qRgb(1, 2, 3));
    unknownCodec.replace(QByteArray("vidsDIB ", 8), QByteArray("vidsZQZQ", 8));
    if (const qsizetype strf = unknownCodec.indexOf("strf"); strf >= 0)
        unknownCodec.replace(strf + 8 + 16, 4, QByteArray("ZQZQ", 4));
    const QByteArray whole = test::rawAvi(64, 48, 10, 10, qRgb(200, 30, 30));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut in its header", whole.left(60)},
        {"cut in its frames", whole.left(whole.size() / 2)},
        {"a text named as a video", QByteArray("<html>not found</html>")},
        {"an unknown codec", unknownCodec},
    };
    DeviceVideoPlayback playback;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.avi"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        auto controller = playback.open(VideoSource::file(path), true, false, true);
        const bool ended = QTest::qWaitFor(
            [&] { return controller->value().failed || controller->value().finished; }, 15000);
        EXPECT_TRUE(ended) << c.name;
        if (controller->value().failed) {
            EXPECT_FALSE(controller->value().playing) << c.name;
        }
        controller.reset();
    }
#endif
}

} // namespace
} // namespace tolm
