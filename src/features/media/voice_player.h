#pragma once
// The audio player that voice and music playback drive: one file at a time,
// with its position, length and end reported as streams.

#include "base/clock.h"
#include "base/feed.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tolm {

// One file played to its end.
struct VoiceEnd {
    bool operator==(const VoiceEnd&) const = default;
};

// The file could not be opened or decoded.
class VoicePlayFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The computer has no device to play sound through.
class NoSoundOutput : public VoicePlayFailed {
public:
    using VoicePlayFailed::VoicePlayFailed;
};

class VoicePlayer {
public:
    virtual ~VoicePlayer() = default;
    // Plays the file from its start (a local path, or a file, http or https
    // address); throws VoicePlayFailed for anything else.
    virtual QCoro::Task<void> play(QString path) = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(std::chrono::microseconds position) = 0;
    // 1.0 is normal.
    virtual QCoro::Task<void> setSpeed(double rate) = 0;
    // Ten times a second while playing, and at once after a seek.
    virtual EventStream<std::chrono::microseconds>& position() = 0;
    // The file's length as the player learns it.
    virtual EventStream<std::chrono::microseconds>& duration() = 0;
    virtual EventStream<VoiceEnd>& completed() = 0;
    virtual void dispose() = 0;
};

// The address a player may open for a path: a local file, or a file, http
// or https address. Other schemes a media back end understands (pipelines,
// devices, data) are refused, and so is a relative path.
std::optional<QUrl> playableAddress(const QString& path);

// Over Qt Multimedia (a media player with an audio output); without it in
// the build every play fails.
class DeviceVoicePlayer final : public VoicePlayer {
public:
    explicit DeviceVoicePlayer(std::shared_ptr<Clock> clock = SystemClock::shared());
    ~DeviceVoicePlayer() override;
    DeviceVoicePlayer(const DeviceVoicePlayer&) = delete;
    DeviceVoicePlayer& operator=(const DeviceVoicePlayer&) = delete;

    QCoro::Task<void> play(QString path) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> resume() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(std::chrono::microseconds position) override;
    QCoro::Task<void> setSpeed(double rate) override;
    EventStream<std::chrono::microseconds>& position() override { return position_; }
    EventStream<std::chrono::microseconds>& duration() override { return duration_; }
    EventStream<VoiceEnd>& completed() override { return completed_; }
    void dispose() override;

    // Whether the build has a media back end at all.
    static bool available();

private:
    struct Engine;
    Engine* engine();
    void startTicks();
    void stopTicks();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<TimerHandle> ticks_;
    double rate_ = 1.0;
    bool disposed_ = false;
    EventStream<std::chrono::microseconds> position_;
    EventStream<std::chrono::microseconds> duration_;
    EventStream<VoiceEnd> completed_;
};

} // namespace tolm
