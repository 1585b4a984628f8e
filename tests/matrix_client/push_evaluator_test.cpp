// The push-rule evaluator against the default rule set a home server gives a
// new account (taken from a real server for @me:example.org), plus the
// condition kinds one by one.
#include "matrix_client/push_evaluator.h"

#include "fixtures/server_push_rules.h"

#include <gtest/gtest.h>

using namespace tolm::mx;
using nlohmann::json;

namespace {

// Kept as text and parsed again wherever a test wants the defaults, so a rule changed in one place
// can't leak into another.
const char* const kServerDefaults = tolm::fixtures::kServerDefaultPushRules;

// The room id is fixed because the room rule added in the ordering test uses the same id. The
// sender has no entry in the power levels of group(), so a message built with the default sender
// has level 0.
json message(const std::string& body, const std::string& sender = "@other:example.org") {
    return {{"type", "m.room.message"}, {"room_id", "!room:example.org"}, {"sender", sender},
            {"event_id", "$e"}, {"content", {{"msgtype", "m.text"}, {"body", body}}}};
}

// Five members keep the one-to-one rules from applying. The power levels name no level for room
// notifications, so the default of 50 applies: the admin's 100 passes, a plain member's 0 does
// not.
PushContext group() {
    PushContext c;
    c.userId = "@me:example.org";
    c.displayName = QStringLiteral("Mary Jane");
    c.memberCount = 5;
    c.powerLevels = json{{"users", {{"@admin:example.org", 100}}}, {"users_default", 0}};
    return c;
}

// Differs from group() in the member count alone, so a row that changes its result between the two
// contexts does so because of that count.
PushContext direct() {
    PushContext c = group();
    c.memberCount = 2;
    return c;
}

} // namespace

