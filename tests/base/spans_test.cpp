// The process's diagnostics counters are shared by every account and thread:
// counts from several threads at once are all kept.

#include "base/spans.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tolm {
namespace {

TEST(SpansTest, CountsFromSeveralThreadsAreAllKept) {
    Spans spans;
    const QString name = QStringLiteral("test.threads");
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&spans, t] {
            const QString own = QStringLiteral("test.thread%1").arg(t);
            for (int i = 0; i < kEach; ++i) {
                // All four threads count under this one name, so a single lost increment would
                // leave its total short of 80000.
                spans.count(QStringLiteral("test.threads"));
                spans.count(own);
            }
        });
    // The threads hold a reference to spans, so they must end before the totals are read and
    // before spans goes; destroying a joinable std::thread also ends the process.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(spans.countOf(name), std::int64_t(kThreads) * kEach);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(spans.countOf(QStringLiteral("test.thread%1").arg(t)), kEach);
    EXPECT_EQ(spans.countOf(QStringLiteral("never.counted")), 0);
}

TEST(SpansTest, TheRingKeepsTheLast512Spans) {
    Spans spans([] { return std::int64_t(0); });
    // With i = 512 the ring is already full, so the span starting at 5120 overwrites slot 0 and
    // the next slot becomes 1.
    for (int i = 0; i < 513; ++i) spans.add(QStringLiteral("a"), i * 10, 5);
    EXPECT_EQ(spans.filled(), 512);
    EXPECT_EQ(spans.next(), 1);
    EXPECT_EQ(spans.countOf(QStringLiteral("a")), 513);
    // Tallies by name are not bounded by the ring: the overwritten span still counts, giving 513 *
    // 5 = 2565.
    EXPECT_EQ(spans.totalOf(QStringLiteral("a")), 513 * 5);
    // Slot 0 now holds the 513th span (5120..5125); the first one is gone.
    EXPECT_TRUE(spans.during(0, 5).empty());
    EXPECT_EQ(spans.during(5120, 5130), (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("a"), 5}}));
}

TEST(SpansTest, DuringSumsTheOverlapLargestFirst) {
    Spans spans([] { return std::int64_t(0); });
    spans.add(QStringLiteral("long"), 0, 1000);      // starts before, ends after
    spans.add(QStringLiteral("short"), 150, 20);
    spans.add(QStringLiteral("short"), 180, 30);
    spans.add(QStringLiteral("before"), 50, 50);     // ends exactly at from
    struct Case {
        std::int64_t from, to;
        std::vector<std::pair<QString, std::int64_t>> expected;
    };
    const Case cases[] = {
        {100, 200, {{QStringLiteral("long"), 100}, {QStringLiteral("short"), 40}}},
        {2000, 3000, {}},
    };
    // In 100..200 "long" is clipped to 100; "short" gives 20 for 150..170 and 20 for 180..210 cut
    // at 200, so 40 under one entry. The second window starts after every span has ended.
    for (const Case& c : cases) EXPECT_EQ(spans.during(c.from, c.to), c.expected) << c.from;
    EXPECT_EQ(spans.count(QStringLiteral("bare")), 1);
    // The window covers all four spans, but the two "short" ones share an entry, which leaves
    // three.
    EXPECT_EQ(spans.during(0, 5000).size(), 3u);  // a bare tally is no span
}

TEST(SpansTest, RunKeepsTheSpanOfAThrowingStepAndPassesTheErrorOn) {
    // The steps move this clock themselves, so durations are exact.
    std::int64_t now = 100;
    Spans spans([&now] { return now; });
    EXPECT_EQ(spans.run(QStringLiteral("ok"), [&now] {
        now += 7;
        return 3;
    }), 3);
    EXPECT_THROW(spans.run(QStringLiteral("bad"),
                           [&now]() -> int {
                               now += 5;
                               throw std::runtime_error("step failed");
                           }),
                 std::runtime_error);
    EXPECT_EQ(spans.totalOf(QStringLiteral("ok")), 7);
    EXPECT_EQ(spans.countOf(QStringLiteral("bad")), 1);
    EXPECT_EQ(spans.totalOf(QStringLiteral("bad")), 5);
    // "ok" ran 100..107 and "bad" 107..112; a span that ends exactly at from is left out.
    EXPECT_EQ(spans.during(107, 112), (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("bad"), 5}}));
}

} // namespace
} // namespace tolm
