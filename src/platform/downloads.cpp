/*
 * Copies a received file into a folder without overwriting what is there, and hands paths to the
 * desktop. keepIn tries one name after another and uses sameFileContent to tell an earlier copy
 * from a different file of that name.
 */
#include "platform/downloads.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace tolm {
namespace {

constexpr qint64 kWholeCompareLimit = 8 * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;

std::optional<QByteArray> chunkAt(const QString& path, qint64 offset, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return std::nullopt;
    QByteArray bytes = file.read(length);
    // A short read counts as a failure, so a file that shrank after its size was taken is not
    // reported as equal.
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QString> downloadsFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty()) return std::nullopt;
    return QDir(base).filePath(QStringLiteral("Tolm by Vantor"));
}

bool sameFileContent(const QString& a, const QString& b) {
    const qint64 length = QFileInfo(a).size();
    if (length != QFileInfo(b).size()) return false;
    if (length <= kWholeCompareLimit) {
        const auto x = chunkAt(a, 0, length);
        const auto y = chunkAt(b, 0, length);
        return x && y && *x == *y;
    }
    // For a file of 10 MiB, 10,485,760 bytes, the chunks start at 0 and 10,420,224; a difference
    // between them goes unnoticed.
    for (const qint64 offset : {qint64{0}, length - kChunk}) {
        const qint64 size = std::min(kChunk, length - offset);
        const auto x = chunkAt(a, offset, size);
        const auto y = chunkAt(b, offset, size);
        if (!x || !y || *x != *y) return false;
    }
    return true;
}

QString keepIn(const QString& folder, const QString& file) {
    if (!QDir().mkpath(folder)) throw FileSystemError("cannot make the folder " + folder.toStdString());
    const QString name = QFileInfo(file).fileName();
    // Only the last dot counts: "a.tar.gz" becomes "a.tar (1).gz". A name without a dot gets the
    // number at its end.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QDir dir(folder);
    // Ends at the first name that is free or already holds the same content, so keeping one file
    // twice returns the same path.
    for (int n = 0;; ++n) {
        const QString candidate =
            dir.filePath(n == 0 ? name : base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension);
        if (!QFileInfo::exists(candidate)) {
            if (!QFile::copy(file, candidate)) throw FileSystemError("cannot copy to " + candidate.toStdString());
            return candidate;
        }
        if (sameFileContent(file, candidate)) return candidate;
    }
}

bool openWithDesktop(const QString& path) {
    if (!QFileInfo(path).isAbsolute()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<bool> showInFileManager(QString path) {
    if (!QFileInfo(path).isAbsolute()) co_return false;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    // The signal is awaited only while the call is pending; a call that failed at once is already
    // finished, and waiting for its signal might never end.
    if (!watcher.isFinished()) {
        auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await std::move(finished);
    }
    // An error reply, such as no service of that name, arrives here as false.
    co_return !watcher.isError();
}

} // namespace tolm
