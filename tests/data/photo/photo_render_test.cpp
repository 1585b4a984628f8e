/*
 * Tests how an edit becomes pixels, how those become a JPEG, and how edited photos are opened from
 * and saved to disk. Pictures of known plain colours go through renderPhotoEdit, in some tests
 * through encodeJpeg and back as well, and single pixels well away from colour borders are then
 * compared. The disk tests run the tasks of DeviceEditedPhotos against a temporary folder and
 * inspect the files or the results they return.
 */
#include "data/photo/edited_photos.h"
#include "data/photo/photo_render.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

namespace tolm {
namespace {

// Four quadrants: red top left, green top right, blue bottom left, white
// bottom right.
QImage renderQuadrants(int w, int h) {
    // The pixels of a new QImage are not initialised, so the four rectangles must cover all of it.
    // Widths such as w - w / 2 keep the last column filled when w is odd: 5 splits into 2 and 3.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return image;
}

// Compares the channels one by one. The default tolerance leaves room for JPEG loss; checks on
// pixels that were not compressed pass a smaller one.
bool renderNear(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(PhotoRender, SavedSizes) {
    struct Case {
        QSizeF crop;
        int maxSide;
        EditedSize size;
    };
    // The scale is the limit divided by the long side, and at most 1: 2560 / 4000 = 0.64 turns
    // 3000 into 1920, while 500 x 300 is not enlarged. For 3000 x 1 the height would be about 0.27
    // and is raised to 1, as an image with no height could not be drawn.
    const Case cases[] = {
        {{4000, 3000}, 2560, {2560, 1920, 0.64}},
        {{500, 300}, 2560, {500, 300, 1}},
        {{3000, 1}, 800, {800, 1, 800.0 / 3000}},
    };
    for (const Case& c : cases) {
        const PhotoCrop crop = PhotoCrop::whole(c.crop);
        EXPECT_EQ(editedSize(crop, c.maxSide), c.size) << c.crop.width();
    }
    const PhotoCrop turned = PhotoCrop::whole({3000, 2000}).rotated();
    // Only the size is looked at, so the picture needs no content. The limit of 4000 is above both
    // sides, which leaves the swap of width and height as the sole change.
    EXPECT_EQ(renderPhotoEdit(QImage(3000, 2000, QImage::Format_ARGB32_Premultiplied), PhotoEdit{turned}, 4000).size(),
              QSize(2000, 3000));
}

TEST(PhotoRender, CroppedTurnedJpegMatchesTheEdit) {
    const QImage source = renderQuadrants(400, 200);
    // The right half (green over white), then a quarter turn counter-clockwise:
    // green ends at the bottom left... the top edge becomes the left edge.
    PhotoCrop crop = PhotoCrop::whole({400, 200}).copyWith({.center = QPointF(300, 100), .size = QSizeF(200, 200)});
    // Before the turn the crop covers x from 200 to 400 over the full height. Being square, it
    // keeps its 200 x 200 size when turned.
    crop = crop.rotated();
    const QByteArray jpeg = encodeJpeg(renderPhotoEdit(source, PhotoEdit{crop}, 2560));
    QImage out = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(out.isNull());
    ASSERT_EQ(out.size(), QSize(200, 200));
    // Turned: the source's top (green) is now the left, its bottom (white) the right.
    EXPECT_TRUE(renderNear(out.pixelColor(50, 100), Qt::green)) << out.pixelColor(50, 100).name().toStdString();
    EXPECT_TRUE(renderNear(out.pixelColor(150, 100), Qt::white)) << out.pixelColor(150, 100).name().toStdString();
    // Mirrored as well: the sides swap back, green on the left still (the
    // mirror acts across, the turn puts top to left).
    const PhotoCrop mirrored = PhotoCrop::whole({400, 200}).flipped();
    // The whole picture is mirrored here without a turn, so red, at the top left of the source,
    // shows up at x = 350.
    QImage flat = QImage::fromData(encodeJpeg(renderPhotoEdit(source, PhotoEdit{mirrored}, 2560)), "JPEG");
    EXPECT_TRUE(renderNear(flat.pixelColor(50, 50), Qt::green));
    EXPECT_TRUE(renderNear(flat.pixelColor(350, 50), Qt::red));
}

TEST(PhotoRender, JpegIsBaselineQualityAndWhiteWhereTransparent) {
    QImage clear(64, 32, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QByteArray jpeg = encodeJpeg(clear);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage out = QImage::fromData(jpeg, "JPEG");
    // JPEG has no transparency, and a clear premultiplied pixel has zero in its colour channels,
    // so without a white ground it would come out black.
    EXPECT_TRUE(renderNear(out.pixelColor(10, 10), Qt::white, 2));
    // A null image throws instead of giving empty bytes, so a caller cannot write an empty file by
    // mistake.
    EXPECT_THROW(encodeJpeg(QImage()), std::runtime_error);
    // Baseline (SOF0) with a JFIF header, at quality 87: the Annex K luminance
    // table scaled to 26 % starts (16 * 26 + 50) / 100 = 4.
    QImage colour(64, 32, QImage::Format_ARGB32_Premultiplied);
    colour.fill(Qt::red);
    const QByteArray body = encodeJpeg(colour);
    EXPECT_GE(body.indexOf("JFIF"), 0);
    const qsizetype sof = body.indexOf(QByteArray::fromHex("ffc0"));
    // Fatal, because indexOf gives -1 when the marker is missing and the offset below would then
    // read an unrelated byte. A progressive file has a different frame marker and fails here.
    ASSERT_GE(sof, 0);
    // The count follows the marker (2 bytes), length (2), precision (1), height (2) and width (2),
    // which puts it at offset 9.
    EXPECT_EQ(body.at(sof + 9), 3);  // components
    const qsizetype dqt = body.indexOf(QByteArray::fromHex("ffdb"));
    ASSERT_GE(dqt, 0);
    // Marker (2), length (2) and table id (1) come before the first table value, hence offset 5.
    EXPECT_EQ(quint8(body.at(dqt + 5)), 4);
}

TEST(PhotoRender, EraserRemovesStrokesNotThePhoto) {
    QImage photo(100, 100, QImage::Format_ARGB32_Premultiplied);
    photo.fill(Qt::blue);
    PhotoEdit edit = PhotoEdit::none({100, 100});
    // The pen covers y from 40 to 60. The eraser's line is drawn at twice its width, as the next
    // test shows, so it clears x from 40 to 60.
    edit.strokes.push_back(PaintStroke{PaintTool::pen, Qt::red, 20, {{10, 50}, {90, 50}}});
    edit.strokes.push_back(PaintStroke{PaintTool::eraser, {}, 10, {{50, 10}, {50, 90}}});
    const QImage out = renderPhotoEdit(photo, edit, 2560);
    EXPECT_TRUE(renderNear(out.pixelColor(20, 50), Qt::red, 4));
    EXPECT_TRUE(renderNear(out.pixelColor(50, 50), Qt::blue, 4));  // erased: the photo shows
    // On the eraser's path but away from the red stroke. Erasing directly on the photo would leave
    // a hole here, so strokes have to be combined apart from it.
    EXPECT_TRUE(renderNear(out.pixelColor(50, 20), Qt::blue, 4));
}

TEST(PhotoRender, DotsAndTexts) {
    EXPECT_EQ(strokePath({}).elementCount(), 0);
    // A single tap still needs a line for the pen to draw, so one point gives a path with two
    // elements and appears as a dot.
    EXPECT_EQ(strokePath({{5, 5}}).elementCount(), 2);
    // The tool changes the width: a marker draws at one and a half times the stroke's width, an
    // eraser at twice.
    EXPECT_EQ(strokePen(PaintStroke{PaintTool::marker, Qt::red, 10, {}}).widthF(), 15);
    EXPECT_EQ(strokePen(PaintStroke{PaintTool::marker, Qt::red, 10, {}}).capStyle(), Qt::SquareCap);
    EXPECT_EQ(strokePen(PaintStroke{PaintTool::eraser, Qt::red, 10, {}}).widthF(), 20);
    EXPECT_EQ(contrastOn(QColor(0xFFFFD60A)), QColor(Qt::black));
    EXPECT_EQ(contrastOn(QColor(0xFF0A2A84)), QColor(Qt::white));

    const PaintText empty{1, QString(), Qt::red, PaintTextStyle::framed, {50, 50}, 20};
    const QSizeF box = paintTextSize(empty);
    // An empty text keeps the height of one line, 20 * 1.2 = 24, plus 6 for the frame, so it still
    // has a box of 30.
    EXPECT_NEAR(box.height(), 20 * 1.2 + 6, 1e-6);
    EXPECT_GT(box.width(), 12);
    PaintText turned{2, QStringLiteral("Wide words"), Qt::red, PaintTextStyle::framed, {100, 100}, 20, 0};
    // The position is the middle of the box, so half the width less 1 is just inside its right
    // edge. After a quarter turn the long side runs vertically: the same point misses, and the one
    // below the middle hits.
    const double half = paintTextSize(turned).width() / 2;
    EXPECT_TRUE(paintTextHit(turned, {100 + half - 1, 100}));
    turned.angle = std::numbers::pi / 2;
    EXPECT_FALSE(paintTextHit(turned, {100 + half - 1, 100}));
    EXPECT_TRUE(paintTextHit(turned, {100, 100 + half - 1}));
}

TEST(EditedPhotos, NamesOfSavedFiles) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The folder part is dropped and just the last extension is replaced, so archive.tar.gz keeps
    // its .tar. When no name is left, as for .png or two dots, photo is used.
    const Case cases[] = {
        {"IMG_0001.HEIC", "IMG_0001.jpg"}, {"", "photo.jpg"},          {"a/b/c.png", "c.jpg"},
        {"archive.tar.gz", "archive.tar.jpg"}, {"..", "photo.jpg"},    {".png", "photo.jpg"},
        {"plain", "plain.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(editedName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(EditedPhotos, OpenKeepsToThePictureLimits) {
    QTemporaryDir dir;
    DeviceEditedPhotos photos(dir.path());
    // A file that cannot be opened as a picture gives an empty result, not an exception. The next
    // file shows that the content decides and not the .png name.
    EXPECT_FALSE(test::run(photos.open(dir.filePath(QStringLiteral("missing.png")))));
    QFile text(dir.filePath(QStringLiteral("note.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_FALSE(test::run(photos.open(text.fileName())));

    // A PNG header that declares 60000 x 60000 pixels is refused unread.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray::fromHex("0000ea600000ea60") +
                      QByteArray::fromHex("0806000000") + QByteArray(4, '\0');
    // The file holds 33 bytes, the signature and one header chunk, so there are no pixels to read.
    QFile big(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(huge);
    big.close();
    EXPECT_FALSE(test::run(photos.open(big.fileName())));

    struct Case {
        QSize stored;
        QSize opened;
    };
    // The long side is brought down to 2560 and the other rounded: 4000 * 2560 / 6000 = 1706.7
    // becomes 1707. A picture below the limit keeps its size.
    const Case cases[] = {{{6000, 4000}, {2560, 1707}}, {{2000, 1000}, {2000, 1000}}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(c.stored.width()));
        QImage image(c.stored, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(path));
        const std::optional<QImage> opened = test::run(photos.open(path));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->size(), c.opened);
    }
}

TEST(EditedPhotos, SavesWriteTheirOwnFolders) {
    QTemporaryDir dir;
    DeviceEditedPhotos photos(dir.path());
    QImage image(3000, 3000, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    const PhotoEdit edit{PhotoCrop::avatar({3000, 3000})};
    const EditedPhoto one = test::run(photos.save(image, edit, QStringLiteral("IMG_7.HEIC"), 800));
    const EditedPhoto two = test::run(photos.save(image, edit, QStringLiteral("IMG_7.HEIC"), 800));
    EXPECT_EQ(one.name, QStringLiteral("IMG_7.jpg"));
    EXPECT_EQ(one.name, two.name);
    // Both saves keep the same visible name, so separate folders are what stops the second from
    // overwriting the first.
    EXPECT_NE(QFileInfo(one.path).dir().path(), QFileInfo(two.path).dir().path());
    EXPECT_TRUE(one.path.startsWith(dir.filePath(QStringLiteral("edited/"))));
    EXPECT_EQ(one.width, 800);
    EXPECT_EQ(one.height, 800);
    // Read back from the file, so the returned width and height are checked against what was
    // really written.
    EXPECT_EQ(QImageReader(one.path).size(), QSize(800, 800));
    EXPECT_EQ(QImageReader(one.path).format(), QByteArray("jpeg"));
    // After masking, no read bit for the group or for others may remain, so other accounts on the
    // device cannot read the photo.
    EXPECT_EQ(QFile(one.path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(EditedPhotos, AFailedSaveReportsAndReturnsNothing) {
    QTemporaryDir dir;
    // A file where the folder would go: the write cannot happen.
    QFile blocker(dir.filePath(QStringLiteral("edited")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DeviceEditedPhotos photos(dir.path());
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // The failure comes out of the task as an exception, so a caller never receives an EditedPhoto
    // whose path has no file behind it.
    EXPECT_THROW(test::run(photos.save(image, PhotoEdit::none({10, 10}), QStringLiteral("a.png"))), std::runtime_error);
}

} // namespace
} // namespace tolm
