#pragma once
// Measures of the screens that manage Telegram groups and channels, the same
// in every brightness.

namespace tolm {

// The painted member rows and the spinner row at their end.
struct TelegramMemberRowsMetrics {
    double rowHeight = 72;
    double spinnerHeight = 56;
};

struct TelegramManageMetrics {
    TelegramMemberRowsMetrics memberRows;
};

inline constexpr TelegramManageMetrics kTelegramManageMetrics{};

} // namespace tolm
