#include "data/matrix/push.h"

#include "matrix_client/api.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tolm {

using nlohmann::json;

PushRuleIndex pushRuleIndex(const mx::PushRuleSet& rules) {
    PushRuleIndex index;
    std::set<QString> seen;
    for (const auto& rule : rules.override_) {
        if (!seen.insert(rule.ruleId).second) continue;
        if (mx::PushActions::isSilent(rule.actions)) index[rule.ruleId] = PushRuleMode::dontNotify;
    }
    seen.clear();
    for (const auto& rule : rules.room) {
        if (!seen.insert(rule.ruleId).second) continue;
        if (mx::PushActions::isSilent(rule.actions)) index.try_emplace(rule.ruleId, PushRuleMode::mentionsOnly);
    }
    return index;
}

PushRuleMode pushRuleModeIn(const PushRuleIndex& index, const QString& roomId) {
    const auto it = index.find(roomId);
    return it == index.end() ? PushRuleMode::notify : it->second;
}

std::vector<QString> overrideMutedChats(const mx::PushRuleSet& rules, const std::set<QString>& joined) {
    std::vector<QString> out;
    for (const auto& rule : rules.override_) {
        if (!joined.contains(rule.ruleId) || !rule.enabled) continue;
        if (mx::PushActions::fromJson(rule.actions).notify) continue;
        if (rule.conditions.size() != 1) continue;
        const auto& condition = rule.conditions.front();
        if (condition.key != QLatin1String("room_id") || condition.pattern != rule.ruleId) continue;
        out.push_back(rule.ruleId);
    }
    return out;
}

std::optional<QDateTime> timedMuteEnd(const json& content) {
    if (!content.is_object()) return std::nullopt;
    const auto it = content.find("until");
    if (it == content.end() || !it->is_number_integer()) return std::nullopt;
    const auto ms = it->is_number_unsigned() ? static_cast<qint64>(std::min<std::uint64_t>(
                                                   it->get<std::uint64_t>(), std::numeric_limits<qint64>::max()))
                                             : it->get<qint64>();
    if (ms <= 0) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

std::optional<QDateTime> mutedUntilOf(const json& content, const QDateTime& now) {
    auto end = timedMuteEnd(content);
    if (end && *end > now) return end;
    return std::nullopt;
}

std::optional<QDateTime> laterEnd(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (a && b) return *a < *b ? b : a;
    return a ? a : b;
}

json muteContent(const std::optional<QDateTime>& end) {
    if (!end) return json::object();
    return json{{"until", end->toMSecsSinceEpoch()}};
}

namespace {

json tweak(const char* name, json value) {
    return json{{"set_tweak", name}, {"value", std::move(value)}};
}

json ringActions() {
    return json::array({"notify", tweak("sound", "ring"), tweak("highlight", false)});
}

} // namespace

json loudActions() {
    return json::array({"notify", tweak("sound", "default")});
}

KeptRule callRule() {
    return {mx::PushRuleKind::override_, QString::fromLatin1(kCallRuleId), ringActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("m.call.invite"))}};
}

KeptRule telegramCallRule() {
    return {mx::PushRuleKind::override_, QString::fromLatin1(kTelegramCallRuleId), ringActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("com.vantor.tg_call")),
             mx::PushCondition::eventMatch(QStringLiteral("content.state"), QStringLiteral("ringing"))}};
}

KeptRule stickerRule() {
    return {mx::PushRuleKind::underride, QString::fromLatin1(kStickerRuleId), loudActions(),
            {mx::PushCondition::eventMatch(QStringLiteral("type"), QStringLiteral("m.sticker"))}};
}

QCoro::Task<void> putKeptRule(mx::MatrixApi& api, KeptRule rule) {
    co_await mx::putPushRule(api, rule.kind, rule.ruleId, rule.actions, rule.conditions);
}

bool isSoundAction(const json& action) {
    if (!action.is_object()) return false;
    const auto it = action.find("set_tweak");
    return it != action.end() && it->is_string() && it->get<std::string>() == "sound";
}

bool overrideRuleMissing(const mx::PushRuleSet& rules, const QString& ruleId) {
    const mx::PushRule* rule = rules.find(mx::PushRuleKind::override_, ruleId);
    return !rule || !rule->enabled;
}

std::vector<QString> quietUnderrideRules(const mx::PushRuleSet& rules) {
    std::vector<QString> out;
    for (const auto& rule : rules.underride) {
        if (rule.ruleId != QLatin1String(kMessageRuleId) && rule.ruleId != QLatin1String(kStickerRuleId)) continue;
        if (!rule.enabled || !rule.actions.is_array()) continue;
        bool notifies = false;
        bool sound = false;
        for (const auto& action : rule.actions) {
            if (action.is_string() && action.get<std::string>() == "notify") notifies = true;
            if (isSoundAction(action)) sound = true;
        }
        if (notifies && !sound) out.push_back(rule.ruleId);
    }
    return out;
}

} // namespace tolm
