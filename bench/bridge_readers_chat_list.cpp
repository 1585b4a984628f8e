// A full chat-list recompute over 5,000 rooms, 2,000 of them bridge portals
// (1,500 Telegram, 300 WhatsApp, 200 Instagram) whose last events carry
// service lines, story references, polls, sponsored messages and bot
// keyboards, so every row runs the portal test and the bridges' readers.
// Arg 0 gives the same rooms with plain last events, for comparison.
// Timed: every row marked changed and the list built again at once; and a
// sync whose new messages touch 50 of the rooms, portals among them, from the
// client handing it on to the list told.
#include "support/offline_service.h"

#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/matrix_chat_service.h"
#include "data/matrix/parts.h"
#include "matrix_client/client.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>

using namespace tolm;
using nlohmann::json;

namespace {

// Indices below 2000 are portals and the rest are plain rooms. That border is written out in
// several places below, and so is the expected portal count.
constexpr int kRooms = 5000;

// Runs a task to its end from code that is no coroutine, with an event loop of its own in the
// meantime. An exception from the task comes out of this call.
void runTask(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    // The lambda takes its state as parameters, not captures: parameters are kept in the
    // coroutine's frame, while the closure is a temporary that is gone after this statement. The
    // references stay valid because runTask waits for the end.
    auto runner = [](QCoro::Task<> t, bool& ended, std::exception_ptr& failure, QEventLoop& waiting) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Stored and not let out, so that the two lines below still run and the waiting loop
            // is released.
            failure = std::current_exception();
        }
        ended = true;
        waiting.quit();
    }(std::move(task), done, error, loop);
    // A task that finished without suspending has already called quit(), which does nothing to a
    // loop not yet running, so exec() would then wait for good.
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

json stateEvent(const std::string& type, const std::string& key, json content, const std::string& sender,
                const std::string& id) {
    return {{"type", type}, {"state_key", key}, {"sender", sender}, {"event_id", id},
            {"origin_server_ts", 1000}, {"content", std::move(content)}};
}

struct Portal {
    const char* network;  // the bridge's state key and protocol
    std::string bot;
    std::string ghost;
    std::string channel;
};

Portal portalOf(int index) {
    const std::string n = std::to_string(index);
    if (index < 1500) return {"telegram", "@telegrambot:bench.test", "@telegram=_" + n + ":bench.test", "chat:" + n};
    if (index < 1800) return {"whatsapp", "@whatsappbot:bench.test", "@whatsapp=_" + n + ":bench.test", n + "@g.us"};
    return {"instagram", "@instagrambot:bench.test", "@instagram=_" + n + ":bench.test", n};
}

// The last event of a portal: what its bridge puts into content.
json bridgedContent(int index, const std::string& network) {
    // The network decides first and the index only varies the kind within it. The index need not
    // be the room's own: the sync benchmark adds its round, so a room's content changes kind over
    // time.
    const std::string n = std::to_string(index);
    if (network == "whatsapp")
        return {{"msgtype", "m.notice"}, {"body", "view once"}, {"com.vantor.wa_service", {{"kind", "view_once"}, {"media", "photo"}}}};
    if (network == "instagram")
        return {{"msgtype", "m.notice"}, {"body", "call"}, {"com.vantor.ig_service", {{"kind", index % 2 ? "call" : "reel_share"}}}};
    switch (index % 5) {
    case 0:
        // Reached by multiples of five: 10 gives a title change, 5 gives a join.
        return {{"msgtype", "m.notice"},
                {"body", "joined"},
                {"com.vantor.tg_service",
                 {{"kind", index % 10 ? "joined" : "title"}, {"actor", "@telegram=_7:bench.test"}, {"text", "New  title " + n}}}};
    case 1:
        return {{"msgtype", "m.text"},
                {"body", ""},
                {"com.vantor.tg_story", {{"peer", 7}, {"id", index + 1}, {"name", "Anna"}, {"media", "photo"}, {"mention", true}}}};
    case 2:
        return {{"msgtype", "m.text"},
                {"body", "ad"},
                {"fi.mau.telegram.sponsored", {{"title", "Shop"}, {"content", "Buy " + n}, {"url", "https://shop.example"}}}};
    case 3:
        return {{"msgtype", "m.text"},
                {"body", "Lunch?"},
                {"com.vantor.tg_service", {{"kind", "poll"}, {"question", "Lunch?"}}},
                {"com.vantor.tg_poll",
                 {{"id", "p" + n}, {"question", "Lunch?"},
                  {"answers", json::array({{{"option", "0"}, {"text", "Yes"}}, {{"option", "1"}, {"text", "No"}}})}}}};
    default:
        return {{"msgtype", "m.text"},
                {"body", "Pick one " + n},
                {"com.vantor.tg_markup", {{"inline", false}, {"rows", json::array({json::array({{{"text", "Yes"}}, {{"text", "No"}}})})}}}};
    }
}

