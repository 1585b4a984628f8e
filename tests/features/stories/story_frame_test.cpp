// The 1080 x 1920 frame of a photo story: where the photo sits, the colours
// of its gradient from a sampled grid of the top and bottom tenths, and the
// saved JPEG.

#include "features/stories/story_frame.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tolm::test {
namespace {

TEST(StoryFrame, APhotoIsScaledToFitWholeAndCentred) {
    const struct {
        QSizeF photo;
        QRectF drawn;
    } cases[] = {
        {{4000, 3000}, {0, 555, 1080, 810}},
        {{1080, 1920}, {0, 0, 1080, 1920}},
        {{1000, 1000}, {0, 420, 1080, 1080}},
        {{540, 960}, {0, 0, 1080, 1920}},    // small photos grow
        {{1000, 4000}, {300, 0, 480, 1920}},  // tall ones leave room at the sides
        {{0, 0}, {0, 0, 1080, 1920}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storyPhotoRect(c.photo), c.drawn) << c.photo.width() << "x" << c.photo.height();
}

// Raw RGBA of a picture whose pixel at (x, y) has red x, green y, blue 7.
std::vector<unsigned char> ramp(int width, int height) {
    std::vector<unsigned char> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<unsigned char>(x % 256));
            bytes.push_back(static_cast<unsigned char>(y % 256));
            bytes.push_back(7);
            bytes.push_back(255);
        }
    return bytes;
}

TEST(StoryFrame, TheGradientSamplesAGridOfEachTenth) {
    const struct {
        int width, height;
        QColor top, bottom;
        const char* why;
    } cases[] = {
        // One-row bands: the top colour is row 0's, the bottom row 4's.
        {10, 5, QColor(4, 0, 7), QColor(4, 4, 7), "5 rows high, every column"},
        // 20 rows: bands of 2, each row read; columns 0..9 -> mean red 4.
        {10, 20, QColor(4, 0, 7), QColor(4, 18, 7), "bands of two rows"},
        // 100 rows: bands of 10 read at rows 0, 2, 4, 6, 8 -> mean green 4.
        {10, 100, QColor(4, 4, 7), QColor(4, 94, 7), "a row step of 2"},
        // 3200 columns: every 100th, 0..3100 -> red (0+100+...+3100)%256 mean.
        {3200, 1, QColor(), QColor(), "a column step of 100"},
    };
    for (const auto& c : cases) {
        const auto bytes = ramp(c.width, c.height);
        const StoryGradient g = storyGradientOf(bytes.data(), bytes.size(), c.width, c.height);
        if (!c.top.isValid()) {
            int sum = 0;
            for (int x = 0; x < c.width; x += 100) sum += x % 256;
            EXPECT_EQ(g.top, QColor(sum / 32, 0, 7)) << c.why;
            EXPECT_EQ(g.bottom, g.top) << c.why;
            continue;
        }
        EXPECT_EQ(g.top, c.top) << c.why;
        EXPECT_EQ(g.bottom, c.bottom) << c.why;
    }
}

TEST(StoryFrame, ShortOrMissingPixelsGiveBlackOrWhatCanBeRead) {
    const auto bytes = ramp(10, 5);
    // Only the first row is there: the bottom band has no sample.
    const StoryGradient cut = storyGradientOf(bytes.data(), 40, 10, 5);
    EXPECT_EQ(cut.top, QColor(4, 0, 7));
    EXPECT_EQ(cut.bottom, QColor(0, 0, 0));
    EXPECT_EQ(storyGradientOf(nullptr, 0, 10, 5), StoryGradient{});
    EXPECT_EQ(storyGradientOf(bytes.data(), bytes.size(), 0, 0), StoryGradient{});
}

