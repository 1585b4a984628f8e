#pragma once
// The own network's groups read their rights from the room's power levels,
// Telegram style: what ordinary members may do, what an admin of a level may
// do, what the user may do, and the new power levels for changed member
// rights or a new or dismissed admin. Only integers count as levels: a text,
// a real or anything else takes the level's default.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>

namespace tolm {

inline constexpr const char* kAdminTitleType = "com.vantor.admin_title";

enum class TelegramMemberRight { send, media, stickers, polls, links, invite, pin, changeInfo, topics };
using TelegramMemberRights = std::set<TelegramMemberRight>;
// The full set of nine.
TelegramMemberRights allMemberRights();

enum class TelegramAdminRight {
    changeInfo, post, edit, deleteMessages, ban, invite, pin, stories, calls, topics, anonymous, promote
};
using TelegramAdminRights = std::set<TelegramAdminRight>;

// The user's own rights in a chat.
struct TelegramChatRights {
    bool pin = false;
    bool invite = false;
    bool changeInfo = false;
    bool ban = false;
    bool deleteMessages = false;
    bool promote = false;
    bool topics = false;
    bool createTopics = false;
    bool send = false;
    bool media = false;
    bool polls = false;
    bool inviteLink = false;

    bool operator==(const TelegramChatRights&) const = default;
};

// The power levels a new group is created with: ordinary members send and
// invite, admins (50) change the group and pin, power levels and admin
// titles need 90; no users map, so the server puts the creator at 100.
nlohmann::json newGroupLevels();

class OwnLevels {
public:
    // content: the m.room.power_levels content; null when the room has none.
    explicit OwnLevels(const nlohmann::json* content);

    std::int64_t usersDefault() const;
    std::int64_t sendLevel() const;
    // 0 without power levels; else events[type], state_default, 50.
    std::int64_t stateLevel(const QString& type) const;
    std::int64_t inviteLevel() const;
    std::int64_t kickLevel() const;
    std::int64_t banLevel() const;
    std::int64_t redactLevel() const;
    // The highest state level of the name, the picture and the topic.
    std::int64_t profileLevel() const;
    // The state level of the power levels themselves.
    std::int64_t promoteLevel() const;
    // The level of a user: users[id], else the users default.
    std::int64_t levelOf(const QString& userId) const;

    TelegramMemberRights memberRights() const;
    TelegramAdminRights adminRights(std::int64_t level) const;
    TelegramChatRights myRights(std::int64_t level) const;

    // The new content giving ordinary members these rights (send, invite,
    // pin, changeInfo; the others are ignored). writerLevel: the level of
    // the user who writes it.
    nlohmann::json withMemberRights(const TelegramMemberRights& rights, std::int64_t writerLevel) const;
    // The level a new admin gets.
    std::int64_t adminLevel(bool full) const;
    // The new content making the user an admin (full: with the promote
    // right) or dismissing one.
    nlohmann::json withAdmin(const QString& userId, bool admin, std::int64_t writerLevel, bool full) const;

    const nlohmann::json& content() const { return content_; }

private:
    // The content with the power-levels level brought down to 90 where the
    // writer may, and the admin-title level following it.
    nlohmann::json tidied(std::int64_t writerLevel) const;
    std::optional<std::int64_t> at(const char* key) const;
    std::optional<std::int64_t> eventLevel(const QString& type) const;

    nlohmann::json content_;
    bool present_;
};

// The admin title of a "com.vantor.admin_title" content: white space runs
// folded to one blank, trimmed, cut to 16 UTF-16 code units without
// splitting a surrogate pair; none when empty or not a text.
std::optional<QString> adminTitleOf(const nlohmann::json& content);
// The same rules applied to a title the user typed.
std::optional<QString> foldedTitle(const QString& text);

} // namespace tolm
