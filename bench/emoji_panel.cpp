// The emoji panel: a keyword search over the whole packaged catalogue per
// key stroke (the query grows letter by letter), one scrolled frame of the
// emoji grid holding 3,000 glyphs, and opening the panel until its first
// page is painted.
#include "features/input/composer_controller.h"
#include "features/input/composer_panel.h"
#include "features/input/emoji_page.h"

#include "content/emoji_catalog.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace {

using namespace tolm;

// An asset that does not open gives an empty catalogue, not an error: the benchmarks still run,
// and a glyphs counter of 0 is the sign of it.
EmojiCatalog packagedCatalog() {
    QFile file(emojiCatalogAssetPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return EmojiCatalog::parse(file.readAll());
}

// The packaged catalogue grown to at least count glyphs (its categories
// repeated), as a large one would be.
EmojiCatalog catalogOf(int count) {
    EmojiCatalog catalog = packagedCatalog();
    int total = 0;
    for (const EmojiCategory& c : catalog.categories) total += int(c.entries.size());
    // The list as it was before the loop appends to it, so the rounds go over the original
    // categories only. Its emptiness check also keeps the modulo below from dividing by zero.
    const QList<EmojiCategory> base = catalog.categories;
    // Whole categories are added, so the total may pass count: with categories of 1,000 and 800
    // glyphs and a count of 3,000 it goes 1,800, 2,800, 3,600 and stops.
    for (int round = 0; total < count && !base.isEmpty(); ++round) {
        EmojiCategory more = base[round % base.size()];
        // The round number differs for each copy, so two copies of the same category get different
        // ids.
        more.id += QString::number(round);
        total += int(more.entries.size());
        catalog.categories.append(more);
    }
    return catalog;
}

void BM_EmojiSearchPerKeystroke(benchmark::State& state) {
    const EmojiCatalog catalog = packagedCatalog();
    const QStringList typed = {QStringLiteral("s"), QStringLiteral("sm"), QStringLiteral("smi"),
                               QStringLiteral("smil"), QStringLiteral("smile"), QStringLiteral("h"),
                               QStringLiteral("ha"), QStringLiteral("han"), QStringLiteral("hand"),
                               QString::fromUtf8("с"), QString::fromUtf8("сер"), QString::fromUtf8("сердце")};
    qsizetype i = 0;
    for (auto _ : state) {
        // One query per iteration, starting again at "s" after the twelfth, so the reported time
        // is a mean over short and long, Latin and Cyrillic queries.
        auto found = catalog.search(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["emoji"] = double(catalog.index().size());
}
BENCHMARK(BM_EmojiSearchPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_EmojiGridScrollFrame(benchmark::State& state) {
    ComposerController composer;
    EmojiPage page({}, composer, nullptr);
    page.resize(390, 320);
    const EmojiCatalog catalog = catalogOf(3000);
    page.setCatalog(catalog);
    page.show();
    EmojiGrid* grid = page.grid();
    // Twice the size at a ratio of 2: the painter keeps the viewport's own coordinates but fills
    // four times the pixels.
    QImage frame(grid->viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    QScrollBar* bar = grid->verticalScrollBar();
    int y = 0;
    for (auto _ : state) {
        y += 7;  // a finger's scroll per frame
        // Past the end the view jumps back to the top, and that frame is timed like the others.
        if (y > bar->maximum()) y = 0;
        bar->setValue(y);
        QPainter painter(&frame);
        grid->viewport()->render(&painter);
    }
    int glyphs = 0;
    for (const EmojiCategory& c : catalog.categories) glyphs += int(c.entries.size());
    state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_EmojiGridScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_OpenPanelFirstPaint(benchmark::State& state) {
    const EmojiCatalog catalog = packagedCatalog();
    ComposerController composer;
    QImage frame(QSize(390, 320) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so both count; parsing the catalogue and
        // allocating the image do not.
        ComposerPanel panel({}, composer, nullptr);
        panel.resize(390, 320);
        panel.emojiPage()->setCatalog(catalog);
        // Declared after the panel, so painting on the image ends before the panel is destroyed.
        QPainter painter(&frame);
        panel.render(&painter);
    }
}
BENCHMARK(BM_OpenPanelFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
