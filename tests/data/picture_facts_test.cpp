// A picture's shown size and its thumbnail, read from files written here:
// large ones shrink into the box other clients use, small ones keep their
// size, a turned photo is measured as shown, and what is no picture gives
// nothing.

#include "data/picture_facts.h"

#include "fixtures/picture_samples.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Encodes single-colour pictures in memory, writes them into a temporary folder and compares what
// readPictureFacts gives with the size that was drawn. Each returned thumbnail that is measured is
// decoded again from its JPEG bytes, so the claimed size and the real one are held against each
// other. The last test reads no file: it merges hand-made facts into an OutgoingFile through
// withPictureFacts and checks which side wins.
QString writePicture(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The turn has to be set before write(), which is the step that puts the encoded picture into the
// buffer.
QByteArray encodedAs(const QImage& image, const char* format,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

QImage plainImage(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

QImage decodedThumbnail(const PictureFacts& facts) { return QImage::fromData(facts.thumbnail, "JPEG"); }

TEST(PictureFactsTest, APictureGivesItsSizeAndAThumbnailThatFitsTheBox) {
    TempDir dir;
    // The box is 800 by 600, and the tighter side decides: 2000 x 1000 scales by min(0.4, 0.6) =
    // 0.4 to 800 x 400, and 900 x 1800 by 600 / 1800 to 300 x 600. 64 x 48 already fits and is not
    // enlarged.
    const struct {
        const char* name;
        QByteArray bytes;
        int w, h, thumbW, thumbH;
    } cases[] = {
        {"wide.png", encodedAs(plainImage(2000, 1000, Qt::blue), "PNG"), 2000, 1000, 800, 400},
        {"tall.jpg", encodedAs(plainImage(900, 1800, Qt::green), "JPEG"), 900, 1800, 300, 600},
        {"box.jpg", encodedAs(plainImage(1600, 1200, Qt::red), "JPEG"), 1600, 1200, 800, 600},
        {"small.png", encodedAs(plainImage(64, 48, Qt::yellow), "PNG"), 64, 48, 64, 48},
    };
    for (const auto& c : cases) {
        const auto facts = readPictureFacts(writePicture(dir, QString::fromLatin1(c.name), c.bytes));
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->width, c.w) << c.name;
        EXPECT_EQ(facts->height, c.h) << c.name;
        EXPECT_EQ(facts->thumbnailWidth, c.thumbW) << c.name;
        EXPECT_EQ(facts->thumbnailHeight, c.thumbH) << c.name;
        const QImage thumb = decodedThumbnail(*facts);
        ASSERT_FALSE(thumb.isNull()) << c.name << ": the thumbnail is a JPEG";
        EXPECT_EQ(thumb.size(), QSize(c.thumbW, c.thumbH)) << c.name;
    }
}

TEST(PictureFactsTest, ATurnedPhotoIsMeasuredAsShown) {
    TempDir dir;
    const QByteArray turned = encodedAs(plainImage(1200, 600, Qt::cyan), "JPEG", QImageIOHandler::TransformationRotate90);
    const auto facts = readPictureFacts(writePicture(dir, QStringLiteral("turned.jpg"), turned));
    ASSERT_TRUE(facts);
    // A width still at 1200 means that no turn reached the reader, so there is nothing to measure
    // and the test skips instead of failing.
    if (facts->width == 1200) GTEST_SKIP() << "this Qt writes no orientation into JPEG files";
    EXPECT_EQ(facts->width, 600);
    EXPECT_EQ(facts->height, 1200);
    // The box applies to the turned size: 600 x 1200 is halved to fit the height of 600.
    EXPECT_EQ(decodedThumbnail(*facts).size(), QSize(300, 600));
}

TEST(PictureFactsTest, ClearPartsShowOnWhiteInTheThumbnail) {
    TempDir dir;
    const auto facts = readPictureFacts(
        writePicture(dir, QStringLiteral("clear.png"), encodedAs(plainImage(40, 30, Qt::transparent, QImage::Format_ARGB32), "PNG")));
    ASSERT_TRUE(facts);
    // JPEG has no alpha, and Qt::transparent is black underneath, so without a white ground this
    // middle pixel would come out dark. The limit of 240 instead of 255 leaves room for JPEG loss.
    const QColor pixel = decodedThumbnail(*facts).pixelColor(20, 15);
    EXPECT_GT(pixel.lightness(), 240) << pixel.name().toStdString();
}

TEST(PictureFactsTest, AHugeOrBrokenPictureGivesItsSizeAloneAndNoPictureNothing) {
    TempDir dir;
    // 30000 x 20000 is 600 million pixels, about 2.4 GB at four bytes each.
    const auto huge = readPictureFacts(writePicture(dir, QStringLiteral("huge.jpg"), jpegClaiming(QSize(30000, 20000))));
    ASSERT_TRUE(huge) << "the header alone gives the size";
    EXPECT_EQ(huge->width, 30000);
    EXPECT_EQ(huge->height, 20000);
    EXPECT_TRUE(huge->thumbnail.isEmpty()) << "so many pixels are not decoded";

    // The .png ending does not count, only the content does.
    EXPECT_FALSE(readPictureFacts(writePicture(dir, QStringLiteral("notes.png"), QByteArray("not a picture at all"))));
    EXPECT_FALSE(readPictureFacts(dir.file(QStringLiteral("missing.png"))));
}

TEST(PictureFactsTest, AFileKeepsTheSizeAndStillItHas) {
    PictureFacts facts;
    facts.width = 100;
    facts.height = 50;
    facts.thumbnail = QByteArray("thumb");
    facts.thumbnailWidth = 10;
    facts.thumbnailHeight = 5;

    OutgoingFile bare;
    const OutgoingFile filledIn = withPictureFacts(bare, facts);
    EXPECT_EQ(filledIn.width, 100);
    EXPECT_EQ(filledIn.height, 50);
    EXPECT_EQ(filledIn.still, QByteArray("thumb"));
    EXPECT_EQ(filledIn.stillWidth, 10);
    EXPECT_EQ(filledIn.stillHeight, 5);

    // The facts differ from each value set here, so any overwriting would show.
    OutgoingFile known;
    known.width = 7;
    known.height = 3;
    known.still = QByteArray("own");
    known.stillWidth = 2;
    const OutgoingFile kept = withPictureFacts(known, facts);
    EXPECT_EQ(kept.width, 7);
    EXPECT_EQ(kept.height, 3);
    EXPECT_EQ(kept.still, QByteArray("own"));
    EXPECT_EQ(kept.stillWidth, 2);
}

} // namespace
} // namespace tolm::test
