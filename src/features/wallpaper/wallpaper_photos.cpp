/*
 * Stores copies of picked photos under generated names, either as files in one folder or as bytes
 * in memory. Both stores build their names with the same function, from a number and the source's
 * extension; the number comes from a clock for files and from a counter in memory. Callers hold on
 * to the name from keep, pass it to read, and later give keepOnly the names still in use.
 */
#include "features/wallpaper/wallpaper_photos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tolm {

namespace {

// Refuses names that could lead out of the folder: "../a.jpg" differs from its file name "a.jpg".
// The backslash is tested separately because it is no separator for Qt on every platform.
bool isBareName(const QString& name) {
    return !name.isEmpty() && QFileInfo(name).fileName() == name && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QLatin1Char('\\'));
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

} // namespace

QString wallpaperPhotoName(const QString& path, std::int64_t micros) {
    // \z matches at the very end, whereas $ would also accept a trailing newline.
    static const QRegularExpression usable(QStringLiteral("^[a-z0-9]{1,5}\\z"));
    const QString file = QFileInfo(path).fileName();
    const auto dot = file.lastIndexOf(QLatin1Char('.'));
    // "Trip.JPEG" with 5 gives "5.jpeg". A leading dot does not start an extension, so ".png"
    // gives "5.jpg".
    QString ext = dot <= 0 ? QString() : file.mid(dot + 1).toLower();
    if (!usable.match(ext).hasMatch()) ext = QStringLiteral("jpg");
    return QString::number(micros) + QLatin1Char('.') + ext;
}

FileWallpaperPhotos::FileWallpaperPhotos(QString folder, std::function<std::int64_t()> now)
    : folder_(std::move(folder)), now_(std::move(now)) {
    if (!now_) now_ = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
}

std::optional<QString> FileWallpaperPhotos::keep(const QString& path) {
    if (!QDir().mkpath(folder_)) return std::nullopt;
    const QString name = wallpaperPhotoName(path, now_());
    const QString target = QDir(folder_).filePath(name);
    // The removal has to come first, since QFile::copy refuses an existing target.
    QFile::remove(target);  // a name taken in the same microsecond is overwritten
    if (!QFile::copy(path, target)) return std::nullopt;
    return name;
}

std::optional<QByteArray> FileWallpaperPhotos::read(const QString& name) {
    if (!isBareName(name)) return std::nullopt;
    return readFile(QDir(folder_).filePath(name));
}

// An empty set deletes every file in the folder; subfolders are not listed and stay.
void FileWallpaperPhotos::keepOnly(const QSet<QString>& names) {
    const QDir dir(folder_);
    if (!dir.exists()) return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!names.contains(entry.fileName())) QFile::remove(entry.absoluteFilePath());
}

std::optional<QString> MemoryWallpaperPhotos::keep(const QString& path) {
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    // The counter rises before use, so names start at 1 and do not repeat within one store.
    const QString name = wallpaperPhotoName(path, ++counter_);
    photos_.insert(name, *bytes);
    return name;
}

QString MemoryWallpaperPhotos::keepBytes(const QByteArray& bytes, const QString& extension) {
    const QString name = wallpaperPhotoName(QStringLiteral("photo.") + extension, ++counter_);
    photos_.insert(name, bytes);
    return name;
}

std::optional<QByteArray> MemoryWallpaperPhotos::read(const QString& name) {
    const auto it = photos_.constFind(name);
    if (it == photos_.constEnd()) return std::nullopt;
    return *it;
}

void MemoryWallpaperPhotos::keepOnly(const QSet<QString>& names) {
    // The iterator returned by erase continues the walk, as the erased one is no longer valid.
    for (auto it = photos_.begin(); it != photos_.end();)
        it = names.contains(it.key()) ? std::next(it) : photos_.erase(it);
}

const Provider<std::shared_ptr<WallpaperPhotos>> wallpaperPhotosProvider(
    QStringLiteral("wallpaperPhotosProvider"),
    [](Ref&) -> std::shared_ptr<WallpaperPhotos> { return std::make_shared<MemoryWallpaperPhotos>(); });

} // namespace tolm
