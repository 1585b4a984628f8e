/*
 * Checks that 64-bit differences and sums stop at the ends of the range instead of wrapping, first
 * at compile time and then over a table of edge pairs.
 */
#include "base/clamped_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace tolm;

namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

// These also prove that both functions can be used in constant expressions.
static_assert(clampedDifference(5, 3) == 2);
static_assert(clampedSum(kMax, 1) == kMax);

TEST(ClampedTime, DifferencesAndSumsHoldAtTheEndsOfTheRange) {
    struct Case {
        std::int64_t a, b, difference, sum;
    };
    // Results that just fit stay exact: -1 - kMax is kMin itself, while 0 - kMin is one past kMax
    // and is held there.
    const Case cases[] = {
        {1'000, 400, 600, 1'400},
        {-5, 7, -12, 2},
        {1'700'000'000'000, kMin, kMax, 1'700'000'000'000 + kMin},  // a stamp of -2^63 would wrap
        {1'700'000'000'000, kMax, 1'700'000'000'000 - kMax, kMax},
        {kMin, 1, kMin, kMin + 1},
        {kMax, -1, kMax, kMax - 1},
        {kMax, kMin, kMax, -1},
        {kMin, kMax, kMin, -1},
        {kMin, kMin, 0, kMin},
        {kMax, kMax, 0, kMax},
        {-1, kMax, kMin, kMax - 1},
        {0, kMin, kMax, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampedDifference(c.a, c.b), c.difference) << c.a << " - " << c.b;
        EXPECT_EQ(clampedSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

} // namespace
