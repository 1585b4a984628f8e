// Scrolling the desktop emoji list (the pop-up's 345-pixel page) through the
// whole desktop catalog -- more than 3,000 glyphs with their skin tones
// counted -- one row per frame at 60 frames a second, down to the end and back up, each frame painted into
// an image at a ratio of 2 as the viewport paints it; between frames the
// event loop runs, as it does between the app's frames (the glyphs ahead of
// the view are drawn then, off the UI thread). Every scrolling frame must
// stay under 4 ms; the counters give the slowest and the mean frame, and the
// first frame of the opened page, whose glyphs are all new.

#include "content/emoji_catalog.h"
#include "data/providers.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/tabbed_selector.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tolm;
using namespace tolm::panels;

namespace {

EmojiCatalog desktopCatalog() {
    QFile file(desktopEmojiCatalogAssetPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return EmojiCatalog::parse(file.readAll());
}

QCoro::Task<EmojiCatalog> catalogNow(EmojiCatalog catalog) { co_return catalog; }

void scrollTheList(benchmark::State& state) {
    const EmojiCatalog catalog = desktopCatalog();
    int glyphs = 0;
    for (const EmojiCategory& c : catalog.categories)
        for (const EmojiEntry& e : c.entries) glyphs += 1 + int(e.variants.size());
    ProviderScope scope({desktopEmojiCatalogProvider.overrideWith([catalog](Ref&) { return catalogNow(catalog); })});
    ComposeTarget target;
    target.roomId = QStringLiteral("!bench");
    auto* selector = new TabbedSelector(scope.container(), target, 8, {});
    scope.setChild(selector);
    scope.resize(345, 450);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    auto* list = selector->findChild<DesktopEmojiList*>();
    if (!list || !list->loaded()) {
        state.SkipWithError("the emoji list did not load its catalog");
        return;
    }
    EmojiGridView* grid = list->grid();
    QWidget* viewport = grid->viewport();
    const qreal dpr = 2;  // a Retina-class screen: four times the pixels of 1x
    QImage frame(viewport->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    const int most = grid->verticalScrollBar()->maximum();
    const int step = desktopEmojiGrid(viewport->width()).row();
    auto paintFrame = [&] {
        QPainter painter(&frame);
        painter.fillRect(QRect(QPoint(0, 0), viewport->size()), Theme::light(true).colors.panelBackground);
        grid->paintRows(painter, viewport->rect());
    };
    QElapsedTimer opening;
    opening.start();
    paintFrame();
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    // Between frames: the rest of the 16 ms frame, in which the loop runs.
    auto betweenFrames = [] {
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 14) QApplication::processEvents(QEventLoop::AllEvents, 2);
    };
    betweenFrames();
    double slowest = 0;
    int over = 0;
    double total = 0;
    int frames = 0;
    int at = 0;
    int direction = 1;  // down to the end, then back up
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (at + direction * step > most || at + direction * step < 0) direction = -direction;
        at += direction * step;
        grid->jumpTo(at);
        paintFrame();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        betweenFrames();
        slowest = std::max(slowest, ms);
        if (ms >= 4) {
            ++over;
            if (std::getenv("TOLM_BENCH_TRACE")) std::fprintf(stderr, "slow frame %d at %d: %.1f ms\n", frames, at, ms);
        }
        total += ms;
        ++frames;
    }
    grid->waitForDrawing();
    state.counters["glyphs"] = glyphs;
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["open_frame_ms"] = openMs;
    state.counters["frames_over_4ms"] = over;
}

} // namespace

// Enough frames to pass the whole catalog (about 400 rows) more than once.
BENCHMARK(scrollTheList)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
