/*
 * Plays files and web addresses through Qt Multimedia; a build without it refuses to play and
 * keeps the remaining calls nearly empty. A play checks address, back end and sound output, then
 * waits until the file opens, fails, or is stopped or replaced. While it plays, a timer reports
 * the position, and the media player's signals supply duration and end. The engine is created by
 * the first play, and a speed set earlier is kept for it.
 */
#include "features/media/voice_player.h"

#include "base/completion.h"
#include "platform/media_back_end.h"

#include <QDir>

#include <utility>

#ifdef TOLM_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#endif

namespace tolm {

// Gives nothing for empty or relative paths and for other schemes. Taking absolute paths as files
// first matters for names like "/a/b#1.ogg", where URL parsing would cut off "#1.ogg" as a
// fragment.
std::optional<QUrl> playableAddress(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // A plain absolute path is a local file, whatever it contains.
    if (QDir::isAbsolutePath(path) && !path.contains(QStringLiteral("://"))) return QUrl::fromLocalFile(path);
    // Strict parsing refuses a malformed address instead of repairing it.
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file") {
        // Only this computer's files: a host would name a share elsewhere.
        const QString host = url.host().toLower();
        if (!host.isEmpty() && host != u"localhost") return std::nullopt;
        // Refuses a relative file address such as "file:notes.ogg".
        if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile())) return std::nullopt;
        return url;
    }
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) return url;
    return std::nullopt;
}

#ifdef TOLM_HAVE_MULTIMEDIA

struct DeviceVoicePlayer::Engine {
    QMediaPlayer player;
    QAudioOutput output;
    // The play that waits for the file to open.
    std::shared_ptr<Completion<void>> opening;
    QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
    double rate = 1.0;  // kept for the next file

    // opened and failed settle the waiting play at most once; with nothing waiting, or after the
    // first result, they do nothing. Callers may therefore use them freely.
    void opened() {
        if (opening && !opening->done()) opening->complete();
    }
    void failed(const QString& why) {
        if (opening && !opening->done())
            opening->fail(std::make_exception_ptr(VoicePlayFailed("voice: " + why.toStdString())));
    }
};

DeviceVoicePlayer::DeviceVoicePlayer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

// The media back end loads with the first file played, not with the chat
// that shows a play button.
DeviceVoicePlayer::Engine* DeviceVoicePlayer::engine() {
    if (engine_) return engine_.get();
    // Kept ahead of the Engine, whose construction creates the QMediaPlayer.
    preferOwnMediaDecoders();
    engine_ = std::make_unique<Engine>();
    Engine* e = engine_.get();
    // Takes over a speed that was set before any engine existed.
    e->rate = rate_;
    e->player.setAudioOutput(&e->output);
    QObject::connect(&e->player, &QMediaPlayer::mediaStatusChanged, &e->player,
                     [this, e](QMediaPlayer::MediaStatus status) {
                         // Keeps the previous status, because loaded, buffering and buffered
                         // together count as one opening: moving from one to another does not emit
                         // the duration again.
                         const QMediaPlayer::MediaStatus before = std::exchange(e->status, status);
                         if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                             status == QMediaPlayer::BufferingMedia) {
                             if (before != QMediaPlayer::LoadedMedia && before != QMediaPlayer::BufferedMedia &&
                                 before != QMediaPlayer::BufferingMedia)
                                 if (const qint64 ms = e->player.duration(); ms > 0)
                                     duration_.emit(std::chrono::milliseconds(ms));
                             e->opened();
                         } else if (status == QMediaPlayer::EndOfMedia && before != QMediaPlayer::EndOfMedia) {
                             stopTicks();
                             // A file may reach its end before an opened status was seen; without
                             // this its play would go on waiting. It also comes before the end is
                             // announced.
                             e->opened();
                             completed_.emit(VoiceEnd{});
                         } else if (status == QMediaPlayer::InvalidMedia) {
                             stopTicks();
                             e->failed(QStringLiteral("the file cannot be played"));
                         }
                     });
    // Covers lengths that become known or change after the opening; zero is not passed on.
    QObject::connect(&e->player, &QMediaPlayer::durationChanged, &e->player, [this](qint64 ms) {
        if (ms > 0) duration_.emit(std::chrono::milliseconds(ms));
    });
    QObject::connect(&e->player, &QMediaPlayer::errorOccurred, &e->player,
                     [this, e](QMediaPlayer::Error, const QString& text) {
                         stopTicks();
                         e->failed(text.isEmpty() ? QStringLiteral("the file cannot be played") : text);
                     });
    return e;
}

DeviceVoicePlayer::~DeviceVoicePlayer() { dispose(); }

bool DeviceVoicePlayer::available() {
    // Tested first, so no QMediaPlayer is built when the back end does not load.
    if (!mediaBackEndLoads()) return false;
    QMediaPlayer probe;
    return probe.isAvailable();
}

