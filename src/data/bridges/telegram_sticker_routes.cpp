/*
 * Fetches sticker sets and emoji groups over the bridge client and parses the JSON. Both calls
 * store a refusal inside the catch and judge it afterwards, one against the sticker table, the
 * other against the general Telegram one.
 */
#include "data/bridges/telegram_sticker_routes.h"

#include "data/bridges/telegram_bridge_client.h"

#include <QStringList>

namespace tolm {

namespace refusals {
// Only the address of the fallback table is kept, so the order in which the two tables are
// initialised does not matter.
const RefusalTable telegramStickers{
    "telegram stickers",
    {{.from = 404, .to = 404, .kind = ChatError::telegramNoAccount}},
    &telegram,
};
} // namespace refusals

namespace {
}

QCoro::Task<TelegramStickerSets> telegramStickerSets(const TelegramBridgeClient& client,
                                                     std::optional<QString> loginId) {
    std::optional<BridgeRefused> refused;
    nlohmann::json answer;
    try {
        auto asked = client.get({QStringLiteral("sticker_sets")}, std::move(loginId));
        answer = co_await std::move(asked);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) throwRefusal(*refused, refusals::telegramStickers, kTelegramBridge);
    if (!answer.is_object()) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
    co_return TelegramStickerSets::fromJson(answer);
}

QCoro::Task<std::vector<EmojiGroup>> telegramEmojiGroups(const TelegramBridgeClient& client) {
    std::optional<BridgeRefused> refused;
    nlohmann::json answer;
    try {
        auto asked = client.get({QStringLiteral("emoji_groups")}, std::nullopt);
        answer = co_await std::move(asked);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) {
        // Tested before the table is applied, since throwRefusal would turn a missing route into
        // an error instead of an empty list.
        if (isMissingRoute(*refused, MissingRoute::anyNotFound)) co_return std::vector<EmojiGroup>{};
        throwRefusal(*refused, refusals::telegram, kTelegramBridge);
    }
    co_return emojiGroupsOf(answer);
}

} // namespace tolm
