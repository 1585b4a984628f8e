// A sticker page showing 100 animated (Lottie) stickers, all in view: the
// cost of one animation frame (a tick of the page's timer and the repaint it
// asks for), and what one core spends at 30 frames a second; then the same
// page hidden, where nothing moves.
#include "features/media/byte_cache.h"
#include "features/media/lottie_library.h"
#include "features/stickers/sticker_art.h"
#include "features/stickers/sticker_page.h"
#include "features/stickers/sticker_source.h"
#include "features/stickers/sticker_fakes.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThread>

namespace {

using namespace tolm;

// Time that moves only when told; the page's timer is driven by hand.
class HandClock final : public Clock {
public:
    QDateTime now() const override { return now_; }
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()>, bool) override { return nullptr; }
    void advance(std::chrono::milliseconds by) { now_ = now_.addMSecs(by.count()); }

private:
    QDateTime now_ = QDateTime(QDate(2026, 3, 11), QTime(15, 0));
};

// A moving sticker with several shapes; n makes each one a composition of its own.
QByteArray lottieSticker(int n) {
    QByteArray layers;
    for (int i = 0; i < 6; ++i) {
        if (i) layers += ',';
        layers += R"({"ddd":0,"ind":)" + QByteArray::number(i + 1) + R"(,"ty":4,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":90},)"
                  R"("r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[360]}]},)"
                  R"("p":{"a":0,"k":[)" + QByteArray::number(80 + 60 * i + n % 7) + R"(,256,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,)"
                  R"("shapes":[{"ty":"el","d":1,"s":{"a":0,"k":[140,90]},"p":{"a":0,"k":[0,0]},"nm":"e"},)"
                  R"({"ty":"fl","c":{"a":0,"k":[0.9,0.4,0.2,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":60,"st":0,"bm":0})";
    }
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":512,"h":512,"nm":"b)" + QByteArray::number(n) +
           R"(","ddd":0,"assets":[],"layers":[)" + layers + "]}";
}

struct HundredStickers {
    std::shared_ptr<test::FakeStickerService> service = std::make_shared<test::FakeStickerService>();
    std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
    std::shared_ptr<ByteCache> cache = std::make_shared<ByteCache>(ByteCache::kStickers);
    std::shared_ptr<LottieLibrary> library = std::make_shared<LottieLibrary>();
    std::shared_ptr<StickerArt> art;
    std::unique_ptr<ThemeScope> scope;
    StickerPage* page = nullptr;
    StickerPack pack_;

    explicit HundredStickers(int budget = 24) {
        StickerPack pack = test::fakePack(QStringLiteral("moving"), 0, QStringLiteral("Moving"));
        for (int i = 0; i < 100; ++i) {
            Sticker s = test::fakeSticker(QStringLiteral("moving"), QString::number(i), QStringLiteral("🙂"), StickerKind::animated);
            // The packed file and its unpacked JSON, as a second showing finds them.
            cache->put(QStringLiteral("media:") + s.mxc, QByteArray("\x1f\x8b packed", 9));
            cache->put(QStringLiteral("lottie-media:") + s.mxc, lottieSticker(i));
            pack.stickers.push_back(s);
        }
        pack.count = 100;
        service->addPack(pack, true);
        pack_ = pack;
        art = std::make_shared<StickerArt>(groupRef<MediaOps>(service, &ChatService::media), cache, library, std::make_shared<AnimationBudget>(budget), clock);
        scope = std::make_unique<ThemeScope>(Theme::light(false));
        // 5 columns of 72: 20 rows, all in view.
        scope->resize(360, 1600);
        page = new StickerPage(std::make_shared<ServerStickerSource>(
        groupRef<StickerOps>(service, &ChatService::stickers),
        groupRef<StickerCatalogOps>(service, &ChatService::stickerCatalogs), clock), art, clock, scope.get());
        page->resize(360, 1600);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        // Until every sticker is parsed and drawn as an animation.
        for (int i = 0; i < 2000 && shownMoving(pack_) < 100; ++i) {
            page->grid()->viewport()->repaint();
            pump();
        }
    }
    int shownMoving(const StickerPack& pack) const {
        int n = 0;
        for (const auto& s : pack.stickers) n += art->shown(s) == StickerArt::Shown::animation ? 1 : 0;
        return n;
    }
    void pump() {
        library->awaitParser();
        QApplication::processEvents();
    }
    void frame() {
        clock->advance(StickerArt::kFrame);
        art->tick();
        page->grid()->viewport()->repaint();
    }
};

void BM_StickerPageFrame100Animated(benchmark::State& state) {
    HundredStickers rig;
    for (int i = 0; i < 5; ++i) rig.frame();
    int moving = 0;
    for (auto _ : state) {
        rig.frame();
        moving = rig.art->moving();
    }
    state.counters["moving"] = moving;
    // At 30 frames a second one core spends 30 x the time of a frame: the
    // share of one core is 30 x seconds per frame.
}
BENCHMARK(BM_StickerPageFrame100Animated)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every one of the 100 moving at once (the app's budget lets 24 compositions move).
void BM_StickerPageFrame100AnimatedNoBudget(benchmark::State& state) {
    HundredStickers rig(100);
    for (int i = 0; i < 5; ++i) rig.frame();
    int moving = 0;
    for (auto _ : state) {
        rig.frame();
        moving = rig.art->moving();
    }
    state.counters["moving"] = moving;
}
BENCHMARK(BM_StickerPageFrame100AnimatedNoBudget)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StickerPageHidden100Animated(benchmark::State& state) {
    HundredStickers rig;
    for (int i = 0; i < 5; ++i) rig.frame();
    rig.page->hide();
    int moving = -1;
    for (auto _ : state) {
        rig.clock->advance(StickerArt::kFrame);
        rig.art->tick();
        moving = rig.art->moving();
    }
    state.counters["moving"] = moving;
    state.counters["running"] = rig.art->running() ? 1 : 0;
}
BENCHMARK(BM_StickerPageHidden100Animated)->Unit(benchmark::kMicrosecond);

} // namespace
