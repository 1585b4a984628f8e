/*
 * Turns the bridge's JSON about a Telegram chat and its people into the app's own structs, and a
 * few of those structs back into JSON for requests. Reading is tolerant: a bad optional field
 * keeps its default or stays empty, and the whole result is refused only when the value is no
 * object or, for a profile, when its id is unusable. telegramChatInfoOf does the largest part,
 * taking the kind, role and right names through the lookup functions here. The right keys serve
 * both directions, so what memberRightsJson writes is spelled as the permissions are read. Nothing
 * here keeps state between calls except constant name tables.
 */
#include "data/telegram/telegram_chat_info.h"

#include "base/json_read.h"

namespace tolm {

QString telegramSpacedNumber(std::int64_t n) {
    // Through the unsigned magnitude, so the smallest value keeps its digits.
    const bool negative = n < 0;
    // Unsigned subtraction wraps, so the smallest 64-bit value yields 9223372036854775808, which
    // its own signed negation could not hold.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const QString digits = QString::number(magnitude);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A blank goes before a digit when the digits left, this one included, are a multiple of
        // three. For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving "1 234 567"; i >
        // 0 keeps 123456 from starting with a blank.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(' '));
        out.append(digits[i]);
    }
    // The sign is added after the grouping, so it is not counted as a digit: -123456 becomes "-123
    // 456".
    if (negative) out.prepend(QLatin1Char('-'));
    return out;
}

nlohmann::json TelegramPeerRef::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    if (peer) out["peer"] = peer->toStdString();
    if (mxid) out["mxid"] = mxid->toStdString();
    if (username) out["username"] = username->toStdString();
    return out;
}

std::vector<TelegramMissed> parseTelegramMissed(const nlohmann::json& answer) {
    std::vector<TelegramMissed> out;
    const auto* list = answer.is_object() ? json::member(answer, "missed") : nullptr;
    if (!list || !list->is_array()) return out;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        TelegramMissed missed;
        // An entry without a name is still kept, with an empty one, so the result shows that
        // somebody was left out.
        missed.name = json::text(entry, "name").value_or(QString()).trimmed();
        const QString why = json::text(entry, "why").value_or(QString());
        // A reason that is absent or unknown leaves the default, TelegramMissedWhy::other.
        if (why == QLatin1String("privacy")) missed.why = TelegramMissedWhy::privacy;
        else if (why == QLatin1String("limit")) missed.why = TelegramMissedWhy::limit;
        out.push_back(std::move(missed));
    }
    return out;
}

std::optional<TelegramMemberProfile> TelegramMemberProfile::tryParse(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto mxid = json::text(value, "mxid");
    if (!mxid || !mxid->startsWith(QLatin1Char('@'))) return std::nullopt;
    TelegramMemberProfile out;
    out.mxid = *mxid;
    out.name = json::text(value, "name").value_or(QString()).trimmed();
    // An avatar of another form is dropped while the profile itself stays valid.
    if (auto avatar = json::text(value, "avatar"); avatar && avatar->startsWith(QLatin1String("mxc://")))
        out.avatar = *avatar;
    if (auto room = json::text(value, "room")) {
        const QString trimmed = room->trimmed();
        if (!trimmed.isEmpty()) out.room = trimmed;
    }
    return out;
}

// The switch has no default case, and the empty text after it is reached only by a value outside
// the enum. A new right needs its case here, because telegramChatInfoOf and memberRightsJson both
// take their keys from this function.
const char* memberRightKey(TelegramMemberRight right) {
    using R = TelegramMemberRight;
    switch (right) {
    case R::send: return "send";
    case R::media: return "media";
    case R::stickers: return "stickers";
    case R::polls: return "polls";
    case R::links: return "links";
    case R::invite: return "invite";
    case R::pin: return "pin";
    case R::changeInfo: return "change_info";
    case R::topics: return "topics";
    }
    return "";
}

const char* adminRightKey(TelegramAdminRight right) {
    using R = TelegramAdminRight;
    switch (right) {
    case R::changeInfo: return "change_info";
    case R::post: return "post";
    case R::edit: return "edit";
    case R::deleteMessages: return "delete";
    case R::ban: return "ban";
    case R::invite: return "invite";
    case R::pin: return "pin";
    case R::stories: return "stories";
    case R::calls: return "calls";
    case R::topics: return "topics";
    case R::anonymous: return "anonymous";
    case R::promote: return "promote";
    }
    return "";
}

nlohmann::json memberRightsJson(const TelegramMemberRights& rights) {
    nlohmann::json out = nlohmann::json::object();
    // Each right is written out, the missing ones as an explicit false, so the receiver need not
    // tell "not allowed" from "not mentioned".
    for (TelegramMemberRight right : allMemberRights()) out[memberRightKey(right)] = rights.count(right) > 0;
    return out;
}

