// The message list of an own group with 2,000 messages and 200 membership
// and name changes among them, shown as service lines: a rebuild after one
// new message, which should reuse the lines, and one after a new state event,
// which makes them again.

#include "support/offline_service.h"

#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/message_mapping.h"
#include "data/matrix/timeline.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"

#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace tolm;
using nlohmann::json;

namespace {

// Builds a synthetic room for each benchmark run and times how long its message list takes to
// build again after one more event. The constructor of Group fills the room, and rebuildAfter
// makes a first list outside the loop, then in each iteration adds an event with the clock stopped
// and calls messages() with it running. The two benchmarks differ only in the event they add, so
// their times compare directly. The same quoted and rows objects are handed to every build of a
// run.
constexpr int kMessages = 2000;

struct Group : bench::OfflineRoom {
    Group() : OfflineRoom("!group:hs.test") {
        qint64 ts = 1'700'000'000'000;
        json states = json::array();
        states.push_back(state("$create", "m.room.create", "", userOf(0), ts - 1000, {{"room_version", "10"}}));
        for (int u = 0; u < 25; ++u)
            states.push_back(state("$m" + std::to_string(u), "m.room.member", userOf(u), userOf(u), ts - 900,
                                   {{"membership", "join"}, {"displayname", "Name " + std::to_string(u)}}));
        json events = json::array();
        for (int i = 0; i < kMessages; ++i) {
            const std::string id = "$e" + std::to_string(i);
            events.push_back(event(id, userOf(i), ts++, {{"msgtype", "m.text"}, {"body", "message " + std::to_string(i)}}));
            // Holds for i = 3, 13, … 1993, which gives 200 invites, each for a different guest and
            // placed right after its message.
            if (i % 10 == 3) {
                const std::string guest = "@guest" + std::to_string(i) + ":hs.test";
                events.push_back(state(id + "-invite", "m.room.member", guest, userOf(i), ts++, {{"membership", "invite"}}));
            }
            // Holds for i = 7, 57, … 1957, which gives 40 renames, each carrying "Group" as its
            // previous name.
            if (i % 50 == 7)
                events.push_back(state(id + "-name", "m.room.name", "", userOf(i), ts++,
                                       {{"name", "Group " + std::to_string(i)}}, {{"name", "Group"}}));
        }
        // The last rename in the loop leaves "Group 1957", so this event sets the name back to
        // "Group".
        events.push_back(state("$name", "m.room.name", "", userOf(0), ts++, {{"name", "Group"}}, {{"name", "Old"}}));
        nextTs = ts;
        open(events, states);
    }

    json state(const std::string& id, const std::string& type, const std::string& key, const std::string& sender,
               qint64 ts, json content, json prev = nullptr) const {
        json e = event(id, sender, ts, std::move(content), type);
        e["state_key"] = key;
        // Without a previous content the event gets no "unsigned" field at all, rather than one
        // holding null.
        if (!prev.is_null()) e["unsigned"] = {{"prev_content", std::move(prev)}};
        return e;
    }

    void addInvite() {
        const std::string id = "$inv" + std::to_string(nextId++);
        // nextId has already moved on here: if it was 5, the event is "$inv5" and the guest
        // "@late6". Both stay unique from call to call.
        const std::string guest = "@late" + std::to_string(nextId) + ":hs.test";
        QCoro::waitFor(client->applySync(joinedAnswer(
            json::array({state(id, "m.room.member", guest, userOf(nextId), nextTs += 100000, {{"membership", "invite"}})}))));
    }
};

template <class Add>
void rebuildAfter(benchmark::State& state, Add add) {
    Group group;
    matrix_service::QuotedEvents quoted;
    matrix_service::TimelineRows rows;
    const MessageList* list = &group.part().messages(group.timeline, quoted, rows);
    std::size_t lines = 0;
    for (const auto& m : *list) lines += m->asLine ? 1 : 0;
    // Guards the measurement: with hardly any service lines there would be nothing to reuse or
    // make again. After the skip the loop body does not run.
    if (lines < 100) state.SkipWithError("no own-group lines: the room is not an own group");
    for (auto _ : state) {
        state.PauseTiming();
        add(group);
        state.ResumeTiming();
        list = &group.part().messages(group.timeline, quoted, rows);
        benchmark::DoNotOptimize(list);
    }
    // Read from the last list, so it includes rows added in the loop, while the line count was
    // taken from the first.
    state.counters["messages"] = static_cast<double>(list->size());
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_OwnGroupRebuildAfterOneMessage(benchmark::State& state) {
    rebuildAfter(state, [](Group& g) { g.addMessage(); });
}
// The fixed count keeps the room's growth the same from run to run: 50 events on top of the
// initial ones.
BENCHMARK(BM_OwnGroupRebuildAfterOneMessage)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OwnGroupRebuildAfterOneInvite(benchmark::State& state) {
    rebuildAfter(state, [](Group& g) { g.addInvite(); });
}
BENCHMARK(BM_OwnGroupRebuildAfterOneInvite)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