TEST(PushEvaluatorTest, ServerDefaultRulesDecideAsTheServerWould) {
    const PushRuleEvaluator evaluator(PushRuleSet::fromJson(json::parse(kServerDefaults)));
    struct Case {
        const char* name;
        json event;
        PushContext context;
        const char* rule;  // expected rule id, "" for no match
        bool notify;
        bool highlight;
        const char* sound; // "" for none
    };
    json mention = message("hi");
    mention["content"]["m.mentions"] = {{"user_ids", {"@me:example.org"}}};
    // The body holds the display name on purpose. Since m.mentions is present and lists somebody
    // else, the name in the text must not count.
    json mentionsOthers = message("hey Mary Jane");
    mentionsOthers["content"]["m.mentions"] = {{"user_ids", {"@bob:example.org"}}};
    json roomMention = message("everyone");
    roomMention["content"]["m.mentions"] = {{"room", true}};
    // Copied after m.mentions has been set, so the two events differ in the sender alone and the
    // power level decides between them.
    json roomMentionByAdmin = roomMention;
    roomMentionByAdmin["sender"] = "@admin:example.org";
    json notice = message("bot says");
    notice["content"]["msgtype"] = "m.notice";
    json edit = message("* fixed");
    edit["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$x"}};
    // The state_key is the invited user. It equals the userId of group(), which is what makes this
    // an invite for the account itself; the copy below changes just that.
    const json invite = {{"type", "m.room.member"}, {"state_key", "@me:example.org"},
                         {"sender", "@other:example.org"}, {"room_id", "!r:example.org"},
                         {"content", {{"membership", "invite"}}}};
    json inviteOther = invite;
    inviteOther["state_key"] = "@bob:example.org";
    const json call = {{"type", "m.call.invite"}, {"sender", "@other:example.org"},
                       {"content", {{"call_id", "c1"}}}};
    // The body can't be read here, so the member count is what separates the two encrypted rows: 2
    // gives the one-to-one rule with a sound, 5 the silent general one.
    const json encrypted = {{"type", "m.room.encrypted"}, {"sender", "@other:example.org"},
                            {"content", {{"ciphertext", "x"}}}};
    const json reaction = {{"type", "m.reaction"}, {"sender", "@other:example.org"},
                           {"content", json::object()}};
    const json topic = {{"type", "m.room.topic"}, {"state_key", ""}, {"sender", "@other:example.org"},
                        {"content", {{"topic", "t"}}}};

    // Names match as whole words whatever their case: "hey mary jane, look" contains "Mary Jane",
    // while in "marymary janet" the same letters run on into other words. In the same way "ME"
    // stands alone in "ping ME please" but "me" is just the tail of "awesome". The notice and the
    // edit use direct() because both are m.room.message events: without their suppressing rules
    // they would reach the one-to-one rule and make a sound.
    const Case cases[] = {
        {"plain group message", message("hello all"), group(), ".m.rule.message", true, false, ""},
        {"one-to-one message", message("hello"), direct(), ".m.rule.room_one_to_one", true, false, "default"},
        {"display name in body", message("hey mary jane, look"), group(), ".m.rule.contains_display_name", true, true, "default"},
        {"display name inside a word", message("marymary janet"), group(), ".m.rule.message", true, false, ""},
        {"user name as a word", message("ping ME please"), group(), ".m.rule.contains_user_name", true, true, "default"},
        {"user name inside a word", message("awesome"), group(), ".m.rule.message", true, false, ""},
        {"intentional mention", mention, group(), ".m.rule.is_user_mention", true, true, "default"},
        {"m.mentions silences the old name rules", mentionsOthers, group(), ".m.rule.message", true, false, ""},
        {"room mention by a plain member", roomMention, group(), ".m.rule.message", true, false, ""},
        {"room mention by an admin", roomMentionByAdmin, group(), ".m.rule.is_room_mention", true, true, ""},
        {"@room text by a plain member", message("@room lunch"), group(), ".m.rule.message", true, false, ""},
        {"@room text by an admin", message("@room lunch", "@admin:example.org"), group(), ".m.rule.roomnotif", true, true, ""},
        {"notice", notice, direct(), ".m.rule.suppress_notices", false, false, ""},
        {"edit", edit, direct(), ".m.rule.suppress_edits", false, false, ""},
        {"invite for me", invite, group(), ".m.rule.invite_for_me", true, false, "default"},
        {"invite for someone else", inviteOther, group(), ".m.rule.member_event", false, false, ""},
        {"call invite", call, group(), ".m.rule.call", true, false, "ring"},
        {"encrypted one-to-one", encrypted, direct(), ".m.rule.encrypted_room_one_to_one", true, false, "default"},
        {"encrypted group", encrypted, group(), ".m.rule.encrypted", true, false, ""},
        {"reaction", reaction, direct(), ".m.rule.reaction", false, false, ""},
        {"no rule for a topic change", topic, group(), "", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto match = evaluator.match(c.event, c.context);
        // The notify, highlight and sound columns mean nothing in a row without a rule, and there
        // is no match to read them from, hence the early continue.
        if (std::string(c.rule).empty()) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        // An ASSERT, since the lines below read through the optional. It ends the whole test, so
        // the rows after a failing one are not run.
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->ruleId.toStdString(), c.rule);
        EXPECT_EQ(match->notify(), c.notify);
        EXPECT_EQ(match->highlight(), c.highlight);
        // A missing sound is compared as an empty string, which is how the table writes it.
        EXPECT_EQ(match->actions.sound.value_or(QString()).toStdString(), c.sound);
    }
}