// The comparison is exact and case-sensitive: "forum" is found, "Forum" is not.
std::optional<TelegramChatKind> telegramChatKindNamed(const QString& name) {
    using Named = TelegramChatKind;
    static const std::pair<const char*, Named> kinds[] = {
        {"user", Named::user},       {"group", Named::group},     {"supergroup", Named::supergroup},
        {"forum", Named::forum},     {"channel", Named::channel}, {"bot", Named::bot}};
    for (const auto& [n, k] : kinds)
        if (name == QLatin1String(n)) return k;
    return std::nullopt;
}

namespace {

bool flag(const nlohmann::json& object, const char* key) {
    return json::boolean(object, key).value_or(false);
}

// Blanks count as empty, but a text that passes is returned untrimmed: "  hi " keeps its blanks, "
// " gives none.
std::optional<QString> nonEmpty(const nlohmann::json& object, const char* key) {
    auto text = json::text(object, key);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

} // namespace

// Fills only what the bridge reports; own, ownLevel and isPublic keep their defaults here and are
// left to the caller.
std::optional<TelegramChatInfo> telegramChatInfoOf(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    TelegramChatInfo info;
    // An unknown kind does not fail the answer: info.kind stays at its default, group.
    if (auto kind = json::text(value, "kind"))
        if (auto k = telegramChatKindNamed(*kind)) info.kind = *k;
    if (auto members = json::integer(value, "members"); members && *members >= 0) info.memberCount = members;
    if (auto online = json::integer(value, "online"); online && *online >= 0) info.onlineCount = online;
    info.about = nonEmpty(value, "about");
    info.username = nonEmpty(value, "username");
    // Zero and negative values both leave slowMode at zero, which means off.
    if (auto slow = json::integer(value, "slow_mode"); slow && *slow > 0) info.slowMode = std::chrono::seconds(*slow);
    // Without a "can" object the rights keep their defaults; with one, each key that is missing or
    // no boolean counts as false.
    if (const auto* can = json::member(value, "can"); can && can->is_object()) {
        info.can.pin = flag(*can, "pin");
        info.can.invite = flag(*can, "invite");
        info.can.changeInfo = flag(*can, "change_info");
        info.can.ban = flag(*can, "ban");
        info.can.deleteMessages = flag(*can, "delete");
        info.can.promote = flag(*can, "promote");
        info.can.topics = flag(*can, "topics");
        info.can.createTopics = flag(*can, "create_topics");
        info.can.send = flag(*can, "send");
        info.can.media = flag(*can, "media");
        info.can.polls = flag(*can, "polls");
        // The invite link has no key of its own in this object and follows the invite right, so
        // this must come after "invite" is read.
        info.can.inviteLink = info.can.invite;
    }
    if (auto role = json::text(value, "role"))
        if (auto r = telegramRoleNamed(*role)) info.role = *r;
    info.rank = nonEmpty(value, "rank");
    // An object that grants nothing yields an empty set, which differs from no set at all: the
    // first says members may do nothing, the second that the bridge did not tell.
    if (const auto* rights = json::member(value, "permissions"); rights && rights->is_object()) {
        TelegramMemberRights set;
        for (TelegramMemberRight right : allMemberRights())
            if (flag(*rights, memberRightKey(right))) set.insert(right);
        info.permissions = std::move(set);
    }
    info.membersHidden = flag(value, "members_hidden");
    info.manage = flag(value, "manage");
    if (const auto* topic = json::member(value, "topic"); topic && topic->is_object())
        info.topic = TelegramTopicState{flag(*topic, "closed"), flag(*topic, "hidden")};
    // Relies on the kind read above. A bot chat without a "bot" key still goes through
    // TelegramBotInfo::of, with a JSON null, while other kinds ignore such a key.
    if (info.kind == TelegramChatKind::bot) {
        const auto* bot = json::member(value, "bot");
        info.bot = TelegramBotInfo::of(bot ? *bot : nlohmann::json());
    }
    return info;
}

std::optional<TelegramMemberRole> telegramRoleNamed(const QString& name) {
    using R = TelegramMemberRole;
    static const std::pair<const char*, R> roles[] = {{"creator", R::creator}, {"admin", R::admin},
                                                      {"member", R::member},   {"restricted", R::restricted},
                                                      {"banned", R::banned},   {"left", R::left}};
    for (const auto& [n, r] : roles)
        if (name == QLatin1String(n)) return r;
    return std::nullopt;
}

} // namespace tolm