TEST(StoryFrame, APlainPhotoOfAnySizeGivesItsColourAndAFullFrame) {
    for (const QSize size : {QSize(1, 1), QSize(37, 911), QSize(4000, 300)}) {
        QImage red(size, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        const StoryGradient g = storyGradientOf(red);
        EXPECT_EQ(g.top, QColor(255, 0, 0));
        EXPECT_EQ(g.bottom, QColor(255, 0, 0));
        const QImage frame = renderStoryFrame(red);
        EXPECT_EQ(frame.size(), kStoryFrameSize);
        EXPECT_EQ(QColor(frame.pixel(0, 0)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(frame.pixel(1079, 1919)), QColor(255, 0, 0));
    }
}

TEST(StoryFrame, AWidePhotoIsContinuedUpAndDownByItsEdgeColours) {
    QImage photo(400, 100, QImage::Format_RGB32);
    photo.fill(QColor(0, 255, 0));
    for (int x = 0; x < 400; ++x) {
        for (int y = 0; y < 10; ++y) photo.setPixelColor(x, y, QColor(0, 0, 255));
        for (int y = 90; y < 100; ++y) photo.setPixelColor(x, y, QColor(255, 0, 0));
    }
    const QImage frame = renderStoryFrame(photo);
    // The gradient's ends, within what its interpolation rounds off.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(QColor(frame.pixel(540, 0)), QColor(0, 0, 255)));
    EXPECT_TRUE(near(QColor(frame.pixel(540, 1919)), QColor(255, 0, 0)));
    EXPECT_TRUE(near(QColor(frame.pixel(540, 1500)), QColor(199, 0, 56)));  // most of the way down
    EXPECT_EQ(QColor(frame.pixel(540, 960)), QColor(0, 255, 0));  // the photo itself
}

TEST(StoryFrame, TheFrameIsSavedAsAJpegInAFreshFolderAndAnUndecodableFileGivesNone) {
    TempDir dir;
    QImage photo(1000, 1000, QImage::Format_RGB32);
    photo.fill(QColor(10, 20, 30));
    const QString source = dir.file(QStringLiteral("holiday.png"));
    ASSERT_TRUE(photo.save(source));

    const auto first = storyFrameOf(QStringLiteral("holiday.png"), source, dir.file(QStringLiteral("frames")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("holiday.jpg"));
    EXPECT_EQ(first->width, 1080);
    EXPECT_EQ(first->height, 1920);
    EXPECT_EQ(first->colors.top, QColor(10, 20, 30));
    QImageReader reader(first->path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), kStoryFrameSize);
    const auto second = storyFrameOf(QStringLiteral("holiday.png"), source, dir.file(QStringLiteral("frames")));
    ASSERT_TRUE(second);
    EXPECT_NE(QFileInfo(second->path).dir(), QFileInfo(first->path).dir());
    // A name from outside cannot lead the file elsewhere.
    const auto odd = storyFrameOf(QStringLiteral("../../etc/x.png"), source, dir.file(QStringLiteral("frames")));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->path.startsWith(dir.file(QStringLiteral("frames"))));

    // Frames whose uploads are long over are pruned; fresh ones stay.
    pruneStoryFrames(dir.file(QStringLiteral("frames")), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(QFile::exists(first->path));
    pruneStoryFrames(dir.file(QStringLiteral("frames")), QDateTime::currentDateTimeUtc().addDays(2));
    EXPECT_FALSE(QFile::exists(first->path));
    EXPECT_FALSE(QFile::exists(odd->path));
    EXPECT_TRUE(QFile::exists(source));

    const QString broken = dir.file(QStringLiteral("broken.jpg"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a picture at all");
    out.close();
    EXPECT_EQ(storyFrameOf(QStringLiteral("broken.jpg"), broken, dir.file(QStringLiteral("frames"))), std::nullopt);
    EXPECT_EQ(storyFrameOf(QStringLiteral("gone.jpg"), dir.file(QStringLiteral("gone.jpg")),
                           dir.file(QStringLiteral("frames"))),
              std::nullopt);
}

} // namespace
} // namespace tolm::test
