#pragma once
// A local picture's size and a small copy of it, so that a picture sent as a
// photo carries "w", "h" and a thumbnail as other clients expect: they show
// the thumbnail in the timeline and fetch the whole file only when opened.
// The reading decodes the picture: call it off the UI thread.

#include "data/models.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolm {

struct PictureFacts {
    int width = 0;  // as shown, the orientation applied
    int height = 0;
    QByteArray thumbnail;  // JPEG, fits kThumbnailBox; empty when it cannot be made
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// The box a thumbnail fits in, the size other clients make.
inline constexpr int kThumbnailWidth = 800;
inline constexpr int kThumbnailHeight = 600;

// The facts of the picture at path; none when it is no picture Qt can read.
// Any thread.
std::optional<PictureFacts> readPictureFacts(const QString& path);

// The file with the facts it lacks: its width and height, and the thumbnail
// as its still. A file that has a still keeps it.
OutgoingFile withPictureFacts(OutgoingFile file, const PictureFacts& facts);

} // namespace tolm
