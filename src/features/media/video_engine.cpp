#include "features/media/video_playback.h"
#include "features/media/voice_player.h"

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace tolm {

#ifdef TOLM_HAVE_MULTIMEDIA

namespace {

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
        if (silent && s == QMediaPlayer::LoadedMedia) player->setActiveAudioTrack(-1);
        tell();
    }
};

class QtVideoEnginePlayer final : public VideoEnginePlayer {
public:
    explicit QtVideoEnginePlayer(VideoEngineRequest request) {
        preferOwnMediaDecoders();
        auto* player = new QMediaPlayer;
        core_ = new QtVideoCore;
        core_->setParent(player);
        QtVideoCore* c = core_;
        c->player = player;
        c->silent = videoRequestHeaders(request.headers).silent;
        c->request = std::move(request);
        c->sink = new QVideoSink(player);
        player->setVideoSink(c->sink);
        if (!c->silent) {
            c->audio = new QAudioOutput(player);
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
        // No request headers go out: the private marker is dropped and nothing
        // else (an access token least of all) is sent by this engine.
        player->setSource(c->request.address);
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
        if (core_->silent) return;  // a silent player never gets a track
        core_->player->setActiveAudioTrack(on ? 0 : -1);
    }

private:
    QtVideoCore* core_ = nullptr;
};

} // namespace

std::unique_ptr<VideoEnginePlayer> DeviceVideoEngine::create(VideoEngineRequest request) {
    return std::make_unique<QtVideoEnginePlayer>(std::move(request));
}

#else

namespace {

// Without a media back end every player fails at once.
class NoVideoEnginePlayer final : public VideoEnginePlayer {
public:
    void play() override {}
    void pause() override {}
    void seek(std::chrono::milliseconds) override {}
    void setVolume(double) override {}
    void setLooping(bool) override {}
    void setSpeed(double) override {}
    void setAudioTrack(bool) override {}
};

} // namespace

std::unique_ptr<VideoEnginePlayer> DeviceVideoEngine::create(VideoEngineRequest request) {
    VideoPlayerReport failed;
    failed.error = QStringLiteral("no video player is available");
    auto player = std::make_unique<NoVideoEnginePlayer>();
    if (request.onReport) request.onReport(failed);
    return player;
}

#endif

} // namespace tolm
