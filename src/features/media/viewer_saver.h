#pragma once
// Saving a received media file into a folder the user keeps: the name, which
// another user chose, is first reduced to a safe base name of a length the
// file system takes; an existing file is never overwritten, the copy gets
// " (1)", " (2)" ... before its extension instead.

#include <QString>

#include <optional>

namespace tolm {

// The name to save under: the safe base name of the trimmed path ("media"
// when nothing is left), with the MIME type's extension added when the
// name's own extension gives no known type.
QString savedName(const QString& path, const std::optional<QString>& mimeType);

// The longest file name written, in UTF-8 bytes.
inline constexpr int kMaxSavedNameBytes = 255;

// The name cut to kMaxSavedNameBytes with room for suffix, keeping a short
// extension and never splitting a character.
QString fittedName(const QString& name, const QString& suffix = {});

// Copies file into folder (made when missing) under name made safe; the path
// written, or none when the folder cannot be made or the copy fails.
std::optional<QString> saveUnder(const QString& folder, const QString& file, const QString& name);

} // namespace tolm
