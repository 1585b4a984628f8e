#include "data/picture_facts.h"

#include "data/media_still.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace tolm {

namespace {

// Pictures of more pixels than this are not decoded for a thumbnail: the
// reader's own allocation cap would refuse most of them anyway.
constexpr qint64 kMostPixels = qint64(12000) * 12000;

QSize fitted(QSize size, QSize box) {
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

std::optional<PictureFacts> readPictureFacts(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return std::nullopt;
    const QSize stored = reader.size();
    // The stored size is before the orientation is applied.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    PictureFacts facts;
    if (stored.isValid()) {
        facts.width = turned ? stored.height() : stored.width();
        facts.height = turned ? stored.width() : stored.height();
        if (qint64(stored.width()) * stored.height() > kMostPixels) return facts;
        // Scaled while decoding where the format can, in the stored orientation.
        const QSize box = turned ? QSize(kThumbnailHeight, kThumbnailWidth) : QSize(kThumbnailWidth, kThumbnailHeight);
        const QSize target = fitted(stored, box);
        if (target != stored && reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        if (facts.width > 0 && facts.height > 0) return facts;
        return std::nullopt;
    }
    if (facts.width <= 0 || facts.height <= 0) {
        facts.width = image.width();
        facts.height = image.height();
    }
    const QSize size = fitted(image.size(), QSize(kThumbnailWidth, kThumbnailHeight));
    QImage small = size == image.size() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: clear parts show on white, as on a light chat.
    QImage flat(small.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, small);
    }
    QBuffer buffer(&facts.thumbnail);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPEG", kStillQuality)) {
        facts.thumbnail.clear();
        return facts;
    }
    facts.thumbnailWidth = flat.width();
    facts.thumbnailHeight = flat.height();
    return facts;
}

OutgoingFile withPictureFacts(OutgoingFile file, const PictureFacts& facts) {
    if ((!file.width || !file.height) && facts.width > 0 && facts.height > 0) {
        file.width = facts.width;
        file.height = facts.height;
    }
    if (!file.still && !facts.thumbnail.isEmpty()) {
        file.still = facts.thumbnail;
        file.stillWidth = facts.thumbnailWidth;
        file.stillHeight = facts.thumbnailHeight;
    }
    return file;
}

} // namespace tolm
