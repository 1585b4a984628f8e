// The chat-list feed over 5,000 rooms (50 of them Telegram forums with 20
// topics each), built in the library client from synthetic sync answers.
// Timed: the feed's recomputation and emission after a sync, from the
// moment the client hands the sync to its listeners to the list's arrival.
#include "support/offline_service.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "matrix_client/client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

using namespace tolm;
using nlohmann::json;

namespace {

constexpr int kRooms = 5000;
constexpr int kForums = 50;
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
    FeedRig() : OfflineService(benchSettings()) {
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
        for (int f = 0; f < kForums; ++f) {
            const std::string channel = "channel:" + std::to_string(1000 + f);
            add(channel + ":-1", true);
            for (int t = 0; t < kTopics; ++t) add(t == 0 ? channel : channel + ":" + std::to_string(t), false);
        }
        while (index < kRooms) add({}, false);
        flush();
        if (int(client->rooms().size()) != kRooms) throw std::runtime_error("rooms missing");

        auto& core = service->core();
        // Timing starts when the client hands a sync to its listeners; the
        // feed's own listener comes after this one.
        startWatch = client->syncs().listen([this](const mx::SyncUpdatePtr&) { clock.start(); });
        feed = service->chatList().watchChats();
        told = feed->listen([this](const ChatRows& rows) {
            elapsed = clock.nsecsElapsed();
            ++emits;
            rowCount = rows.size();
        });
        core.chatsKnown = true;
        core.chatsChanged().add(std::nullopt);
        if (rowCount != std::size_t(kRooms)) throw std::runtime_error("rows missing");
    }

    matrix_service::ChatList& list() const { return *service->core().parts.chatList; }

    // Applies one answer; answers the feed's time in seconds.
    double apply(json answer) {
        elapsed = -1;
        runTask(client->applySync(std::move(answer)));
        return elapsed < 0 ? 0 : double(elapsed) / 1e9;
    }

    std::shared_ptr<Feed<ChatRows>> feed;
    Subscription startWatch;
    Subscription told;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    long emits = 0;
    std::size_t rowCount = 0;
};

// Never destroyed: at exit the application is gone and the store's thread
// could no longer be drained.
FeedRig& rig() {
    static FeedRig* instance = new FeedRig;
    return *instance;
}

// A new message in one ordinary room: exactly one row is mapped, one list emitted.
void BM_SyncTouchingOneRoom(benchmark::State& state) {
    auto& r = rig();
    int n = 0;
    long mapped = 0;
    long emits = 0;
    for (auto _ : state) {
        const int index = kForums * (kTopics + 1) + (n % 1000);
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
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
    state.counters["emits"] = benchmark::Counter(double(emits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncTouchingOneRoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A change of global account data touches every row.
void BM_GlobalAccountDataChange(benchmark::State& state) {
    auto& r = rig();
    int n = 0;
    long mapped = 0;
    for (auto _ : state) {
        const long mappedBefore = r.list().mappedCount();
        json content = {{"n", n++}};
        json events = json::array({{{"type", "com.vantor.bench"}, {"content", content}}});
        json answer = {{"next_batch", ""}, {"account_data", {{"events", events}}}};
        state.SetIterationTime(r.apply(std::move(answer)));
        mapped += r.list().mappedCount() - mappedBefore;
    }
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GlobalAccountDataChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
