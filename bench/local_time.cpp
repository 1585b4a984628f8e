// A message row's clock time and a chat row's time, read in the system's
// local time: by the library's own conversion (a zone look-up each) and by
// the kept offset. The instants walk a minute apart over a year, so that the
// kept span is crossed at the year's clock changes.

#include "widgets/texts/local_time.h"
#include "widgets/texts/time_format.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

#include <cstdint>

using namespace tolm;

namespace {

QDateTime instant(std::int64_t i) {
    return QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + (i % 525'600) * 60'000, Qt::UTC);
}

void BM_ToLocalTime(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(instant(i++).toLocalTime().time());
}
BENCHMARK(BM_ToLocalTime);

void BM_LocalTime(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(localTime(instant(i++)).time());
}
BENCHMARK(BM_LocalTime);

// The chat row's time against a fixed now, as the chat list paints it.
void BM_ChatListTime(benchmark::State& state) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'798'761'600'000, Qt::UTC);
    const QString locale = QStringLiteral("en");
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chatListTime(instant(i++), now, locale));
}
BENCHMARK(BM_ChatListTime);

void BM_MessageTime(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(messageTime(instant(i++)));
}
BENCHMARK(BM_MessageTime);

} // namespace
