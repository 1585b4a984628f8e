#pragma once
// Reads the bot keyboard the Telegram bridge writes into a bot message's
// content ("com.vantor.tg_markup"):
//   {"inline": bool (required), "remove": bool, "one_time": bool,
//    "placeholder": text, "rows": [[key, ...], ...]}
// An inline key is {"text", "kind", "url", "copy_text", "query", "same_peer"};
// a reply key is {"text", "kind"}. Pure, never throws: anything malformed
// gives no keyboard or drops the key.

#include "data/telegram_bots.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace tolm {

// The keyboard of a content, or none. At most 100 rows of at most 8 keys are
// kept; a key's row and column are its places in the bridge's arrays, skipped
// entries counted, since a press names them to the bridge.
std::optional<TelegramMarkup> telegramMarkupOf(const nlohmann::json& content);

// One key of a keyboard, or none when it has no label.
std::optional<TelegramButton> telegramButtonOf(const nlohmann::json& value, int row, int column, bool inlineKey);

// Whether a key's address may be opened: http or https with a host, or tg.
bool telegramKeyOpens(const QString& address);

} // namespace tolm
