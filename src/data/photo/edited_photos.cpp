/*
 * Turns picture files into size-bounded images for editing and edited images into JPEG files.
 * open() and save() hand their work to one Worker and await the result; what the jobs need is
 * captured by value, so they do not touch this object. A picture that cannot be used comes back as
 * nullopt, while a failed save throws.
 */
#include "data/photo/edited_photos.h"

#include "base/worker.h"
#include "data/photo/photo_render.h"
#include "platform/app_places.h"
#include "platform/files.h"
#include "platform/picture_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tolm {

DeviceEditedPhotos::DeviceEditedPhotos(QString root)
    : root_(std::move(root)), worker_(std::make_unique<Worker>(QStringLiteral("edited-photos"), 2)) {}

DeviceEditedPhotos::~DeviceEditedPhotos() = default;

std::optional<QImage> DeviceEditedPhotos::decode(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    // The byte and pixel caps hold before anything is decoded.
    if (pictureFileFit(path, kMaxWholePictureBytes) != PictureFit::fits) return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The stored size, before the automatic transform. Since the scale is taken from the longest
    // side, a quarter turn applied on reading does not break the limit.
    const QSize stored = reader.size();
    if (stored.isValid() && !withinPixelCap(stored)) return std::nullopt;
    if (stored.isValid()) {
        const int longest = std::max(stored.width(), stored.height());
        if (longest > kEditedOpenMaxSide) {
            // 4000 x 3000 gives k = 0.64 and is read at 2560 x 1920. For 10000 x 1 the height
            // would round to 0, which the lower bound of 1 prevents.
            const double k = double(kEditedOpenMaxSide) / longest;
            reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * k))),
                                       std::max(1, int(std::lround(stored.height() * k)))));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // A header that named no size: still bound what the editor holds.
    if (std::max(image.width(), image.height()) > kEditedOpenMaxSide) {
        image = image.scaled(QSize(kEditedOpenMaxSide, kEditedOpenMaxSide), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    // One pixel format for the editor, whatever the file used.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<std::optional<QImage>> DeviceEditedPhotos::open(QString path) {
    auto decoding = worker_->run([path] { return decode(path); });
    co_return co_await std::move(decoding);
}

QCoro::Task<EditedPhoto> DeviceEditedPhotos::save(QImage image, PhotoEdit edit, QString name, int maxSide) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Read and increased in one step: two saves never share a folder.
    const int counter = saves_.fetch_add(1);
    // The counter separates saves that fall in the same microsecond, so equal file names cannot
    // collide within this object.
    const QString folder = QDir(root_).filePath(QStringLiteral("edited/%1-%2").arg(micros).arg(counter));
    const QString fileName = editedName(name);
    // Rendering and encoding come before the folder is made, so an exception there leaves nothing
    // on disk. The size returned is that of the rendered picture, not of the image passed in.
    auto saving = worker_->run([image = std::move(image), edit = std::move(edit), maxSide, folder, fileName] {
        const QImage rendered = renderPhotoEdit(image, edit, maxSide);
        const QByteArray bytes = encodeJpeg(rendered);
        if (!makeFolder(folder, FileAccess::owner)) throw std::runtime_error("could not make the edited folder");
        const QString path = QDir(folder).filePath(fileName);
        if (!writeFileAtomically(path, bytes, FileAccess::owner)) throw std::runtime_error("could not write the photo");
        return EditedPhoto{path, fileName, rendered.width(), rendered.height()};
    });
    co_return co_await std::move(saving);
}

// If safeFileName leaves the name alone, "trip/a.b.png" becomes "a.b.jpg": only the last extension
// goes. A name whose only dot comes first has an empty base and becomes "photo.jpg".
QString editedName(const QString& name) {
    QString base = safeFileName(QFileInfo(name).fileName(), QString());
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) base = base.left(dot);
    if (base.isEmpty()) base = QStringLiteral("photo");
    return base + QStringLiteral(".jpg");
}

const Provider<std::shared_ptr<EditedPhotos>> editedPhotosProvider(
    QStringLiteral("editedPhotosProvider"), [](Ref&) -> std::shared_ptr<EditedPhotos> {
        return std::make_shared<DeviceEditedPhotos>(AppPlaces::cacheSubfolder(QStringLiteral("temp")));
    });

} // namespace tolm
