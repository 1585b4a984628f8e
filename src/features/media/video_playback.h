#pragma once
// Video playback: callers open a controller for a source, watch its state and
// take its frames; the engine under it is replaceable (a fake in tests).
// Muted players are rationed by slots and opened without sound.

#include "base/feed.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// What to play: a local file or an address with its request headers.
struct VideoSource {
    enum class Kind { file, network };
    Kind kind = Kind::file;
    QString path;                             // file
    QUrl address;                             // network
    std::map<QString, QString> headers;       // network; ordered, so equality ignores the order given

    static VideoSource file(QString path);
    static VideoSource network(QUrl address, std::map<QString, QString> headers = {});
    bool operator==(const VideoSource&) const = default;
    // "file:<path>" or "network:<address>".
    QString text() const;
};

// One snapshot of a controller.
struct VideoState {
    bool ready = false;      // initialised: knows its duration and size
    bool buffering = false;  // waiting for data
    std::chrono::milliseconds buffered{0};  // end of the buffered stretch holding the position
    bool playing = false;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    QSizeF size;              // of the picture, in pixels
    bool failed = false;
    bool finished = false;    // reached the end and not looping
    bool operator==(const VideoState& o) const {
        return ready == o.ready && buffering == o.buffering && buffered == o.buffered && playing == o.playing &&
               position == o.position && duration == o.duration && size.width() == o.size.width() &&
               size.height() == o.size.height() && failed == o.failed && finished == o.finished;
    }
};

// The header that marks a muted source; the engine removes it before any
// request is made, so no server ever sees it.
inline constexpr const char* kVideoSilentHeader = "x-vantor-silent";

// What the engine makes of a source's headers: whether it is silent, and the
// remaining headers as "name: value\r\n" lines in name order.
struct VideoRequestHeaders {
    bool silent = false;
    QString lines;
};
VideoRequestHeaders videoRequestHeaders(const std::map<QString, QString>& headers);

// What an engine player reports on every change.
struct VideoPlayerReport {
    bool initialised = false;
    bool playing = false;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    QSizeF size;
    std::optional<QString> error;
    bool completed = false;
    bool looping = false;
    bool buffering = false;
    std::vector<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> bufferedRanges;
};

// One engine player for one address. It pauses when it completes, and a play
// at the end starts again from the beginning.
class VideoEnginePlayer {
public:
    virtual ~VideoEnginePlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setVolume(double volume) = 0;  // 0 to 1
    virtual void setLooping(bool looping) = 0;
    virtual void setSpeed(double speed) = 0;
    // Turns the sound on or off where the engine can (the device engine
    // mutes its output and leaves the media's track choice alone).
    virtual void setAudioTrack(bool on) = 0;
};

struct VideoEngineRequest {
    QUrl address;  // checked: a local file, or an http or https address
    std::map<QString, QString> headers;  // still carrying the silent marker
    std::function<void(const VideoPlayerReport&)> onReport;
    std::function<void(const QImage&)> onFrame;
};

class VideoEngine {
public:
    virtual ~VideoEngine() = default;
    // Starts opening; the player reports initialised or an error later.
    virtual std::unique_ptr<VideoEnginePlayer> create(VideoEngineRequest request) = 0;
};

// Over Qt Multimedia (a media player and a video sink, and an audio output
// where the player has sound and the computer a sound output); without it
// in the build, or without a back end that loads, every player fails. A
// network source with headers plays through the loopback relay
// (video_relay.h), which sends them.
class DeviceVideoEngine final : public VideoEngine {
public:
    std::unique_ptr<VideoEnginePlayer> create(VideoEngineRequest request) override;
};

// Whether muting also switches the engine's audio track (the desktop's
// choice), or only turns the volume down.
enum class PlayerAudio { volumeOnly, audioTracks };

// The ration of muted players: at most limit begin at once, the rest wait
// first in, first out.
class PlayerSlots {
public:
    explicit PlayerSlots(std::optional<int> limit = std::nullopt) : limit_(limit) {}
    // Runs start now and returns true, or queues it under owner.
    bool take(const void* owner, std::function<void()> start);
    // Gives back owner's slot (passing it on to the first waiting), or takes
    // owner out of the queue if it is still waiting.
    void give(const void* owner);
    int count() const { return count_; }
    std::size_t waiting() const { return queue_.size(); }

private:
    std::optional<int> limit_;
    int count_ = 0;
    std::deque<std::pair<const void*, std::function<void()>>> queue_;
};

class VideoController {
public:
    VideoController(VideoSource source, std::shared_ptr<VideoEngine> engine, PlayerAudio audio,
                    std::shared_ptr<PlayerSlots> slots, bool autoplay, bool looping, bool muted);
    ~VideoController();
    VideoController(const VideoController&) = delete;
    VideoController& operator=(const VideoController&) = delete;

    const VideoState& value() const { return state_; }
    // Every changed state; equal states are not announced.
    EventStream<VideoState>& changes() { return changes_; }
    // Each decoded picture.
    EventStream<QImage>& frames() { return frames_; }
    const QImage& frame() const { return frame_; }
    const VideoSource& source() const { return source_; }

    // Ignored once disposed or before the engine player exists (a muted
    // controller waiting for a slot); the speed alone is remembered.
    void play();
    void pause();
    void seekTo(std::chrono::milliseconds position);
    void setSpeed(double speed);
    void setMuted(bool muted);
    void setLooping(bool looping);
    // Releases the player and its slot; later calls do nothing. Listeners
    // may call it, but must not destroy the controller while notified.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    void begin();
    void onReport(const VideoPlayerReport& report);
    void set(const VideoState& state);

    VideoSource source_;
    std::shared_ptr<VideoEngine> engine_;
    PlayerAudio audio_;
    std::shared_ptr<PlayerSlots> slots_;
    bool autoplay_;
    bool looping_;
    bool muted_;
    VideoState state_;
    bool disposed_ = false;
    bool started_ = false;  // the steps after initialising have run
    quint64 reports_ = 0;   // reports taken, to spot one made during another
    double speed_ = 1.0;
    std::unique_ptr<VideoEnginePlayer> player_;
    QImage frame_;
    EventStream<VideoState> changes_;
    EventStream<QImage> frames_;
};

// Opens video controllers over one engine, sharing one ration of slots.
class VideoPlayback {
public:
    virtual ~VideoPlayback() = default;
    virtual std::unique_ptr<VideoController> open(VideoSource source, bool autoplay = false, bool looping = false,
                                                  bool muted = false) = 0;
};

class DeviceVideoPlayback final : public VideoPlayback {
public:
    explicit DeviceVideoPlayback(PlayerAudio audio = PlayerAudio::volumeOnly,
                                 std::shared_ptr<PlayerSlots> slots = std::make_shared<PlayerSlots>(),
                                 std::shared_ptr<VideoEngine> engine = std::make_shared<DeviceVideoEngine>())
        : audio_(audio), slots_(std::move(slots)), engine_(std::move(engine)) {}
    std::unique_ptr<VideoController> open(VideoSource source, bool autoplay = false, bool looping = false,
                                          bool muted = false) override;
    const std::shared_ptr<PlayerSlots>& slots() const { return slots_; }

private:
    PlayerAudio audio_;
    std::shared_ptr<PlayerSlots> slots_;
    std::shared_ptr<VideoEngine> engine_;
};

} // namespace tolm
