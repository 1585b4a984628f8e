#pragma once
// The operating system's media controls (the now-playing entry, media keys,
// sound menus): what the app's one playback shows there, and the commands
// that come back from them. The default binding does nothing and delivers no
// command; a desktop binding (MPRIS on Linux) is chosen by the composition
// root.

#include "base/feed.h"
#include "base/registry/registry.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// What the system controls show of the playback.
struct NowPlaying {
    QString title;
    QString artist;
    bool playing = false;  // else paused or loading
    std::chrono::microseconds position{0};
    std::optional<std::chrono::microseconds> duration;
    double speed = 1.0;
    bool skips = false;  // next and previous may be offered (music)

    bool operator==(const NowPlaying&) const = default;
    NowPlaying withPosition(std::chrono::microseconds at) const {
        NowPlaying copy = *this;
        copy.position = at;
        return copy;
    }
    // Where the entry should be after being shown for elapsed: its position,
    // run on at its speed while it plays (not held within its length).
    std::chrono::microseconds positionAfter(std::chrono::milliseconds elapsed) const;
    // "NowPlaying(title, artist, playing at 0:00:01.500000 of 0:01:00.000000, x1.0, skips)";
    // an unknown duration reads "null", ", skips" only when it skips.
    QString toString() const;
};

std::size_t qHash(const NowPlaying& entry, std::size_t seed = 0) noexcept;

// A command of the system controls.
struct MediaCommand {
    enum class Kind { play, pause, playPause, stop, next, previous, seekBy, seekTo };
    Kind kind = Kind::playPause;
    // seekBy: the step (may be negative); seekTo: the position.
    std::chrono::microseconds position{0};

    bool operator==(const MediaCommand&) const = default;
    static MediaCommand of(Kind kind) { return {kind, {}}; }
    static MediaCommand seekBy(std::chrono::microseconds step) { return {Kind::seekBy, step}; }
    static MediaCommand seekTo(std::chrono::microseconds position) { return {Kind::seekTo, position}; }
};

class SystemMedia {
public:
    virtual ~SystemMedia() = default;
    // Shows the entry in place of the one shown.
    virtual void show(const NowPlaying& entry) = 0;
    // Removes the shown entry.
    virtual void clear() = 0;
    // Every command of the system controls from now on (none replayed).
    virtual EventStream<MediaCommand>& commands() = 0;
};

// No system controls: nothing is shown and no command comes.
class NoSystemMedia final : public SystemMedia {
public:
    void show(const NowPlaying&) override {}
    void clear() override {}
    EventStream<MediaCommand>& commands() override { return commands_; }

private:
    EventStream<MediaCommand> commands_;
};

extern const Provider<std::shared_ptr<SystemMedia>> systemMediaProvider;

} // namespace tolm

template <>
struct std::hash<tolm::NowPlaying> {
    std::size_t operator()(const tolm::NowPlaying& entry) const noexcept { return tolm::qHash(entry); }
};
