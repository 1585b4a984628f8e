#pragma once
// Small rules the management screens share: the slow-mode steps, member
// rights that hang together, and the host of Telegram's public links (the
// public-name check and the nearest slow-mode step: telegram_text.h).

#include "data/own_levels.h"
#include "data/telegram/telegram_text.h"

#include <array>
#include <chrono>
#include <optional>

namespace tolm {

// Telegram's public short-link host, shown before a public name.
inline constexpr const char* kTelegramShortLinkHost = "t.me";

// The slow-mode delays a chat may choose, in slider order.
inline constexpr std::array<std::chrono::seconds, 7> kTelegramSlowModeSteps{
    std::chrono::seconds(0),   std::chrono::seconds(10),  std::chrono::seconds(30),  std::chrono::seconds(60),
    std::chrono::seconds(300), std::chrono::seconds(900), std::chrono::seconds(3600)};

// A copy with the right added or removed: media, stickers, polls or links
// bring send along; without send none of those four stays.
TelegramMemberRights withMemberRight(TelegramMemberRights rights, TelegramMemberRight right, bool on);

} // namespace tolm