TEST(PushEvaluatorTest, OrderAndEnablementDecideWhichRuleWins) {
    PushRuleSet rules = PushRuleSet::fromJson(json::parse(kServerDefaults));
    // The master rule switches everything off once enabled.
    rules.override_.front().enabled = true;
    EXPECT_EQ(PushRuleEvaluator(rules).match(message("hi"), direct())->ruleId,
              QStringLiteral(".m.rule.master"));
    EXPECT_FALSE(PushRuleEvaluator(rules).match(message("hi"), direct())->notify());

    // A room rule (mentions only) beats the underride rules, not the overrides.
    rules = PushRuleSet::fromJson(json::parse(kServerDefaults));
    // The id equals the room_id that message() sets, and that is how a room rule finds its events.
    // Empty actions still make a match, one that does not notify, so the search stops here instead
    // of going on to the one-to-one rule.
    rules.room.push_back(*PushRule::fromJson(json{{"rule_id", "!room:example.org"}, {"actions", json::array()}}));
    const PushRuleEvaluator muted(rules);
    EXPECT_EQ(muted.match(message("hello"), direct())->ruleId, QStringLiteral("!room:example.org"));
    EXPECT_FALSE(muted.match(message("hello"), direct())->notify());
    // The message has no m.mentions, so the display name rule applies, and as an override it is
    // tried before the room rule.
    EXPECT_EQ(muted.match(message("hi mary jane"), direct())->ruleId,
              QStringLiteral(".m.rule.contains_display_name"));

    // A sender rule comes after room rules and before underrides.
    rules.sender.push_back(*PushRule::fromJson(json{{"rule_id", "@other:example.org"}, {"actions", {"notify"}}}));
    // Both added rules fit this event, by room and by sender; the room rule wins.
    EXPECT_EQ(PushRuleEvaluator(rules).match(message("x"), group())->ruleId, QStringLiteral("!room:example.org"));
    // Another room id takes the room rule out of play, which leaves the sender rule as the first
    // to fit.
    json elsewhere = message("x");
    elsewhere["room_id"] = "!elsewhere:example.org";
    EXPECT_EQ(PushRuleEvaluator(rules).match(elsewhere, group())->ruleId, QStringLiteral("@other:example.org"));

    // A disabled rule is passed over.
    rules.sender.back().enabled = false;
    EXPECT_EQ(PushRuleEvaluator(rules).match(elsewhere, group())->ruleId, QStringLiteral(".m.rule.message"));
}

TEST(PushEvaluatorTest, ConditionsOneByOne) {
    // The fields cover what the conditions must tell apart: a name with a dot in it, a name with a
    // backslash (the C++ literal stands for a\b), a number, a boolean, and a list of mixed types.
    const json event = {
        {"type", "m.room.message"},
        {"sender", "@bob:example.org"},
        {"content",
         {{"body", "Hello World"},
          {"msgtype", "m.text"},
          {"m.mentions", {{"user_ids", {"@me:example.org"}}, {"room", false}}},
          {"count", 3},
          {"a\\b", "backslash"},
          {"tags", {"x", 1, true}}}},
    };
    PushContext ctx = group();
    // Replaces the levels from group(). The sender's level is the string "60", which must be read
    // as the number 60 for the permission rows to hold.
    ctx.powerLevels = json{{"users", {{"@bob:example.org", "60"}}}, {"notifications", {{"room", 60}}}};
    // Takes json by value so that a bare brace list can be passed, as the last check of this test
    // does.
    auto c = [](json j) { return PushCondition::fromJson(j); };
    struct Case {
        json condition;
        bool holds;
    };
    // Dots split a key into steps, and a backslash keeps the next character literal. After C++
    // unescaping, content.m\.mentions.room finds "room" inside "m.mentions", while the key without
    // the backslash looks for "m" in content and finds nothing. Patterns on content.body match
    // words, so "world" holds and "wor" does not; on type they must cover the whole value. The
    // event_property kinds compare type and case exactly: 3 is not "3", and "M.TEXT" is not
    // "m.text". A count that can't be read, such as "five", makes the condition fail.
    const Case cases[] = {
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.*"}}, true},
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room"}}, false},  // whole value
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "M.ROOM.MESSAGE"}}, true},
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.messag?"}}, true},
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.[lm]essage"}}, true},
        {{{"kind", "event_match"}, {"key", "type"}, {"pattern", "m.room.[!m]essage"}}, false},
        {{{"kind", "event_match"}, {"key", "content.body"}, {"pattern", "world"}}, true},  // a word
        {{{"kind", "event_match"}, {"key", "content.body"}, {"pattern", "wor"}}, false},
        {{{"kind", "event_match"}, {"key", "content.body"}, {"pattern", "hel*"}}, true},
        {{{"kind", "event_match"}, {"key", "content.count"}, {"pattern", "*"}}, false},  // not text
        {{{"kind", "event_match"}, {"key", "content.missing"}, {"pattern", "*"}}, false},
        {{{"kind", "event_match"}, {"key", "type"}}, false},                             // no pattern
        {{{"kind", "event_match"}, {"key", "content.a\\\\b"}, {"pattern", "backslash"}}, true},
        {{{"kind", "event_property_is"}, {"key", "content.m\\.mentions.room"}, {"value", false}}, true},
        {{{"kind", "event_property_is"}, {"key", "content.m.mentions.room"}, {"value", false}}, false},
        {{{"kind", "event_property_is"}, {"key", "content.count"}, {"value", 3}}, true},
        {{{"kind", "event_property_is"}, {"key", "content.count"}, {"value", "3"}}, false},
        {{{"kind", "event_property_is"}, {"key", "content.msgtype"}, {"value", "M.TEXT"}}, false},
        {{{"kind", "event_property_contains"}, {"key", "content.m\\.mentions.user_ids"}, {"value", "@me:example.org"}}, true},
        {{{"kind", "event_property_contains"}, {"key", "content.tags"}, {"value", 1}}, true},
        {{{"kind", "event_property_contains"}, {"key", "content.tags"}, {"value", "1"}}, false},
        {{{"kind", "event_property_contains"}, {"key", "content.body"}, {"value", "Hello"}}, false},
        {{{"kind", "contains_display_name"}}, false},  // "Mary Jane" is not in the body
        {{{"kind", "room_member_count"}, {"is", "5"}}, true},
        {{{"kind", "room_member_count"}, {"is", ">4"}}, true},
        {{{"kind", "room_member_count"}, {"is", "<5"}}, false},
        {{{"kind", "room_member_count"}, {"is", "<=5"}}, true},
        {{{"kind", "room_member_count"}, {"is", "five"}}, false},
        {{{"kind", "sender_notification_permission"}, {"key", "room"}}, true},  // 60 >= 60
        {{{"kind", "sender_notification_permission"}, {"key", "other"}}, true}, // default 50
        {{{"kind", "org.example.unknown"}}, false},
    };
    // The loop variable is k because c is the parsing lambda. The dumped condition tells which row
    // failed, as the rows have no names.
    for (const Case& k : cases)
        EXPECT_EQ(PushRuleEvaluator::conditionHolds(c(k.condition), event, ctx), k.holds) << k.condition.dump();

    ctx.powerLevels = nullptr;  // no power levels: everyone 0, notifications need 50
    EXPECT_FALSE(PushRuleEvaluator::conditionHolds(c({{"kind", "sender_notification_permission"}, {"key", "room"}}), event, ctx));
}

