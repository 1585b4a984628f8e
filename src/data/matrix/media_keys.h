#pragma once
// Names on disk for what the chat service caches and downloads: the key that
// names a cached media item or an event's folder, and the base name of a
// downloaded attachment.

#include <QString>

namespace tolm::media {

// The cache key of a media address or an event id: a non-empty name made only
// of A-Z, a-z, 0-9, "_" and "-", never "." or "..", and never the same for two
// different inputs. Letters, digits and "-" stay as they are; every other
// UTF-16 unit becomes "_" + two hex digits (below 0x100) or "_u" + four hex
// digits, so "mxc://s1/a.b" gives "mxc_3a_2f_2fs1_2fa_2eb". A key longer than
// 200 characters is replaced by "_h" + the SHA-256 of the input in hex. The
// empty input gives "_".
QString mediaCacheKey(const QString& input);

// A safe base name for a file name that came from another user: the part
// after the last "/" or "\", trimmed; control characters and < > : " | ? *
// replaced by "_"; "file" for an empty name, "." or ".."; cut to 200 UTF-8
// bytes by fitFileName.
QString safeFileName(const QString& name);

// The name unchanged when its UTF-8 form has at most 200 bytes; otherwise
// the stem cut on a code point boundary so that stem and extension (up to two
// parts of 1 to 8 letters or digits, not starting the name) fit in 200 bytes,
// trailing white space of the stem removed.
QString fitFileName(const QString& name);

} // namespace tolm::media
