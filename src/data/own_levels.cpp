/*
 * Reads a room's power levels, with defaults for missing keys, and derives from them what members
 * and admins may do. The methods that change levels return an edited copy of the content and leave
 * the object as it was. They start from tidied, which first settles the levels for promoting and
 * for admin titles, and where a level depends on that edit they read it back through a new
 * OwnLevels on the copy.
 */
#include "data/own_levels.h"
#include "base/event_types.h"

#include <algorithm>
#include <limits>

namespace tolm {

namespace {

// Only JSON integers count: a level written as "50" or 50.0 gives none, so the caller's default
// applies. Unsigned values are tested first because is_number_integer is true for them too, and
// one above the int64 range would turn negative instead of being capped.
std::optional<std::int64_t> integerIn(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(v);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

// The object under key, made (or replaced when it is no object) on the way.
nlohmann::json& objectAt(nlohmann::json& content, const char* key) {
    auto& v = content[key];
    if (!v.is_object()) v = nlohmann::json::object();
    return v;
}

} // namespace

TelegramMemberRights allMemberRights() {
    using R = TelegramMemberRight;
    return {R::send, R::media, R::stickers, R::polls, R::links, R::invite, R::pin, R::changeInfo, R::topics};
}

// By these levels 50 is enough to remove people and change the profile, while promoting takes 90.
// There is no "users" entry, so levelOf gives everyone 0, the creator included, until one is
// added.
nlohmann::json newGroupLevels() {
    return {
        {"users_default", 0},
        {"events_default", 0},
        {"state_default", 50},
        {"invite", 0},
        {"kick", 50},
        {"ban", 50},
        {"redact", 50},
        {"events",
         {{mx::event_type::roomName, 50},
          {mx::event_type::roomAvatar, 50},
          {mx::event_type::roomTopic, 50},
          {mx::event_type::roomPinnedEvents, 50},
          {mx::event_type::roomJoinRules, 50},
          {mx::event_type::roomCanonicalAlias, 100},
          {mx::event_type::roomPowerLevels, 90},
          {kAdminTitleType, 90},
          {mx::event_type::roomHistoryVisibility, 100},
          {mx::event_type::roomTombstone, 100},
          {mx::event_type::roomServerAcl, 100},
          {mx::event_type::roomEncryption, 100}}},
    };
}

// Null or a non-object becomes an empty object, so lookups still work; present_ keeps that case
// apart from a real but empty content.
OwnLevels::OwnLevels(const nlohmann::json* content)
    : content_(content && content->is_object() ? *content : nlohmann::json::object()),
      present_(content && content->is_object()) {}

std::optional<std::int64_t> OwnLevels::at(const char* key) const {
    return integerIn(content_, key);
}

std::optional<std::int64_t> OwnLevels::eventLevel(const QString& type) const {
    auto events = content_.find("events");
    if (events == content_.end()) return std::nullopt;
    return integerIn(*events, type.toStdString());
}

std::int64_t OwnLevels::usersDefault() const { return at("users_default").value_or(0); }

std::int64_t OwnLevels::sendLevel() const {
    if (auto level = eventLevel(mx::event_text::roomMessage)) return *level;
    return at("events_default").value_or(0);
}

// Without any content state needs level 0; with content that lacks both entries it needs 50.
std::int64_t OwnLevels::stateLevel(const QString& type) const {
    if (!present_) return 0;
    if (auto level = eventLevel(type)) return *level;
    return at("state_default").value_or(50);
}

std::int64_t OwnLevels::inviteLevel() const { return at("invite").value_or(0); }
std::int64_t OwnLevels::kickLevel() const { return at("kick").value_or(50); }
std::int64_t OwnLevels::banLevel() const { return at("ban").value_or(50); }
std::int64_t OwnLevels::redactLevel() const { return at("redact").value_or(50); }

// The right covers name, photo and topic together, so the strictest counts: 50, 50 and 60 give 60.
std::int64_t OwnLevels::profileLevel() const {
    return std::max({stateLevel(mx::event_text::roomName), stateLevel(mx::event_text::roomAvatar),
                     stateLevel(mx::event_text::roomTopic)});
}

std::int64_t OwnLevels::promoteLevel() const { return stateLevel(mx::event_text::roomPowerLevels); }

std::int64_t OwnLevels::levelOf(const QString& userId) const {
    auto users = content_.find("users");
    if (users != content_.end())
        if (auto level = integerIn(*users, userId.toStdString())) return *level;
    return usersDefault();
}

// Judges a member without an entry of their own. Rights that have no separate level here, such as
// media or polls, are not in the result.
TelegramMemberRights OwnLevels::memberRights() const {
    using R = TelegramMemberRight;
    const auto d = usersDefault();
    TelegramMemberRights out;
    if (d >= sendLevel()) out.insert(R::send);
    if (d >= inviteLevel()) out.insert(R::invite);
    if (d >= stateLevel(mx::event_text::roomPinnedEvents)) out.insert(R::pin);
    if (d >= profileLevel()) out.insert(R::changeInfo);
    return out;
}

TelegramAdminRights OwnLevels::adminRights(std::int64_t level) const {
    using R = TelegramAdminRight;
    TelegramAdminRights out;
    if (level >= profileLevel()) out.insert(R::changeInfo);
    if (level >= redactLevel()) out.insert(R::deleteMessages);
    // One right stands for both removing and banning, so both levels must be reached.
    if (level >= kickLevel() && level >= banLevel()) out.insert(R::ban);
    if (level >= inviteLevel()) out.insert(R::invite);
    if (level >= stateLevel(mx::event_text::roomPinnedEvents)) out.insert(R::pin);
    if (level >= promoteLevel()) out.insert(R::promote);
    return out;
}

TelegramChatRights OwnLevels::myRights(std::int64_t level) const {
    using R = TelegramAdminRight;
    const auto admin = adminRights(level);
    TelegramChatRights out;
    out.pin = admin.count(R::pin) > 0;
    out.invite = admin.count(R::invite) > 0;
    out.changeInfo = admin.count(R::changeInfo) > 0;
    out.ban = admin.count(R::ban) > 0;
    out.deleteMessages = admin.count(R::deleteMessages) > 0;
    out.promote = admin.count(R::promote) > 0;
    out.send = level >= sendLevel();
    out.media = out.send;
    // Making a link also takes the level to change the join rule, not just the one to invite.
    out.inviteLink = out.invite && level >= stateLevel(mx::event_text::roomJoinRules);
    return out;
}

// Lowers the promoting level to 90 if it is higher and the writer reaches it, then gives the admin
// title the same level. With both at 100, a writer at 100 brings both to 90; a writer at 95
// changes neither, since the server refuses changes to levels above the sender's own.
nlohmann::json OwnLevels::tidied(std::int64_t writerLevel) const {
    nlohmann::json out = content_;
    std::int64_t p = promoteLevel();
    if (p > 90 && writerLevel >= p) {
        objectAt(out, "events")[mx::event_type::roomPowerLevels] = 90;
        p = 90;
    }
    const std::int64_t title = OwnLevels(&out).stateLevel(QString::fromLatin1(kAdminTitleType));
    if (title != p && writerLevel >= title && writerLevel >= p) objectAt(out, "events")[kAdminTitleType] = p;
    return out;
}

nlohmann::json OwnLevels::withMemberRights(const TelegramMemberRights& rights, std::int64_t writerLevel) const {
    using R = TelegramMemberRight;
    nlohmann::json out = tidied(writerLevel);
    const std::int64_t allowed = usersDefault();
    // Denied must lie above what every member has: a default of 0 gives 50, a default of 60 gives
    // 61.
    const std::int64_t denied = std::max<std::int64_t>(allowed + 1, 50);
    const auto levelFor = [&](R right) { return rights.count(right) ? allowed : denied; };
    out["events_default"] = levelFor(R::send);
    // An entry for messages would override events_default and undo the choice just written.
    if (out.contains("events") && out["events"].is_object()) out["events"].erase(mx::event_type::roomMessage);
    out["invite"] = levelFor(R::invite);
    auto& events = objectAt(out, "events");
    events[mx::event_type::roomPinnedEvents] = levelFor(R::pin);
    for (const char* type : {mx::event_type::roomName, mx::event_type::roomAvatar, mx::event_type::roomTopic})
        events[type] = levelFor(R::changeInfo);
    return out;
}

// A limited admin gets at least 50 and enough to remove, ban and delete, capped at the promoting
// level. With kick at 60, ban and redact at 50 and promoting at 90 that is 60; a full admin gets
// 90.
std::int64_t OwnLevels::adminLevel(bool full) const {
    const std::int64_t p = promoteLevel();
    const std::int64_t level = std::max({std::int64_t{50}, kickLevel(), banLevel(), redactLevel()});
    return full || level >= p ? p : level;
}

nlohmann::json OwnLevels::withAdmin(const QString& userId, bool admin, std::int64_t writerLevel, bool full) const {
    nlohmann::json out = tidied(writerLevel);
    const std::string key = userId.toStdString();
    if (admin) {
        // Reads the tidied copy, so a promoting level just lowered from 100 to 90 makes a full
        // admin 90, not 100.
        objectAt(out, "users")[key] = OwnLevels(&out).adminLevel(full);
    } else if (out.contains("users") && out["users"].is_object()) {
        // Without an entry the user falls back to users_default.
        out["users"].erase(key);
    }
    return out;
}

std::optional<QString> foldedTitle(const QString& text) {
    QString folded = text.simplified();
    if (folded.size() > 16) {
        qsizetype cut = 16;
        // The limit counts UTF-16 units. An emoji that starts at the 16th unit would be cut in
        // half, so the title ends at 15 instead.
        if (folded.at(cut - 1).isHighSurrogate()) --cut;
        folded.truncate(cut);
    }
    if (folded.isEmpty()) return std::nullopt;
    return folded;
}

std::optional<QString> adminTitleOf(const nlohmann::json& content) {
    if (!content.is_object()) return std::nullopt;
    auto it = content.find("title");
    // A title that is no string is treated as none, as get would throw on it.
    if (it == content.end() || !it->is_string()) return std::nullopt;
    return foldedTitle(QString::fromStdString(it->get<std::string>()));
}

} // namespace tolm
