/*
 * The modification time of a cached file serves as its time of last use: markUsed refreshes it,
 * and trimDirectory judges age and order by it. Trimming therefore follows real use only if
 * callers mark the files they read. The current time is passed in by the caller, while
 * clearDirectory ignores times and goes by path alone.
 */
#include "data/local_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>
#include <vector>

namespace tolm {

namespace {

constexpr qint64 kDayMs = 86400000;

} // namespace

void markUsed(const QString& file, const QDateTime& now) {
    const QFileInfo info(file);
    if (!info.exists()) return;
    // A time stamp in the future gives a negative distance, so such a file is left as it is too.
    if (info.lastModified().msecsTo(now) < kDayMs) return;
    QFile f(file);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(now, QFileDevice::FileModificationTime);
}

void clearDirectory(const QString& folder, const QStringList& keep) {
    QDir dir(folder);
    if (!dir.exists()) return;
    std::set<QString> kept;
    // Both sides are made absolute and cleaned before the comparison, so a kept "c/x/../a" matches
    // the entry "c/a".
    for (const auto& k : keep) kept.insert(QDir::cleanPath(QFileInfo(k).absoluteFilePath()));
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const auto& entry : entries) {
        if (kept.count(QDir::cleanPath(entry.absoluteFilePath()))) continue;
        // A link to a folder also reports isDir(), so links are tested first: the link goes and
        // its target keeps its contents.
        if (entry.isSymLink() || !entry.isDir()) QFile::remove(entry.absoluteFilePath());
        else QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

std::int64_t trimDirectory(const QString& folder, std::optional<std::chrono::milliseconds> maxAge,
                           std::optional<std::int64_t> maxBytes, const QDateTime& now) {
    if (!maxAge && !maxBytes) return 0;
    struct Entry {
        QString path;
        qint64 size;
        QDateTime used;
    };
    std::vector<Entry> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isFile()) continue;
        const QDateTime used = info.lastModified();
        if (!used.isValid()) continue;
        // A skipped download does not count towards the total either.
        if (info.fileName().endsWith(QLatin1String(".part")) && used.msecsTo(now) < kDayMs) continue;
        files.push_back({info.absoluteFilePath(), info.size(), used});
    }
    std::stable_sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    std::int64_t total = 0;
    for (const auto& f : files) total += f.size;
    std::int64_t removed = 0;
    std::set<QString> folders;
    for (const auto& f : files) {
        const bool old = maxAge && f.used.msecsTo(now) > maxAge->count();
        const bool over = maxBytes && total > *maxBytes;
        if (!old && !over) continue;
        // A file that stays keeps its bytes in the total, so newer files may go in its place. With
        // maxBytes 100 and sizes 50, 40, 30 from the oldest, the total of 120 drops to 70 after
        // the first and the rest stay.
        if (!QFile::remove(f.path)) continue;
        total -= f.size;
        removed += f.size;
        folders.insert(QFileInfo(f.path).absolutePath());
    }
    const QString top = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Only folders that lost a file are tried, and the top folder stays even when empty.
    for (const auto& dir : folders)
        if (QDir::cleanPath(dir) != top && QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QDir().rmdir(dir);
    return removed;
}

} // namespace tolm
