/*
 * Turns a photo into a fixed-size story JPEG and looks after the folders such files live in.
 * storyFrameOf runs the whole path: size check, decoding, gradient, rendering, encoding, then an
 * atomic write into a new folder of its own. The gradient comes from storyGradientOf, which hands
 * packed RGBA bytes to a sampler that averages a band at each end of the picture. One folder for
 * each frame is the rule that lets dropStoryFrame and pruneStoryFrames delete whole folders.
 */
#include "features/stories/story_frame.h"

#include "platform/app_places.h"
#include "platform/files.h"
#include "platform/picture_limits.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tolm {

namespace {

constexpr std::int64_t kMaxStep = std::int64_t(1) << 30;

// Rounds up, for a not negative and b positive: 1080 over 32 gives 34, not 33.
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

// Averages a sparse grid over rows fromRow up to but not including toRow. Steps are rounded up so
// the grid stays within 8 by 32: a band of 192 rows is read every 24th row, and a width of 1080
// every 34th column, which makes 32 columns.
QColor meanOf(const unsigned char* rgba, std::size_t bytes, int width, int fromRow, int toRow) {
    const std::int64_t rowStep = std::clamp<std::int64_t>(ceilDiv(toRow - fromRow, 8), 1, kMaxStep);
    const std::int64_t columnStep = std::clamp<std::int64_t>(ceilDiv(width, 32), 1, kMaxStep);
    std::uint64_t r = 0, g = 0, b = 0, count = 0;
    for (std::int64_t row = fromRow; row < toRow; row += rowStep)
        for (std::int64_t column = 0; column < width; column += columnStep) {
            const std::uint64_t index = std::uint64_t(std::int64_t(width) * row + column) * 4;
            // A buffer shorter than the sizes promise loses these samples instead of being read
            // past its end; if none is left, the mean is black.
            if (index + 3 >= bytes) continue;
            r += rgba[index];
            g += rgba[index + 1];
            b += rgba[index + 2];
            ++count;
        }
    if (count == 0) return QColor(0, 0, 0);
    return QColor(int(r / count), int(g / count), int(b / count));
}

} // namespace

// The smaller scale wins, so the whole photo fits. A 4000 x 3000 photo gets min(0.27, 0.64) =
// 0.27, is drawn 1080 x 810 and starts at y = 555. An empty size yields the full frame, which also
// avoids dividing by zero.
QRectF storyPhotoRect(QSizeF size) {
    const double fw = kStoryFrameSize.width();
    const double fh = kStoryFrameSize.height();
    if (size.width() <= 0 || size.height() <= 0) return QRectF(0, 0, fw, fh);
    const double scale = std::min(fw / size.width(), fh / size.height());
    const double w = size.width() * scale;
    const double h = size.height() * scale;
    return QRectF((fw - w) / 2, (fh - h) / 2, w, h);
}

StoryGradient storyGradientOf(const unsigned char* rgba, std::size_t bytes, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return {};
    // At least one row, even for pictures under ten rows high; with a height of 1 both bands are
    // the same row and the gradient is a single colour.
    const int band = int(std::clamp<std::int64_t>(ceilDiv(height, 10), 1, height));
    return {meanOf(rgba, bytes, width, 0, band), meanOf(rgba, bytes, width, height - band, height)};
}

StoryGradient storyGradientOf(const QImage& image) {
    if (image.isNull()) return {};
    // This format fixes the byte order as R, G, B, A on every platform, which is the order the
    // sampler reads.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    if (pixels.isNull()) return {};
    // Rows of a QImage may be padded: the sampler wants them packed.
    if (pixels.bytesPerLine() == pixels.width() * 4)
        return storyGradientOf(pixels.constBits(), std::size_t(pixels.sizeInBytes()), pixels.width(),
                               pixels.height());
    QByteArray packed;
    packed.reserve(qsizetype(pixels.width()) * pixels.height() * 4);
    for (int y = 0; y < pixels.height(); ++y)
        packed.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4);
    return storyGradientOf(reinterpret_cast<const unsigned char*>(packed.constData()), std::size_t(packed.size()),
                           pixels.width(), pixels.height());
}

QImage renderStoryFrame(const QImage& image) {
    const StoryGradient colors = storyGradientOf(image);
    // A new QImage has undefined pixels; the gradient fill below covers the full frame before the
    // photo is drawn. Transparent parts of a photo therefore show the gradient.
    QImage frame(kStoryFrameSize, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient fill(QPointF(kStoryFrameSize.width() / 2.0, 0),
                         QPointF(kStoryFrameSize.width() / 2.0, kStoryFrameSize.height()));
    fill.setColorAt(0, colors.top);
    fill.setColorAt(1, colors.bottom);
    p.fillRect(QRect(QPoint(0, 0), kStoryFrameSize), fill);
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(storyPhotoRect(image.size()), image);
    }
    p.end();
    return frame;
}

std::optional<StoryFrame> storyFrameOf(const QString& name, const QString& path, const QString& folder) {
    // The file is checked against the caps before the reader decodes it, so an oversized picture
    // costs no pixel memory.
    if (pictureFileFit(path, kMaxWholePictureBytes) != PictureFit::fits) return std::nullopt;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the top and bottom bands are those the viewer
    // sees.
    reader.setAutoTransform(true);
    QImage photo = reader.read();  // the first frame
    if (photo.isNull()) return std::nullopt;
    StoryGradient colors = storyGradientOf(photo);
    QImage frame = renderStoryFrame(photo);
    // Frees the decoded photo before the JPEG is built; the frame and the colours no longer need
    // it.
    photo = QImage();

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!frame.save(&buffer, "JPEG", 90)) throw std::runtime_error("story frame: not encoded");
    }
    frame = QImage();
    // Strips just the last extension: a base taken from "a.b.png" is "a.b" and the file becomes
    // "a.b.jpg".
    const QString base = QFileInfo(safeFileName(name, QStringLiteral("story"))).completeBaseName();
    const QString fileName = (base.isEmpty() ? QStringLiteral("story") : base) + QStringLiteral(".jpg");
    // A fresh UUID folder keeps two photos of the same name apart while each keeps its readable
    // file name.
    const QString dir = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!makeFolder(dir)) throw std::runtime_error("story frame: no folder");
    const QString out = QDir(dir).filePath(fileName);
    if (!writeFileAtomically(out, jpeg)) throw std::runtime_error("story frame: not saved");
    return StoryFrame{colors, out, fileName, kStoryFrameSize.width(), kStoryFrameSize.height()};
}

void dropStoryFrame(const StoryFrame& frame, const QString& folder) {
    QDir dir = QFileInfo(frame.path).dir();
    // Only a folder this code made: one level under folder.
    if (QFileInfo(dir.absolutePath()).dir().absolutePath() != QDir(folder).absolutePath()) return;
    dir.removeRecursively();
}

void pruneStoryFrames(const QString& folder, const QDateTime& now) {
    const QDir root(folder);
    // More than 86400 seconds must have passed, so a folder exactly a day old stays. One dated
    // after now gives a negative difference and stays too.
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.lastModified().secsTo(now) > 86400) QDir(entry.absoluteFilePath()).removeRecursively();
}

QString storyFramesFolder() {
    return AppPlaces::cacheSubfolder(QStringLiteral("story-frames"));
}

} // namespace tolm
