#pragma once
// The one frame ticker every animation of the screens runs on. It takes the
// injectable clock, so tests step motion with a fake one; it runs only while
// something listens, and each frame tells how much time passed.

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/registry.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace tolm {

class AnimationTicker {
public:
    // About 60 frames a second.
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit AnimationTicker(std::shared_ptr<Clock> clock);
    ~AnimationTicker();
    AnimationTicker(const AnimationTicker&) = delete;
    AnimationTicker& operator=(const AnimationTicker&) = delete;

    // onFrame gets the milliseconds since the previous frame (never negative;
    // the first frame counts from the moment of listening). Dropping the
    // handle stops the calls; the last one stops the timer. A listener may
    // drop its own handle, or add others, from inside its call.
    using FrameListener = std::function<void(double elapsedMs)>;
    [[nodiscard]] Subscription listen(FrameListener onFrame);

    bool running() const { return static_cast<bool>(timer_); }
    std::size_t listenerCount() const { return listeners_->size(); }
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // The ticker over the system clock, for widgets outside any scope.
    static std::shared_ptr<AnimationTicker> system();
    // The ticker of the nearest provider scope, else the system one.
    static AnimationTicker& of(const QWidget* widget);

private:
    struct Entry {
        std::shared_ptr<FrameListener> onFrame;
        QDateTime last;
    };
    using Listeners = std::map<std::uint64_t, Entry>;

    void frame();
    void stopWhenIdle();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    std::uint64_t nextId_ = 0;
    std::unique_ptr<TimerHandle> timer_;
};

// Made over clockProvider, so a scope with a fake clock gets a stepped ticker.
extern const Provider<std::shared_ptr<AnimationTicker>> animationTickerProvider;

} // namespace tolm
