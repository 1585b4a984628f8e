// The stories row over a Telegram account with 1,000 story peers (three
// stories each, a third of them read). Timed: reading the row's peers out of
// the strip (what each change of the strip costs), and painting one frame
// of the row at phone width 390 scrolled to its middle (only the cells in
// view are drawn).
#include "base/clock.h"
#include "features/stories/stories_row.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace tolm {
namespace {

constexpr int kPeers = 1000;

TelegramStories bigStrip(const QDateTime& now) {
    std::vector<TelegramStoryPeer> peers;
    peers.reserve(kPeers);
    for (int i = 1; i <= kPeers; ++i) {
        TelegramStoryPeer p;
        p.peer = i;
        p.name = QStringLiteral("Person %1").arg(i);
        p.premium = i % 7 == 0;
        for (int s = 1; s <= 3; ++s) {
            TelegramStory story;
            story.id = s;
            story.date = now.addSecs(-60 * (i + s));
            story.expiry = now.addSecs(3600);
            p.stories.push_back(story);
        }
        p.maxRead = i % 3 == 0 ? 3 : 0;
        peers.push_back(std::move(p));
    }
    return TelegramStories::of(peers);
}

void BM_StoriesRowContent(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TelegramStories strip = bigStrip(now);
    for (auto _ : state) {
        StoriesRowContent row = storiesRowContent(strip, now, false, true, true);
        benchmark::DoNotOptimize(row.peers.data());
    }
}
BENCHMARK(BM_StoriesRowContent)->Unit(benchmark::kMillisecond);

void BM_StoriesRowPaint(benchmark::State& state) {
    auto clock = std::make_shared<SystemClock>();
    StoriesRow::Uses uses;
    uses.strip = Watched<TelegramStories>::fixed(bigStrip(clock->now()));
    uses.clock = clock;
    StoriesRow row(std::move(uses));
    row.resize(390, 89);
    row.setScroll(row.maxScroll() / 2);
    QImage frame(390, 89, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        row.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_StoriesRowPaint)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tolm
