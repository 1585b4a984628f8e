#pragma once
// File helpers shared by every store: whole-file writes that never leave a
// half-written file behind, and private files for secrets and message text.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolm {

enum class FileAccess {
    shared,  // default permissions (umask)
    owner,   // mode 0600; parent folders created with mode 0700
};

// Writes data to path + suffix, flushes it and renames it over path.
// Returns false (and leaves any old file intact) on failure.
bool writeFileAtomically(const QString& path, const QByteArray& data,
                         FileAccess access = FileAccess::owner,
                         const QString& suffix = QStringLiteral(".part"));

// Creates the folder and its missing parents; new folders get mode 0700 when
// access is owner. Returns false when the folder does not exist afterwards.
bool makeFolder(const QString& path, FileAccess access = FileAccess::owner);

// The whole file, or none when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

// Reduces a file name that came from outside to a safe base name: no path
// separators, no control characters, not "." or "..". Empty input gives
// fallback.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("file"));

} // namespace tolm
