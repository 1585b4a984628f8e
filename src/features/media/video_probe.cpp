/*
 * Reads a local video's size, length and first picture by playing it without sound until a frame
 * arrives, then copies these facts into an outgoing file. A picture, an error, the end of the
 * media and a timer compete to end a probe; the first to answer wins and the others are ignored.
 * The coroutine owns the player and waits for that answer. Without multimedia in the build a probe
 * yields nothing, and the file goes out as it came.
 */
#include "features/media/video_probe.h"

#include "base/completion.h"
#include "platform/media_back_end.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QUrl>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

#include <memory>

namespace tolm {

namespace {

constexpr int kProbeStillQuality = 85;

#ifdef TOLM_HAVE_MULTIMEDIA

// One probe's player, kept until it answers.
struct ProbeReading {
    QMediaPlayer player;
    QVideoSink sink;
    QTimer limit;
    Completion<std::optional<VideoInfo>> done;
    QSize coded;       // the media's own picture size, when it tells one
    int rotation = 0;  // degrees
    bool loaded = false;

    void answer(std::optional<VideoInfo> info) {
        if (done.done()) return;
        player.stop();
        done.complete(std::move(info));
    }
    // Prefers the size the media states and falls back to the still's; with neither there is no
    // answer. A picture that cannot be encoded costs only the still, not the size and length.
    std::optional<VideoInfo> fromFacts(const QImage& still) const {
        VideoInfo info;
        const QSize size = coded.isValid() && !coded.isEmpty() ? coded : still.size();
        if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
        info.width = size.width();
        info.height = size.height();
        info.duration = std::chrono::milliseconds(std::max<qint64>(0, player.duration()));
        if (!still.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (still.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kProbeStillQuality)) {
                info.still = bytes;
                info.stillWidth = still.width();
                info.stillHeight = still.height();
            }
        }
        // Turns width and height only; stillWidth and stillHeight stay those of the encoded
        // picture.
        return rotatedVideoInfo(info, rotation);
    }
};

#endif

} // namespace

// A negative or oversized angle is first brought into 0 to 359: -90 gives 270 and 450 gives 90, so
// 1920x1080 becomes 1080x1920 in both cases.
VideoInfo rotatedVideoInfo(VideoInfo info, int rotationDegrees) {
    const int turn = ((rotationDegrees % 360) + 360) % 360;
    if (turn == 90 || turn == 270) std::swap(info.width, info.height);
    return info;
}

QCoro::Task<std::optional<VideoInfo>> EngineMediaProbe::video(QString path) {
    if (!QFileInfo(path).isFile()) co_return std::nullopt;
#ifndef TOLM_HAVE_MULTIMEDIA
    co_return std::nullopt;
#else
    // Asked before a QMediaPlayer is constructed, as ProbeReading builds one.
    if (!mediaBackEndLoads()) co_return std::nullopt;
    auto reading = std::make_unique<ProbeReading>();
    ProbeReading* r = reading.get();
    if (!r->player.isAvailable()) co_return std::nullopt;
    r->player.setVideoSink(&r->sink);  // no audio output: the probe is silent
    // The handlers use the bare pointer r; their context objects are members of the same reading,
    // so the connections end with it.
    QObject::connect(&r->sink, &QVideoSink::videoFrameChanged, &r->sink, [r](const QVideoFrame& frame) {
        if (r->done.done() || !frame.isValid()) return;
        const QImage image = frame.toImage();
        if (!image.isNull()) r->answer(r->fromFacts(image));
    });
    QObject::connect(&r->player, &QMediaPlayer::errorOccurred, &r->player,
                     [r](QMediaPlayer::Error, const QString&) { r->answer(std::nullopt); });
    QObject::connect(&r->player, &QMediaPlayer::mediaStatusChanged, &r->player, [r](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            r->answer(std::nullopt);
        } else if (status == QMediaPlayer::LoadedMedia && !r->loaded) {
            // The status can be reported more than once; the flag lets the facts be read and play
            // started only once.
            r->loaded = true;
            if (!r->player.hasVideo()) {
                r->answer(std::nullopt);
                return;
            }
            const QMediaMetaData meta = r->player.metaData();
            r->coded = meta.value(QMediaMetaData::Resolution).toSize();
            r->rotation = meta.value(QMediaMetaData::Orientation).toInt();
            // The first picture is the still.
            r->player.play();
        } else if (status == QMediaPlayer::EndOfMedia) {
            // The media ended without a usable picture, so only a size it stated itself can make
            // an answer.
            r->answer(r->fromFacts(QImage()));
        }
    });
    r->limit.setSingleShot(true);
    QObject::connect(&r->limit, &QTimer::timeout, &r->limit, [r] {
        // What the media told of itself still counts.
        r->answer(r->loaded ? r->fromFacts(QImage()) : std::nullopt);
    });
    // Started before the source is set, so the limit covers opening as well as decoding.
    r->limit.start(int(limit_.count()));
    r->player.setSource(QUrl::fromLocalFile(path));
    auto waiting = r->done.wait();
    std::optional<VideoInfo> info = co_await std::move(waiting);
    co_return info;
#endif
}

bool isVideoFile(const OutgoingFile& file) {
    // A MIME type that is present decides alone: application/octet-stream with the name clip.mp4
    // is no video.
    if (file.mimeType && !file.mimeType->isEmpty()) return file.mimeType->startsWith(QLatin1String("video/"));
    const QString name = file.name.toLower();
    for (const char* ext : {".mp4", ".mov", ".m4v", ".3gp", ".webm", ".mkv"})
        if (name.endsWith(QLatin1String(ext))) return true;
    return false;
}

QCoro::Task<OutgoingFile> withVideoInfo(OutgoingFile file, MediaProbe& probe) {
    if (file.asDocument || !isVideoFile(file)) co_return file;
    auto probing = probe.video(file.path);
    const std::optional<VideoInfo> info = co_await std::move(probing);
    if (!info) co_return file;
    file.width = info->width;
    file.height = info->height;
    // A length of 0 leaves the duration the file already had.
    if (info->duration.count() > 0) file.duration = info->duration;
    if (info->still) {
        file.still = info->still;
        file.stillWidth = info->stillWidth.value_or(0);
        file.stillHeight = info->stillHeight.value_or(0);
    }
    co_return file;
}

} // namespace tolm