TEST(PushEvaluatorTest, DisplayNameIsMatchedLiterallyAsWords) {
    PushContext ctx = group();
    // Chosen to catch a name used as a pattern: as a regular expression it would match "axb", as a
    // glob "a.bcd".
    ctx.displayName = QStringLiteral("a.b*");
    // Captures ctx by reference, so each new displayName set below takes effect in the next call.
    const auto holds = [&](const char* body) {
        return PushRuleEvaluator::conditionHolds(PushCondition::fromJson(json{{"kind", "contains_display_name"}}),
                                                 message(body), ctx);
    };
    // Case is ignored, and the name may end in a character that is no letter: the "!" after "*"
    // still counts as the end of the word.
    EXPECT_TRUE(holds("hi A.B*!"));
    EXPECT_FALSE(holds("hi axb"));   // "." is no wildcard here
    EXPECT_FALSE(holds("hi a.bcd")); // nor "*"
    // A blank name must match nothing, even a body made of the same two spaces; otherwise ordinary
    // spacing could count as a mention.
    ctx.displayName = QStringLiteral("  ");
    EXPECT_FALSE(holds("  "));
    ctx.displayName = std::nullopt;
    EXPECT_FALSE(holds("anything"));
}

TEST(PushEvaluatorTest, BrokenRulesAndEventsNeverMatchOrThrow) {
    // Each rule here asks to notify, so one wrongly taken as matching would show up in the checks
    // below.
    const json rules = {
        {"global",
         {{"override",
           {{{"rule_id", "bad_conditions"}, {"conditions", "nope"}, {"actions", {"notify"}}},
            "not a rule",
            {{"conditions", json::array()}, {"actions", {"notify"}}}}},  // no rule id
          {"content", {{{"rule_id", "no_pattern"}, {"actions", {"notify"}}}}},
          {"underride", 7}}},
    };
    const PushRuleSet set = PushRuleSet::fromJson(rules);
    // The bare string and the rule without an id are dropped. The rule with unreadable conditions
    // is kept, so it is up to the evaluator not to match it.
    EXPECT_EQ(set.override_.size(), 1u);
    EXPECT_EQ(set.content.size(), 1u);
    EXPECT_TRUE(set.underride.empty());
    const PushRuleEvaluator evaluator(set);
    // Unreadable conditions must not be treated as an empty list, which holds for every event, and
    // a content rule without a pattern must not match every body.
    EXPECT_FALSE(evaluator.match(message("hello"), group()));
    EXPECT_FALSE(evaluator.match(json("not an event"), group()));
    EXPECT_FALSE(evaluator.match(json{{"content", 5}}, group()));
    EXPECT_TRUE(PushRuleSet::fromJson(json::array()).empty());
    EXPECT_TRUE(PushRuleSet::fromJson(json{{"global", "x"}}).empty());
}

