#pragma once
// The desktop's media probe: a local video's shown size, length and a
// still, read with the video engine's media back end (Qt Multimedia) before
// the video is sent; and the completion of an outgoing file with them.

#include "data/models.h"
#include "features/media/media_slots.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tolm {

// Reads the media's own facts (picture size, rotation, length) and its
// first picture; nothing for a file that is no video, that no decoder reads,
// or that tells nothing within the limit.
class EngineMediaProbe final : public MediaProbe {
public:
    explicit EngineMediaProbe(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) : limit_(limit) {}
    QCoro::Task<std::optional<VideoInfo>> video(QString path) override;

private:
    std::chrono::milliseconds limit_;
};

// A rotation of 90 or 270 degrees shows the coded picture on its side.
VideoInfo rotatedVideoInfo(VideoInfo info, int rotationDegrees);

// A video by its MIME type as written ("video/..."), else by the lower-case
// extension of its name (.mp4, .mov, .m4v, .3gp, .webm, .mkv).
bool isVideoFile(const OutgoingFile& file);

// A video going out as media gets the probe's size, length and still; a file
// that is no video, one sent as a document, or one the probe cannot read
// comes back unchanged.
QCoro::Task<OutgoingFile> withVideoInfo(OutgoingFile file, MediaProbe& probe);

} // namespace tolm
