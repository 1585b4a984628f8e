// The Matrix client's heavy paths at account scale: an initial sync of 5,000
// rooms with 20 events each parsed and stored, a restart that loads those
// rooms again, the longest UI-thread stall while the sync is processed, and a
// sync that touches one room of 500, 5,000 and 50,000.
//
// Counters: max_ui_stall_ms (longest gap between ticks of a 1 ms timer on the
// UI thread while the answer is processed), max_ui_busy_ms (the most time the
// UI thread itself ran within one such gap: on a loaded machine a gap also
// holds time the thread waited for a processor), peak_rss_mb (the most resident
// memory while the answer was processed; the high-water mark is reset before),
// settled_rss_mb (resident memory once the client has applied the answer and
// the store has let go of it), base_rss_mb (resident before the answer).

#include "process_memory.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/secret_store.h"
#include "matrix_client/store_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

using namespace tolm::mx;
using nlohmann::json;

namespace {

using tolm::bench::resetPeakRss;
using tolm::bench::statusMb;

constexpr int kRooms = 5000;
constexpr int kEventsPerRoom = 20;

// A joined room as an initial sync gives it: five state events, `events`
// messages, a summary, counts and a receipt.
std::string roomBody(int r, int events) {
    const std::string other = "@user" + std::to_string(r) + ":bench.test";
    json state = json::array();
    auto st = [&](const char* type, const std::string& key, json content, const std::string& sender) {
        state.push_back({{"type", type}, {"state_key", key}, {"sender", sender},
                         {"event_id", "$s" + std::to_string(r) + type + key},
                         {"origin_server_ts", 1000}, {"content", std::move(content)}});
    };
    st("m.room.create", "", {{"room_version", "10"}}, other);
    st("m.room.name", "", {{"name", "Room number " + std::to_string(r)}}, other);
    st("m.room.power_levels", "", {{"users", {{other, 100}}}, {"events_default", 0}}, other);
    st("m.room.member", other, {{"membership", "join"}, {"displayname", "User " + std::to_string(r)}}, other);
    st("m.room.member", "@me:bench.test", {{"membership", "join"}}, "@me:bench.test");
    json timeline = json::array();
    for (int e = 0; e < events; ++e)
        timeline.push_back({{"type", "m.room.message"},
                            {"event_id", "$e" + std::to_string(r) + "_" + std::to_string(e)},
                            {"sender", e % 2 ? other : std::string("@me:bench.test")},
                            {"origin_server_ts", 1700000000000LL + e},
                            {"content", {{"msgtype", "m.text"},
                                         {"body", "Message " + std::to_string(e) + " of a fairly ordinary chat"}}}});
    const json body = {
        {"state", {{"events", state}}},
        {"timeline", {{"events", timeline}, {"limited", true}, {"prev_batch", "p" + std::to_string(r)}}},
        {"summary", {{"m.heroes", {other}}, {"m.joined_member_count", 2}}},
        {"unread_notifications", {{"notification_count", r % 7}, {"highlight_count", 0}}},
        {"ephemeral", {{"events", {{{"type", "m.receipt"},
                                    {"content", {{"$e" + std::to_string(r) + "_" + std::to_string(events - 1),
                                                  {{"m.read", {{other, {{"ts", 1700000000100LL}}}}}}}}}}}}}}};
    return body.dump();
}

// The answer text is written room by room, so that making it does not hold a
// tree of the whole answer (which would count in the peak).
QByteArray syncAnswer(int firstRoom, int rooms, int events, const std::string& nextBatch) {
    std::string out = R"({"next_batch":")" + nextBatch + R"(","rooms":{"join":{)";
    for (int r = firstRoom; r < firstRoom + rooms; ++r) {
        if (r != firstRoom) out += ',';
        out += "\"!room" + std::to_string(r) + ":bench.test\":";
        out += roomBody(r, events);
    }
    out += "}}}";
    return QByteArray::fromStdString(out);
}

const QByteArray& initialSync() {
    static const QByteArray data = syncAnswer(0, kRooms, kEventsPerRoom, "s1");
    return data;
}

// A new message in one room, as a long poll answers it.
QByteArray oneRoomAnswer(int room, int n) {
    const json event = {{"type", "m.room.message"},
                        {"event_id", "$new" + std::to_string(n)},
                        {"sender", "@user" + std::to_string(room) + ":bench.test"},
                        {"origin_server_ts", 1800000000000LL + n},
                        {"content", {{"msgtype", "m.text"}, {"body", "A new message " + std::to_string(n)}}}};
    const json body = {{"timeline", {{"events", json::array({event})}, {"limited", false}}},
                       {"unread_notifications", {{"notification_count", 1}, {"highlight_count", 0}}}};
    const json answer = {{"next_batch", "n" + std::to_string(n)},
                         {"rooms", {{"join", {{"!room" + std::to_string(room) + ":bench.test", body}}}}}};
    return QByteArray::fromStdString(answer.dump());
}

// Answers login, then each sync with the next queued answer; a sync with
// nothing queued waits until the bench queues one.
class BenchHttp final : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        HttpResponse r;
        r.status = 200;
        const QString path = request.url.path();
        if (path.endsWith(QLatin1String("/login"))) {
            r.body = R"({"user_id":"@me:bench.test","access_token":"tok","device_id":"BENCH"})";
        } else if (path.endsWith(QLatin1String("/sync"))) {
            while (answers_.empty()) co_await qCoro(&bell_, &QObject::objectNameChanged);
            r.body = std::move(answers_.front());
            answers_.pop_front();
        } else {
            QObject never;
            co_await qCoro(&never, &QObject::objectNameChanged);
        }
        co_return r;
    }

    void queue(QByteArray answer) {
        answers_.push_back(std::move(answer));
        bell_.setObjectName(QString::number(++rings_));
    }

