#pragma once
// Measures of the screens that manage Telegram groups and channels, the same
// in every brightness.

namespace tolm {

// The painted member rows and the spinner row at their end.
struct TelegramMemberRowsMetrics {
    double rowHeight = 72;
    double spinnerHeight = 56;
    double textStart = 72;  // where a tile's name begins: hairlines start there
};

// The edit screen's header: the avatar button beside the title, and the
// about field's room past its lines.
struct TelegramEditMetrics {
    double avatar = 64;
    double headerSide = 16;
    double headerTop = 12;  // and below
    double aboutRoom = 12;
};

struct TelegramManageMetrics {
    TelegramMemberRowsMetrics memberRows;
    TelegramEditMetrics edit;
};

inline constexpr TelegramManageMetrics kTelegramManageMetrics{};

} // namespace tolm
