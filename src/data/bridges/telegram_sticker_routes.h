#pragma once
// The Telegram bridge's sticker routes: the sticker sets of one linked
// account, to bring them over to this app's sticker panel, and Telegram's
// emoji groups. Both are GETs under "vantor" through the client's
// primitives; refusals are read here.

#include "data/bridges/bridge_errors.h"
#include "data/telegram/telegram_sticker_sets.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tolm {

class TelegramBridgeClient;

namespace refusals {
// The sticker sets: any 404 is an account the bridge does not know (never
// an expired login), the rest the Telegram table.
extern const RefusalTable telegramStickers;
} // namespace refusals

// GET vantor/sticker_sets, with the account as "login_id" when named (none:
// the bridge's default account). An answer that is not an object fails with
// unknown "telegram: not an object".
QCoro::Task<TelegramStickerSets> telegramStickerSets(const TelegramBridgeClient& client,
                                                     std::optional<QString> loginId);

// GET vantor/emoji_groups (no account). A bridge without the route (404,
// 405, 501) has no groups; other refusals by the Telegram table.
QCoro::Task<std::vector<EmojiGroup>> telegramEmojiGroups(const TelegramBridgeClient& client);

} // namespace tolm