private:
    std::deque<QByteArray> answers_;
    QObject bell_;
    int rings_ = 0;
};

// Runs the event loop until done. The loop sleeps while nothing is due, as
// a UI thread does, rather than spinning on a processor that the threads it
// waits for could use; a timer wakes it now and then to look at done.
template <class Pred>
void spin(Pred done) {
    QTimer look;
    look.start(5);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

template <class T>
void runTask(QCoro::Task<T> task) {
    bool finished = false;
    auto runner = [](QCoro::Task<T> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), finished);
    spin([&] { return finished; });
}

double rssMb() { return statusMb("VmRSS"); }
double peakRssMb() { return statusMb("VmHWM"); }

ClientOptions optionsFor(const QTemporaryDir& dir, std::shared_ptr<SecretStore> secrets,
                         std::shared_ptr<BenchHttp> http) {
    ClientOptions o;
    o.databasePath = dir.filePath(QStringLiteral("matrix.sqlite"));
    o.outboxDir = dir.filePath(QStringLiteral("outbox"));
    o.http = std::move(http);
    o.secrets = std::move(secrets);
    o.syncSpacing = std::chrono::milliseconds(0);
    return o;
}

// A signed-in client whose server answers syncs from a queue.
struct Rig {
    explicit Rig(const QTemporaryDir& dir, std::shared_ptr<SecretStore> secrets)
        : http(std::make_shared<BenchHttp>()), client(optionsFor(dir, std::move(secrets), http)) {
        runTask(client.init());
        runTask(client.roomsLoaded());
        client.api().setHomeServer(QUrl(QStringLiteral("https://bench.test")));
        sub = client.syncs().listen([this](const SyncUpdatePtr&) { ++synced; });
    }
    ~Rig() { client.dispose(); }

    void login() { runTask(client.loginWithJwt(QStringLiteral("jwt"), QStringLiteral("bench"))); }
    // Serves one answer and waits until the client has handed it to its listeners.
    void serve(QByteArray answer) {
        const long before = synced;
        http->queue(std::move(answer));
        spin([&] { return synced > before; });
    }

