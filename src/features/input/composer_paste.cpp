/*
 * Collects the forms in which the clipboard offers its content, then picks one of them to paste.
 * Reading and choosing are separate steps, so the choice works on plain values, with the folder
 * and time passed in.
 */
#include "features/input/composer_paste.h"

#include "platform/app_places.h"
#include "platform/files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tolm {

PasteSource pasteSourceOf(const QMimeData* data) {
    PasteSource source;
    if (!data) return source;
    if (data->hasUrls()) {
        // Web links and folders are left out; a copied link can still be pasted as its text.
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) source.files.push_back(url.toLocalFile());
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        // A picture that cannot be decoded leaves the bytes empty, which pasteFrom() takes as no
        // picture.
        if (!image.isNull()) {
            QBuffer buffer(&source.image);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
    }
    if (data->hasText()) source.text = data->text();
    return source;
}

QString pastedImagesFolder() { return AppPlaces::cacheSubfolder(QStringLiteral("pasted")); }

PasteResult pasteFrom(const PasteSource& source, const QString& folder, qint64 nowMs) {
    PasteResult result;
    if (!source.files.isEmpty()) {
        result.files = source.files;
        return result;
    }
    if (!source.image.isEmpty() && makeFolder(folder, FileAccess::owner)) {
        const QString path = QDir(folder).filePath(QStringLiteral("image-%1.png").arg(nowMs));
        if (writeFileAtomically(path, source.image, FileAccess::owner)) {
            result.files = {path};
            return result;
        }
    }
    // The text stays unset rather than empty when there is nothing to paste.
    if (!source.text.isEmpty()) result.text = source.text;
    return result;
}

} // namespace tolm
