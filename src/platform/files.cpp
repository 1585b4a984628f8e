/*
 * Creates folders, replaces whole files through a temporary file beside the target, reads files
 * back and cleans file names, with one access choice covering a written file and the folders made
 * for it.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolm {

bool makeFolder(const QString& path, FileAccess access) {
    QFileInfo info(path);
    if (info.isDir()) return true;
    // Create parents one at a time so each new level gets the right mode.
    const QString parent = info.absolutePath();
    // The root is its own parent, which ends the recursion.
    if (parent != info.absoluteFilePath() && !QFileInfo(parent).isDir()
        && !makeFolder(parent, access))
        return false;
    const mode_t mode = access == FileAccess::owner ? 0700 : 0777;
    // EEXIST is no failure, as another process may have made the folder since the check; the last
    // line settles whether it is a folder.
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), mode) != 0
        && errno != EEXIST)
        return false;
    return QFileInfo(path).isDir();
}

bool writeFileAtomically(const QString& path, const QByteArray& data, FileAccess access,
                         const QString& suffix) {
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath(), access)) return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray temp = QFile::encodeName(info.absoluteFilePath() + suffix);
    const mode_t mode = access == FileAccess::owner ? 0600 : 0666;
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // open ignores its mode for a temporary file that already exists, so the mode is set again
    // before data goes in.
    if (access == FileAccess::owner) ::fchmod(fd, 0600);
    qsizetype written = 0;
    bool ok = true;
    while (written < data.size()) {
        // write may take fewer bytes than asked; the loop goes on from there.
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += n;
    }
    // The data must be on disk before the rename, or a crash could leave the target incomplete.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temp.constData());
    return ok;
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QString safeFileName(const QString& name, const QString& fallback) {
    QString base = name;
    // Both separators count on any platform: "a/b\c.txt" gives "c.txt".
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) base = base.mid(cut + 1);
    QString clean;
    clean.reserve(base.size());
    for (QChar c : base)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean.append(c);
    clean = clean.trimmed();
    // Tested after trimming, so " .. " gives the fallback too.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    return clean;
}

} // namespace tolm
