#pragma once
// Client-side evaluation of push rules: which rule of the account matches an
// event, and what it asks for (notify, highlight, sound). Rules are tried in
// the server's order: override, content, room, sender, underride; within a
// kind in list order; disabled rules are skipped; the first match decides.

#include "matrix_client/push_rules.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <vector>

namespace tolm::mx {

// What the evaluator needs to know about the room and the user.
struct PushContext {
    QString userId;                     // the account's own user id
    std::optional<QString> displayName; // own display name in the room
    int memberCount = 0;                // joined members of the room
    // Content of the room's m.room.power_levels; null when the room has none
    // (every user then has level 0, and notifications need 50).
    nlohmann::json powerLevels;
};

struct PushMatch {
    PushRuleKind kind = PushRuleKind::override_;
    QString ruleId;
    PushActions actions;

    bool notify() const { return actions.notify; }
    bool highlight() const { return actions.highlight; }
};

class PushRuleEvaluator {
public:
    explicit PushRuleEvaluator(PushRuleSet rules);

    // The first enabled rule whose conditions all hold for the event (a client
    // event: "type", "content", "sender", "room_id", ...). None when no rule
    // matches. Never throws.
    std::optional<PushMatch> match(const nlohmann::json& event, const PushContext& context) const;

    // One condition on its own; unknown kinds never hold.
    static bool conditionHolds(const PushCondition& condition, const nlohmann::json& event,
                               const PushContext& context);

    // Glob match of a value, case-insensitive. Whole: the pattern covers the
    // entire value; otherwise it must cover a run of whole words of it (as
    // for content.body). "*" is any run of characters, "?" one character,
    // "[abc]" / "[!abc]" / "[a-z]" a character class.
    static bool globMatches(const QString& pattern, const QString& value, bool whole);

    // The property at a dotted key; "\." is a literal dot and "\\" a
    // backslash inside a key part. None when a part is missing.
    static const nlohmann::json* property(const nlohmann::json& event, const QString& key);

    // room_member_count's "is": "2", "==2", "<2", ">2", "<=2", ">=2".
    static bool memberCountHolds(const QString& is, int memberCount);

    const PushRuleSet& rules() const { return rules_; }

private:
    // What is known of a rule before any event comes.
    struct Prepared {
        std::size_t index = 0;  // into the kind's rule list
        QString onlyRoom;       // the rule can match events of this room alone
        bool roomBound = false;
        bool mentionFallback = false; // an old mention rule, silent for events with m.mentions
    };
    bool ruleMatches(PushRuleKind kind, const PushRule& rule, const nlohmann::json& event,
                     const PushContext& context) const;
    PushRuleSet rules_;
    std::array<std::vector<Prepared>, 5> prepared_;
};

} // namespace tolm::mx
