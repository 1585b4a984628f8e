#pragma once
// A comment of a post's discussion as a row of the message list.

#include "data/models.h"
#include "data/telegram/telegram_comments.h"

#include <QString>

#include <cstdint>
#include <map>

namespace tolm {

// Its message id (commentIdOf), sender, text, time, mine, kind from its
// media (a place makes it a location), its reactions, the quote of the
// comment it answers when that one is among the known ones, status sent,
// and the local id of the sent item it became (empty: none).
ChatMessage commentMessage(const TelegramComment& comment, const QString& chatId,
                           const std::map<std::int64_t, TelegramComment>& known, const QString& localId = {});

} // namespace tolm
