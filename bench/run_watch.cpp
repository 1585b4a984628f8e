// The run watch's two steady costs. The ping runs once a second on the UI
// thread: its time per call over one second is its share of a core (goal
// under 0.1 %, so under 1000 us). The heartbeat writes heartbeat.json through
// a temporary file and a rename every 30 s (goal under 2 ms), with a memory
// report and a full trend of 10 earlier heartbeats.
#include "data/diagnostics/freeze_watchdog.h"
#include "data/diagnostics/run_journal.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tolm;

void BM_WatchdogPing(benchmark::State& state) {
    QTemporaryDir dir;
    FreezeWatchdog watchdog;
    watchdog.start(dir.path());
    for (auto _ : state) watchdog.alive();
    watchdog.stop();
}
BENCHMARK(BM_WatchdogPing);

Heartbeat benchHeartbeat(std::int64_t at) {
    Heartbeat h;
    h.time = QDateTime::fromMSecsSinceEpoch(at);
    h.started = QDateTime::fromMSecsSinceEpoch(at - 3'600'000);
    h.version = QStringLiteral("2.1.64");
    h.build = QStringLiteral("112");
    h.rss = 412 << 20;
    h.maxRss = 530 << 20;
    h.frames = FrameStats{1800, 12, 3.4, 41.2, 2.1, 18.0};
    return h;
}

void BM_HeartbeatWrite(benchmark::State& state) {
    QTemporaryDir dir;
    RunJournal journal(dir.path());
    journal.begin();
    Heartbeat h = benchHeartbeat(1'767'000'000'000);
    h.memory = QStringLiteral("rss 412.0 MB\npictures 38.2 MB in 412, live 80, loading 2\nthumbnails 4.1 MB in 220, "
                              "stickers 9.8 MB in 130, avatars 2.2 MB in 310\nanimations moving 3, parsed 12, shown 5\n"
                              "chats 2400, whole 60, members 5200, open 1\nbudget roomy, pressures 0");
    for (int i = 0; i < 10; ++i) h.trend.push_back(benchHeartbeat(1'767'000'000'000 - (10 - i) * 30'000));
    for (auto _ : state) journal.beat(h);
}
BENCHMARK(BM_HeartbeatWrite)->Unit(benchmark::kMicrosecond);

} // namespace
