#pragma once
// What the bridge tells about the bot behind a one-to-one Telegram chat, and
// the document that keeps it per chat across runs. Pure readers: nothing
// here throws on outside input.

#include "data/telegram/telegram_bot_answers.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

// What the bot's menu button does.
enum class BotMenuKind { commands, webApp, standard };

struct TelegramBotInfo {
    QString username;                    // without "@"; empty when unknown
    std::optional<QString> description;  // trimmed, at most 512 code points
    bool descriptionPhoto = false;
    std::vector<BotCommand> commands;    // at most 100
    BotMenuKind menuKind = BotMenuKind::standard;
    std::optional<QString> menuText;     // at most 64 code points
    bool inlineMode = false;
    std::optional<QString> inlinePlaceholder;  // at most 64 code points
    bool started = true;
    bool blocked = false;
    bool groups = false;
    std::optional<QString> privacyUrl;   // https with a host

    bool operator==(const TelegramBotInfo&) const = default;

    // Anything but an object gives the empty info.
    static TelegramBotInfo of(const nlohmann::json& value);
    nlohmann::json toJson() const;
    // A value left out keeps the present one.
    TelegramBotInfo withState(std::optional<bool> blocked, std::optional<bool> started) const;
};

// chat id -> the chat's bot, or none for a direct chat known not to be a
// bot's; in the order stored, the newest last.
using BotChatMap = std::vector<std::pair<QString, std::optional<TelegramBotInfo>>>;

// Keeps the newest 2000 entries.
QString encodeBotChats(const BotChatMap& map);
// No text, text that is not JSON and JSON that is not an object give the
// empty map; a value that is not an object stands for "not a bot".
BotChatMap decodeBotChats(const std::optional<QString>& text);

// The digits of a Telegram user as the bridge names it
// ("@telegram=_<digits>:server"); none otherwise.
std::optional<QString> botPeerOf(const std::optional<QString>& userId);

} // namespace tolm
