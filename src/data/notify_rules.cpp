/*
 * Converts notification settings to and from JSON and decides whether a chat may notify. A
 * decision picks one settings block by the kind of chat, and the always list can then only turn a
 * no into a yes. The methods that change a rule return a copy and leave the original alone, so the
 * caller has to keep the result.
 */
#include "data/notify_rules.h"

#include "base/json_read.h"
#include "data/models.h"

namespace tolm {

namespace {

NotifyTypeSettings typeFromJson(const nlohmann::json& value) {
    NotifyTypeSettings s;
    if (!value.is_object()) return s;
    s.enabled = json::boolean(value, "enabled").value_or(true);
    s.preview = json::boolean(value, "preview").value_or(true);
    s.sound = json::boolean(value, "sound").value_or(true);
    return s;
}

nlohmann::ordered_json typeToJson(const NotifyTypeSettings& s) {
    return {{"enabled", s.enabled}, {"preview", s.preview}, {"sound", s.sound}};
}

} // namespace

NotifyRules NotifyRules::fromJson(const nlohmann::json& value) {
    NotifyRules rules;
    if (!value.is_object()) return rules;
    // Static because the lambda below returns a reference to it. It is a JSON null, not an object,
    // so typeFromJson answers with everything on.
    static const nlohmann::json missing;
    auto at = [&](const char* key) -> const nlohmann::json& {
        const auto* v = json::member(value, key);
        return v ? *v : missing;
    };
    rules.privateChats = typeFromJson(at("private"));
    rules.groups = typeFromJson(at("groups"));
    // Presence is tested first because at would turn a missing key into all on. With groups
    // disabled and no channels key, channels come out disabled too.
    rules.channels = json::member(value, "channels") ? typeFromJson(at("channels")) : rules.groups;
    if (const auto* list = json::member(value, "always"); list && list->is_array())
        for (const auto& e : *list)
            if (e.is_string()) rules.always.insert(json::qstr(e.get<std::string>()));
    return rules;
}

nlohmann::ordered_json NotifyRules::toJson() const {
    auto ids = nlohmann::ordered_json::array();
    for (const auto& id : always) ids.push_back(id.toStdString());
    return {{"private", typeToJson(privateChats)},
            {"groups", typeToJson(groups)},
            {"channels", typeToJson(channels)},
            {"always", ids}};
}

NotifyRules NotifyRules::uniform(bool enabled, bool preview, bool sound) {
    const NotifyTypeSettings s{enabled, preview, sound};
    return NotifyRules{s, s, s, {}};
}

const NotifyTypeSettings& NotifyRules::of(bool isChannel, bool isDirect) const {
    if (isDirect) return privateChats;
    return isChannel ? channels : groups;
}

const NotifyTypeSettings& NotifyRules::ofType(NotifyType type) const {
    switch (type) {
    case NotifyType::private_: return privateChats;
    case NotifyType::groups: return groups;
    // Leaves the switch for the shared return, which also covers a value outside the enumerators.
    case NotifyType::channels: break;
    }
    return channels;
}

NotifyRules NotifyRules::withAlways(const QString& chatId, bool on) const {
    NotifyRules copy = *this;
    if (on) copy.always.insert(chatId);
    else copy.always.erase(chatId);
    return copy;
}

NotifyRules NotifyRules::withType(NotifyType type, const NotifyTypeSettings& settings) const {
    NotifyRules copy = *this;
    switch (type) {
    case NotifyType::private_: copy.privateChats = settings; break;
    case NotifyType::groups: copy.groups = settings; break;
    case NotifyType::channels: copy.channels = settings; break;
    }
    return copy;
}

bool NotifyRules::notifies(const QString& chatId, bool isChannel, bool isDirect) const {
    // The chat's own mute is not an input here, so a caller has to consider it separately.
    return of(isChannel, isDirect).enabled || always.count(chatId) > 0;
}

std::vector<NotifyException> notifyExceptions(NotifyType type, const std::vector<std::shared_ptr<const ChatSummary>>& chats,
                                              const NotifyRules& rules) {
    std::vector<NotifyException> rows;
    for (const auto& chat : chats) {
        if (!chat || chat->isSaved || chat->isTelegramSaved) continue;
        // Direct is tested before broadcast, the same precedence as in NotifyRules::of; keep the
        // two in step.
        const NotifyType of = chat->isDirect ? NotifyType::private_ : chat->isBroadcast ? NotifyType::channels : NotifyType::groups;
        if (of != type) continue;
        // Mute wins: a chat that is both muted and in always gives one row, with enabled false.
        if (chat->isMuted) rows.push_back({chat, false});
        else if (rules.always.count(chat->id)) rows.push_back({chat, true});
    }
    return rows;
}

} // namespace tolm
