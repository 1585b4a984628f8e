#pragma once
// Telegram's emoji groups for the desktop emoji list's search row: asked of
// the Telegram bridge only while the user has Telegram chats; a refused
// answer gives no groups and the bridge is asked again 60 s later.

#include "base/registry/registry.h"
#include "data/telegram/telegram_sticker_sets.h"

#include <chrono>
#include <vector>

namespace tolm::panels {

inline constexpr std::chrono::seconds kEmojiGroupsRetry{60};

extern const FutureProvider<std::vector<EmojiGroup>> emojiGroupsProvider;

} // namespace tolm::panels
