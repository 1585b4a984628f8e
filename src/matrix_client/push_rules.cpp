#include "matrix_client/push_rules.h"

namespace tolm::mx {


namespace {

QString text(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

bool flag(const nlohmann::json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::vector<PushRule> rulesOf(const nlohmann::json& global, const char* kind) {
    std::vector<PushRule> out;
    const auto it = global.find(kind);
    if (it == global.end() || !it->is_array())
        return out;
    for (const nlohmann::json& item : *it)
        if (auto rule = PushRule::fromJson(item))
            out.push_back(std::move(*rule));
    return out;
}

} // namespace

QString pushRuleKindName(PushRuleKind kind) {
    switch (kind) {
    case PushRuleKind::override_: return QStringLiteral("override");
    case PushRuleKind::content: return QStringLiteral("content");
    case PushRuleKind::room: return QStringLiteral("room");
    case PushRuleKind::sender: return QStringLiteral("sender");
    case PushRuleKind::underride: return QStringLiteral("underride");
    }
    return {};
}

std::optional<PushRuleKind> pushRuleKindFromName(const QString& name) {
    for (PushRuleKind kind : kPushRuleKinds)
        if (pushRuleKindName(kind) == name)
            return kind;
    return std::nullopt;
}

PushCondition PushCondition::fromJson(const nlohmann::json& in) {
    PushCondition c;
    if (!in.is_object())
        return c;
    c.raw = in;
    c.kind = text(in, "kind");
    c.key = text(in, "key");
    c.pattern = text(in, "pattern");
    c.is = text(in, "is");
    if (const auto it = in.find("value"); it != in.end())
        c.value = *it;
    return c;
}

nlohmann::ordered_json PushCondition::toJson() const {
    if (raw.is_object())
        return nlohmann::ordered_json(raw);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = kind.toStdString();
    if (!key.isEmpty())
        out["key"] = key.toStdString();
    if (kind == QLatin1String("event_match"))
        out["pattern"] = pattern.toStdString();
    if (kind == QLatin1String("event_property_is") || kind == QLatin1String("event_property_contains"))
        out["value"] = value;
    if (kind == QLatin1String("room_member_count"))
        out["is"] = is.toStdString();
    return out;
}

PushCondition PushCondition::eventMatch(const QString& key, const QString& pattern) {
    PushCondition c;
    c.kind = QStringLiteral("event_match");
    c.key = key;
    c.pattern = pattern;
    return c;
}

PushActions PushActions::fromJson(const nlohmann::json& actions) {
    PushActions out;
    if (!actions.is_array())
        return out;
    out.raw = actions;
    for (const nlohmann::json& action : actions) {
        if (action.is_string()) {
            if (action.get<std::string>() == "notify")
                out.notify = true;
            continue;
        }
        if (!action.is_object())
            continue;
        const QString tweak = text(action, "set_tweak");
        if (tweak == QLatin1String("highlight")) {
            // A highlight tweak without a value means true.
            const auto it = action.find("value");
            out.highlight = it == action.end() || !it->is_boolean() || it->get<bool>();
        } else if (tweak == QLatin1String("sound")) {
            const auto it = action.find("value");
            if (it != action.end() && it->is_string())
                out.sound = QString::fromStdString(it->get<std::string>());
        }
    }
    return out;
}

bool PushActions::isSilent(const nlohmann::json& actions) {
    if (!actions.is_array())
        return true;
    for (const nlohmann::json& action : actions) {
        if (!action.is_string())
            return false;
        const std::string name = action.get<std::string>();
        if (name != "dont_notify" && name != "coalesce")
            return false;
    }
    return true;
}

std::optional<PushRule> PushRule::fromJson(const nlohmann::json& in) {
    if (!in.is_object())
        return std::nullopt;
    PushRule rule;
    rule.ruleId = text(in, "rule_id");
    if (rule.ruleId.isEmpty())
        return std::nullopt;
    rule.enabled = flag(in, "enabled", true);
    rule.isDefault = flag(in, "default", false);
    if (const auto it = in.find("actions"); it != in.end() && it->is_array())
        rule.actions = *it;
    if (const auto it = in.find("conditions"); it != in.end()) {
        if (it->is_array()) {
            for (const nlohmann::json& c : *it) {
                if (!c.is_object())
                    rule.readable = false;
                rule.conditions.push_back(PushCondition::fromJson(c));
            }
        } else if (!it->is_null()) {
            rule.readable = false;
        }
    }
    if (const auto it = in.find("pattern"); it != in.end() && it->is_string())
        rule.pattern = QString::fromStdString(it->get<std::string>());
    return rule;
}

nlohmann::json PushRule::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["rule_id"] = ruleId.toStdString();
    out["enabled"] = enabled;
    out["default"] = isDefault;
    out["actions"] = actions;
    if (!conditions.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& c : conditions)
            list.push_back(nlohmann::json(c.toJson()));
        out["conditions"] = std::move(list);
    }
    if (pattern)
        out["pattern"] = pattern->toStdString();
    return out;
}

PushRuleSet PushRuleSet::fromJson(const nlohmann::json& in) {
    PushRuleSet set;
    if (!in.is_object())
        return set;
    const nlohmann::json* global = &in;
    if (const auto it = in.find("global"); it != in.end()) {
        if (!it->is_object())
            return set;
        global = &*it;
    }
    set.override_ = rulesOf(*global, "override");
    set.content = rulesOf(*global, "content");
    set.room = rulesOf(*global, "room");
    set.sender = rulesOf(*global, "sender");
    set.underride = rulesOf(*global, "underride");
    return set;
}

nlohmann::json PushRuleSet::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (PushRuleKind kind : kPushRuleKinds) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& rule : rules(kind))
            list.push_back(rule.toJson());
        out[pushRuleKindName(kind).toStdString()] = std::move(list);
    }
    return out;
}

const std::vector<PushRule>& PushRuleSet::rules(PushRuleKind kind) const {
    switch (kind) {
    case PushRuleKind::override_: return override_;
    case PushRuleKind::content: return content;
    case PushRuleKind::room: return room;
    case PushRuleKind::sender: return sender;
    case PushRuleKind::underride: break;
    }
    return underride;
}

std::vector<PushRule>& PushRuleSet::rules(PushRuleKind kind) {
    return const_cast<std::vector<PushRule>&>(std::as_const(*this).rules(kind));
}

const PushRule* PushRuleSet::find(PushRuleKind kind, const QString& ruleId) const {
    for (const auto& rule : rules(kind))
        if (rule.ruleId == ruleId)
            return &rule;
    return nullptr;
}

bool PushRuleSet::empty() const {
    return override_.empty() && content.empty() && room.empty() && sender.empty() && underride.empty();
}

RoomNotificationMode roomNotificationMode(const PushRuleSet& rules, const QString& roomId) {
    if (const PushRule* rule = rules.find(PushRuleKind::override_, roomId);
        rule && PushActions::isSilent(rule->actions))
        return RoomNotificationMode::dontNotify;
    if (const PushRule* rule = rules.find(PushRuleKind::room, roomId);
        rule && PushActions::isSilent(rule->actions))
        return RoomNotificationMode::mentionsOnly;
    return RoomNotificationMode::notify;
}

} // namespace tolm::mx
