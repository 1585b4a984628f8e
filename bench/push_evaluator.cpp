// The push-rule evaluator at account sizes: the default rules plus hundreds
// of muted rooms, asked about every new event of a busy sync and about every
// room of the chat list.
#include "matrix_client/push_evaluator.h"

#include "server_push_rules.h"

#include <benchmark/benchmark.h>

namespace tolm::mx {
namespace {

using nlohmann::json;

// Measures two uses of one synthetic rule set: matching whole events through PushRuleEvaluator,
// and asking roomNotificationMode for a room's mode from the rules alone. accountRules and
// busySync prepare the input before the timed loops, so parsing and building are not counted. One
// iteration covers the full batch, and the items processed turn it into a rate per event or room.
const char* const kServerDefaults = tolm::fixtures::kServerDefaultPushRules;

PushRuleSet accountRules(int mutedRooms) {
    PushRuleSet rules = PushRuleSet::fromJson(json::parse(kServerDefaults));
    for (int i = 0; i < mutedRooms; ++i) {
        const std::string room = "!muted" + std::to_string(i) + ":example.org";
        // Mutes alternate between two forms: odd numbers become room rules, even ones override
        // rules with a condition on room_id. With 500 rooms that is 250 of each.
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
        // These rooms are named "!room…", never "!muted…", so no event here belongs to a room that
        // accountRules muted.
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
// The run with 0 has the default rules alone, so the difference to 500 is the cost of the added
// mutes.
BENCHMARK(BM_MatchSyncEvents)->Arg(0)->Arg(500);

void BM_RoomModesOfChatList(benchmark::State& state) {
    const PushRuleSet rules = accountRules(500);
    std::vector<QString> rooms;
    // Every third room is named "!muted…", but only numbers below 500 have a rule: 0, 3, … 498, so
    // 167 of the 3000 rooms, 84 by override and 83 by room rule.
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
