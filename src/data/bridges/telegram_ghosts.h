#pragma once
// Whether a user id is one of the Telegram bridge's ghosts.

#include <QString>

namespace tolm {

class BridgeTable;

// A Telegram user or channel ghost of the table's home server.
bool isTelegramGhost(const BridgeTable& table, const QString& userId);

} // namespace tolm
