// The /pushrules calls of push_rules.h.
#include "matrix_client/push_rules.h"

#include "matrix_client/api.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/ordered_request.h"

#include <algorithm>

namespace tolm::mx {

using nlohmann::ordered_json;

namespace {

// Each call on a single rule builds its address here, so reading, changing and deleting the same
// kind and id reach the same resource. The enabled and actions calls append one more segment to
// it.
ApiPath rulePath(PushRuleKind kind, const QString& ruleId) {
    return ApiPath::v3() / "pushrules" / "global" / pushRuleKindName(kind) / ruleId;
}

// The status 404 decides only when the answer has no errcode: a 404 that names another errcode
// stays an error, and so does a failure that did not come from the server.
bool isNotFound(const MatrixException& e) {
    return e.kind() == MatrixException::Kind::server &&
           (e.errcode() == QLatin1String("M_NOT_FOUND") || (e.errcode().isEmpty() && e.httpStatus() == 404));
}

} // namespace

QCoro::Task<PushRuleSet> getPushRules(MatrixApi& api) {
    // The empty last segment stands for the slash that ends GET /pushrules/.
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "pushrules" / "");
    co_return PushRuleSet::fromJson(answer);
}

QCoro::Task<std::optional<PushRule>> getPushRule(MatrixApi& api, PushRuleKind kind, QString ruleId) {
    // Stays unset only when the server said the rule is missing, since other errors are thrown on.
    // An answer that PushRule::fromJson cannot use gives none as well.
    std::optional<nlohmann::json> answer;
    try {
        answer = co_await api.request("GET", rulePath(kind, ruleId));
    } catch (const MatrixException& e) {
        if (!isNotFound(e))
            throw;
    }
    if (!answer)
        co_return std::nullopt;
    co_return PushRule::fromJson(*answer);
}

QCoro::Task<void> putPushRule(MatrixApi& api, PushRuleKind kind, QString ruleId, nlohmann::json actions,
                              std::vector<PushCondition> conditions, std::optional<QString> pattern,
                              PushRulePlacement placement) {
    ordered_json body = ordered_json::object();
    body["actions"] = actions.is_array() ? ordered_json(actions) : ordered_json::array();
    // These two kinds get a "conditions" list even when it is empty. For the other kinds the
    // conditions passed in are ignored, just as pattern is used for content rules only.
    if (kind == PushRuleKind::override_ || kind == PushRuleKind::underride) {
        ordered_json list = ordered_json::array();
        for (const auto& c : conditions)
            list.push_back(c.toJson());
        body["conditions"] = std::move(list);
    }
    if (kind == PushRuleKind::content)
        body["pattern"] = pattern.value_or(QString()).toStdString();
    Query query;
    if (placement.before)
        query.emplace_back(QStringLiteral("before"), *placement.before);
    if (placement.after)
        query.emplace_back(QStringLiteral("after"), *placement.after);
    co_await requestOrdered(api, "PUT", rulePath(kind, ruleId), std::move(query), std::move(body));
}

QCoro::Task<void> deletePushRule(MatrixApi& api, PushRuleKind kind, QString ruleId) {
    co_await api.request("DELETE", rulePath(kind, ruleId));
}

QCoro::Task<void> setPushRuleEnabled(MatrixApi& api, PushRuleKind kind, QString ruleId, bool enabled) {
    // The doubled braces make an object with one key, not an array.
    nlohmann::json body = {{"enabled", enabled}};
    co_await api.request("PUT", rulePath(kind, ruleId) / "enabled", {}, std::move(body));
}

QCoro::Task<void> setPushRuleActions(MatrixApi& api, PushRuleKind kind, QString ruleId, nlohmann::json actions) {
    nlohmann::json body = {{"actions", actions.is_array() ? actions : nlohmann::json::array()}};
    co_await api.request("PUT", rulePath(kind, ruleId) / "actions", {}, std::move(body));
}

QCoro::Task<void> setRoomNotificationMode(MatrixApi& api, PushRuleSet current, QString roomId,
                                          RoomNotificationMode mode) {
    // A rule that is already gone is what we wanted anyway.
    const auto drop = [&api, &current, &roomId](PushRuleKind kind) -> QCoro::Task<void> {
        // Looks in the caller's rule set and not on the server, so a rule missing from current
        // costs no request. The captures live in the closure, which is why each call is awaited
        // while drop still exists.
        if (!current.find(kind, roomId))
            co_return;
        try {
            co_await deletePushRule(api, kind, roomId);
        } catch (const MatrixException& e) {
            if (!isNotFound(e))
                throw;
        }
    };
    // The opposing rule goes first. If that deletion fails, nothing new is put; if the put fails
    // after it, the room has neither rule and counts as notify. Override rules are evaluated
    // before room rules, so a silent override left in place would hide mentionsOnly.
    switch (mode) {
    case RoomNotificationMode::notify:
        co_await drop(PushRuleKind::override_);
        co_await drop(PushRuleKind::room);
        break;
    case RoomNotificationMode::mentionsOnly:
        co_await drop(PushRuleKind::override_);
        co_await putPushRule(api, PushRuleKind::room, roomId, nlohmann::json::array());
        break;
    case RoomNotificationMode::dontNotify: {
        co_await drop(PushRuleKind::room);
        std::vector<PushCondition> inRoom{PushCondition::eventMatch(QStringLiteral("room_id"), roomId)};
        co_await putPushRule(api, PushRuleKind::override_, roomId, nlohmann::json::array(), std::move(inRoom));
        break;
    }
    }
}

PushRuleSet withRoomNotificationMode(PushRuleSet rules, const QString& roomId, RoomNotificationMode mode) {
    const auto ofRoom = [&roomId](const PushRule& rule) { return rule.ruleId == roomId; };
    // Removes each rule with the room's id, not just the first, so no older duplicate can decide
    // once the new rule is in.
    std::erase_if(rules.override_, ofRoom);
    std::erase_if(rules.room, ofRoom);
    // Starts enabled, readable and with an empty action list, which counts as silent. With
    // mentionsOnly for room A, A's override rules are gone and its room rule comes first, so
    // roomNotificationMode gives mentionsOnly.
    PushRule rule;
    rule.ruleId = roomId;
    switch (mode) {
    case RoomNotificationMode::notify: break;
    case RoomNotificationMode::mentionsOnly: rules.room.insert(rules.room.begin(), rule); break;
    case RoomNotificationMode::dontNotify:
        rule.conditions = {PushCondition::eventMatch(QStringLiteral("room_id"), roomId)};
        rules.override_.insert(rules.override_.begin(), rule);
        break;
    }
    return rules;
}

} // namespace tolm::mx
