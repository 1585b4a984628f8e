#pragma once
// What the bridge tells about a Telegram chat and its members.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace tolm {

enum class TelegramChatKind { user, group, supergroup, forum, channel, bot };

struct TelegramChatInfo {
    TelegramChatKind kind = TelegramChatKind::group;
    std::optional<std::int64_t> memberCount;
    std::optional<std::int64_t> onlineCount;

    bool operator==(const TelegramChatInfo&) const = default;
};

enum class TelegramMemberRole { creator, admin, member, restricted, banned, left };

// longAgo when the bridge gives none.
enum class TelegramMemberStatus { online, offline, recently, lastWeek, lastMonth, longAgo };

struct TelegramMember {
    TelegramMemberRole role = TelegramMemberRole::member;
    std::optional<QString> rank;  // the custom rank
    bool bot = false;
    TelegramMemberStatus status = TelegramMemberStatus::longAgo;
    std::optional<QDateTime> lastSeen;

    bool operator==(const TelegramMember&) const = default;
};

// Digits grouped by threes with single blanks: 1 234 567, -12 345.
QString telegramSpacedNumber(std::int64_t n);

} // namespace tolm
