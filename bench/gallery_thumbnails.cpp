// The attachment sheet's grid opens: a screenful of tiles (30) asks the
// device gallery for square thumbnails of camera-sized photos at once, and
// each is decoded for painting. Measured: the time until every tile has its
// picture, with the gallery reading on 1, 2 and 4 threads.
#include "features/media/gallery.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using namespace tolm;

constexpr int kTiles = 30;
constexpr int kSide = 260;  // a tile of the phone-width grid at a device pixel ratio of 2

const QTemporaryDir& photos() {
    static const auto dir = [] {
        auto d = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < kTiles; ++i) {
            QImage photo(4000, 3000, QImage::Format_RGB32);
            QPainter p(&photo);
            QLinearGradient g(0, 0, 4000, 3000);
            g.setColorAt(0, QColor::fromHsv(i * 12, 180, 220));
            g.setColorAt(1, QColor::fromHsv((i * 12 + 90) % 360, 120, 60));
            p.fillRect(photo.rect(), g);
            for (int k = 0; k < 200; ++k)
                p.fillRect((k * 389 + i * 97) % 3900, (k * 211) % 2900, 100, 100, QColor::fromHsv(k % 360, 255, 255));
            p.end();
            photo.save(d->filePath(QStringLiteral("IMG_%1.jpg").arg(i)), "JPEG", 90);
        }
        return d;
    }();
    return *dir;
}

QCoro::Task<int> fillGrid(Gallery& gallery, const std::vector<GalleryItem>& items) {
    std::vector<QCoro::Task<std::optional<QByteArray>>> asked;
    for (const GalleryItem& item : items) asked.push_back(gallery.thumbnail(item, kSide));
    std::vector<QCoro::Task<std::optional<QImage>>> decoding;
    for (auto& task : asked) {
        std::optional<QByteArray> bytes = co_await std::move(task);
        if (bytes) decoding.push_back(gallery.decode(std::move(*bytes)));
    }
    int shown = 0;
    for (auto& task : decoding) shown += (co_await std::move(task)) ? 1 : 0;
    co_return shown;
}

void BM_GalleryGridThumbnails(benchmark::State& state) {
    PhotoManagerGallery gallery({photos().path()}, int(state.range(0)));
    const auto items = QCoro::waitFor(gallery.recent(0));
    if (int(items.size()) != kTiles) {
        state.SkipWithError("the photos were not listed");
        return;
    }
    for (auto _ : state) {
        const int shown = QCoro::waitFor(fillGrid(gallery, items));
        if (shown != kTiles) state.SkipWithError("a thumbnail was lost");
    }
    state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_GalleryGridThumbnails)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