TEST(PushRulesTest, ActionsAndRoomModesAreReadAsTheServerMeansThem) {
    // A highlight tweak without a value means true; the next check shows that an explicit false
    // turns it off.
    EXPECT_TRUE(PushActions::fromJson(json{"notify", {{"set_tweak", "highlight"}}}).highlight);
    EXPECT_FALSE(PushActions::fromJson(json{"notify", {{"set_tweak", "highlight"}, {"value", false}}}).highlight);
    EXPECT_EQ(PushActions::fromJson(json{"notify", {{"set_tweak", "sound"}, {"value", "ring"}}}).sound,
              QStringLiteral("ring"));
    // Braces make this a list of one action, as a rule carries it; json in parentheses would be a
    // bare string.
    EXPECT_FALSE(PushActions::fromJson(json{"dont_notify"}).notify);
    // Silent means that the actions neither notify nor set a tweak. An empty list qualifies and
    // "coalesce" does not spoil it, but a sound tweak does, even next to "dont_notify".
    EXPECT_TRUE(PushActions::isSilent(json::array()));
    EXPECT_TRUE(PushActions::isSilent(json{"dont_notify", "coalesce"}));
    EXPECT_FALSE(PushActions::isSilent(json{"dont_notify", {{"set_tweak", "sound"}, {"value", "x"}}}));

    const QString room = QStringLiteral("!r:example.org");
    auto rule = [](const char* id, json actions, bool enabled = true) {
        return *PushRule::fromJson(json{{"rule_id", id}, {"actions", actions}, {"enabled", enabled}});
    };
    struct Case {
        std::vector<PushRule> override_;
        std::vector<PushRule> roomRules;
        RoomNotificationMode mode;
    };
    // An override for the room is looked at first, then the room rule. The third row shows that a
    // disabled silent override still reads as dontNotify. In the fourth a notifying override does
    // not hide the silent room rule. In the sixth two overrides share the id and the first one
    // decides, giving notify. Rules for another room don't count.
    const Case cases[] = {
        {{}, {}, RoomNotificationMode::notify},
        {{rule("!r:example.org", json::array())}, {}, RoomNotificationMode::dontNotify},
        {{rule("!r:example.org", {"dont_notify"}, false)}, {}, RoomNotificationMode::dontNotify},
        {{rule("!r:example.org", {"notify"})}, {rule("!r:example.org", json::array())}, RoomNotificationMode::mentionsOnly},
        {{}, {rule("!r:example.org", json::array())}, RoomNotificationMode::mentionsOnly},
        {{rule("!r:example.org", {"notify"}), rule("!r:example.org", json::array())}, {}, RoomNotificationMode::notify},
        {{rule("!other:example.org", json::array())}, {}, RoomNotificationMode::notify},
    };
    for (const Case& c : cases) {
        // A new set for each row, so no rules carry over from the row before.
        PushRuleSet set;
        set.override_ = c.override_;
        set.room = c.roomRules;
        EXPECT_EQ(roomNotificationMode(set, room), c.mode);
    }
}
