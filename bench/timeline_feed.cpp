// The message list of an open chat with 2,000 messages (30 % with reactions,
// 10 % edited, 20 % replies): a rebuild after one new event, which should
// map only the touched events and tell what it changed, and a first build
// of the whole list.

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

constexpr int kMessages = 2000;

json member(const std::string& user) {
    return {{"type", "m.room.member"}, {"state_key", user}, {"sender", user}, {"event_id", "$m" + user},
            {"origin_server_ts", 1}, {"content", {{"membership", "join"}, {"displayname", "Name " + user}}}};
}

struct Chat : bench::OfflineRoom {
    Chat() : OfflineRoom("!bench:hs.test") {

        json state = json::array();
        for (int u = 0; u < 25; ++u) state.push_back(member(userOf(u)));
        json events = json::array();
        qint64 ts = 1'700'000'000'000;
        for (int i = 0; i < kMessages; ++i) {
            const std::string id = "$e" + std::to_string(i);
            json content = {{"msgtype", "m.text"}, {"body", "message number " + std::to_string(i)}};
            if (i % 5 == 1 && i > 0)
                content["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$e" + std::to_string(i - 1)}}}};
            events.push_back(event(id, userOf(i), ts++, content));
            if (i % 10 == 2) {
                json edit = {{"msgtype", "m.text"}, {"body", "* changed"},
                             {"m.new_content", {{"msgtype", "m.text"}, {"body", "changed " + std::to_string(i)}}},
                             {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", id}}}};
                events.push_back(event(id + "-edit", userOf(i), ts++, edit));
            }
            if (i % 10 < 3) {
                for (int r = 0; r < 2; ++r) {
                    json reaction = {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", id},
                                                       {"key", r ? "👍" : "🔥"}}}};
                    events.push_back(event(id + "-r" + std::to_string(r), userOf(i + r + 1), ts++, reaction,
                                           "m.reaction"));
                }
            }
        }
        nextTs = ts;
        open(events, state);
    }
};

// One sync with a new message and an edit of a message a thousand back:
// rows change at both ends, so working them out by key hashes the ~1,000
// rows between, where the build knows its two changed rows.
void addMessageAndEdit(Chat& chat, int round) {
    const std::string target = "$e" + std::to_string(kMessages / 2 - round);
    const std::string id = "$far" + std::to_string(round);
    json edit = {{"msgtype", "m.text"}, {"body", "* again"},
                 {"m.new_content", {{"msgtype", "m.text"}, {"body", "again " + std::to_string(round)}}},
                 {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target}}}};
    json events = json::array({chat.event(id, Chat::userOf(round), chat.nextTs++, {{"msgtype", "m.text"}, {"body", "new"}}),
                               chat.event(id + "-edit", Chat::userOf(round), chat.nextTs++, edit)});
    QCoro::waitFor(chat.client->applySync(chat.joinedAnswer(std::move(events))));
}

// Rebuilds after each change that change(chat, round) makes; the build tells
// what changed.
template <class Change>
void rebuildAfter(benchmark::State& state, Change change) {
    Chat chat;
    matrix_service::QuotedEvents quoted;
    matrix_service::TimelineRows rows;
    const MessageList* list = &chat.part().messages(chat.timeline, quoted, rows);
    if (list->size() < kMessages) state.SkipWithError("timeline too short");
    std::size_t changed = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(chat, round++);
        state.ResumeTiming();
        list = &chat.part().messages(chat.timeline, quoted, rows);
        benchmark::DoNotOptimize(list);
        if (!rows.changes) state.SkipWithError("the rebuild told no changes");
        else changed += rows.changes->inserted.size() + rows.changes->updated.size();
    }
    state.counters["messages"] = static_cast<double>(list->size());
    state.counters["changed_rows"] = benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}

// The same changes worked out by key over the whole list, as a feed does for
// a first list (and as the timeline did before its builds told them).
template <class Change>
void changesByKeyAfter(benchmark::State& state, Change change) {
    Chat chat;
    matrix_service::QuotedEvents quoted;
    matrix_service::TimelineRows rows;
    MessageList list = chat.part().messages(chat.timeline, quoted, rows);
    std::size_t changed = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(chat, round++);
        MessageList next = chat.part().messages(chat.timeline, quoted, rows);
        state.ResumeTiming();
        const auto changes = diffRows(list, next, messageKey);
        changed += changes.inserted.size() + changes.updated.size() + changes.moved.size() + changes.removed.size();
        list = std::move(next);
    }
    state.counters["changed_rows"] = benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}

void addOneMessage(Chat& chat, int) { chat.addMessage(); }

void BM_RebuildAfterOneNewEvent(benchmark::State& state) { rebuildAfter(state, addOneMessage); }
BENCHMARK(BM_RebuildAfterOneNewEvent)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ChangesAfterOneNewEvent(benchmark::State& state) { changesByKeyAfter(state, addOneMessage); }
BENCHMARK(BM_ChangesAfterOneNewEvent)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RebuildAfterAnEditFarBack(benchmark::State& state) { rebuildAfter(state, addMessageAndEdit); }
BENCHMARK(BM_RebuildAfterAnEditFarBack)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ChangesByKeyAfterAnEditFarBack(benchmark::State& state) { changesByKeyAfter(state, addMessageAndEdit); }
BENCHMARK(BM_ChangesByKeyAfterAnEditFarBack)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_FirstBuild(benchmark::State& state) {
    Chat chat;
    matrix_service::QuotedEvents quoted;
    for (auto _ : state) {
        matrix_service::TimelineRows rows;
        const MessageList& list = chat.part().messages(chat.timeline, quoted, rows);
        benchmark::DoNotOptimize(&list);
    }
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond);

} // namespace
