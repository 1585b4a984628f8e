// The run watch over a real folder and a real watchdog thread: the first
// heartbeat, the clean-exit mark, a run that ended without it, and a real
// freeze of the UI thread.

#include "features/diagnostics/run_watch.h"

#include "data/diagnostics/freeze_watchdog.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tolm {
namespace run_watch_cases {
namespace {

std::unique_ptr<JournalRunWatch> watchIn(const QString& folder) {
    JournalRunWatch::Links links;
    links.rss = [] { return std::optional<std::int64_t>(100 << 20); };
    links.maxRss = [] { return std::optional<std::int64_t>(); };
    return std::make_unique<JournalRunWatch>(RunJournal(folder), std::make_unique<FreezeWatchdog>(), links);
}

TEST(RunWatchTest, HeartbeatAtStartCleanExitAtQuitAndABadRunWithoutIt) {
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("diagnostics"));
    {
        auto watch = watchIn(folder);
        ASSERT_TRUE(watch->start());
        EXPECT_TRUE(QFileInfo::exists(watch->journal()->heartbeatFile()));
        ASSERT_TRUE(watch->last());
        EXPECT_FALSE(watch->last()->maxRss);
        test::run(watch->ending());
        EXPECT_TRUE(QFileInfo::exists(watch->journal()->cleanExitFile()));
        test::run(watch->ending());  // once only
        EXPECT_FALSE(watch->watchdog().running());
    }
    std::optional<Heartbeat> killedLast;
    {
        auto watch = watchIn(folder);
        ASSERT_TRUE(watch->start());
        EXPECT_TRUE(watch->journal()->badRuns().empty());  // the run before quit in order
        watch->setMemorySource([] { return QStringLiteral("rss 100.0 MB"); });
        watch->beat();
        killedLast = watch->last();
        // No ending: the process is gone as if killed.
    }
    auto watch = watchIn(folder);
    ASSERT_TRUE(watch->start());
    const std::vector<Heartbeat> bad = watch->journal()->badRuns();
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].memory, QStringLiteral("rss 100.0 MB"));
    EXPECT_EQ(bad[0].time, killedLast->time);
    ASSERT_EQ(bad[0].trend.size(), 1u);  // the heartbeat of its start
    test::run(watch->ending());
}

TEST(RunWatchTest, TheTwelfthHeartbeatCarriesTheTenBeforeIt) {
    test::TempDir dir;
    auto watch = watchIn(dir.file(QStringLiteral("diagnostics")));
    watch->setMemorySource([] { return QStringLiteral("m"); });
    ASSERT_TRUE(watch->start());  // the first
    for (int i = 0; i < 11; ++i) watch->beat();
    const std::optional<Heartbeat> twelfth = watch->last();
    ASSERT_TRUE(twelfth);
    ASSERT_EQ(twelfth->trend.size(), 10u);
    for (const Heartbeat& h : twelfth->trend) {
        EXPECT_TRUE(h.memory.isEmpty());
        EXPECT_TRUE(h.trend.empty());
    }
    test::run(watch->ending());
    const auto before = watch->last();
    watch->beat();  // after the ending: nothing
    EXPECT_EQ(watch->last(), before);
}

TEST(FrameCounterTest, TalliesAndResets) {
    FrameCounter counter;
    EXPECT_EQ(counter.take(), FrameStats{});
    counter.add(33000, 1000);  // exactly 33 ms: not slow
    counter.add(33001, 3000);
    counter.add(2000, 34000);
    const FrameStats stats = counter.take();
    EXPECT_EQ(stats.count, 3);
    EXPECT_EQ(stats.slow, 2);
    EXPECT_DOUBLE_EQ(stats.buildMax, 33.001);
    EXPECT_DOUBLE_EQ(stats.rasterAvg, 38000.0 / 3 / 1000);
    EXPECT_EQ(counter.take(), FrameStats{});
}

// The UI thread blocked for 6 s with the watch's own thresholds: one freeze
// line after 5 s without a ping, and an end line once the pings resume.
TEST(RunWatchTest, ARealFreezeOfTheUiThreadIsWrittenDown) {
    test::TempDir dir;
    auto watch = watchIn(dir.file(QStringLiteral("diagnostics")));
    ASSERT_TRUE(watch->start());
    QTest::qWait(1200);  // the first ping
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    QTest::qWait(1500);  // pings again
    test::run(watch->ending());
    const QStringList lines = RunJournal::lines(watch->journal()->freezesFile());
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(R"({"event":"freeze","start":)")));
    const WatchdogLog log = watch->journal()->watchdog();
    ASSERT_EQ(log.freezes.size(), 1u);
    EXPECT_TRUE(log.freezes[0].ended);
    EXPECT_GE(log.freezes[0].seconds, 6.0);
    EXPECT_LT(log.freezes[0].seconds, 9.0);
}

} // namespace
} // namespace run_watch_cases
} // namespace tolm