// One room as it stands in a sync answer. With bridgeContent off a portal keeps its bot, bridge
// state and ghost sender and just the last content becomes plain text, so the two runs differ in
// nothing else.
json roomAnswer(int index, bool bridgeContent) {
    const std::string n = std::to_string(index);
    const bool portal = index < 2000;
    // For a plain room this stays empty, its network a null pointer, so the fields of p may be
    // read only where portal is true.
    const Portal p = portal ? portalOf(index) : Portal{};
    const std::string creator = portal ? p.bot : "@ann:bench.test";
    json states = json::array({stateEvent("m.room.create", "", json::object(), creator, "$c" + n),
                               stateEvent("m.room.name", "", {{"name", "Room " + n}}, creator, "$n" + n)});
    if (portal)
        states.push_back(stateEvent("m.bridge", p.network,
                                    {{"protocol", {{"id", p.network}}}, {"channel", {{"id", p.channel}}}}, p.bot, "$b" + n));
    json content = portal && bridgeContent ? bridgedContent(index, p.network)
                                           : json{{"msgtype", "m.text"}, {"body", "hello " + n}};
    const std::string sender = portal ? p.ghost : "@ann:bench.test";
    // The time rises with the index, which gives the rooms a definite order: room 4999, at 5999,
    // is the newest.
    json last = {{"type", "m.room.message"}, {"event_id", "$m" + n}, {"sender", sender},
                 {"origin_server_ts", 1000 + index}, {"content", content}};
    return {{"state", {{"events", states}}},
            {"summary", {{"m.joined_member_count", 3}}},
            {"unread_notifications", {{"notification_count", index % 3}, {"highlight_count", 0}}},
            {"timeline", {{"events", json::array({last})}}}};
}

ServiceSettings benchSettings() {
    ServiceSettings settings;
    settings.serverName = QStringLiteral("bench.test");
    return settings;
}

// Signs nothing in and loads nothing: the constructor feeds the rooms in as sync answers, then
// waits for the list. Its listeners hold this object's address, so it must not move.
struct Rig : bench::OfflineService {
    explicit Rig(bool bridgeContent) : OfflineService(benchSettings()) {
        json batch = json::object();
        for (int i = 0; i < kRooms; ++i) {
            batch["!r" + std::to_string(i) + ":bench.test"] = roomAnswer(i, bridgeContent);
            // 5000 rooms make 20 full batches and leave none over. With a room count that 250
            // doesn't divide, the rest would not be applied and the check below would throw.
            if (batch.size() >= 250) {
                runTask(client->applySync(json{{"next_batch", ""}, {"rooms", {{"join", batch}}}}));
                batch = json::object();
            }
        }
        if (int(client->rooms().size()) != kRooms) throw std::runtime_error("rooms missing");
        // Timing of a sync starts when the client hands it to its listeners;
        // the feed's own listener comes after this one.
        startWatch = client->syncs().listen([this](const mx::SyncUpdatePtr&) { syncClock.start(); });
        feed = service->chatList().watchChats();
        // The clock is invalid until the first sync after startWatch, so the first list is
        // recorded with -1. If one sync tells the list several times, the last time stands.
        told = feed->listen([this](const ChatRows& rows) {
            lastRows = rows;
            toldAfter = syncClock.isValid() ? syncClock.nsecsElapsed() : -1;
            ++emits;
        });
        insides->core->noteChatsKnown();
        insides->core->chatsChanged().add(std::nullopt);
        QElapsedTimer whole;
        whole.start();
        QEventLoop loop;
        // Gives up after ten minutes, and the check below turns that into an error instead of
        // timing a partial list.
        while (lastRows.size() != std::size_t(kRooms) && whole.elapsed() < 600000)
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (lastRows.size() != std::size_t(kRooms)) throw std::runtime_error("rows missing");
        // A row may be null and is then passed over. The recompute benchmark compares this count
        // with 2000.
        for (const auto& row : lastRows)
            if (row && row->network != ChatNetwork::vantor) ++portals;
    }

