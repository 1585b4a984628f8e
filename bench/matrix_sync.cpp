// The Matrix client's heavy paths at account scale: an initial sync of 5,000
// rooms with 20 events each parsed and stored, a restart that loads those
// rooms again, and the longest UI-thread stall while the sync is processed.
//
// Counters: max_ui_stall_ms (longest gap between ticks of a 1 ms timer on the
// UI thread while the answer is processed), peak_rss_mb (getrusage).

#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/secret_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

using namespace tolm::mx;
using nlohmann::json;

namespace {

constexpr int kRooms = 5000;
constexpr int kEventsPerRoom = 20;

QByteArray makeInitialSync() {
    json join = json::object();
    for (int r = 0; r < kRooms; ++r) {
        const std::string room = "!room" + std::to_string(r) + ":bench.test";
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
        for (int e = 0; e < kEventsPerRoom; ++e)
            timeline.push_back({{"type", "m.room.message"},
                                {"event_id", "$e" + std::to_string(r) + "_" + std::to_string(e)},
                                {"sender", e % 2 ? other : std::string("@me:bench.test")},
                                {"origin_server_ts", 1700000000000LL + e},
                                {"content", {{"msgtype", "m.text"},
                                             {"body", "Message " + std::to_string(e) + " of a fairly ordinary chat"}}}});
        join[room] = {{"state", {{"events", state}}},
                      {"timeline", {{"events", timeline}, {"limited", true}, {"prev_batch", "p" + std::to_string(r)}}},
                      {"summary", {{"m.heroes", {other}}, {"m.joined_member_count", 2}}},
                      {"unread_notifications", {{"notification_count", r % 7}, {"highlight_count", 0}}},
                      {"ephemeral", {{"events", {{{"type", "m.receipt"},
                                                   {"content", {{"$e" + std::to_string(r) + "_19", {{"m.read", {{other, {{"ts", 1700000000100LL}}}}}}}}}}}}}}};
    }
    json answer = {{"next_batch", "s1"}, {"rooms", {{"join", join}}}};
    return QByteArray::fromStdString(answer.dump());
}

const QByteArray& initialSync() {
    static const QByteArray data = makeInitialSync();
    return data;
}

// Answers login and the first sync; every later sync waits forever.
class BenchHttp final : public HttpClient {
public:
    explicit BenchHttp(bool serveSync = true) : served_(!serveSync) {}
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
        } else if (path.endsWith(QLatin1String("/sync")) && !served_) {
            served_ = true;
            r.body = initialSync();
        } else {
            QObject never;
            co_await qCoro(&never, &QObject::objectNameChanged);
        }
        co_return r;
    }

private:
    bool served_ = false;
};

template <class Pred>
void spin(Pred done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

ClientOptions optionsFor(const QTemporaryDir& dir, std::shared_ptr<SecretStore> secrets, bool serveSync = true) {
    ClientOptions o;
    o.databasePath = dir.filePath(QStringLiteral("matrix.sqlite"));
    o.outboxDir = dir.filePath(QStringLiteral("outbox"));
    o.http = std::make_shared<BenchHttp>(serveSync);
    o.secrets = std::move(secrets);
    return o;
}

// Runs login and the first sync; answers the seconds it took and the longest
// stall of the UI thread meanwhile.
std::pair<double, double> initialSyncInto(const QTemporaryDir& dir, std::shared_ptr<SecretStore> secrets) {
    Client client(optionsFor(dir, std::move(secrets)));
    runTask(client.init());
    runTask(client.roomsLoaded());
    client.api().setHomeServer(QUrl(QStringLiteral("https://bench.test")));

    bool synced = false;
    auto sub = client.syncs().listen([&](const SyncUpdatePtr&) { synced = true; });
    QElapsedTimer ticks;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = ticks.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    QElapsedTimer timer;
    timer.start();
    ticks.start();
    tick.start();
    runTask(client.loginWithJwt(QStringLiteral("jwt"), QStringLiteral("bench")));
    spin([&] { return synced; });
    tick.stop();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (client.rooms().size() != std::size_t(kRooms)) qFatal("initial sync did not bring every room");
    client.dispose();
    return {seconds, double(worst) / 1e6};
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_InitialSync5000Rooms(benchmark::State& state) {
    initialSync(); // made once, outside the timing
    double worstStall = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto [seconds, stall] = initialSyncInto(dir, std::make_shared<MemorySecretStore>());
        state.SetIterationTime(seconds);
        worstStall = std::max(worstStall, stall);
    }
    state.counters["max_ui_stall_ms"] = worstStall;
    state.counters["peak_rss_mb"] = peakRssMb();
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
        Client client(optionsFor(dir, secrets, false));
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

} // namespace
