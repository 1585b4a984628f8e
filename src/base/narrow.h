#pragma once
// Narrowing of whole numbers that never wraps: values from outside (JSON,
// server answers, files) may hold anything, so they are checked or clamped
// into the narrower type instead of cast.

#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace tolm {

// The value, or none when it does not fit into To.
template <std::integral To, std::integral From>
constexpr std::optional<To> checkedTo(From value) {
    if (!std::in_range<To>(value)) return std::nullopt;
    return static_cast<To>(value);
}

// The value held within To's range.
template <std::integral To, std::integral From>
constexpr To clampedTo(From value) {
    if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}

// A real held within To's range, its fraction dropped; not-a-number gives 0.
template <std::integral To>
constexpr To clampedTo(double value) {
    if (value != value) return 0;
    if (value <= static_cast<double>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (value >= static_cast<double>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}

} // namespace tolm
