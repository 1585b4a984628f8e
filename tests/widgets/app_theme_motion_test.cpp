/*
 * Checks that a change of the app theme is blended over 200 ms of stepped time. AppThemeMotion
 * listens to a ticker on a fake clock and writes each blend to the theme that ThemeScope holds for
 * the whole application, which is where the tests read it back.
 */
#include "widgets/theme/app_theme_motion.h"

#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace tolm;
using namespace std::chrono_literals;

namespace app_theme_motion_cases {

namespace {

class AppThemeMotionTest : public ::testing::Test {
protected:
    // The app theme is static and shared between tests, so it is set to light both before and
    // after each one.
    void SetUp() override { ThemeScope::setAppTheme(Theme::light(true)); }
    void TearDown() override { ThemeScope::setAppTheme(Theme::light(true)); }

    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<AnimationTicker> ticker = std::make_shared<AnimationTicker>(clock);
    AppThemeMotion motion{ticker};
};

TEST_F(AppThemeMotionTest, TheFirstLookIsSetAtOnce) {
    motion.moveTo(Theme::dark(true), false);
    EXPECT_EQ(ThemeScope::appTheme(), Theme::dark(true));
    EXPECT_FALSE(motion.running());
}

TEST_F(AppThemeMotionTest, AChangeBlendsOverTwoHundredMilliseconds) {
    QLabel outside;  // reads the app theme
    motion.moveTo(Theme::dark(true));
    EXPECT_TRUE(motion.running());
    // Nothing changes until the first frame comes.
    EXPECT_EQ(ThemeScope::appTheme(), Theme::light(true));
    clock->advance(96ms);
    const QColor mid = Theme::of(&outside).colors.background;
    EXPECT_NE(mid, Theme::light(true).colors.background);
    EXPECT_NE(mid, Theme::dark(true).colors.background);
    // 208 ms in all: the frame at 192 is still short of 200, and the one at 208 is the first past
    // it.
    clock->advance(112ms);
    EXPECT_EQ(ThemeScope::appTheme(), Theme::dark(true));
    EXPECT_FALSE(motion.running());
    EXPECT_FALSE(ticker->running());
}

TEST_F(AppThemeMotionTest, TurningBackMidwayStartsFromTheBlendOnScreen) {
    motion.moveTo(Theme::dark(true));
    clock->advance(96ms);
    const Theme blend = ThemeScope::appTheme();
    motion.moveTo(Theme::light(true));
    clock->advance(16ms);
    // One frame on from the blend, not a jump to either end.
    const Theme next = ThemeScope::appTheme();
    EXPECT_NE(next, blend);
    EXPECT_NE(next.colors.background, Theme::dark(true).colors.background);
    EXPECT_NE(next.colors.background, Theme::light(true).colors.background);
    // 216 ms after turning back, so the second blend has had its full time.
    clock->advance(200ms);
    EXPECT_EQ(ThemeScope::appTheme(), Theme::light(true));
    // The same target again does nothing.
    motion.moveTo(Theme::light(true));
    EXPECT_FALSE(motion.running());
}

} // namespace

} // namespace app_theme_motion_cases
