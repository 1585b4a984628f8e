#pragma once
// The Telegram bridge's answers about chats made, links checked and joined.

#include "data/telegram/telegram_chat_info.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

// The kind of chat to make; its name goes to the bridge.
enum class TelegramNewChat { group, channel };
const char* telegramNewChatName(TelegramNewChat kind);

// A chat the bridge made.
struct TelegramCreated {
    std::optional<QString> room;  // the new room, when the bridge made one already
    std::optional<QString> id;    // the Telegram chat id: "-" and 1 to 20 digits
    std::vector<TelegramMissed> missed;

    bool operator==(const TelegramCreated&) const = default;
    // Keys "room", "id", "missed"; anything else in the answer is ignored.
    static TelegramCreated of(const nlohmann::json& answer);
};

// What joining by a link did.
struct TelegramJoin {
    std::optional<QString> id;  // the Telegram chat id
    std::optional<QString> room;
    bool requested = false;  // a join request waits for the admins

    bool operator==(const TelegramJoin&) const = default;
    // Keys "id", "room", "requested" (only exactly true); an answer that is
    // not an object joined nothing and requested nothing.
    static TelegramJoin of(const nlohmann::json& answer);
};

// What a Telegram link leads to.
struct TelegramLinkInfo {
    TelegramChatKind kind = TelegramChatKind::group;
    QString title;
    std::optional<QString> about;
    std::optional<std::int64_t> members;  // never negative
    std::optional<QString> avatar;        // mxc address
    bool joined = false;
    std::optional<QString> room;  // the chat's room, when the user has one
    bool request = false;         // joining needs the admins' approval
    // Bots only: the bridge's bot object as sent (the bot screens read it),
    // whether the user started the bot, the bot's peer (1 to 20 digits), the
    // link's start parameter and its startgroup parameter ("" when the link
    // asks for a group without one).
    std::optional<nlohmann::json> bot;
    bool botStarted = false;
    std::optional<QString> botPeer;
    std::optional<QString> start;
    std::optional<QString> startGroup;

    bool operator==(const TelegramLinkInfo&) const = default;
    // None unless an object whose "kind" is one of the six kind names.
    // Keys: kind, title, about, members, avatar, joined, room, request, and
    // for bots bot {started, ...}, peer, start, startgroup.
    static std::optional<TelegramLinkInfo> tryParse(const nlohmann::json& answer);
};

// A bot's start parameter: 1 to 64 of A-Z, a-z, 0-9, "_", "-"; else none.
std::optional<QString> telegramStartParam(const QString& value);
// A room id as the bridge sends one: a text beginning with "!"; else none.
std::optional<QString> telegramRoomOf(const nlohmann::json& object, const char* key);

} // namespace tolm
