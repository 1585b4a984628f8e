/*
 * Checks how push rules and mute account data become a room's notification state, and which rules
 * the app keeps for calls and stickers. Small helpers build rule sets as JSON and parse them
 * through mx::PushRuleSet, so the functions under test get parsed rules, not raw JSON. One group
 * reads a mode per rule id, another finds muted rooms by their conditions, and the rest cover
 * timed mutes and the kept rules.
 */
#include "data/matrix/push.h"

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Extra keys are written last, so they would replace the id or actions if they shared a name.
// Without extras the rule has no "enabled" and no "conditions" key.
json rule(const char* id, json actions, json extra = json::object()) {
    json r = {{"rule_id", id}, {"actions", std::move(actions)}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
}

mx::PushRuleSet rules(json override_, json room = json::array(), json underride = json::array()) {
    return mx::PushRuleSet::fromJson(
        json{{"global", {{"override", std::move(override_)}, {"room", std::move(room)}, {"underride", std::move(underride)}}}});
}

// An array with one condition object, so a caller can append a second condition to it.
json roomCondition(const char* pattern) {
    return json::array({{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", pattern}}});
}

} // namespace

TEST(PushRuleIndexTest, OverrideAndRoomRulesGiveTheStateOfARoom) {
    struct Case {
        const char* name;
        json override_;
        json room;
        PushRuleMode expected;
    };
    // An id without a rule means notify, and an override without "notify" among its actions
    // silences the room, even if disabled. A loud override does not settle the matter: with a
    // silent room rule the result is mentionsOnly. In the duplicate case the loud first rule must
    // still shut out the silent second one, although a loud rule leaves no entry in the index.
    const Case cases[] = {
        {"no rules", json::array(), json::array(), PushRuleMode::notify},
        {"override with no actions", json::array({rule("!a", json::array())}), json::array(), PushRuleMode::dontNotify},
        {"override dont_notify, disabled", json::array({rule("!a", {"dont_notify"}, {{"enabled", false}})}),
         json::array(), PushRuleMode::dontNotify},
        {"override that notifies leaves it to room rules", json::array({rule("!a", {"notify"})}),
         json::array({rule("!a", json::array())}), PushRuleMode::mentionsOnly},
        {"room rule with no actions", json::array(), json::array({rule("!a", json::array())}),
         PushRuleMode::mentionsOnly},
        {"silent override wins over a room rule", json::array({rule("!a", {"coalesce"})}),
         json::array({rule("!a", json::array())}), PushRuleMode::dontNotify},
        {"only the first rule of an id counts",
         json::array({rule("!a", {"notify"}), rule("!a", json::array())}), json::array(), PushRuleMode::notify},
        {"a rule of another room", json::array({rule("!b", json::array())}), json::array(), PushRuleMode::notify},
    };
    for (const auto& c : cases) {
        const auto index = pushRuleIndex(rules(c.override_, c.room));
        EXPECT_EQ(pushRuleModeIn(index, QStringLiteral("!a")), c.expected) << c.name;
    }
}

TEST(PushRuleIndexTest, HoldsOnlyRoomsThatAreNotNotified) {
    // Entries are keyed by rule id alone; none of these rules has a condition naming a room.
    const auto index = pushRuleIndex(rules(json::array({rule("!a", {"notify"}), rule(".m.rule.master", json::array())}),
                                           json::array({rule("!b", {"notify"}), rule("!c", json::array())})));
    EXPECT_FALSE(index.contains(QStringLiteral("!a")));
    EXPECT_FALSE(index.contains(QStringLiteral("!b")));
    EXPECT_EQ(index.at(QStringLiteral("!c")), PushRuleMode::mentionsOnly);
    // Server rule ids land in the index harmlessly.
    EXPECT_EQ(index.at(QStringLiteral(".m.rule.master")), PushRuleMode::dontNotify);
}

TEST(OverrideMutedChatsTest, PicksEnabledSilentRulesWithTheSingleRoomCondition) {
    // Both conditions would have to match, so this rule silences only one event type in the room
    // and is not a mute of the whole room.
    json conditionsTwo = roomCondition("!two");
    conditionsTwo.push_back({{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.message"}});
    const auto set = rules(json::array({
        rule("!muted", {"dont_notify"}, {{"conditions", roomCondition("!muted")}}),
        rule("!two", {"dont_notify"}, {{"conditions", conditionsTwo}}),
        rule("!off", json::array(), {{"enabled", false}, {"conditions", roomCondition("!off")}}),
        rule("!loud", {"notify"}, {{"conditions", roomCondition("!loud")}}),
        rule("!left", json::array(), {{"conditions", roomCondition("!left")}}),
        rule("!other", json::array(), {{"conditions", roomCondition("!elsewhere")}}),
        rule("!empty", json::array(), {{"conditions", roomCondition("!empty")}}),
    }));
    // "!left" is absent here, so its otherwise fitting rule is passed over.
    const std::set<QString> joined{"!muted", "!two", "!off", "!loud", "!other", "!empty"};
    // "!off" drops out as disabled, "!loud" because it notifies, and "!other" because its
    // condition names a different room than its id. The result keeps the order of the rules;
    // sorted ids would put "!empty" first.
    EXPECT_EQ(overrideMutedChats(set, joined), (std::vector<QString>{"!muted", "!empty"}));
}

TEST(TimedMuteTest, OnlyAnIntegerAboveZeroIsAnEnd) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000);
    EXPECT_EQ(timedMuteEnd(json{{"until", 2'000'000}}), QDateTime::fromMSecsSinceEpoch(2'000'000));
    // None of these may throw, not even the array or null, which have no keys to look up. A float
    // is refused even when it is a whole number, as 2.5e6 is.
    for (const json& content : {json::object(), json{{"until", 0}}, json{{"until", -5}}, json{{"until", "2000000"}},
                                json{{"until", 2.5e6}}, json::array(), json(nullptr)})
        EXPECT_FALSE(timedMuteEnd(content)) << content.dump();
    EXPECT_TRUE(mutedUntilOf(json{{"until", 1'000'001}}, now));
    EXPECT_FALSE(mutedUntilOf(json{{"until", 1'000'000}}, now)) << "an end at now has passed";
    // No end is written as an empty object, which the loop above shows is read back as no end.
    EXPECT_EQ(muteContent(std::nullopt), json::object());
    EXPECT_EQ(muteContent(QDateTime::fromMSecsSinceEpoch(42)), (json{{"until", 42}}));
}

TEST(TimedMuteTest, LaterEndWins) {
    const auto a = QDateTime::fromMSecsSinceEpoch(10), b = QDateTime::fromMSecsSinceEpoch(20);
    EXPECT_EQ(laterEnd(a, b), b);
    EXPECT_EQ(laterEnd(b, a), b);
    // A missing end loses to any real one; it does not stand for a mute without limit.
    EXPECT_EQ(laterEnd(std::nullopt, a), a);
    EXPECT_EQ(laterEnd(a, std::nullopt), a);
    EXPECT_FALSE(laterEnd(std::nullopt, std::nullopt));
}

TEST(KeptRulesTest, RulesHaveTheirActionsAndConditions) {
    // Joins the conditions without a separator, so their number and order are compared along with
    // their content.
    const auto conditions = [](const KeptRule& r) {
        std::string out;
        for (const auto& c : r.conditions) out += c.toJson().dump();
        return out;
    };
    const auto call = callRule();
    EXPECT_EQ(call.kind, mx::PushRuleKind::override_);
    EXPECT_EQ(call.ruleId, "com.vantor.call");
    EXPECT_EQ(call.actions.dump(),
              R"(["notify",{"set_tweak":"sound","value":"ring"},{"set_tweak":"highlight","value":false}])");
    EXPECT_EQ(conditions(call), R"({"kind":"event_match","key":"type","pattern":"m.call.invite"})");
    const auto tg = telegramCallRule();
    EXPECT_EQ(tg.ruleId, "com.vantor.tg_call");
    EXPECT_EQ(tg.actions, call.actions);
    // The second condition limits the rule to the ringing state; other states of the same event
    // type do not match it.
    EXPECT_EQ(conditions(tg), R"({"kind":"event_match","key":"type","pattern":"com.vantor.tg_call"})"
                              R"({"kind":"event_match","key":"content.state","pattern":"ringing"})");
    const auto sticker = stickerRule();
    EXPECT_EQ(sticker.kind, mx::PushRuleKind::underride);
    EXPECT_EQ(sticker.actions.dump(), R"(["notify",{"set_tweak":"sound","value":"default"}])");
    EXPECT_EQ(conditions(sticker), R"({"kind":"event_match","key":"type","pattern":"m.sticker"})");
    // The sticker rule and loudActions must stay equal, so a change to the default sound has to
    // reach both.
    EXPECT_EQ(loudActions(), sticker.actions);
}

TEST(KeptRulesTest, CallRuleIsPutWhenMissingOrDisabled) {
    EXPECT_TRUE(overrideRuleMissing(rules(json::array()), kCallRuleId));
    // A disabled rule counts as missing although its id is present. The next check has no
    // "enabled" key at all, which is read as enabled.
    EXPECT_TRUE(overrideRuleMissing(rules(json::array({rule(kCallRuleId, {"notify"}, {{"enabled", false}})})),
                                    kCallRuleId));
    EXPECT_FALSE(overrideRuleMissing(rules(json::array({rule(kCallRuleId, {"notify"})})), kCallRuleId));
}

TEST(KeptRulesTest, QuietMessageAndStickerRulesGetASound) {
    const json sound = {{"set_tweak", "sound"}, {"value", "default"}};
    // Only the message rule notifies without a sound. The first sticker rule already has one, the
    // encrypted rule is not among the ids looked for, and the last entry is disabled.
    const auto set = rules(json::array(), json::array(),
                           json::array({rule(".m.rule.message", {"notify"}),
                                        rule("com.vantor.sticker", {"notify", sound}),
                                        rule(".m.rule.encrypted", {"notify"}),
                                        rule("com.vantor.sticker", {"notify"}, {{"enabled", false}})}));
    EXPECT_EQ(quietUnderrideRules(set), (std::vector<QString>{".m.rule.message"}));
    // A rule that does not notify is left out, so a message rule set to silence is not reported as
    // lacking a sound.
    EXPECT_TRUE(quietUnderrideRules(rules(json::array(), json::array(),
                                          json::array({rule(".m.rule.message", {"dont_notify"})})))
                    .empty());
    EXPECT_TRUE(isSoundAction(sound));
    EXPECT_FALSE(isSoundAction(json{{"set_tweak", "highlight"}}));
    // Actions may be plain strings as well as objects, so the check has to cope with a value that
    // has no keys.
    EXPECT_FALSE(isSoundAction(json("notify")));
}
