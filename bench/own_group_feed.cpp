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

const std::string kRoom = "!group:hs.test";
constexpr int kMessages = 2000;

std::string userOf(int i) { return "@user" + std::to_string(i % 25) + ":hs.test"; }

json event(const std::string& id, const std::string& sender, qint64 ts, json content,
           const std::string& type = "m.room.message") {
    return {{"type", type}, {"event_id", id}, {"sender", sender}, {"origin_server_ts", ts},
            {"room_id", kRoom}, {"content", std::move(content)}};
}

json state(const std::string& id, const std::string& type, const std::string& key, const std::string& sender, qint64 ts,
           json content, json prev = nullptr) {
    json e = event(id, sender, ts, std::move(content), type);
    e["state_key"] = key;
    if (!prev.is_null()) e["unsigned"] = {{"prev_content", std::move(prev)}};
    return e;
}

json joinedAnswer(json timeline, json states = json::array()) {
    json room = {{"timeline", {{"events", std::move(timeline)}}}, {"state", {{"events", std::move(states)}}}};
    return {{"rooms", {{"join", {{kRoom, std::move(room)}}}}}};
}

struct Group : bench::OfflineService {
    std::shared_ptr<mx::Timeline> timeline;
    qint64 nextTs = 0;
    int nextId = 0;

    Group() {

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
            if (i % 10 == 3) {
                const std::string guest = "@guest" + std::to_string(i) + ":hs.test";
                events.push_back(state(id + "-invite", "m.room.member", guest, userOf(i), ts++, {{"membership", "invite"}}));
            }
            if (i % 50 == 7)
                events.push_back(state(id + "-name", "m.room.name", "", userOf(i), ts++,
                                       {{"name", "Group " + std::to_string(i)}}, {{"name", "Group"}}));
        }
        events.push_back(state("$name", "m.room.name", "", userOf(0), ts++, {{"name", "Group"}}, {{"name", "Old"}}));
        nextTs = ts;
        QCoro::waitFor(client->applySync(joinedAnswer(events, states)));
        auto room = client->room(QString::fromStdString(kRoom));
        if (!room) throw std::runtime_error("room missing");
        timeline = QCoro::waitFor(room->getTimeline({}, 10000));
    }

    void addMessage() {
        const std::string id = "$new" + std::to_string(nextId++);
        QCoro::waitFor(client->applySync(joinedAnswer(
            json::array({event(id, userOf(nextId), nextTs++, {{"msgtype", "m.text"}, {"body", "new"}})}))));
    }

    void addInvite() {
        const std::string id = "$inv" + std::to_string(nextId++);
        const std::string guest = "@late" + std::to_string(nextId) + ":hs.test";
        QCoro::waitFor(client->applySync(joinedAnswer(
            json::array({state(id, "m.room.member", guest, userOf(nextId), nextTs += 100000, {{"membership", "invite"}})}))));
    }

    service::Timeline& part() { return *service->core().parts.timeline; }
};

template <class Add>
void rebuildAfter(benchmark::State& state, Add add) {
    Group group;
    service::QuotedEvents quoted;
    service::KeptMessages kept;
    auto list = group.part().messages(group.timeline, quoted, kept);
    std::size_t lines = 0;
    for (const auto& m : list) lines += m->asLine ? 1 : 0;
    if (lines < 100) state.SkipWithError("no own-group lines: the room is not an own group");
    for (auto _ : state) {
        state.PauseTiming();
        add(group);
        state.ResumeTiming();
        list = group.part().messages(group.timeline, quoted, kept);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["messages"] = static_cast<double>(list.size());
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_OwnGroupRebuildAfterOneMessage(benchmark::State& state) {
    rebuildAfter(state, [](Group& g) { g.addMessage(); });
}
BENCHMARK(BM_OwnGroupRebuildAfterOneMessage)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OwnGroupRebuildAfterOneInvite(benchmark::State& state) {
    rebuildAfter(state, [](Group& g) { g.addInvite(); });
}
BENCHMARK(BM_OwnGroupRebuildAfterOneInvite)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