    std::shared_ptr<BenchHttp> http;
    Client client;
    tolm::Subscription sub;
    long synced = 0;
};

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Processor time a thread of this process named name has had, in ns
// (/proc/self/task/*/schedstat); 0 when there is none.
qint64 namedThreadCpuNs(const std::string& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const auto& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(tid + QStringLiteral("/comm")).toStdString());
        std::string line;
        if (!std::getline(comm, line) || line != name) continue;
        std::ifstream stat(tasks.filePath(tid + QStringLiteral("/schedstat")).toStdString());
        qint64 ns = 0;
        stat >> ns;
        return ns;
    }
    return 0;
}

struct InitialSyncFigures {
    double seconds = 0;
    double stallMs = 0;
    double busyMs = 0;
    double peakMb = 0;
    double settledMb = 0;
    double baseMb = 0;
};

// Runs login and the first sync; answers the seconds it took, the longest
// stall of the UI thread meanwhile and the memory it took.
InitialSyncFigures initialSyncInto(const QTemporaryDir& dir, std::shared_ptr<SecretStore> secrets) {
    InitialSyncFigures out;
    Rig rig(dir, std::move(secrets));
    QElapsedTimer ticks;
    qint64 last = 0;
    qint64 worst = 0;
    qint64 lastCpu = threadCpuNs();
    qint64 worstCpu = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = ticks.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        worst = std::max(worst, now - last);
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    out.baseMb = rssMb();
    resetPeakRss();
    QElapsedTimer timer;
    timer.start();
    ticks.start();
    lastCpu = threadCpuNs();
    tick.start();
    rig.login();
    rig.serve(initialSync());
    tick.stop();
    out.seconds = double(timer.nsecsElapsed()) / 1e9;
    out.stallMs = double(worst) / 1e6;
    out.busyMs = double(worstCpu) / 1e6;
    if (rig.client.rooms().size() != std::size_t(kRooms)) qFatal("initial sync did not bring every room");
    // Settled: what the store let go of is gone and the loop is idle.
    rig.client.store().drain();
    QElapsedTimer idle;
    idle.start();
    spin([&] { return idle.elapsed() >= 300; });
    rig.client.store().drain();
    out.settledMb = rssMb();
    out.peakMb = peakRssMb();
    return out;
}

void BM_InitialSync5000Rooms(benchmark::State& state) {
    initialSync(); // made once, outside the timing
    InitialSyncFigures worst;
    std::optional<InitialSyncFigures> first;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto f = initialSyncInto(dir, std::make_shared<MemorySecretStore>());
        state.SetIterationTime(f.seconds);
        worst.stallMs = std::max(worst.stallMs, f.stallMs);
        worst.busyMs = std::max(worst.busyMs, f.busyMs);
        if (!first) first = f;
    }
    // Memory as a freshly started app has it: later rounds start on a heap
    // that the rounds before left behind.
    worst.peakMb = first->peakMb;
    worst.settledMb = first->settledMb;
    worst.baseMb = first->baseMb;
    state.counters["max_ui_stall_ms"] = worst.stallMs;
    state.counters["max_ui_busy_ms"] = worst.busyMs;
    state.counters["peak_rss_mb"] = worst.peakMb;
    state.counters["settled_rss_mb"] = worst.settledMb;
    // Resident before the answer: the program, Qt and the answer's text.
    state.counters["base_rss_mb"] = worst.baseMb;
    state.counters["answer_mb"] = double(initialSync().size()) / (1024.0 * 1024.0);
    state.counters["rooms"] = kRooms;
    state.counters["events"] = double(kRooms) * kEventsPerRoom;
}
BENCHMARK(BM_InitialSync5000Rooms)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Restart5000Rooms(benchmark::State& state) {
    QTemporaryDir dir;
    auto secrets = std::make_shared<MemorySecretStore>();
    initialSyncInto(dir, secrets);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Nothing queued: the sync loop that starts waits.
        Client client(optionsFor(dir, secrets, std::make_shared<BenchHttp>()));
        runTask(client.init());
        runTask(client.roomsLoaded());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (client.rooms().size() != std::size_t(kRooms) || !client.isLogged())
            qFatal("restart did not bring every room back: %d rooms, logged %d", int(client.rooms().size()), int(client.isLogged()));
        client.stopSync();
        client.dispose();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_Restart5000Rooms)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// After a restart, the questions the chat list asks of every room (space,
