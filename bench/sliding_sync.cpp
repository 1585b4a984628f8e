// A new device of an account with many rooms on the real Synapse, side by
// side: by the sliding sync (a screenful first, then wider) and by /sync.
// scripts/bench-rooms starts the server on the seeded account and writes the
// env file that TOLM_BENCH_HOMESERVER_ENV names; without it the benchmarks
// are skipped.
//
// Counters: first_screenful_ms (from making the client to the first answer
// that put a screenful of rooms, 20, in memory), all_rooms_ms (every room of
// the account known), peak_rss_mb (the process's high-water mark while the
// client signed in and synced; reset before), rooms, and the split of
// all_rooms_ms: answer_wait_ms (requests out, answers not yet back: the
// server's share on loopback) and ours_ms (reading, counting and storing).
//
// Each request of the last run is printed as a step: when the loop turned to
// it, how long its answer took from then (server and transfer; a widening
// request leaves earlier, while the answer before it is stored), how long
// our reading, counting and storing took until the rooms were in memory,
// the idle gap before the next step, and the rooms known after it.

#include "process_memory.h"
#include "base/event_types.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"
#include "matrix_client/secret_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tolm::mx;

namespace {

using tolm::bench::resetPeakRss;
using tolm::bench::statusMb;

constexpr std::size_t kScreenful = 20;
constexpr qint64 kPatienceMs = 180000;

struct BenchServer {
    QUrl base;
    QString jwt;
    std::size_t rooms = 0;
};

std::optional<BenchServer> benchServer() {
    const QByteArray path = qgetenv("TOLM_BENCH_HOMESERVER_ENV");
    if (path.isEmpty()) return std::nullopt;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    std::map<QByteArray, QByteArray> values;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const auto eq = line.indexOf('=');
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).trimmed();
    }
    BenchServer s;
    s.base = QUrl(QString::fromUtf8(values["TOLM_HS_BASE_URL"]));
    s.jwt = QString::fromUtf8(values["TOLM_BENCH_JWT"]);
    s.rooms = std::size_t(values["TOLM_BENCH_ROOMS"].toULongLong());
    if (!s.base.isValid() || s.jwt.isEmpty() || s.rooms == 0) return std::nullopt;
    return s;
}



// One request of the sync loop, in ms since the client was made.
struct Step {
    qint64 sent = 0;
    std::optional<qint64> answered;
    std::optional<qint64> finished;
    std::size_t rooms = 0;
};

void printSteps(const char* name, const std::vector<Step>& steps) {
    std::printf("%s steps (ms): sent, answer, ours, gap after, rooms known\n", name);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (!s.answered || !s.finished) continue;
        const qint64 gap = i + 1 < steps.size() ? steps[i + 1].sent - *s.finished : 0;
        std::printf("  step %zu: %6lld %6lld %6lld %6lld %6zu\n", i + 1, (long long)s.sent,
                    (long long)(*s.answered - s.sent), (long long)(*s.finished - *s.answered), (long long)gap, s.rooms);
    }
    std::fflush(stdout);
}

template <class Done>
bool spin(Done done, qint64 limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer look;
    look.start(5);
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

template <class T>
bool runTask(QCoro::Task<T> task) {
    bool finished = false;
    auto runner = [](QCoro::Task<T> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), finished);
    return spin([&] { return finished; }, kPatienceMs);
}

void newDevice(benchmark::State& state, bool sliding) {
    const auto server = benchServer();
    if (!server) {
        state.SkipWithError("no seeded server: run scripts/bench-rooms and set TOLM_BENCH_HOMESERVER_ENV");
        return;
    }
    double firstMs = 0, allMs = 0, peakMb = 0;
    std::vector<Step> steps;
    for (auto _ : state) {
        QTemporaryDir dir;
        resetPeakRss();
        QElapsedTimer clock;
        clock.start();
        ClientOptions o;
        o.databasePath = dir.filePath(QStringLiteral("matrix.sqlite"));
        o.outboxDir = dir.filePath(QStringLiteral("outbox"));
        o.secrets = std::make_shared<FileSecretStore>(dir.filePath(QStringLiteral("secrets")));
        o.slidingSync = sliding;
        // To compare widening steps: TOLM_BENCH_SLIDING_STEP=N.
        if (const int step = qEnvironmentVariableIntValue("TOLM_BENCH_SLIDING_STEP"); step > 0) o.slidingStep = step;
        auto client = std::make_unique<Client>(o);
        // The state the chat service keeps for every room, so the server does
        // the work the app's requests make it do.
        client->addImportantStateTypes({event_text::roomPowerLevels,
                                        event_text::bridge,
                                        event_text::functionalMembers,
                                        event_text::roomPinnedEvents,
                                        QStringLiteral("com.vantor.widget.rates"), QStringLiteral("com.vantor.admin_title"),
                                        event_text::roomTopic,
                                        event_text::roomJoinRules});
        std::optional<qint64> first, all;
        steps.clear();
        auto status = client->syncStatus().listen([&](const SyncStatusUpdate& u) {
            if (u.status == SyncStatus::waitingForResponse) {
                if (all) return;
                steps.push_back({clock.elapsed(), {}, {}, 0});
            }
            if (steps.empty()) return;
            Step& s = steps.back();
            if (u.status == SyncStatus::processing && !s.answered) s.answered = clock.elapsed();
            if (u.status == SyncStatus::finished && !s.finished) {
                s.finished = clock.elapsed();
                s.rooms = client->rooms().size();
            }
        });
        auto watch = client->syncs().listen([&](const SyncUpdatePtr&) {
            const std::size_t known = client->rooms().size();
            if (!first && known >= std::min(kScreenful, server->rooms)) first = clock.elapsed();
            if (!all && known >= server->rooms && (!sliding || client->allRoomsKnown())) all = clock.elapsed();
        });
        runTask(client->init());
        client->api().setHomeServer(server->base);
        runTask(client->loginWithJwt(server->jwt, QStringLiteral("Tolm by Vantor bench")));
        if (!spin([&] { return all.has_value(); }, kPatienceMs)) {
            state.SkipWithError("the rooms did not all arrive in time");
            break;
        }
        firstMs = double(*first);
        allMs = double(*all);
        peakMb = statusMb("VmHWM");
        watch.cancel();
        status.cancel();
        client->dispose();
        client.reset();
    }
    state.counters["first_screenful_ms"] = firstMs;
    state.counters["all_rooms_ms"] = allMs;
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["rooms"] = double(server ? server->rooms : 0);
    double waitMs = 0, oursMs = 0;
    for (const Step& s : steps) {
        if (!s.answered || !s.finished) continue;
        waitMs += double(*s.answered - s.sent);
        oursMs += double(*s.finished - *s.answered);
    }
    state.counters["answer_wait_ms"] = waitMs;
    state.counters["ours_ms"] = oursMs;
    printSteps(sliding ? "sliding sync" : "/sync", steps);
}

void BM_NewDevice_SlidingSync(benchmark::State& state) { newDevice(state, true); }
void BM_NewDevice_Sync(benchmark::State& state) { newDevice(state, false); }

} // namespace

BENCHMARK(BM_NewDevice_SlidingSync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_NewDevice_Sync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
