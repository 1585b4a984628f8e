/*
 * Turns a name chosen by someone else into one the file system takes, and copies a file under it
 * without replacing anything. saveUnder() builds each numbered candidate with fittedName(), which
 * shortens the base so that the number and the extension still fit.
 */
#include "features/media/viewer_saver.h"

#include "data/media_still.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace tolm {
namespace {

// The part of a name from its last dot, when it is a short extension.
qsizetype savedExtensionAt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that only starts with a dot has no extension, and an ending over 16 characters, dot
    // included, counts as part of the base.
    if (dot <= 0 || name.size() - dot > 16) return -1;
    return dot;
}

QString savedCutToBytes(const QString& text, qsizetype bytes) {
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one step, so a cut never leaves half of it.
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(i, step).toUtf8().size();
        if (used + size > bytes) break;
        out += text.mid(i, step);
        used += size;
        i += step;
    }
    return out;
}

} // namespace

QString savedName(const QString& path, const std::optional<QString>& mimeType) {
    QString name = safeFileName(path.trimmed(), QStringLiteral("media"));
    if (!mimeOfName(name) && mimeType && !mimeType->isEmpty()) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(*mimeType);
        if (type.isValid() && !type.preferredSuffix().isEmpty()) name += QLatin1Char('.') + type.preferredSuffix();
    }
    return name;
}

QString fittedName(const QString& name, const QString& suffix) {
    const qsizetype room = kMaxSavedNameBytes - suffix.toUtf8().size();
    const qsizetype dot = savedExtensionAt(name);
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    if ((base + extension).toUtf8().size() <= room) return base + suffix + extension;
    // For " (1)" and ".jpg" the room is 255 - 4 = 251, which leaves the base 247 bytes.
    return savedCutToBytes(base, room - extension.toUtf8().size()) + suffix + extension;
}

std::optional<QString> saveUnder(const QString& folder, const QString& file, const QString& name) {
    if (!QFileInfo(file).isFile() || !QDir().mkpath(folder)) return std::nullopt;
    const QString safe = safeFileName(name, QStringLiteral("media"));
    const QDir dir(folder);
    for (int n = 0; n < 10000; ++n) {
        const QString suffix = n == 0 ? QString() : QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        const QString candidate = dir.filePath(fittedName(safe, suffix));
        // exists() follows links and says no for a dangling one, hence the second test.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) continue;
        // QFile::copy never replaces an existing file: one that appeared
        // meanwhile sends us on to the next name.
        if (QFile::copy(file, candidate)) return candidate;
        // A failed copy with nothing at the candidate's path is a real failure, so further names
        // are not tried.
        if (!QFileInfo::exists(candidate)) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tolm
