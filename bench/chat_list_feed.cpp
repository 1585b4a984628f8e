// The chat-list feed over 500, 5,000 and 50,000 rooms (one in a hundred a
// Telegram forum space with 20 topics), built in the library client from
// synthetic sync answers.
// Timed: the feed's recomputation and emission after a sync, from the
// moment the client hands the sync to its listeners to the list's arrival
// (or, when no row changed, to the end of the listeners).
#include "support/offline_service.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/parts.h"
#include "data/matrix/matrix_chat_service.h"
#include "matrix_client/client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// Under valgrind --tool=callgrind --instr-atstart=no only the timed loops
// are counted: instruction counts repeat where times on a shared machine do not.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace tolm;
using nlohmann::json;

namespace {

constexpr int kTopics = 20;
const char* kBot = "@telegrambot:bench.test";

void runTask(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto runner = [](QCoro::Task<> t, bool& ended, std::exception_ptr& failure, QEventLoop& waiting) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
        waiting.quit();
    }(std::move(task), done, error, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

json stateEvent(const std::string& type, const std::string& key, json content, const std::string& sender,
                const std::string& id) {
    return {{"type", type}, {"state_key", key}, {"sender", sender}, {"event_id", id},
            {"origin_server_ts", 1000}, {"content", std::move(content)}};
}

json message(const std::string& id, const std::string& body, qint64 ts) {
    return {{"type", "m.room.message"}, {"event_id", id}, {"sender", "@ann:bench.test"},
            {"origin_server_ts", ts}, {"content", {{"msgtype", "m.text"}, {"body", body}}}};
}

json roomAnswer(int index, const std::string& portal, bool space) {
    const std::string n = std::to_string(index);
    const std::string creator = portal.empty() ? "@ann:bench.test" : kBot;
    json create = json::object();
    if (space) create["type"] = "m.space";
    json states = json::array({stateEvent("m.room.create", "", create, creator, "$c" + n),
                               stateEvent("m.room.name", "", {{"name", "Room " + n}}, creator, "$n" + n)});
    if (!portal.empty())
        states.push_back(stateEvent("m.bridge", "telegram",
                                    {{"protocol", {{"id", "telegram"}}}, {"channel", {{"id", portal}}}}, kBot,
                                    "$b" + n));
    json room = {{"state", {{"events", states}}},
                 {"summary", {{"m.joined_member_count", 3}}},
                 {"unread_notifications", {{"notification_count", index % 3}, {"highlight_count", 0}}}};
    if (!space) room["timeline"] = {{"events", {message("$m" + n, "hello " + n, 1000 + index)}}};
    return room;
}

ServiceSettings benchSettings() {
    ServiceSettings settings;
    settings.serverName = QStringLiteral("bench.test");
    return settings;
}

struct FeedRig : bench::OfflineService {
    explicit FeedRig(int roomCount) : OfflineService(benchSettings()), rooms(roomCount), forums(roomCount / 100) {
        // Forums first (a space and its topics), then ordinary rooms.
        int index = 0;
        json batch = json::object();
        auto flush = [&] {
            if (batch.empty()) return;
            runTask(client->applySync(json{{"next_batch", ""}, {"rooms", {{"join", batch}}}}));
            batch = json::object();
        };
        auto add = [&](const std::string& portal, bool space) {
            batch["!r" + std::to_string(index) + ":bench.test"] = roomAnswer(index, portal, space);
            ++index;
            if (batch.size() >= 250) flush();
        };
        for (int f = 0; f < forums; ++f) {
            const std::string channel = "channel:" + std::to_string(1000 + f);
            add(channel + ":-1", true);
            for (int t = 0; t < kTopics; ++t) add(t == 0 ? channel : channel + ":" + std::to_string(t), false);
        }
        while (index < rooms) add({}, false);
        flush();
        if (int(client->rooms().size()) != rooms) throw std::runtime_error("rooms missing");

        auto& core = *insides->core;
        // Timing starts when the client hands a sync to its listeners; the
        // feed's own listener comes after this one.
        startWatch = client->syncs().listen([this](const mx::SyncUpdatePtr&) { clock.start(); });
        feed = service->chatList().watchChats();
        told = feed->listen([this](const ChatRows& rows) {
            elapsed = clock.nsecsElapsed();
            ++emits;
            rowCount = rows.size();
        });
        // A sync that changes no row ends when its last listener is done.
        endWatch = client->syncs().listen([this](const mx::SyncUpdatePtr&) {
            if (elapsed < 0) elapsed = clock.nsecsElapsed();
        });
        // The first list: built in slices while the event loop turns. A
        // probe timer notes the longest the loop waited between two turns.
        QElapsedTimer whole;
        QElapsedTimer sinceTurn;
        qint64 longest = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        probe.start(0);
        whole.start();
        sinceTurn.start();
        core.noteChatsKnown();
        core.chatsChanged().add(std::nullopt);
        QEventLoop loop;
        while (rowCount != std::size_t(rooms) && whole.elapsed() < 600000)
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        firstList = double(whole.nsecsElapsed()) / 1e9;
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        firstListLongestWait = double(longest) / 1e6;
        if (rowCount != std::size_t(rooms)) throw std::runtime_error("rows missing");
    }

    // The first ordinary room (after the forums).
    int firstPlain() const { return forums * (kTopics + 1); }

    matrix_service::ChatList& list() const { return insides->parts->chatList; }

    // Applies one answer; answers the feed's time in seconds.
    double apply(json answer) {
        elapsed = -1;
        runTask(client->applySync(std::move(answer)));
        return elapsed < 0 ? 0 : double(elapsed) / 1e9;
    }

    const int rooms;
    const int forums;
    std::shared_ptr<Feed<ChatRows>> feed;
    Subscription startWatch;
    Subscription endWatch;
    Subscription told;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    long emits = 0;
    std::size_t rowCount = 0;
    // The first list: seconds until it was told, and the longest the event
    // loop waited meanwhile (milliseconds).
    double firstList = 0;
    double firstListLongestWait = 0;
};

// Never destroyed: at exit the application is gone and the store's thread
// could no longer be drained.
FeedRig& rig(int rooms) {
    static std::map<int, FeedRig*> made;
    auto& instance = made[rooms];
    if (!instance) instance = new FeedRig(rooms);
    return *instance;
}

// The first list over every room, once the chats are known: the time until
// it is told, and the longest wait of the event loop meanwhile (the build
// goes in slices, so the window keeps painting).
void BM_FirstList(benchmark::State& state) {
    auto& r = rig(int(state.range(0)));
    for (auto _ : state) state.SetIterationTime(r.firstList);
    state.counters["longest_wait_ms"] = r.firstListLongestWait;
    state.counters["rows"] = double(r.rowCount);
}
BENCHMARK(BM_FirstList)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A new message in one ordinary room: exactly one row is mapped, one list emitted.
void BM_SyncTouchingOneRoom(benchmark::State& state) {
    auto& r = rig(int(state.range(0)));
    int n = 0;
    long mapped = 0;
    long emits = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        const int index = r.firstPlain() + (n % std::min(1000, r.rooms - r.firstPlain()));
        const std::string id = "!r" + std::to_string(index) + ":bench.test";
        const long mappedBefore = r.list().mappedCount();
        const long emitsBefore = r.emits;
        json events = json::array({message("$x" + std::to_string(n), "new " + std::to_string(n), 100000 + n)});
        json room = {{"timeline", {{"events", events}}}};
        json answer = {{"next_batch", ""}, {"rooms", {{"join", {{id, room}}}}}};
        state.SetIterationTime(r.apply(std::move(answer)));
        const long mappedNow = r.list().mappedCount() - mappedBefore;
        const long emitsNow = r.emits - emitsBefore;
        mapped += mappedNow;
        emits += emitsNow;
        ++n;
        if (mappedNow != 1 || emitsNow != 1) {
            const std::string what = "mapped " + std::to_string(mappedNow) + " rows and emitted " +
                                     std::to_string(emitsNow) + " lists; expected one of each";
            state.SkipWithError(what.c_str());
            break;
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
    state.counters["emits"] = benchmark::Counter(double(emits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncTouchingOneRoom)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// A change of global account data: of a type no row shows (arg 0), of the
// saved contact names rewritten with the same names (arg 1), of m.direct
// naming one more room (arg 2), of the contact names with a new name for a
// person no row shows (arg 3), with a new name for the person who sent
// every chat's last message (arg 4: every row shows the new name), and of
// the saved-messages chat named again (arg 5: no row changes).
void BM_GlobalAccountDataChange(benchmark::State& state) {
    auto& r = rig(5000);
    const auto kind = state.range(0);
    int n = 0;
    long mapped = 0;
    // The first m.direct the list sees builds every row: not what is timed.
    if (kind == 2) r.apply(json{{"next_batch", ""}, {"account_data", {{"events", json::array({{{"type", "m.direct"}, {"content", json::object()}}})}}}});
    const std::string saved = "!r" + std::to_string(r.firstPlain() + 5) + ":bench.test";
    const auto savedEvent = [&](int round) {
        return json{{"type", "com.vantor.saved_messages"}, {"content", {{"room_id", saved}, {"n", round}}}};
    };
    // The first naming moves the row of the named chat: not what is timed.
    if (kind == 5) r.apply(json{{"next_batch", ""}, {"account_data", {{"events", json::array({savedEvent(-1)})}}}});
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        const long mappedBefore = r.list().mappedCount();
        const std::string room = "!r" + std::to_string(r.firstPlain() + 2000 + n % 1000) + ":bench.test";
        const auto named = [&](const std::string& user) {
            return json{{"contacts", {{user, {{"first_name", "Name " + std::to_string(n)}}}}}};
        };
        json content = kind == 4   ? named("@ann:bench.test")
                       : kind == 3 ? named("@bench" + std::to_string(n) + ":bench.test")
                       : kind == 2 ? json{{"@bench" + std::to_string(n) + ":bench.test", json::array({room})}}
                       : kind == 1 ? json{{"contacts", json::object()}, {"n", n}}
                                   : json{{"n", n}};
        ++n;
        const char* type = kind == 2 ? "m.direct" : kind != 0 ? "com.vantor.contacts" : "com.vantor.bench";
        json events = kind == 5 ? json::array({savedEvent(n)}) : json::array({{{"type", type}, {"content", content}}});
        json answer = {{"next_batch", ""}, {"account_data", {{"events", events}}}};
        state.SetIterationTime(r.apply(std::move(answer)));
        mapped += r.list().mappedCount() - mappedBefore;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GlobalAccountDataChange)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A pin (room account data m.tag) of one room: its row moves to the pinned
// rows at the top.
void BM_PinOneRoom(benchmark::State& state) {
    auto& r = rig(5000);
    int n = 0;
    long mapped = 0;
    for (auto _ : state) {
        const int index = r.firstPlain() + 1000 + (n % 1000);
        const std::string id = "!r" + std::to_string(index) + ":bench.test";
        const long mappedBefore = r.list().mappedCount();
        json tags = n % 2 == 0 ? json{{"m.favourite", {{"order", 0.5}}}} : json::object();
        ++n;
        json room = {{"account_data", {{"events", json::array({{{"type", "m.tag"}, {"content", {{"tags", tags}}}}})}}}};
        json answer = {{"next_batch", ""}, {"rooms", {{"join", {{id, room}}}}}};
        state.SetIterationTime(r.apply(std::move(answer)));
        mapped += r.list().mappedCount() - mappedBefore;
    }
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PinOneRoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// One room pinned and unpinned again, at each size: every list moves its
// row to the top or back, so the list's order is made again.
void BM_PinMovesOneRow(benchmark::State& state) {
    auto& r = rig(int(state.range(0)));
    const std::string id = "!r" + std::to_string(r.firstPlain() + (r.rooms - r.firstPlain()) / 2) + ":bench.test";
    int n = 0;
    long emits = 0;
    for (auto _ : state) {
        const long emitsBefore = r.emits;
        json tags = n++ % 2 == 0 ? json{{"m.favourite", {{"order", 0.5}}}} : json::object();
        json room = {{"account_data", {{"events", json::array({{{"type", "m.tag"}, {"content", {{"tags", tags}}}}})}}}};
        state.SetIterationTime(r.apply(json{{"next_batch", ""}, {"rooms", {{"join", {{id, room}}}}}}));
        emits += r.emits - emitsBefore;
    }
    state.counters["emits"] = benchmark::Counter(double(emits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PinMovesOneRow)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace
