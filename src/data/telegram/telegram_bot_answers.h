#pragma once
// The Telegram bridge's answers to the bot routes: a pressed callback key,
// the login address of a key, the bots of a group with their commands, and
// the bot chat opened or started. Pure readers over the answer's JSON; none
// throws: a malformed member falls back as each reader says.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <variant>
#include <vector>

namespace tolm {

// A Telegram peer id as text: a JSON integer of 0 or more in decimal, or a
// string of 1 to 20 digits as written (leading zeros kept); anything else
// none. It names a route's path and a cache file, so it is digits only.
std::optional<QString> telegramBotPeer(const nlohmann::json& value);
// A bot start parameter: 1 to 64 of letters, digits, "-" and "_"; else none.
std::optional<QString> botStartParam(const QString& value);
std::optional<QString> botStartParam(const nlohmann::json& value);

// One command of a bot: lower case, 1 to 32 of letters, digits and "_".
struct BotCommand {
    QString command;
    QString description;  // possibly empty

    bool operator==(const BotCommand&) const = default;
};

// One bot of a Telegram group.
struct ChatBot {
    QString peer;      // digits, never empty
    QString name;      // one line of at most 64 code points, possibly empty
    QString username;  // without "@", or empty
    std::optional<QString> avatar;  // an "mxc://" address
    std::vector<BotCommand> commands;  // at most 100

    bool operator==(const ChatBot&) const = default;
};

// The "bots" of the commands answer; entries without a non-empty "peer"
// are skipped, a bot without commands stays.
std::vector<ChatBot> parseChatBots(const nlohmann::json& answer);

// The bot's answer to a pressed callback key.
struct BotCallbackAnswer {
    std::optional<QString> text;  // as sent, never blank
    bool alert = false;           // a dialog instead of a passing note
    std::optional<QString> url;   // an address a key may open

    bool operator==(const BotCallbackAnswer&) const = default;
    // Anything but an object reads as the empty answer.
    static BotCallbackAnswer of(const nlohmann::json& answer);
};

// The login address of a key: open it now...
struct BotUrlOpen {
    QString url;  // http or https with a host

    bool operator==(const BotUrlOpen&) const = default;
};
// ...or ask the user first whether to log in to the domain.
struct BotUrlAsk {
    QString domain;  // trimmed, at most 255 code points, never empty
    QString bot;     // trimmed, at most 64 code points, possibly empty
    bool write = false;  // the bot also asks to write to the user

    bool operator==(const BotUrlAsk&) const = default;
};
using BotUrlAuth = std::variant<BotUrlOpen, BotUrlAsk>;
// An "ask" object wins over "url"; an ask without a domain, or an address
// that is not http(s) with a host, gives none.
std::optional<BotUrlAuth> botUrlAuthOf(const nlohmann::json& answer);

// The chat with a bot the bridge opened or started: {"id", "room"}.
struct TelegramBotStart {
    std::optional<QString> peer;  // read with telegramBotPeer
    std::optional<QString> room;  // a non-empty text

    bool operator==(const TelegramBotStart&) const = default;
};
// An answer that is not an object gives both as none.
TelegramBotStart telegramBotStartOf(const nlohmann::json& answer);

// The first limit code points of text (the whole text when shorter).
QString firstCodePoints(const QString& text, int limit);
// Runs of white space as one blank, trimmed, cut to limit code points.
QString oneLineOf(const QString& text, int limit);

} // namespace tolm
