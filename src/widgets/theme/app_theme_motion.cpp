/*
 * Blends the app theme towards a target: moveTo stores both ends and listens to the ticker, whose
 * ticks drive frame until it cancels the subscription.
 */
#include "widgets/theme/app_theme_motion.h"

#include "widgets/animation_ticker.h"
#include "widgets/theme/app_style.h"
#include "widgets/theme/widgets_metrics.h"

#include <algorithm>

namespace tolm {

AppThemeMotion::AppThemeMotion(std::shared_ptr<AnimationTicker> ticker)
    : ticker_(std::move(ticker)), from_(ThemeScope::appTheme()), to_(ThemeScope::appTheme()) {}

void AppThemeMotion::moveTo(const Theme& target, bool animate) {
    // Qt's own controls change at once; the painted colours blend.
    applyAppLook(target);
    if (target == to_ && (running() || ThemeScope::appTheme() == target)) return;
    to_ = target;
    if (!animate || !ticker_) {
        frames_.cancel();
        ThemeScope::setAppTheme(target);
        return;
    }
    from_ = ThemeScope::appTheme();
    elapsed_ = 0;
    // A retarget in mid-blend keeps the live subscription; resetting elapsed_ above is enough to
    // restart the timing.
    if (!frames_.active()) frames_ = ticker_->listen([this](double ms) { frame(ms); });
}

void AppThemeMotion::frame(double ms) {
    elapsed_ += ms;
    const double t = std::min(1.0, elapsed_ / kWidgetsMetrics.themeChangeMs);
    // Ends on to_ itself rather than a computed blend, so moveTo's equality test recognises the
    // theme as already shown.
    if (t >= 1.0) {
        frames_.cancel();
        ThemeScope::setAppTheme(to_);
        return;
    }
    ThemeScope::setAppTheme(from_.lerp(to_, t));
}

} // namespace tolm
