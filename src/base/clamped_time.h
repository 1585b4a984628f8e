#pragma once
// Sums and differences of times that never wrap. Times from outside (server
// stamps, lifetimes, delays, stored records) may hold any 64-bit value, so
// every difference or sum of them goes through these, held within the range
// as the checked narrowing (base/narrow.h) holds values within a field's.

#include <cstdint>
#include <limits>

namespace tolm {

// a - b, or the end of the range it passes.
constexpr std::int64_t clampedDifference(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// a + b, or the end of the range it passes.
constexpr std::int64_t clampedSum(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

} // namespace tolm