    matrix_service::ChatList& list() const { return insides->parts->chatList; }

    // Applies one answer; answers the seconds until the list was told.
    double apply(json answer) {
        // Cleared first, so that a time left from an earlier sync can't pass for this one's. If
        // the list is not told before applySync ends, the result is 0, and callers tell that case
        // by emits.
        toldAfter = -1;
        runTask(client->applySync(std::move(answer)));
        return toldAfter < 0 ? 0 : double(toldAfter) / 1e9;
    }

    Subscription startWatch;
    std::shared_ptr<Feed<ChatRows>> feed;
    Subscription told;
    ChatRows lastRows;
    int portals = 0;
    QElapsedTimer syncClock;
    // Nanoseconds from the client's handing on of the sync to the list's telling, or -1 for none.
    qint64 toldAfter = -1;
    long emits = 0;
};

// At most two rigs, each built when first asked for and then shared: the sync benchmark works on
// the one the recompute used for argument 1.
Rig& rig(bool bridgeContent) {
    // Never destroyed: at exit the application is gone.
    static std::map<bool, Rig*> made;
    auto& instance = made[bridgeContent];
    if (!instance) instance = new Rig(bridgeContent);
    return *instance;
}

void BM_FullRecomputeWithBridgeContent(benchmark::State& state) {
    auto& r = rig(state.range(0) != 0);
    // If the portals were not recognised, their rows would be timed as plain ones and the figure
    // would look too good, so the run stops with an error.
    if (r.portals != 2000) {
        const std::string what = "portals seen: " + std::to_string(r.portals) + ", expected 2000";
        state.SkipWithError(what.c_str());
        return;
    }
    long mapped = 0;
    for (auto _ : state) {
        const long before = r.list().mappedCount();
        QElapsedTimer clock;
        clock.start();
        // The mark and the rebuild belong together in the timed part. Reading the mapped count
        // stays outside it.
        r.list().noteChanged(std::nullopt);
        benchmark::DoNotOptimize(r.list().chats());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        mapped += r.list().mappedCount() - before;
    }
    state.counters["mapped_rows"] = benchmark::Counter(double(mapped), benchmark::Counter::kAvgIterations);
    state.counters["portals"] = r.portals;
}
BENCHMARK(BM_FullRecomputeWithBridgeContent)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// One sync with a new last message in each of 50 rooms spread over the list
// (20 portals with their bridges' content, 30 plain rooms).
void BM_SyncTouchingFiftyRooms(benchmark::State& state) {
    auto& r = rig(true);
    int round = 0;
    long emits = 0;
    for (auto _ : state) {
        json join = json::object();
        for (int k = 0; k < 50; ++k) {
            // The steps keep the 50 rooms of a round distinct: 19 * 97 = 1843 is below 2000 and 29
            // * 89 = 2581 below 3000. In round 2, k = 3 gives portal 365 and k = 25 gives plain
            // room 4331.
            const int index = k < 20 ? (round * 37 + k * 97) % 2000 : 2000 + (round * 53 + k * 89) % (kRooms - 2000);
            const std::string n = std::to_string(round) + "_" + std::to_string(k);
            const bool portal = index < 2000;
            const Portal p = portal ? portalOf(index) : Portal{};
            json content = portal ? bridgedContent(index + round, p.network) : json{{"msgtype", "m.text"}, {"body", "new " + n}};
            // Later than the rooms' first messages, which end at 5999, and each round is later
            // than the one before, as k stays below 100: round 2, k = 3 gives 100203.
            json event = {{"type", "m.room.message"}, {"event_id", "$s" + n}, {"sender", portal ? p.ghost : "@ann:bench.test"},
                          {"origin_server_ts", 100000 + round * 100 + k}, {"content", std::move(content)}};
            join["!r" + std::to_string(index) + ":bench.test"] = {{"timeline", {{"events", json::array({event})}}}};
        }
        ++round;
        const long before = r.emits;
        state.SetIterationTime(r.apply(json{{"next_batch", ""}, {"rooms", {{"join", std::move(join)}}}}));
        emits += r.emits - before;
        // A sync that told the list nothing has reported a time of 0, which would pull the average
        // down, so the run ends as failed.
        if (r.emits == before) {
            state.SkipWithError("the list was not told of the sync");
            break;
        }
    }
    state.counters["emits"] = benchmark::Counter(double(emits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncTouchingFiftyRooms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