// name, the user's rights, the last sender's name): the memory they add and
// how many of the events they read keep a parsed tree (none: the few fields
// are read out once).
void BM_RestartListQuestions5000Rooms(benchmark::State& state) {
    QTemporaryDir dir;
    auto secrets = std::make_shared<MemorySecretStore>();
    initialSyncInto(dir, secrets);
    double addedMb = 0;
    int trees = 0;
    for (auto _ : state) {
        Client client(optionsFor(dir, secrets, std::make_shared<BenchHttp>()));
        runTask(client.init());
        runTask(client.roomsLoaded());
        const double before = rssMb();
        QElapsedTimer timer;
        timer.start();
        int allowed = 0;
        for (const auto& room : client.rooms()) {
            allowed += int(room->isSpace()) + int(room->name().isEmpty());
            const int level = room->ownPowerLevel();
            allowed += int(room->canSendEventAt(level, QStringLiteral("m.room.message")));
            allowed += int(room->canSendEventAt(level, QStringLiteral("m.reaction")));
            allowed += int(room->canRedactAt(level));
            if (auto last = room->lastEvent()) allowed += int(room->memberOrFallback(last->senderId()).displayName.size());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(allowed);
        addedMb = rssMb() - before;
        trees = 0;
        for (const auto& room : client.rooms())
            for (const auto& [type, byKey] : room->state())
                for (const auto& [key, e] : byKey) trees += int(e->holdsTree());
        client.stopSync();
        client.dispose();
    }
    state.counters["added_rss_mb"] = addedMb;
    state.counters["state_trees_held"] = trees;
    state.counters["rooms"] = kRooms;
}
BENCHMARK(BM_RestartListQuestions5000Rooms)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A long poll that brings one new message to one room of many: the time from
// the answer's arrival to the client handing the applied sync to its
// listeners. Rooms are filled by initial answers of 2,500 rooms with five
// state events and two messages each.
void BM_SyncTouchingOneRoom(benchmark::State& state) {
    const int rooms = int(state.range(0));
    QTemporaryDir dir;
    Rig rig(dir, std::make_shared<MemorySecretStore>());
    rig.login();
    for (int first = 0; first < rooms; first += 2500)
        rig.serve(syncAnswer(first, std::min(2500, rooms - first), 2, "i" + std::to_string(first)));
    if (rig.client.rooms().size() != std::size_t(rooms)) qFatal("the rooms did not all arrive");
    rig.client.store().drain();
    int n = 0;
    qint64 uiCpu = 0;
    const qint64 storeCpuBefore = namedThreadCpuNs("matrix-store");
    for (auto _ : state) {
        QByteArray answer = oneRoomAnswer((n * 7919) % rooms, n);
        ++n;
        QElapsedTimer timer;
        const qint64 cpu = threadCpuNs();
        timer.start();
        rig.serve(std::move(answer));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        uiCpu += threadCpuNs() - cpu;
    }
    rig.client.store().drain();
    state.counters["rooms"] = rooms;
    // Processor time per sync: the UI thread's while it waited for the sync
    // (its own part and the loop's), and the store thread's (parsing, writing).
    state.counters["ui_cpu_us"] = double(uiCpu) / 1e3 / std::max(1, n);
    state.counters["store_cpu_us"] = double(namedThreadCpuNs("matrix-store") - storeCpuBefore) / 1e3 / std::max(1, n);
}
BENCHMARK(BM_SyncTouchingOneRoom)
    ->Arg(500)->Arg(5000)->Arg(50000)
    ->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
