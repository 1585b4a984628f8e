#pragma once
// A local video's first frame, size and length, read with Qt Multimedia, so
// that a video sent as a video carries its still (the thumbnail of the
// message), its width, height and duration. Where Qt Multimedia or a decoder
// for the file is missing, the reading fails with noDecoder and the caller
// sends the file without them.

#include "data/models.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace tolm {

struct VideoFacts {
    QByteArray still;  // the first frame as JPEG
    int width = 0;     // of the frame, in pixels
    int height = 0;
    std::chrono::milliseconds duration{0};  // 0: not known
};

class VideoFactsFailed : public std::runtime_error {
public:
    enum class Why { noDecoder, unreadable, timedOut };
    VideoFactsFailed(Why why, const QString& what) : std::runtime_error(what.toStdString()), why_(why) {}
    Why why() const { return why_; }

private:
    Why why_;
};

// Reads the facts of the video at path, waiting no longer than limit; runs on
// the calling thread's event loop (the decoding itself on Qt Multimedia's
// threads). Throws VideoFactsFailed.
QCoro::Task<VideoFacts> readVideoFacts(QString path,
                                       std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

// A video file (by its MIME type, or the one of its name) that is not sent as
// a document and has no still yet gets its still, and the width, height and
// duration it lacks; any other file comes back unchanged. Throws
// VideoFactsFailed when the video cannot be read.
QCoro::Task<OutgoingFile> withVideoFacts(OutgoingFile file);
// The same, but a video that cannot be read comes back unchanged (sent
// without its still).
QCoro::Task<OutgoingFile> withVideoFactsOrSame(OutgoingFile file);

// The length of the sound file at path, waiting no longer than limit; runs
// on the calling thread's event loop. Throws VideoFactsFailed.
QCoro::Task<std::chrono::milliseconds> readSoundLength(QString path,
                                                       std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
// A music file (MP3 or MP4 audio, which goes as audio) that is not sent as a
// document and has no duration gets its length; any other file, and one
// whose length cannot be read, comes back unchanged.
QCoro::Task<OutgoingFile> withMusicLengthOrSame(OutgoingFile file);

// The MIME type that a file name's extension gives; none when it gives none.
std::optional<QString> mimeOfName(const QString& name);
// A file of this machine to send: its path, name and the type of its name.
OutgoingFile localOutgoingFile(QString path, QString name);

// The JPEG quality of a still.
inline constexpr int kStillQuality = 85;

} // namespace tolm
