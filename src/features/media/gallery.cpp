/*
 * Lists the picture and video files under a set of folders, newest first, and serves them in
 * pages, as thumbnails or as paths. A listing at offset 0 is kept as a snapshot, and later pages
 * are cut from it, so a file's position does not shift while the user scrolls. Walking folders,
 * reading headers and decoding happen in worker jobs that capture their own data and not the
 * gallery. An item's id is its file path, which is what lets the thumbnail, size and file steps
 * work without a lookup. The pickers are separate and wrap the system's file dialogs.
 */
#include "features/media/gallery.h"

#include "base/worker.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace tolm {

namespace {

// Deep folders of other programs' caches are not the user's pictures.
constexpr int kMaxFiles = 20000;

// One file as the folder walk saw it. The modification time serves only the sort and is not
// carried over into GalleryItem.
struct Found {
    QString path;
    QDateTime modified;
    bool video = false;
    QString mime;
};

// Runs inside a worker job. Empty or missing folders are skipped, so a system without a videos
// folder still lists its pictures.
std::vector<Found> listMedia(const QStringList& folders) {
    QMimeDatabase types;
    std::vector<Found> found;
    QStringList seen;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (seen.contains(canonical)) continue;  // the pictures and videos folders may be one
        seen.push_back(canonical);
        QDirIterator it(canonical, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        // The cap counts kept pictures and videos over all folders together, not the files walked
        // past.
        while (it.hasNext() && int(found.size()) < kMaxFiles) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink()) continue;
            // Matching by extension alone spares opening each file of a large tree.
            const QString mime = types.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
            const bool video = mime.startsWith(QLatin1String("video/"));
            if (!video && !mime.startsWith(QLatin1String("image/"))) continue;
            found.push_back({path, info.lastModified(), video, mime});
        }
    }
    // Stable, so files with the same time keep the order of the walk.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified > b.modified; });
    return found;
}

// Covers the square, then cuts its middle: a 4000x3000 picture at side 200 is decoded at 266x200
// and copied from x 33. A side of 0 or less keeps the whole picture. None when the file cannot be
// read or encoded.
std::optional<QByteArray> squareThumbnail(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && side > 0) {
        // Decoded straight at the size that covers the square.
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (side > 0) {
        // Still needed when the header gave no size and the picture was decoded in full.
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85)) return std::nullopt;
    return out;
}

} // namespace

// At least one thread, whatever the caller asks for.
Gallery::Gallery(int threads) : threads_(std::max(threads, 1)) {}

// Defined here because destroying the unique_ptr needs Worker complete, and the header only
// declares it.
Gallery::~Gallery() = default;

// Made on first use and without a lock, so calls must not come from several threads at once.
Worker& Gallery::workers() {
    if (!workers_) workers_ = std::make_unique<Worker>(QStringLiteral("gallery"), threads_);
    return *workers_;
}

QCoro::Task<std::optional<QImage>> Gallery::decode(QByteArray bytes) {
    // Not a coroutine: the bytes go into the job before any frame exists.
    return workers().run([bytes = std::move(bytes)]() -> std::optional<QImage> {
        QImage image = QImage::fromData(bytes);
        if (image.isNull()) return std::nullopt;
        return image;
    });
}

// One core gives 0, raised to 1; four give 3; sixteen give 15, cut to 4.
int galleryThreads() {
    // Decoding is bound by the processor; leave a core to the UI thread.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

PhotoManagerGallery::PhotoManagerGallery(QStringList folders, int threads)
    : Gallery(threads), folders_(std::move(folders)) {
    // Tests the member, since the parameter has been moved from by now.
    if (folders_.isEmpty())
        folders_ = {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                    QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)};
}

QCoro::Task<GalleryAccess> PhotoManagerGallery::access() {
    // Files the user can read need no permission here.
    co_return GalleryAccess::all;
}