// Returns once the file has opened, not when it has ended. Failures arrive as VoicePlayFailed, or
// as NoSoundOutput when there is no output.
QCoro::Task<void> DeviceVoicePlayer::play(QString path) {
    const std::optional<QUrl> address = playableAddress(path);
    if (!address) throw VoicePlayFailed("voice: only files and web addresses are played");
    if (disposed_) throw VoicePlayFailed("voice: the player is gone");
    if (!mediaBackEndLoads()) throw VoicePlayFailed("voice: no audio player is available");
    Engine* e = engine();
    if (!e->player.isAvailable()) throw VoicePlayFailed("voice: no audio player is available");
    // Without an output the back end never moves through the file: say so
    // rather than show a note that plays for ever.
    if (QMediaDevices::audioOutputs().isEmpty()) throw NoSoundOutput("voice: no sound output on this computer");
    // Chosen anew for each file, so a changed default output takes effect with the next play.
    e->output.setDevice(QMediaDevices::defaultAudioOutput());
    // Ends an earlier play that still waits. This must happen before its completion is replaced
    // below, or its caller would never wake.
    e->failed(QStringLiteral("another file was started"));
    e->player.stop();
    auto opening = std::make_shared<Completion<void>>();
    e->opening = opening;
    // Forgets the old file's status, so the first loaded status of the new one counts as an
    // opening and reports its duration.
    e->status = QMediaPlayer::NoMedia;
    e->player.setSource(*address);
    e->player.setPlaybackRate(e->rate);
    e->player.play();
    // Ticks begin before the file is open; the playback controller ignores positions while it is
    // loading.
    startTicks();
    // Waits until the file is open (or has failed); the completion is held
    // here, so a player disposed meanwhile leaves nothing dangling.
    auto wait = opening->wait();
    co_await std::move(wait);
}

QCoro::Task<void> DeviceVoicePlayer::pause() {
    stopTicks();
    if (engine_) engine_->player.pause();
    co_return;
}

// Returns early without an engine, so no timer runs with nothing to report.
QCoro::Task<void> DeviceVoicePlayer::resume() {
    if (!engine_) co_return;
    engine_->player.play();
    startTicks();
}

QCoro::Task<void> DeviceVoicePlayer::stop() {
    stopTicks();
    if (engine_) {
        // Wakes a play that still waits for its file to open, with a failure; the controller
        // ignores it if its state has already moved on.
        engine_->failed(QStringLiteral("stopped"));
        engine_->player.stop();
    }
    co_return;
}

// For 1,234,567 microseconds the engine is set to 1234 ms, while listeners get the full value. The
// report also goes out when paused, when no ticks run.
QCoro::Task<void> DeviceVoicePlayer::seek(std::chrono::microseconds position) {
    // The engine counts whole milliseconds; the position reported is the one asked.
    if (engine_) engine_->player.setPosition(qint64(position.count() / 1000));
    position_.emit(position);
    co_return;
}

QCoro::Task<void> DeviceVoicePlayer::setSpeed(double rate) {
    // Stored even without an engine, which picks it up when created.
    rate_ = rate;
    if (engine_) {
        engine_->rate = rate;
        engine_->player.setPlaybackRate(rate);
    }
    co_return;
}

// Reports the engine's position about ten times a second.
void DeviceVoicePlayer::startTicks() {
    // One timer at most: a second start replaces the first.
    ticks_ = clock_->startTimer(
        std::chrono::milliseconds(100),
        [this] {
            if (engine_) position_.emit(std::chrono::milliseconds(engine_->player.position()));
        },
        true);
}

void DeviceVoicePlayer::stopTicks() { ticks_.reset(); }

// Can run twice: the second time there is no engine and it returns early. disposed_ makes a later
// play throw rather than build a new engine, and a waiting play is failed before the engine goes.
void DeviceVoicePlayer::dispose() {
    stopTicks();
    disposed_ = true;
    if (!engine_) return;
    engine_->failed(QStringLiteral("the player is gone"));
    engine_->player.stop();
    engine_.reset();
}

#else

struct DeviceVoicePlayer::Engine {};

DeviceVoicePlayer::DeviceVoicePlayer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
DeviceVoicePlayer::~DeviceVoicePlayer() = default;
DeviceVoicePlayer::Engine* DeviceVoicePlayer::engine() { return nullptr; }
bool DeviceVoicePlayer::available() { return false; }
// Checks the address first, as the full build does, so an unplayable address gives the same
// message in both.
QCoro::Task<void> DeviceVoicePlayer::play(QString path) {
    if (!playableAddress(path)) throw VoicePlayFailed("voice: only files and web addresses are played");
    throw VoicePlayFailed("voice: no audio player in this build");
    // Never reached, but it makes this function a coroutine, so the failures travel through the
    // task to whoever awaits it.
    co_return;
}
QCoro::Task<void> DeviceVoicePlayer::pause() { co_return; }
QCoro::Task<void> DeviceVoicePlayer::resume() { co_return; }
QCoro::Task<void> DeviceVoicePlayer::stop() { co_return; }
// Still reports the requested position, as the full build does without an engine.
QCoro::Task<void> DeviceVoicePlayer::seek(std::chrono::microseconds position) {
    position_.emit(position);
    co_return;
}
QCoro::Task<void> DeviceVoicePlayer::setSpeed(double) { co_return; }
void DeviceVoicePlayer::startTicks() {}
void DeviceVoicePlayer::stopTicks() {}
void DeviceVoicePlayer::dispose() {}

#endif

} // namespace tolm
