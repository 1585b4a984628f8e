// The shared avatar cache as a list row sees it while it scrolls: 500 people
// whose pictures (96 x 96 PNG) are in the cache, drawn at 40 px at device
// pixel ratio 2. Timed: one look-up of a decoded picture (a cache hit), and
// the first decode of one.
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace tolm {
namespace {

constexpr int kPeople = 500;

QByteArray picture(int seed) {
    QImage img(96, 96, QImage::Format_ARGB32);
    img.fill(QColor::fromHsv(seed % 360, 160, 220));
    QPainter p(&img);
    p.setBrush(QColor::fromHsv((seed * 7) % 360, 200, 120));
    p.drawEllipse(QRect(20, 20, 56, 56));
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

std::vector<QString> fillCache(AvatarCache& cache, int side) {
    std::vector<QString> addresses;
    for (int i = 0; i < kPeople; ++i) {
        addresses.push_back(QStringLiteral("mxc://example.org/avatar%1").arg(i));
        cache.put(addresses.back(), picture(i));
        (void)cache.image(addresses.back(), side);
    }
    return addresses;
}

void BM_AvatarCacheHit(benchmark::State& state) {
    AvatarCache cache;
    const int side = avatarDecodeSide(40, 2);
    const auto addresses = fillCache(cache, side);
    std::size_t i = 0;
    for (auto _ : state) {
        auto image = cache.image(addresses[i], side);
        benchmark::DoNotOptimize(image);
        i = (i + 1) % addresses.size();
    }
}
BENCHMARK(BM_AvatarCacheHit);

void BM_AvatarBytesHit(benchmark::State& state) {
    AvatarCache cache;
    const auto addresses = fillCache(cache, avatarDecodeSide(40, 2));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.bytes(addresses[i]));
        i = (i + 1) % addresses.size();
    }
}
BENCHMARK(BM_AvatarBytesHit);

void BM_AvatarFirstDecode(benchmark::State& state) {
    const QByteArray bytes = picture(1);
    for (auto _ : state) benchmark::DoNotOptimize(decodeCoverSquare(bytes, avatarDecodeSide(40, 2)));
}
BENCHMARK(BM_AvatarFirstDecode);

void BM_AvatarColourAndInitials(benchmark::State& state) {
    const QString id = QStringLiteral("@anna.maria.lee:example.org");
    const QString name = QStringLiteral("Anna Maria Lee");
    for (auto _ : state) {
        benchmark::DoNotOptimize(avatarColorIndex(id));
        benchmark::DoNotOptimize(initialsOf(name));
    }
}
BENCHMARK(BM_AvatarColourAndInitials);

} // namespace
} // namespace tolm
