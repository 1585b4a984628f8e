/*
 * Checks that a Shake moves its child sideways along a dying sine wave whenever its counter takes
 * a new value. The tests step time by hand with advance(), so no timer has to run.
 */
#include "widgets/settings_kit/shake.h"
#include "widgets/settings_kit/kit_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tolm;
using namespace tolm::accounts;
using tolm::kit_test::showAt;

namespace {

TEST(ShakeTest, ShakesOnlyWhenTheCounterChanges) {
    auto* field = new QWidget;
    Shake shake(3, field);
    showAt(shake, 300, 60);
    EXPECT_FALSE(shake.running());  // never on first display
    EXPECT_EQ(field->x(), 0);
    shake.setShakeCount(3);
    EXPECT_FALSE(shake.running());

    shake.setShakeCount(2);  // down counts too
    EXPECT_TRUE(shake.running());
    shake.advance(100);
    // 100 is a quarter of the 400 long run, giving 10 * sin(1.5 pi) * 0.75, about -7.5: the field
    // is left of its place.
    EXPECT_NEAR(shake.offset(), 10 * std::sin(6 * std::numbers::pi * 0.25) * 0.75, 1e-9);
    EXPECT_EQ(field->x(), static_cast<int>(std::round(shake.offset())));
    EXPECT_NE(field->x(), 0);
    EXPECT_EQ(field->width(), 300);
    shake.advance(300);
    EXPECT_FALSE(shake.running());
    EXPECT_EQ(shake.offset(), 0);
    EXPECT_EQ(field->x(), 0);
}

TEST(ShakeTest, ANewShakeStartsOverWhileOneRuns) {
    Shake shake(0, new QWidget);
    shake.setShakeCount(1);
    shake.advance(350);
    // Had the first run gone on, 350 + 100 would have passed its end; starting over puts it at a
    // quarter again.
    shake.setShakeCount(2);
    EXPECT_TRUE(shake.running());
    shake.advance(100);
    EXPECT_NEAR(shake.offset(), Shake::offsetAt(0.25), 1e-9);
}

TEST(ShakeTest, OffsetCurve) {
    EXPECT_EQ(Shake::offsetAt(0), 0);
    EXPECT_EQ(Shake::offsetAt(1), 0);
    EXPECT_NEAR(Shake::offsetAt(1.0 / 12), 10 * (1 - 1.0 / 12), 1e-9);  // the first swing's peak
    EXPECT_NEAR(Shake::offsetAt(0.5), 0, 1e-9);
    // It dies out: each peak is lower than the one before.
    EXPECT_GT(std::abs(Shake::offsetAt(1.0 / 12)), std::abs(Shake::offsetAt(3.0 / 12)));
    // The peaks compared here are 7.5 and about 5.8, after a first one of about 9.2.
    EXPECT_GT(std::abs(Shake::offsetAt(3.0 / 12)), std::abs(Shake::offsetAt(5.0 / 12)));
}

} // namespace
