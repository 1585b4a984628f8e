#pragma once
// Caps on pictures that are read into memory and decoded. A file over its
// byte cap, or a picture whose header names more pixels than the pixel cap,
// is refused from its size and header alone, before anything is allocated
// for its contents.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <QtGlobal>

namespace tolm {

// Thumbnails, avatars, profile pictures and the pictures of link previews:
// no more than the in-memory byte caches keep of one entry.
inline constexpr qint64 kMaxSmallPictureBytes = qint64(16) << 20;
// A message's whole picture or a sticker's file, read into memory whole.
inline constexpr qint64 kMaxWholePictureBytes = qint64(100) << 20;
// The most pixels a stored picture (or one frame of an animation) may have
// to be decoded at all.
inline constexpr qint64 kMaxPicturePixels = qint64(64) << 20;

enum class PictureFit {
    fits,
    tooManyBytes,
    tooManyPixels,
};

// Whether a stored size is within the pixel cap (an empty or invalid size is not).
bool withinPixelCap(QSize stored);

// A file by its size on disk and its picture header; a file that holds no
// picture the reader knows (a Lottie file, a video) counts by its bytes alone.
PictureFit pictureFileFit(const QString& path, qint64 maxBytes);
// The same for bytes in memory.
PictureFit pictureBytesFit(const QByteArray& bytes, qint64 maxBytes);

} // namespace tolm
