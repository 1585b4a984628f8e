/*
 * Ties one video source to one engine player and turns the player's reports into states that
 * listeners hear of only when they change. A controller opened muted first asks the shared slots
 * for a turn, so its player may be created long after the constructor returns; one with sound goes
 * ahead at once. From then on control calls go down to the player, while reports and pictures come
 * back through callbacks. Disposing gives up the slot, drops the player and turns later calls into
 * no-ops.
 */
#include "features/media/video_playback.h"

#include "features/media/voice_player.h"

#include <algorithm>

namespace tolm {

VideoSource VideoSource::file(QString path) {
    VideoSource s;
    s.kind = Kind::file;
    s.path = std::move(path);
    return s;
}

VideoSource VideoSource::network(QUrl address, std::map<QString, QString> headers) {
    VideoSource s;
    s.kind = Kind::network;
    s.address = std::move(address);
    s.headers = std::move(headers);
    return s;
}

QString VideoSource::text() const {
    return kind == Kind::file ? QStringLiteral("file:") + path
                              : QStringLiteral("network:") + address.toString(QUrl::FullyEncoded);
}

VideoRequestHeaders videoRequestHeaders(const std::map<QString, QString>& headers) {
    VideoRequestHeaders out;
    for (const auto& [name, value] : headers) {
        if (name.compare(QLatin1String(kVideoSilentHeader), Qt::CaseInsensitive) == 0) {
            out.silent = true;
            continue;
        }
        out.lines += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    }
    return out;
}

// With a limit of 2, two calls start at once and bring the count to 2; a third is queued and
// returns false. Counting before start runs means a nested take already sees this slot as used.
bool PlayerSlots::take(const void* owner, std::function<void()> start) {
    if (!limit_ || count_ < *limit_) {
        ++count_;
        start();
        return true;
    }
    queue_.emplace_back(owner, std::move(start));
    return false;
}

void PlayerSlots::give(const void* owner) {
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), [owner](const auto& e) { return e.first == owner; });
    if (waiting != queue_.end()) {
        // It never held a slot.
        queue_.erase(waiting);
        return;
    }
    // Holders are not recorded, so owner is not checked here: each started take must be matched by
    // exactly one give.
    if (count_ == 0) return;
    if (queue_.empty()) {
        --count_;
        return;
    }
    // The slot passes straight on to the first in line.
    auto next = std::move(queue_.front().second);
    // The count stays as it is, and the entry leaves the queue before its start runs, since that
    // start may call back into these slots.
    queue_.pop_front();
    next();
}

VideoController::VideoController(VideoSource source, std::shared_ptr<VideoEngine> engine, PlayerAudio audio,
                                 std::shared_ptr<PlayerSlots> slots, bool autoplay, bool looping, bool muted)
    : source_(std::move(source)),
      engine_(std::move(engine)),
      audio_(audio),
      slots_(std::move(slots)),
      autoplay_(autoplay),
      looping_(looping),
      muted_(muted) {
    // The queued call holds a bare pointer to this controller; dispose takes it out of the queue,
    // so it cannot run after destruction.
    if (muted_)
        slots_->take(this, [this] { begin(); });
    else
        begin();
}

VideoController::~VideoController() { dispose(); }

void VideoController::begin() {
    if (disposed_) return;
    std::map<QString, QString> headers;
    std::optional<QUrl> address;
    if (source_.kind == VideoSource::Kind::file) {
        address = playableAddress(source_.path);
    } else {
        headers = source_.headers;
        address = playableAddress(source_.address.toString(QUrl::FullyEncoded));
    }
    if (muted_) headers[QString::fromLatin1(kVideoSilentHeader)] = QStringLiteral("1");
    if (!address) {
        // Other schemes (pipelines, devices, data) are never handed to the engine.
        VideoState failed;
        // player_ stays null, so the controls do nothing. During construction nobody listens yet,
        // and the failure is found through value().
        failed.failed = true;
        set(failed);
        return;
    }
    VideoEngineRequest request;
    request.address = *address;
    request.headers = std::move(headers);
    request.onReport = [this](const VideoPlayerReport& report) { onReport(report); };
    request.onFrame = [this](const QImage& image) {
        if (disposed_) return;
        frame_ = image;
        frames_.emit(frame_);
    };
    player_ = engine_->create(std::move(request));
}

void VideoController::onReport(const VideoPlayerReport& report) {
    // player_ is set only when create returns, so a report made inside create is dropped.
    if (disposed_ || !player_) return;
    // Engine calls below may report before they return. If this is report 5 and play() triggers
    // report 6, reports_ no longer equals seen and the older facts are discarded.
    const quint64 seen = ++reports_;
    if (report.initialised && !started_) {
        started_ = true;
        if (audio_ != PlayerAudio::volumeOnly) player_->setAudioTrack(!muted_);
        player_->setVolume(muted_ ? 0.0 : 1.0);
        player_->setLooping(looping_);
        if (speed_ != 1.0) player_->setSpeed(speed_);
        if (autoplay_ && !disposed_) player_->play();
        // A report made meanwhile is newer than this one and already set.
        if (disposed_ || reports_ != seen) return;
    }
    VideoState next;
    next.ready = report.initialised;
    next.playing = report.playing && !report.error;  // a failed player plays nothing
    next.position = report.position;
    next.duration = report.duration;
    next.size = report.size;
    next.buffering = report.buffering;
    next.failed = report.error.has_value();
    next.finished = report.completed && !report.looping;
    // With ranges 0-4000 and 9000-12000 ms, position 10000 gives 12000; position 6000 lies in
    // neither and keeps 6000.
    next.buffered = report.position;
    for (const auto& [from, to] : report.bufferedRanges)
        if (from <= report.position && to >= report.position) {
            next.buffered = to;
            break;
        }
    set(next);
}

void VideoController::set(const VideoState& state) {
    if (state == state_) return;
    // Stored before the emit, so a listener that reads value() sees the new state.
    state_ = state;
    changes_.emit(state_);
}

void VideoController::play() {
    if (!disposed_ && player_) player_->play();
}
void VideoController::pause() {
    if (!disposed_ && player_) player_->pause();
}
void VideoController::seekTo(std::chrono::milliseconds position) {
    if (!disposed_ && player_) player_->seek(std::max(position, std::chrono::milliseconds(0)));
}
void VideoController::setSpeed(double speed) {
    if (disposed_) return;
    speed_ = speed;
    if (player_ && started_) player_->setSpeed(speed);
}
// muted_ keeps its opening value, so dispose still gives back a slot exactly when one was asked
// for.
void VideoController::setMuted(bool muted) {
    if (disposed_ || !player_) return;
    if (audio_ != PlayerAudio::volumeOnly) player_->setAudioTrack(!muted);
    player_->setVolume(muted ? 0.0 : 1.0);
}
void VideoController::setLooping(bool looping) {
    if (!disposed_ && player_) player_->setLooping(looping);
}

void VideoController::dispose() {
    if (disposed_) return;
    // Set first, so a nested dispose returns at once and the slot is given back only once.
    disposed_ = true;
    if (muted_) slots_->give(this);
    // A listener may dispose from inside a report: engine players defer the
    // deletion of what is reporting.
    player_.reset();
}

std::unique_ptr<VideoController> DeviceVideoPlayback::open(VideoSource source, bool autoplay, bool looping,
                                                           bool muted) {
    return std::make_unique<VideoController>(std::move(source), engine_, audio_, slots_, autoplay, looping, muted);
}

} // namespace tolm