// Lists again at offset 0 or when there is no snapshot yet; otherwise only cuts a page. With 200
// items and pages of 90, offset 180 gives the last 20 and offset 500 an empty page.
QCoro::Task<std::vector<GalleryItem>> PhotoManagerGallery::recent(int offset) {
    if (offset <= 0 || !album_) {
        QStringList folders = folders_;
        // Each task is made outside co_await: GCC 12 destroys temporaries of a
        // co_await expression twice.
        auto listing = workers().run([folders] { return listMedia(folders); });
        // Waits through tasks_ because the lines after it write album_, which must not happen once
        // the gallery is gone. The last wait below touches no member afterwards and needs no such
        // guard.
        auto listed = co_await tasks_.run(std::move(listing));
        auto album = std::make_shared<std::vector<GalleryItem>>();
        album->reserve(listed.size());
        for (const Found& f : listed) {
            GalleryItem item;
            item.id = f.path;
            item.video = f.video;
            item.mimeType = f.mime;
            album->push_back(std::move(item));
        }
        album_ = std::move(album);
    }
    // Holds this snapshot for the rest of the call, even if album_ is replaced.
    const auto album = album_;
    const std::size_t from = std::min(album->size(), std::size_t(std::max(offset, 0)));
    std::vector<GalleryItem> page(album->begin() + std::ptrdiff_t(from),
                                  album->begin() + std::ptrdiff_t(std::min(album->size(), from + kGalleryPage)));
    // Picture sizes come from the file headers, read off the UI thread.
    auto shared = std::make_shared<std::vector<GalleryItem>>(std::move(page));
    auto sizing = workers().run([shared] {
        std::vector<GalleryItem> sized = *shared;
        for (GalleryItem& item : sized) {
            if (item.video) continue;
            QImageReader reader(item.id);
            reader.setAutoTransform(true);
            QSize size = reader.size();
            // The header's size ignores the stored orientation. The 270 degree turn contains this
            // bit too, so 4000x3000 becomes 3000x4000 for either quarter turn. Unreadable sizes
            // leave width and height at 0.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
            if (size.isValid()) {
                item.width = size.width();
                item.height = size.height();
            }
        }
        return sized;
    });
    co_return co_await std::move(sizing);
}

QCoro::Task<std::optional<QByteArray>> PhotoManagerGallery::thumbnail(GalleryItem item, int side) {
    if (item.video) co_return std::nullopt;  // no still without decoding the video
    const QString path = item.id;
    auto making = workers().run([path, side] { return squareThumbnail(path, side); });
    co_return co_await std::move(making);
}

QCoro::Task<std::optional<QString>> PhotoManagerGallery::file(GalleryItem item) {
    // Checked at the time of asking, since the snapshot may be older than the disk.
    if (!QFileInfo(item.id).isFile()) co_return std::nullopt;
    co_return item.id;
}

// A type that is given decides alone: "a.jpg" sent as application/pdf is no picture. The name
// counts only when the type is missing or empty.
bool isImageFile(const QString& name, const std::optional<QString>& mimeType) {
    if (mimeType && !mimeType->isEmpty()) return mimeType->startsWith(QLatin1String("image/"));
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().startsWith(QLatin1String("image/"));
}

PickedMedia pickedFile(const QString& path) {
    PickedMedia out;
    out.path = path;
    out.name = QFileInfo(path).fileName();
    // The file picker reports no type; a picture from it counts as a file.
    out.image = false;
    return out;
}

QCoro::Task<std::optional<PickedMedia>> DeviceMediaPicker::takePhoto() {
    throw std::runtime_error("no camera on this device");
    // Never reached, but it makes this function a coroutine, so the exception is delivered to
    // whoever awaits the task instead of leaving the call itself.
    co_return std::nullopt;
}

QCoro::Task<std::optional<PickedMedia>> DeviceMediaPicker::pickFile() {
    const QString path = QFileDialog::getOpenFileName(nullptr);
    // A cancelled dialog gives an empty path.
    if (path.isEmpty() || !QFileInfo(path).isFile()) co_return std::nullopt;
    co_return pickedFile(path);
}

QCoro::Task<std::vector<PickedMedia>> DeviceMediaPicker::pickFiles() {
    std::vector<PickedMedia> out;
    const QList<QUrl> urls = QFileDialog::getOpenFileUrls(nullptr);
    for (const QUrl& url : urls)
        if (url.isLocalFile()) out.push_back(pickedFile(url.toLocalFile()));  // other schemes are left out
    co_return out;
}

// One gallery for the whole program, made at the first call. Its snapshot is shared as well: one
// caller's offset 0 replaces the list that another is paging through.
std::shared_ptr<Gallery> deviceGallery() {
    static const auto gallery = std::make_shared<PhotoManagerGallery>();
    return gallery;
}

std::shared_ptr<MediaPicker> deviceMediaPicker() {
    static const auto picker = std::make_shared<DeviceMediaPicker>();
    return picker;
}

// Hands out the same object as deviceGallery(), so holders inside and outside the provider tree
// share its threads and snapshot.
const Provider<std::shared_ptr<Gallery>> galleryProvider(QStringLiteral("galleryProvider"),
                                                         [](Ref&) { return deviceGallery(); });

const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider(QStringLiteral("mediaPickerProvider"),
                                                                 [](Ref&) { return deviceMediaPicker(); });

} // namespace tolm
