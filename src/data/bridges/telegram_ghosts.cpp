/*
 * Looks up the Telegram bridge and asks it; without one, no id is a ghost.
 */
#include "data/bridges/telegram_ghosts.h"

#include "data/bridges/bridge.h"

namespace tolm {

bool isTelegramGhost(const BridgeTable& table, const QString& userId) {
    const std::optional<Bridge> telegram = table.of(ChatNetwork::telegram);
    return telegram && telegram->isGhost(userId);
}

} // namespace tolm
