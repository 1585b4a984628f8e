#pragma once
// A photo story is posted as a 1080 x 1920 JPEG whatever the photo's shape:
// the photo is scaled to fit whole and centred, and the space around it is a
// vertical gradient from the mean colour of its top tenth to that of its
// bottom tenth, so a wide photo looks continued. The composer shows the same
// gradient behind its preview.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace tolm {

inline constexpr QSize kStoryFrameSize{1080, 1920};

struct StoryGradient {
    QColor top{Qt::black};
    QColor bottom{Qt::black};

    bool operator==(const StoryGradient&) const = default;
};

// Where a picture of that size is drawn inside the frame.
QRectF storyPhotoRect(QSizeF size);

// The gradient of a picture from its raw RGBA bytes (4 a pixel, rows top to
// bottom). Each band is sampled on a grid of at most 8 rows by 32 columns,
// so the cost does not grow with the picture.
StoryGradient storyGradientOf(const unsigned char* rgba, std::size_t bytes, int width, int height);
StoryGradient storyGradientOf(const QImage& image);

// The 1080 x 1920 frame of the picture.
QImage renderStoryFrame(const QImage& image);

struct StoryFrame {
    StoryGradient colors;
    QString path;  // the saved JPEG
    QString name;
    int width = 0;
    int height = 0;

    bool operator==(const StoryFrame&) const = default;
};

// Decodes the photo at path (within the picture caps), renders its frame and
// saves it as a JPEG named after name (its extension made ".jpg") in a fresh
// folder under folder. None when the photo cannot be decoded; a failure to
// save throws std::runtime_error. Runs on any thread.
std::optional<StoryFrame> storyFrameOf(const QString& name, const QString& path, const QString& folder);

// Where frames are saved: a private folder of the cache.
QString storyFramesFolder();
// Removes the frame's own folder (a frame not posted after all).
void dropStoryFrame(const StoryFrame& frame, const QString& folder);
// Removes the frame folders under folder older than a day: their uploads are over.
void pruneStoryFrames(const QString& folder, const QDateTime& now);

} // namespace tolm
