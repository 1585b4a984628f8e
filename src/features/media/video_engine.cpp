#include "features/media/video_playback.h"
#include "features/media/video_relay.h"
#include "platform/media_back_end.h"

#include <QObject>
#include <QTimer>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace tolm {

namespace {

// A player that cannot play: it fails once create has returned (the caller
// holds it then), and does nothing else.
class FailedVideoEnginePlayer final : public VideoEnginePlayer {
public:
    FailedVideoEnginePlayer(VideoEngineRequest request, QString why) {
        QTimer::singleShot(0, &guard_, [told = std::move(request.onReport), why = std::move(why)] {
            VideoPlayerReport failed;
            failed.error = why;
            if (told) told(failed);
        });
    }
    void play() override {}
    void pause() override {}
    void seek(std::chrono::milliseconds) override {}
    void setVolume(double) override {}
    void setLooping(bool) override {}
    void setSpeed(double) override {}
    void setAudioTrack(bool) override {}

private:
    QObject guard_;  // the report dies with the player
};

} // namespace

#ifdef TOLM_HAVE_MULTIMEDIA

namespace {

// Sound is turned off at the output, never by changing the active audio
// track: the FFmpeg back end crashes when a track is switched on a player
// without an output, and a muted player has none. An output with no sound
// device under it crashes that back end as well, so a player gets one only
// where the computer has a sound output; elsewhere it plays without sound.

// What the Qt objects' signals reach: it lives as long as the media player,
// which is deleted later, so a report that drops the engine player while it
// runs finishes on live objects.
struct QtVideoCore : QObject {
    VideoEngineRequest request;
    bool silent = false;
    QMediaPlayer* player = nullptr;
    QVideoSink* sink = nullptr;
    QAudioOutput* audio = nullptr;
    VideoPlayerReport report;
    std::unique_ptr<VideoRelay::Lease> relayed;  // the loopback address of a stream with headers

    void tell() {
        // A copy: the call may clear the original.
        if (auto f = request.onReport) f(report);
    }
    void frame(const QVideoFrame& f) {
        if (!f.isValid()) return;
        const QSizeF size = f.size();
        const bool resized = size != report.size;
        report.size = size;
        if (auto onFrame = request.onFrame) onFrame(f.toImage());
        if (resized) tell();
    }
    void status(QMediaPlayer::MediaStatus s) {
        switch (s) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            report.initialised = true;
            report.buffering = false;
            break;
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::StalledMedia:
            report.buffering = true;
            break;
        case QMediaPlayer::EndOfMedia:
            if (report.looping) {
                // Not every back end loops by itself: start again from the top.
                player->setPosition(0);
                player->play();
                return;
            }
            report.completed = true;
            report.playing = false;
            report.buffering = false;
            if (report.duration.count() > 0) report.position = report.duration;
            break;
        case QMediaPlayer::InvalidMedia:
            report.error = QStringLiteral("invalid or unsupported media");
            report.playing = false;
            break;
        default:
            break;
        }
        tell();
    }
};

class QtVideoEnginePlayer final : public VideoEnginePlayer {
public:
    explicit QtVideoEnginePlayer(VideoEngineRequest request) {
        auto* player = new QMediaPlayer;
        core_ = new QtVideoCore;
        core_->setParent(player);
        QtVideoCore* c = core_;
        c->player = player;
        c->silent = videoRequestHeaders(request.headers).silent;
        c->request = std::move(request);
        c->sink = new QVideoSink(player);
        player->setVideoSink(c->sink);
        if (!c->silent && !QMediaDevices::audioOutputs().isEmpty()) {
            c->audio = new QAudioOutput(QMediaDevices::defaultAudioOutput(), player);
            player->setAudioOutput(c->audio);
        }
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, c, [c](QMediaPlayer::MediaStatus s) { c->status(s); });
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, c, [c](QMediaPlayer::PlaybackState s) {
            c->report.playing = s == QMediaPlayer::PlayingState;
            if (c->report.playing) c->report.completed = false;
            c->tell();
        });
        QObject::connect(player, &QMediaPlayer::positionChanged, c, [c](qint64 ms) {
            c->report.position = std::chrono::milliseconds(ms);
            c->tell();
        });
        QObject::connect(player, &QMediaPlayer::durationChanged, c, [c](qint64 ms) {
            c->report.duration = std::chrono::milliseconds(ms);
            c->tell();
        });
        QObject::connect(player, &QMediaPlayer::errorOccurred, c, [c](QMediaPlayer::Error, const QString& text) {
            c->report.error = text.isEmpty() ? QStringLiteral("invalid or unsupported media") : text;
            c->report.playing = false;
            c->tell();
        });
        QObject::connect(c->sink, &QVideoSink::videoFrameChanged, c, [c](const QVideoFrame& f) { c->frame(f); });
        // Qt's players send no request headers: a stream that needs them (the
        // media proxy's bearer token) goes through the loopback relay, which
        // adds them only towards https or the demo's loopback host. The
        // private marker never leaves.
        std::map<QString, QString> sent;
        for (const auto& [name, value] : c->request.headers)
            if (name.compare(QLatin1String(kVideoSilentHeader), Qt::CaseInsensitive) != 0) sent[name] = value;
        QUrl source = c->request.address;
        if (!sent.empty() && !source.isLocalFile()) {
            c->relayed = VideoRelay::shared().lease(source, std::move(sent));
            if (c->relayed) source = c->relayed->local();
        }
        player->setSource(source);
    }
    ~QtVideoEnginePlayer() override {
        core_->request.onReport = nullptr;
        core_->request.onFrame = nullptr;
        core_->player->stop();
        core_->player->deleteLater();
    }
    QtVideoEnginePlayer(const QtVideoEnginePlayer&) = delete;
    QtVideoEnginePlayer& operator=(const QtVideoEnginePlayer&) = delete;

    void play() override {
        if (core_->report.completed) core_->player->setPosition(0);
        core_->player->play();
    }
    void pause() override { core_->player->pause(); }
    void seek(std::chrono::milliseconds position) override { core_->player->setPosition(qint64(position.count())); }
    void setVolume(double volume) override {
        if (core_->audio) core_->audio->setVolume(float(volume));
    }
    void setLooping(bool looping) override {
        core_->report.looping = looping;
        core_->player->setLoops(looping ? QMediaPlayer::Infinite : 1);
        core_->tell();
    }
    void setSpeed(double speed) override { core_->player->setPlaybackRate(speed); }
    void setAudioTrack(bool on) override {
        if (core_->audio) core_->audio->setMuted(!on);
    }

private:
    QtVideoCore* core_ = nullptr;
};

} // namespace

std::unique_ptr<VideoEnginePlayer> DeviceVideoEngine::create(VideoEngineRequest request) {
    if (!mediaBackEndLoads())
        return std::make_unique<FailedVideoEnginePlayer>(std::move(request), QStringLiteral("no video player is available"));
    return std::make_unique<QtVideoEnginePlayer>(std::move(request));
}

#else

// Without a media back end every player fails.
std::unique_ptr<VideoEnginePlayer> DeviceVideoEngine::create(VideoEngineRequest request) {
    return std::make_unique<FailedVideoEnginePlayer>(std::move(request), QStringLiteral("no video player is available"));
}

#endif

} // namespace tolm
