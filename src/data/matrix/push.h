#pragma once
// How the chat service reads mutes: the push-rule state of a room (indexed
// once per version of the account's rules), timed mutes kept in the room
// account data "com.vantor.mute", and the rules the client keeps on the
// server (ringing calls, sticker sound, loud messages).

#include "matrix_client/push_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tolm::mx {
class MatrixApi;
}

namespace tolm {

// notify, mentionsOnly, dontNotify.
using PushRuleMode = mx::RoomNotificationMode;

inline constexpr const char* kMuteType = "com.vantor.mute";
inline constexpr const char* kCallRuleId = "com.vantor.call";
inline constexpr const char* kTelegramCallRuleId = "com.vantor.tg_call";
inline constexpr const char* kStickerRuleId = "com.vantor.sticker";
inline constexpr const char* kMessageRuleId = ".m.rule.message";

// Room id -> state, holding only rooms whose state is not notify.
using PushRuleIndex = std::unordered_map<QString, PushRuleMode>;

// One pass over the rules: the first override rule of an id with silent
// actions gives dontNotify; else the first room rule of an id with silent
// actions gives mentionsOnly. Enabled flags and conditions do not matter.
PushRuleIndex pushRuleIndex(const mx::PushRuleSet& rules);
PushRuleMode pushRuleModeIn(const PushRuleIndex& index, const QString& roomId);

// Enabled override rules for joined rooms that silence the room completely
// (no "notify", a single room_id condition naming the rule id), in rule order.
std::vector<QString> overrideMutedChats(const mx::PushRuleSet& rules, const std::set<QString>& joined);

// The end of a timed mute: "until" when it is an integer above 0.
std::optional<QDateTime> timedMuteEnd(const nlohmann::json& content);
// timedMuteEnd when it lies after now.
std::optional<QDateTime> mutedUntilOf(const nlohmann::json& content, const QDateTime& now);
// The later of two running ends, or whichever there is.
std::optional<QDateTime> laterEnd(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
// The content of a timed mute until end, or {} for none.
nlohmann::json muteContent(const std::optional<QDateTime>& end);

// A rule the client keeps on the server.
struct KeptRule {
    mx::PushRuleKind kind;
    QString ruleId;
    nlohmann::json actions;
    std::vector<mx::PushCondition> conditions;
};
// com.vantor.call and com.vantor.tg_call ring; com.vantor.sticker sounds.
KeptRule callRule();
KeptRule telegramCallRule();
KeptRule stickerRule();
// ["notify", {"set_tweak": "sound", "value": "default"}]
nlohmann::json loudActions();
// Puts the rule (PUT /pushrules/global/{kind}/{ruleId}).
QCoro::Task<void> putKeptRule(mx::MatrixApi& api, KeptRule rule);

// True when the action is an object whose "set_tweak" is "sound".
bool isSoundAction(const nlohmann::json& action);
// Whether an override rule with that id is missing or disabled (so it must be put).
bool overrideRuleMissing(const mx::PushRuleSet& rules, const QString& ruleId);
// Enabled underride rules ".m.rule.message" or "com.vantor.sticker" that
// notify without a sound, in rule order.
std::vector<QString> quietUnderrideRules(const mx::PushRuleSet& rules);

} // namespace tolm
