// The process's diagnostics counters are shared by every account and thread:
// counts from several threads at once are all kept.

#include "base/spans.h"

#include <gtest/gtest.h>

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
                spans.count(QStringLiteral("test.threads"));
                spans.count(own);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(spans.countOf(name), std::int64_t(kThreads) * kEach);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(spans.countOf(QStringLiteral("test.thread%1").arg(t)), kEach);
    EXPECT_EQ(spans.countOf(QStringLiteral("never.counted")), 0);
}

} // namespace
} // namespace tolm
