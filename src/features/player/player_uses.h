#pragma once
// The player bar's and sheet's uses from the app's providers. The chat
// jumps belong to the conversation, so its caller hands their recorder in.

#include "features/player/player_bar.h"

#include <functional>

namespace tolm {

class ProviderContainer;

PlayerUses playerUsesOf(ProviderContainer& container,
                        std::function<void(const QString& chatId, const QString& eventId)> jump);

} // namespace tolm
