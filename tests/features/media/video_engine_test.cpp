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

} // namespace
} // namespace tolm
