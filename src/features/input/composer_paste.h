#pragma once
// Ctrl+V in the input bar: copied files go as attachments, a copied picture is
// written to a private "pasted" folder and goes as one, anything else is
// pasted as plain text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace tolm {

struct PasteSource {
    QStringList files;  // local paths
    QByteArray image;   // PNG bytes
    QString text;
};

struct PasteResult {
    QStringList files;              // attachments to send
    std::optional<QString> text;    // plain text to insert
    bool operator==(const PasteResult&) const = default;
};

PasteSource pasteSourceOf(const QMimeData* data);

// The user's own folder for pasted pictures (mode 0700), never a shared
// temporary folder.
QString pastedImagesFolder();

// Files first, then the picture (written as "image-<ms>.png" into folder),
// then text. A picture that cannot be written falls back to the text.
PasteResult pasteFrom(const PasteSource& source, const QString& folder, qint64 nowMs);

} // namespace tolm
