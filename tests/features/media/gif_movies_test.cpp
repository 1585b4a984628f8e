#include "features/media/gif_movies.h"

#include "support/gif_sample.h"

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
    EXPECT_FALSE(movies.show(QStringLiteral("$still"), still));   // nothing to play
    EXPECT_FALSE(movies.show(QStringLiteral("$broken"), broken));
    EXPECT_FALSE(movies.show(QStringLiteral("$gone"), dir.filePath(QStringLiteral("missing.gif"))));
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
    QTest::qWait(250);
    EXPECT_EQ(frames.count(), 0);
}

} // namespace
} // namespace tolm
