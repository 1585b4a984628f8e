/*
 * Judges a picture by its byte count first and by its header second, so no pixels are decoded
 * here. Both file and memory checks end in headerFit, which refuses only a picture whose stated
 * size is over the pixel cap.
 */
#include "platform/picture_limits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace tolm {

namespace {

PictureFit headerFit(QImageReader& reader) {
    if (!reader.canRead()) return PictureFit::fits;
    const QSize stored = reader.size();
    // A header without a size tells nothing; the decoder's own checks hold.
    if (!stored.isValid() || stored.isEmpty()) return PictureFit::fits;
    return withinPixelCap(stored) ? PictureFit::fits : PictureFit::tooManyPixels;
}

} // namespace

bool withinPixelCap(QSize stored) {
    if (!stored.isValid() || stored.isEmpty()) return false;
    // Widened before multiplying: 65536 x 65536 would overflow an int. The cap is 64 << 20 =
    // 67108864 pixels, so 8192 x 8192 just fits.
    return qint64(stored.width()) * qint64(stored.height()) <= kMaxPicturePixels;
}

PictureFit pictureFileFit(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (info.size() > maxBytes) return PictureFit::tooManyBytes;
    QImageReader reader(path);
    return headerFit(reader);
}

PictureFit pictureBytesFit(const QByteArray& bytes, qint64 maxBytes) {
    if (bytes.size() > maxBytes) return PictureFit::tooManyBytes;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return PictureFit::fits;
    QImageReader reader(&buffer);
    return headerFit(reader);
}

} // namespace tolm
