#pragma once
// What the bridge tells about a Telegram chat and its members.

#include "data/own_levels.h"
#include "data/telegram/telegram_bot_info.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

enum class TelegramChatKind { user, group, supergroup, forum, channel, bot };

enum class TelegramMemberRole { creator, admin, member, restricted, banned, left };

// The state of a forum topic's room.
struct TelegramTopicState {
    bool closed = false;
    bool hidden = false;

    bool operator==(const TelegramTopicState&) const = default;
};

struct TelegramChatInfo {
    TelegramChatKind kind = TelegramChatKind::group;
    std::optional<std::int64_t> memberCount;  // never negative
    std::optional<std::int64_t> onlineCount;
    std::optional<QString> about;
    std::optional<QString> username;
    std::chrono::seconds slowMode{0};         // zero: off
    TelegramChatRights can;                   // the user's own rights
    TelegramMemberRole role = TelegramMemberRole::member;
    std::optional<QString> rank;              // the user's own admin title
    std::optional<TelegramMemberRights> permissions;  // what ordinary members may do
    bool membersHidden = false;
    bool manage = false;                      // the user may manage the chat
    bool own = false;                         // one of the own network's groups
    std::optional<std::int64_t> ownLevel;     // own groups: the user's power level
    bool isPublic = false;                    // own groups: anyone may join by link
    std::optional<TelegramTopicState> topic;  // a forum topic's room
    std::optional<TelegramBotInfo> bot;       // a bot chat's bot ("bot" of kind bot only)

    bool operator==(const TelegramChatInfo&) const = default;
};

// longAgo when the bridge gives none.
enum class TelegramMemberStatus { online, offline, recently, lastWeek, lastMonth, longAgo };

struct TelegramMember {
    QString peer;                      // never empty
    std::optional<QString> mxid;       // begins with "@"
    QString name;
    std::optional<QString> username;
    std::optional<QString> avatar;     // mxc address
    TelegramMemberRole role = TelegramMemberRole::member;
    std::optional<QString> rank;  // the custom rank
    bool bot = false;
    TelegramMemberStatus status = TelegramMemberStatus::longAgo;
    std::optional<QDateTime> lastSeen;
    std::optional<TelegramMemberRights> memberRights;  // members that are not admins
    std::optional<QDateTime> until;                    // end of a restriction
    std::optional<TelegramAdminRights> adminRights;    // the creator and admins
    std::optional<QString> promotedBy;                 // the name of who made the admin
    std::optional<std::int64_t> level;                 // own groups: the power level

    bool operator==(const TelegramMember&) const = default;
};

struct TelegramMembers {
    std::vector<TelegramMember> members;
    std::int64_t total = 0;

    bool operator==(const TelegramMembers&) const = default;
};

enum class TelegramMemberFilter { all, admins, bots, restricted, banned };

// A person named in management requests; its JSON holds the present keys only.
struct TelegramPeerRef {
    std::optional<QString> peer;
    std::optional<QString> mxid;
    std::optional<QString> username;

    bool operator==(const TelegramPeerRef&) const = default;
    nlohmann::json toJson() const;
};

// An invitee that was not added, and why.
enum class TelegramMissedWhy { privacy, limit, other };
struct TelegramMissed {
    QString name;
    TelegramMissedWhy why = TelegramMissedWhy::other;

    bool operator==(const TelegramMissed&) const = default;
};
// The "missed" list of an answer; entries that are not objects are skipped.
std::vector<TelegramMissed> parseTelegramMissed(const nlohmann::json& answer);

// A person's profile for the person screen.
struct TelegramMemberProfile {
    QString mxid;
    QString name;
    std::optional<QString> avatar;  // mxc address
    std::optional<QString> room;    // the direct chat with the person

    bool operator==(const TelegramMemberProfile&) const = default;
    // None unless an object whose "mxid" is a text beginning with "@".
    static std::optional<TelegramMemberProfile> tryParse(const nlohmann::json& value);
};

// The bridge's chat-info answer, read tolerantly; none when not an object.
std::optional<TelegramChatInfo> telegramChatInfoOf(const nlohmann::json& value);
// A chat's kind by its wire name ("user", "group", "supergroup", "forum",
// "channel", "bot"); none for others.
std::optional<TelegramChatKind> telegramChatKindNamed(const QString& name);
// A member's role by its wire name ("creator", ..., "left"); none for others.
std::optional<TelegramMemberRole> telegramRoleNamed(const QString& name);
// The wire keys of the rights ("send", ..., "change_info", "topics").
const char* memberRightKey(TelegramMemberRight right);
const char* adminRightKey(TelegramAdminRight right);
// All nine member rights as key: true or false.
nlohmann::json memberRightsJson(const TelegramMemberRights& rights);

// Digits grouped by threes with single blanks: 1 234 567, -12 345.
QString telegramSpacedNumber(std::int64_t n);

} // namespace tolm
