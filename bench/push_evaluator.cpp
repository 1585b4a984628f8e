// The push-rule evaluator at account sizes: the default rules plus hundreds
// of muted rooms, asked about every new event of a busy sync and about every
// room of the chat list.
#include "matrix_client/push_evaluator.h"

#include <benchmark/benchmark.h>

namespace tolm::mx {
namespace {

using nlohmann::json;

// The rules a fresh account gets from the server (for @me:example.org).
const char* const kServerDefaults =
    R"~({"global":{)~"
    R"~("override":[)~"
    R"~({"rule_id":".m.rule.master","default":true,"enabled":false,"conditions":[],"actions":[]},)~"
    R"~({"rule_id":".m.rule.suppress_notices","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"content.msgtype","pattern":"m.notice"}],"actions":[]},)~"
    R"~({"rule_id":".m.rule.invite_for_me","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.member"},{"kind":"event_match","key":"content.membership","pattern":"invite"},{"kind":"event_match","key":"state_key","pattern":"@me:example.org"}],"actions":["notify",{"set_tweak":"highlight","value":false},{"set_tweak":"sound","value":"default"}]},)~"
    R"~({"rule_id":".m.rule.member_event","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.member"}],"actions":[]},)~"
    R"~({"rule_id":".m.rule.is_user_mention","default":true,"enabled":true,"conditions":[{"kind":"event_property_contains","key":"content.m\\.mentions.user_ids","value":"@me:example.org"}],"actions":["notify",{"set_tweak":"highlight"},{"set_tweak":"sound","value":"default"}]},)~"
    R"~({"rule_id":".m.rule.contains_display_name","default":true,"enabled":true,"conditions":[{"kind":"contains_display_name"}],"actions":["notify",{"set_tweak":"highlight"},{"set_tweak":"sound","value":"default"}]},)~"
    R"~({"rule_id":".m.rule.is_room_mention","default":true,"enabled":true,"conditions":[{"kind":"event_property_is","key":"content.m\\.mentions.room","value":true},{"kind":"sender_notification_permission","key":"room"}],"actions":["notify",{"set_tweak":"highlight"}]},)~"
    R"~({"rule_id":".m.rule.roomnotif","default":true,"enabled":true,"conditions":[{"kind":"sender_notification_permission","key":"room"},{"kind":"event_match","key":"content.body","pattern":"@room"}],"actions":["notify",{"set_tweak":"highlight"}]},)~"
    R"~({"rule_id":".m.rule.tombstone","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.tombstone"},{"kind":"event_match","key":"state_key","pattern":""}],"actions":["notify",{"set_tweak":"highlight"}]},)~"
    R"~({"rule_id":".m.rule.reaction","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.reaction"}],"actions":[]},)~"
    R"~({"rule_id":".m.rule.room.server_acl","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.server_acl"},{"kind":"event_match","key":"state_key","pattern":""}],"actions":[]},)~"
    R"~({"rule_id":".m.rule.suppress_edits","default":true,"enabled":true,"conditions":[{"kind":"event_property_is","key":"content.m\\.relates_to.rel_type","value":"m.replace"}],"actions":[]})~"
    R"~(],)~"
    R"~("content":[)~"
    R"~({"rule_id":".m.rule.contains_user_name","default":true,"enabled":true,"pattern":"me","actions":["notify",{"set_tweak":"highlight"},{"set_tweak":"sound","value":"default"}]})~"
    R"~(],)~"
    R"~("room":[],)~"
    R"~("sender":[],)~"
    R"~("underride":[)~"
    R"~({"rule_id":".m.rule.call","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.call.invite"}],"actions":["notify",{"set_tweak":"sound","value":"ring"},{"set_tweak":"highlight","value":false}]},)~"
    R"~({"rule_id":".m.rule.encrypted_room_one_to_one","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.encrypted"},{"kind":"room_member_count","is":"2"}],"actions":["notify",{"set_tweak":"sound","value":"default"},{"set_tweak":"highlight","value":false}]},)~"
    R"~({"rule_id":".m.rule.room_one_to_one","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.message"},{"kind":"room_member_count","is":"2"}],"actions":["notify",{"set_tweak":"sound","value":"default"},{"set_tweak":"highlight","value":false}]},)~"
    R"~({"rule_id":".m.rule.message","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.message"}],"actions":["notify",{"set_tweak":"highlight","value":false}]},)~"
    R"~({"rule_id":".m.rule.encrypted","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.encrypted"}],"actions":["notify",{"set_tweak":"highlight","value":false}]},)~"
    R"~({"rule_id":".im.vector.jitsi","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"im.vector.modular.widgets"},{"kind":"event_match","key":"content.type","pattern":"jitsi"},{"kind":"event_match","key":"state_key","pattern":"*"}],"actions":["notify",{"set_tweak":"highlight","value":false}]})~"
    R"~(])~"
    R"~(}})~";

PushRuleSet accountRules(int mutedRooms) {
    PushRuleSet rules = PushRuleSet::fromJson(json::parse(kServerDefaults));
    for (int i = 0; i < mutedRooms; ++i) {
        const std::string room = "!muted" + std::to_string(i) + ":example.org";
        if (i % 2)
            rules.room.push_back(*PushRule::fromJson(json{{"rule_id", room}, {"actions", json::array()}}));
        else
            rules.override_.push_back(*PushRule::fromJson(
                json{{"rule_id", room},
                     {"actions", json::array()},
                     {"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", room}}}}}));
    }
    return rules;
}

std::vector<json> busySync(int count) {
    std::vector<json> events;
    for (int i = 0; i < count; ++i) {
        json content = {{"msgtype", "m.text"},
                        {"body", "message number " + std::to_string(i) + " about lunch plans and other things"}};
        if (i % 10 == 0)
            content["m.mentions"] = {{"user_ids", {"@me:example.org"}}};
        events.push_back({{"type", i % 7 == 0 ? "m.reaction" : "m.room.message"},
                          {"room_id", "!room" + std::to_string(i % 300) + ":example.org"},
                          {"sender", "@user" + std::to_string(i % 50) + ":example.org"},
                          {"content", content}});
    }
    return events;
}

void BM_MatchSyncEvents(benchmark::State& state) {
    const PushRuleEvaluator evaluator(accountRules(static_cast<int>(state.range(0))));
    const auto events = busySync(1000);
    PushContext context;
    context.userId = QStringLiteral("@me:example.org");
    context.displayName = QStringLiteral("Mary Jane");
    context.memberCount = 12;
    for (auto _ : state)
        for (const json& e : events)
            benchmark::DoNotOptimize(evaluator.match(e, context));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_MatchSyncEvents)->Arg(0)->Arg(500);

void BM_RoomModesOfChatList(benchmark::State& state) {
    const PushRuleSet rules = accountRules(500);
    std::vector<QString> rooms;
    for (int i = 0; i < 3000; ++i)
        rooms.push_back(QStringLiteral("!%1%2:example.org").arg(i % 3 ? QStringLiteral("room") : QStringLiteral("muted")).arg(i));
    for (auto _ : state)
        for (const QString& room : rooms)
            benchmark::DoNotOptimize(roomNotificationMode(rules, room));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rooms.size()));
}
BENCHMARK(BM_RoomModesOfChatList);

} // namespace
} // namespace tolm::mx
