#pragma once
// The app's theme moving from one theme to another: a change of the theme
// mode blends the colours and text styles over 200 ms on the shared ticker,
// so every widget outside a theme scope repaints in between.

#include "base/feed.h"
#include "widgets/theme/theme.h"

#include <memory>

namespace tolm {

class AnimationTicker;

class AppThemeMotion {
public:
    explicit AppThemeMotion(std::shared_ptr<AnimationTicker> ticker);

    // Sets the app theme to target: at once when not animated (the first
    // look), else blended from what is shown now. A new target while moving
    // starts from the blend on screen.
    void moveTo(const Theme& target, bool animate = true);
    bool running() const { return frames_.active(); }
    const Theme& target() const { return to_; }

private:
    void frame(double ms);

    std::shared_ptr<AnimationTicker> ticker_;
    Theme from_;
    Theme to_;
    double elapsed_ = 0;
    Subscription frames_;
};

} // namespace tolm
