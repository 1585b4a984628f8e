/*
 * Reads facts out of local media files by driving a QMediaPlayer from a coroutine, and fills them
 * into files about to be sent. Each reader connects the player's signals to one completion, starts
 * a time limit and suspends until an outcome arrives. The routines above the readers pick the
 * files that qualify by MIME type and fill in what is missing. Failures travel as
 * VideoFactsFailed: withVideoFacts passes them on, while the two OrSame routines swallow them.
 * Built without Qt Multimedia, both readers throw instead of reading.
 */
#include "data/media_still.h"

#include "base/completion.h"
#include "content/message_content.h"
#include "platform/media_back_end.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

#include <memory>

namespace tolm {

namespace {

using Why = VideoFactsFailed::Why;

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the frame is brought to an opaque format before it is encoded.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kStillQuality);
    return bytes;
}

#ifdef TOLM_HAVE_MULTIMEDIA

// One reading: the player, its sink and the outcome, kept alive until the
// first frame, a failure or the time limit.
struct Reading {
    QMediaPlayer player;
    QVideoSink sink;
    QTimer limit;
    Completion<VideoFacts> done;

    void fail(Why why, const QString& text) {
        // The first outcome wins: a late error, status change or timeout finds the completion
        // settled and does nothing.
        if (done.done()) return;
        player.stop();
        // Comes last, because settling the outcome lets the waiting reader run to its end, and
        // that destroys this object.
        done.fail(std::make_exception_ptr(VideoFactsFailed(why, text)));
    }
};

// One length reading: the player and the outcome, kept alive until the
// length, a failure or the time limit.
struct SoundReading {
    QMediaPlayer player;
    QTimer limit;
    Completion<std::chrono::milliseconds> done;

    void fail(Why why, const QString& text) {
        if (done.done()) return;
        player.stop();
        done.fail(std::make_exception_ptr(VideoFactsFailed(why, text)));
    }
};

#endif

} // namespace

QCoro::Task<VideoFacts> readVideoFacts(QString path, std::chrono::milliseconds limit) {
    if (!QFileInfo(path).isFile())
        throw VideoFactsFailed(Why::unreadable, QStringLiteral("video: no such file"));
#ifndef TOLM_HAVE_MULTIMEDIA
    (void)limit;
    // The file check above has already ruled out an empty path, so this throws. The co_return
    // below keeps the function a coroutine, so the exception reaches the caller through the task,
    // as in the other build.
    if (!path.isEmpty()) throw VideoFactsFailed(Why::noDecoder, QStringLiteral("video: no video decoder in this build"));
    co_return VideoFacts{};
#else
    // Asked before Reading is built, since that constructs a QMediaPlayer.
    if (!mediaBackEndLoads())
        throw VideoFactsFailed(Why::noDecoder, QStringLiteral("video: no video decoder is available"));
    // Owned by the coroutine frame, so it lives across the suspension. The handlers capture the
    // bare pointer; their context objects are members of Reading, so the connections end with it.
    auto reading = std::make_unique<Reading>();
    Reading* r = reading.get();
    if (!r->player.isAvailable())
        throw VideoFactsFailed(Why::noDecoder, QStringLiteral("video: no video decoder is available"));
    r->player.setVideoSink(&r->sink);
    QObject::connect(&r->sink, &QVideoSink::videoFrameChanged, &r->sink, [r](const QVideoFrame& frame) {
        // An invalid frame, or one that cannot be converted, is passed over; the reading goes on
        // until a usable frame, a failure or the limit.
        if (r->done.done() || !frame.isValid()) return;
        const QImage image = frame.toImage();
        if (image.isNull()) return;
        VideoFacts facts;
        facts.still = jpegOf(image);
        facts.width = image.width();
        facts.height = image.height();
        // A negative duration becomes 0, which stands for not known and makes withVideoFacts leave
        // the duration unset.
        facts.duration = std::chrono::milliseconds(std::max<qint64>(0, r->player.duration()));
        r->player.stop();
        r->done.complete(std::move(facts));
    });
    QObject::connect(&r->player, &QMediaPlayer::errorOccurred, &r->player,
                     [r](QMediaPlayer::Error error, const QString& text) {
                         // A format or resource error is what a missing decoder looks like.
                         const Why why = error == QMediaPlayer::FormatError ? Why::noDecoder : Why::unreadable;
                         r->fail(why, QStringLiteral("video: ") + (text.isEmpty() ? QStringLiteral("cannot be read") : text));
                     });
    // These cases end the reading early instead of letting it run into the time limit. End of
    // media after a frame was taken is harmless, because fail() ignores a settled outcome.
    QObject::connect(&r->player, &QMediaPlayer::mediaStatusChanged, &r->player, [r](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            r->fail(Why::noDecoder, QStringLiteral("video: the file cannot be decoded"));
        else if (status == QMediaPlayer::LoadedMedia && !r->player.hasVideo())
            r->fail(Why::unreadable, QStringLiteral("video: the file has no picture"));
        else if (status == QMediaPlayer::EndOfMedia)
            r->fail(Why::unreadable, QStringLiteral("video: no frame came"));
    });
    r->limit.setSingleShot(true);
    QObject::connect(&r->limit, &QTimer::timeout, &r->limit,
                     [r] { r->fail(Why::timedOut, QStringLiteral("video: no frame in time")); });
    // Started before the source is set, so the time spent loading counts against the limit as
    // well.
    r->limit.start(int(limit.count()));
    r->player.setSource(QUrl::fromLocalFile(path));
    // Frames reach the sink only during playback, so the video has to play; with no audio output
    // attached it makes no sound.
    r->player.play();
    auto waiting = r->done.wait();
    VideoFacts facts = co_await std::move(waiting);
    co_return facts;
#endif
}

