/*
 * Checks the two ways to narrow a number: clampedTo holds it at the nearest end of the target
 * range, checkedTo gives nothing when it does not fit. The tables cover whole numbers, changes of
 * sign and reals, with values just inside and just outside each limit.
 */
#include "base/narrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace tolm;

namespace {

constexpr auto kIntMax = std::numeric_limits<int>::max();
constexpr auto kIntMin = std::numeric_limits<int>::min();

TEST(Narrow, WholeNumbersAreHeldAtTheEndsOfTheNarrowerType) {
    struct Case {
        std::int64_t in;
        int clamped;
        std::optional<int> checked;
    };
    const Case cases[] = {
        {0, 0, 0},
        {-7, -7, -7},
        {kIntMax, kIntMax, kIntMax},
        {kIntMin, kIntMin, kIntMin},
        {std::int64_t(kIntMax) + 1, kIntMax, std::nullopt},        // would wrap to the minimum
        {std::int64_t(kIntMin) - 1, kIntMin, std::nullopt},        // would wrap to the maximum
        {(std::int64_t(1) << 32) + 3, kIntMax, std::nullopt},      // would read as 3
        {std::numeric_limits<std::int64_t>::min(), kIntMin, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(clampedTo<int>(c.in), c.clamped);
        EXPECT_EQ(checkedTo<int>(c.in), c.checked);
    }
}

TEST(Narrow, SignednessChangesNeverWrap) {
    // A plain cast would turn -1 into 4294967295.
    EXPECT_EQ(clampedTo<std::uint32_t>(-1), 0u);
    EXPECT_EQ(checkedTo<std::uint32_t>(-1), std::nullopt);
    EXPECT_EQ(clampedTo<std::int64_t>(std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(checkedTo<std::int64_t>(std::uint64_t(42)), 42);
}

TEST(Narrow, RealsLoseTheirFractionAndStayInRange) {
    struct Case {
        double in;
        int out;
    };
    // Fractions are cut towards zero, so -2.9 gives -2, not -3. NaN has no nearest end and gives
    // 0.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e300, kIntMax},
        {-1e300, kIntMin},
        {2147483648.0, kIntMax},
        {std::numeric_limits<double>::infinity(), kIntMax},
        {-std::numeric_limits<double>::infinity(), kIntMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(clampedTo<int>(c.in), c.out);
    }
    // 1e19 lies above the 64-bit maximum of about 9.22e18.
    EXPECT_EQ(clampedTo<std::int64_t>(1e19), std::numeric_limits<std::int64_t>::max());
    // The literal is 2^53 + 1, which a double cannot hold. It is already rounded to
    // 9007199254740992 before the call, so the narrowing itself loses nothing.
    EXPECT_EQ(clampedTo<std::int64_t>(9007199254740993.0), 9007199254740992);
}

} // namespace
