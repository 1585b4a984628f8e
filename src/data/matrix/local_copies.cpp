#include "data/matrix/local_copies.h"

#include "data/matrix/media_cache.h"
#include "data/matrix/media_keys.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tolm::matrix_service {

namespace {

QString normal(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Whether path lies below folder (not the folder itself).
bool below(const QString& path, const QString& folder) {
    const QString f = normal(folder);
    return normal(path).startsWith(f + QLatin1Char('/'));
}

const QRegularExpression& pickerFolder() {
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return re;
}

} // namespace

LocalCopies::LocalCopies(QString cacheDir, QString mediaDir)
    : cacheDir_(std::move(cacheDir)), mediaDir_(std::move(mediaDir)) {}

std::optional<QString> LocalCopies::pathOf(const QString& txid) const {
    auto it = paths_.find(txid);
    if (it == paths_.end()) return std::nullopt;
    return it->second;
}

std::optional<QString> LocalCopies::take(const QString& txid) {
    auto it = paths_.find(txid);
    if (it == paths_.end()) return std::nullopt;
    QString path = std::move(it->second);
    paths_.erase(it);
    return path;
}

bool LocalCopies::sentFrom(const QString& path) const {
    const QString p = normal(path);
    for (const auto& [txid, kept] : paths_)
        if (normal(kept) == p) return true;
    return false;
}

QString LocalCopies::cacheFile(const QString& eventId, const QString& name) const {
    // The event's folder as the media part names it, so that the copy is the attachment it finds.
    return QDir(mediaDir_).filePath(media::cacheName(eventId) + QLatin1Char('/') + media::safeFileName(name));
}

bool LocalCopies::isSendCopy(const QString& path) const {
    if (path.isEmpty() || cacheDir_.isEmpty()) return false;
    if (!below(path, cacheDir_)) return false;
    return mediaDir_.isEmpty() || !below(path, mediaDir_);
}

void LocalCopies::dropSendCopy(const QString& path) const {
    if (isSendCopy(path)) QFile::remove(path);
}

void LocalCopies::dropEmptyParent(const QString& path) const {
    const QString parent = QFileInfo(path).absolutePath();
    if (!below(parent, cacheDir_)) return;
    QDir dir(parent);
    if (dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(parent);
}

void LocalCopies::dropPickerOriginal(const QString& path) const {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.startsWith(QLatin1String("scaled_")) || normal(info.absolutePath()) != normal(cacheDir_)) return;
    const QString unscaled = name.mid(7);
    if (unscaled.isEmpty()) return;
    const auto folders = QDir(cacheDir_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto& folder : folders) {
        if (!pickerFolder().match(folder.fileName()).hasMatch()) continue;
        const QString candidate = QDir(folder.absoluteFilePath()).filePath(unscaled);
        if (sentFrom(candidate)) continue;
        if (QFileInfo::exists(candidate) && QFile::remove(candidate)) dropEmptyParent(candidate);
    }
}

void LocalCopies::dropCopy(const QString& path) const {
    dropSendCopy(path);
    dropEmptyParent(path);
    dropPickerOriginal(path);
}

void LocalCopies::delivered(const QString& txid, const QString& eventId, const QString& name) {
    const auto path = pathOf(txid);
    if (!path || !isSendCopy(*path)) return;
    const QString target = cacheFile(eventId, name);
    const bool moved = makeFolder(QFileInfo(target).absolutePath()) &&
                       (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::rename(*path, target);
    if (moved) {
        paths_[txid] = target;
    } else {
        paths_.erase(txid);
        dropSendCopy(*path);
    }
    dropEmptyParent(*path);
    dropPickerOriginal(*path);
}

void LocalCopies::discard(const QString& txid) {
    if (auto path = take(txid)) dropCopy(*path);
}

void LocalCopies::discardPrepared(const QString& txid, const QString& path) {
    paths_.erase(txid);
    dropCopy(path);
}

} // namespace tolm::matrix_service