QCoro::Task<std::chrono::milliseconds> readSoundLength(QString path, std::chrono::milliseconds limit) {
    if (!QFileInfo(path).isFile())
        throw VideoFactsFailed(Why::unreadable, QStringLiteral("sound: no such file"));
#ifndef TOLM_HAVE_MULTIMEDIA
    (void)limit;
    if (!path.isEmpty()) throw VideoFactsFailed(Why::noDecoder, QStringLiteral("sound: no decoder in this build"));
    co_return std::chrono::milliseconds(0);
#else
    if (!mediaBackEndLoads())
        throw VideoFactsFailed(Why::noDecoder, QStringLiteral("sound: no decoder is available"));
    auto reading = std::make_unique<SoundReading>();
    SoundReading* r = reading.get();
    if (!r->player.isAvailable())
        throw VideoFactsFailed(Why::noDecoder, QStringLiteral("sound: no decoder is available"));
    // Loading the file is enough: nothing is played.
    QObject::connect(&r->player, &QMediaPlayer::durationChanged, &r->player, [r](qint64 ms) {
        // A duration of 0 is not a length yet and is passed over; whether the file lacks one
        // altogether is decided once the media is loaded.
        if (!r->done.done() && ms > 0) r->done.complete(std::chrono::milliseconds(ms));
    });
    QObject::connect(&r->player, &QMediaPlayer::errorOccurred, &r->player,
                     [r](QMediaPlayer::Error error, const QString& text) {
                         const Why why = error == QMediaPlayer::FormatError ? Why::noDecoder : Why::unreadable;
                         r->fail(why, QStringLiteral("sound: ") + (text.isEmpty() ? QStringLiteral("cannot be read") : text));
                     });
    QObject::connect(&r->player, &QMediaPlayer::mediaStatusChanged, &r->player, [r](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            r->fail(Why::noDecoder, QStringLiteral("sound: the file cannot be decoded"));
        else if (status == QMediaPlayer::LoadedMedia && r->player.duration() > 0)
            r->done.complete(std::chrono::milliseconds(r->player.duration()));
        else if (status == QMediaPlayer::LoadedMedia)
            r->fail(Why::unreadable, QStringLiteral("sound: the file tells no length"));
    });
    r->limit.setSingleShot(true);
    QObject::connect(&r->limit, &QTimer::timeout, &r->limit,
                     [r] { r->fail(Why::timedOut, QStringLiteral("sound: no length in time")); });
    r->limit.start(int(limit.count()));
    r->player.setSource(QUrl::fromLocalFile(path));
    auto waiting = r->done.wait();
    const std::chrono::milliseconds length = co_await std::move(waiting);
    co_return length;
#endif
}

QCoro::Task<OutgoingFile> withMusicLengthOrSame(OutgoingFile file) {
    QString mime = file.mimeType.value_or(QString());
    // Both a missing and an empty type fall back to the file name's extension.
    if (mime.isEmpty()) mime = mimeOfName(file.name).value_or(QString());
    // Documents, files that already have a duration and types that are not music go back without
    // the file being opened.
    if (file.asDocument || file.duration || !musicTypeOf(mime)) co_return file;
    try {
        auto reading = readSoundLength(file.path);
        // Only VideoFactsFailed is caught around this; any other exception still reaches the
        // caller.
        file.duration = co_await std::move(reading);
    } catch (const VideoFactsFailed&) {
        // Sent without its length, as other clients tolerate.
    }
    co_return file;
}

std::optional<QString> mimeOfName(const QString& name) {
    // MatchExtension goes by the name alone, so the file need not exist and its content is not
    // looked at.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // For an unknown extension Qt answers with its default type, application/octet-stream; that
    // counts as no answer here.
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type.name();
}

OutgoingFile localOutgoingFile(QString path, QString name) {
    OutgoingFile file;
    // Has to come before name is moved from below.
    file.mimeType = mimeOfName(name);
    file.path = std::move(path);
    file.name = std::move(name);
    return file;
}

QCoro::Task<OutgoingFile> withVideoFacts(OutgoingFile file) {
    QString mime = file.mimeType.value_or(QString());
    if (mime.isEmpty()) mime = mimeOfName(file.name).value_or(QString());
    // A still that is already there ends the work, even when the size or duration is missing.
    if (file.asDocument || file.still || !mime.startsWith(QLatin1String("video/"))) co_return file;
    auto reading = readVideoFacts(file.path);
    const VideoFacts facts = co_await std::move(reading);
    file.still = facts.still;
    file.stillWidth = facts.width;
    file.stillHeight = facts.height;
    // Width and height are replaced as a pair, so that they describe one picture: a file with
    // width 640 and no height, whose frame is 1920 by 1080, gets 1920 by 1080 and not 640 by 1080.
    if (!file.width || !file.height) {
        file.width = facts.width;
        file.height = facts.height;
    }
    if (!file.duration && facts.duration.count() > 0) file.duration = facts.duration;
    co_return file;
}

QCoro::Task<OutgoingFile> withVideoFactsOrSame(OutgoingFile file) {
    try {
        // Passes a copy, so the file returned after a failure is the untouched one.
        co_return co_await withVideoFacts(file);
    } catch (const VideoFactsFailed&) {
        co_return file;
    }
}

} // namespace tolm
