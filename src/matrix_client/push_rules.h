#pragma once
// The account's push rules (global account data "m.push_rules", the
// /pushrules API): a tolerant model and the calls that change them.

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

// The five kinds, in the order a server evaluates them.
enum class PushRuleKind { override_, content, room, sender, underride };
inline constexpr PushRuleKind kPushRuleKinds[] = {PushRuleKind::override_, PushRuleKind::content,
                                                  PushRuleKind::room, PushRuleKind::sender,
                                                  PushRuleKind::underride};

// "override", "content", "room", "sender", "underride".
QString pushRuleKindName(PushRuleKind kind);
std::optional<PushRuleKind> pushRuleKindFromName(const QString& name);

struct PushCondition {
    // "event_match", "event_property_is", "event_property_contains",
    // "contains_display_name", "room_member_count",
    // "sender_notification_permission", or one this client does not know.
    QString kind;
    QString key;                 // event_match, event_property_*, sender_notification_permission
    QString pattern;             // event_match
    nlohmann::json value;        // event_property_is / _contains (null when absent)
    QString is;                  // room_member_count
    nlohmann::json raw;          // the condition as the server gave it

    static PushCondition fromJson(const nlohmann::json& json);
    // Keys in the order kind, key, pattern / value / is (as given when read).
    nlohmann::ordered_json toJson() const;
    static PushCondition eventMatch(const QString& key, const QString& pattern);
    bool operator==(const PushCondition& other) const { return toJson() == other.toJson(); }
};

// What a rule asks for when it matches.
struct PushActions {
    bool notify = false;
    bool highlight = false;
    std::optional<QString> sound;
    nlohmann::json raw = nlohmann::json::array(); // the action list as given

    static PushActions fromJson(const nlohmann::json& actions);
    // True when every action is "dont_notify" or "coalesce" (an empty list too).
    static bool isSilent(const nlohmann::json& actions);
    bool operator==(const PushActions&) const = default;
};

struct PushRule {
    QString ruleId;
    bool enabled = true;
    bool isDefault = false;
    nlohmann::json actions = nlohmann::json::array();
    std::vector<PushCondition> conditions; // override and underride
    std::optional<QString> pattern;        // content rules
    // False when the server's rule had "conditions" that could not be read:
    // such a rule never matches.
    bool readable = true;

    static std::optional<PushRule> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;
    bool operator==(const PushRule&) const = default;
};

// The "global" rule set of the account.
struct PushRuleSet {
    std::vector<PushRule> override_;
    std::vector<PushRule> content;
    std::vector<PushRule> room;
    std::vector<PushRule> sender;
    std::vector<PushRule> underride;

    // Reads {"global": {...}} (the GET /pushrules/ answer and the account data
    // content) or the inner object itself. Never throws; rules that are not
    // objects or have no rule id are left out.
    static PushRuleSet fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const; // the inner object

    const std::vector<PushRule>& rules(PushRuleKind kind) const;
    std::vector<PushRule>& rules(PushRuleKind kind);
    // The first rule of that kind and id.
    const PushRule* find(PushRuleKind kind, const QString& ruleId) const;
    bool empty() const;
    bool operator==(const PushRuleSet&) const = default;
};

// The push-rule state of one room as the chat list shows it.
enum class RoomNotificationMode { notify, mentionsOnly, dontNotify };

// dontNotify when the first override rule with the room's id has silent
// actions; else mentionsOnly when the first room rule with that id has; else notify.
RoomNotificationMode roomNotificationMode(const PushRuleSet& rules, const QString& roomId);

// Where a new rule goes among the user's rules of its kind.
struct PushRulePlacement {
    std::optional<QString> before;
    std::optional<QString> after;
};

// GET /pushrules/ -> the global rule set.
QCoro::Task<PushRuleSet> getPushRules(MatrixApi& api);
// GET /pushrules/global/{kind}/{ruleId}; none when the server has no such rule.
QCoro::Task<std::optional<PushRule>> getPushRule(MatrixApi& api, PushRuleKind kind, QString ruleId);
// PUT /pushrules/global/{kind}/{ruleId} with actions and conditions (override,
// underride) or pattern (content). The body keeps the key order
// "actions", "conditions"/"pattern".
QCoro::Task<void> putPushRule(MatrixApi& api, PushRuleKind kind, QString ruleId,
                              nlohmann::json actions, std::vector<PushCondition> conditions = {},
                              std::optional<QString> pattern = std::nullopt,
                              PushRulePlacement placement = {});
QCoro::Task<void> deletePushRule(MatrixApi& api, PushRuleKind kind, QString ruleId);
QCoro::Task<void> setPushRuleEnabled(MatrixApi& api, PushRuleKind kind, QString ruleId, bool enabled);
QCoro::Task<void> setPushRuleActions(MatrixApi& api, PushRuleKind kind, QString ruleId,
                                     nlohmann::json actions);

// Sets a room's push-rule state: deletes the rule of the other kind that
// would decide otherwise, then puts mentionsOnly as a room rule with the room
// id and no actions, dontNotify as an override rule with the single condition
// room_id = the room id and no actions; notify deletes both. current is the
// rule set the client knows; rules it does not hold are not deleted.
QCoro::Task<void> setRoomNotificationMode(MatrixApi& api, PushRuleSet current,
                                          QString roomId, RoomNotificationMode mode);
// The rules as the server holds them once setRoomNotificationMode has
// succeeded, so the client can show the state before the next sync: the
// rules of the room's id go from both kinds, and the new one (none for
// notify) goes first among the rules of its kind.
PushRuleSet withRoomNotificationMode(PushRuleSet rules, const QString& roomId, RoomNotificationMode mode);

} // namespace tolm::mx
