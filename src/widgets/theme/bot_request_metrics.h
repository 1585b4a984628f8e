#pragma once
// Sizes of what a bot key asks the user: the sheet for keys that only
// Telegram's own apps serve, and the login question of a login key.

namespace tolm {

struct TelegramOnlySheetMetrics {
    double textSize = 15;
    double textSide = 24;  // left, top and right of the text
    double textBottom = 20;
    double buttonHeight = 48;
    double buttonRadius = 24;  // fully rounded ends
    double buttonSide = 14;    // left, right and bottom of the button
    double minWidth = 320;
};

struct BotLoginDialogMetrics {
    double rowHeight = 48;    // each check row
    double rowsTop = 8;       // between the question and the rows
    double lockedOpacity = 0.5;  // the write row while login is off
};

struct BotRequestMetrics {
    TelegramOnlySheetMetrics telegramOnly;
    BotLoginDialogMetrics login;
};

inline constexpr BotRequestMetrics kBotRequestMetrics{};

} // namespace tolm
