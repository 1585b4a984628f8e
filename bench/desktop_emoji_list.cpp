// Scrolling the desktop emoji list (the pop-up's 345-pixel page) through the
// whole desktop catalog -- more than 3,000 glyphs with their skin tones
// counted -- one row per frame at 60 frames a second, down to the end and
// back up, each frame the viewport's own paint on a screen at a ratio of 2;
// between frames the event loop runs and sleeps, as it does between the
// app's frames (the glyphs ahead of the view are drawn then, off the UI
// thread). Every scrolling frame must stay under 4 ms. The counters give the
// slowest and the mean frame; the frames over 4 ms by the clock and by the
// frame's own time (the UI thread on a core or waiting for one: on a virtual
// machine the host takes the core away for milliseconds at a time, which
// the clock counts and the app cannot help); the time so taken; the opening
// of the panel up to its first page, its glyphs all new; and the cells a
// frame showed before their glyph was ready.

#include "content/emoji_catalog.h"
#include "data/providers.h"
#include "features/panels/custom_emoji_field.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/desktop_emoji_model.h"
#include "features/panels/emoji_suggestions.h"
#include "features/panels/tabbed_selector.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/app_fonts.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace tolm;
using namespace tolm::panels;

namespace {

// A Retina-class screen for the whole program: four times the pixels of 1x.
[[maybe_unused]] const bool kScreenAtTwo = [] {
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// How long the UI thread has waited for a core, runnable, in ms (as the
// scheduler counts it).
double queuedMs() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long run = 0, wait = 0;
    if (std::fscanf(f, "%llu %llu", &run, &wait) != 2) wait = 0;
    std::fclose(f);
    return double(wait) / 1e6;
}

// The UI thread's switches away: (voluntary, involuntary).
std::pair<long, long> switches() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_nvcsw, u.ru_nivcsw};
}

EmojiCatalog desktopCatalog() {
    QFile file(desktopEmojiCatalogAssetPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return EmojiCatalog::parse(file.readAll());
}

QCoro::Task<EmojiCatalog> catalogNow(EmojiCatalog catalog) { co_return catalog; }

// The panel made, shown and painted once, as a click on the emoji button does;
// its list, or none (the benchmark skipped) when the catalog did not load.
DesktopEmojiList* openPanel(ProviderScope& scope, benchmark::State& state) {
    ComposeTarget target;
    target.roomId = QStringLiteral("!bench");
    auto* selector = new TabbedSelector(tabbedSelectorUsesOf(scope.container()), target, 8, {});
    scope.setChild(selector);
    scope.resize(345, 450);
    scope.setAttribute(Qt::WA_DontShowOnScreen);
    scope.show();
    QApplication::processEvents();
    auto* list = selector->findChild<DesktopEmojiList*>();
    if (!list || !list->loaded()) {
        state.SkipWithError("the emoji list did not load its catalog");
        return nullptr;
    }
    return list;
}

void scrollTheList(benchmark::State& state) {
    const EmojiCatalog catalog = desktopCatalog();
    int glyphs = 0;
    for (const EmojiCategory& c : catalog.categories)
        for (const EmojiEntry& e : c.entries) glyphs += 1 + int(e.variants.size());
    ProviderScope scope({desktopEmojiCatalogProvider.overrideWith([catalog](Ref&) { return catalogNow(catalog); })});
    // The app scans the font families once its first frame is out, long
    // before a panel opens.
    (void)missingAppFontFamilies();
    // Opening: the selector made, shown and painted, its page's glyphs all new.
    QElapsedTimer opening;
    opening.start();
    DesktopEmojiList* list = openPanel(scope, state);
    if (!list) return;
    EmojiGridView* grid = list->grid();
    QWidget* viewport = grid->viewport();
    viewport->repaint();
    const double openMs = double(opening.nsecsElapsed()) / 1e6;
    if (viewport->devicePixelRatioF() != 2) {
        state.SkipWithError("the screen is not at a ratio of 2");
        return;
    }
    const int most = grid->verticalScrollBar()->maximum();
    const int step = desktopEmojiGrid(viewport->width()).row();
    // Between frames: the rest of the 16 ms frame, in which the loop runs and,
    // like the app's, sleeps while it has nothing to do (the workers drawing
    // ahead take that time; a spinning loop would take it from them).
    auto betweenFrames = [] {
        QEventLoop rest;
        QTimer::singleShot(14, Qt::PreciseTimer, &rest, &QEventLoop::quit);
        rest.exec();
    };
    betweenFrames();
    double slowest = 0;
    double slowestOwn = 0;
    int over = 0;
    int overOwn = 0;
    double total = 0;
    double stolen = 0;
    int frames = 0;
    long emptyCells = 0;  // cells painted before their glyph was drawn
    int framesWithEmpty = 0;
    int at = 0;
    int direction = 1;  // down to the end, then back up
    const bool trace = std::getenv("TOLM_BENCH_TRACE") != nullptr;
    for (auto _ : state) {
        const double cpu0 = threadCpuMs();
        const auto switched0 = switches();
        const double queued0 = queuedMs();
        QElapsedTimer clock;
        clock.start();
        // A frame as the app paints it: the scroll moves, the viewport paints.
        if (at + direction * step > most || at + direction * step < 0) direction = -direction;
        at += direction * step;
        grid->jumpTo(at);
        viewport->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs() - cpu0;
        const auto switched = switches();
        const double queued = queuedMs() - queued0;
        // The frame's own time: on a core or waiting for one. A virtual
        // machine's host may take the core away for milliseconds; that time
        // counts only when the thread also waited on something (a lock, a
        // worker), where it cannot be told apart.
        const bool blocked = switched.first != switched0.first;
        const double own = blocked ? ms : std::min(ms, cpu + queued);
        stolen += ms - own;
        state.SetIterationTime(ms / 1e3);
        emptyCells += grid->pendingCells();
        if (grid->pendingCells() > 0) ++framesWithEmpty;
        if (trace && ms >= 4)
            std::fprintf(stderr, "slow frame %d at %d: %.2f ms, own %.2f (cpu %.2f, queued %.2f), switches %ld+%ld\n",
                         frames, at, ms, own, cpu, queued, switched.first - switched0.first,
                         switched.second - switched0.second);
        betweenFrames();
        slowest = std::max(slowest, ms);
        slowestOwn = std::max(slowestOwn, own);
        if (ms >= 4) ++over;
        if (own >= 4) ++overOwn;
        total += ms;
        ++frames;
    }
    grid->waitForDrawing();
    state.counters["glyphs"] = glyphs;
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["open_ms"] = openMs;
    state.counters["frames_over_4ms"] = over;
    state.counters["own_frames_over_4ms"] = overOwn;
    state.counters["slowest_own_frame_ms"] = slowestOwn;
    state.counters["stolen_ms"] = stolen;
    state.counters["empty_cells"] = double(emptyCells);
    state.counters["frames_with_empty_cells"] = framesWithEmpty;
}

} // namespace

// Enough frames to pass the whole catalog (about 400 rows) more than once.
BENCHMARK(scrollTheList)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// Opening the panel as the app does after start: the glyphs of the list's
// first screen were drawn at idle beforehand. Run it in a process of its
// own (--benchmark_filter), so nothing else drew them.
void openAfterWarmUp(benchmark::State& state) {
    const EmojiCatalog catalog = desktopCatalog();
    ProviderScope scope({desktopEmojiCatalogProvider.overrideWith([catalog](Ref&) { return catalogNow(catalog); })});
    (void)missingAppFontFamilies();
    QElapsedTimer warming;
    warming.start();
    {
        DesktopEmojiWarmUp warmUp(desktopEmojiUsesOf(scope.container()), 2,
                                  Theme::light(true).text.composerEmoji.size.value_or(28));
        QApplication::processEvents();
        warmUp.waitForDrawing();
        QApplication::processEvents();
    }
    const double warmMs = double(warming.nsecsElapsed()) / 1e6;
    double openMs = 0;
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        DesktopEmojiList* list = openPanel(scope, state);
        if (!list) return;
        list->grid()->viewport()->repaint();
        openMs = double(opening.nsecsElapsed()) / 1e6;
        state.SetIterationTime(openMs / 1e3);
        state.counters["empty_cells"] = list->grid()->pendingCells();
    }
    state.counters["warm_up_ms"] = warmMs;
    state.counters["open_ms"] = openMs;
}

} // namespace

BENCHMARK(openAfterWarmUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// 50 packs of 100 custom emoji, each pack's alt texts cycling through the
// catalog's first emoji.
std::vector<StickerPack> manyPacks(const EmojiCatalog& catalog) {
    QStringList alts;
    for (const EmojiCategory& c : catalog.categories)
        for (const EmojiEntry& e : c.entries)
            if (alts.size() < 40) alts << e.emoji;
    std::vector<StickerPack> packs;
    for (int p = 0; p < 50; ++p) {
        StickerPack pack;
        pack.name = QStringLiteral("pack%1").arg(p);
        for (int i = 0; i < 100; ++i) {
            Sticker s;
            s.pack = pack.name;
            s.id = QString::number(i);
            s.mxc = QStringLiteral("mxc://hs/%1-%2").arg(p).arg(i);
            s.emoji = alts.isEmpty() ? QStringLiteral("🙂") : alts[(p + i) % alts.size()];
            pack.stickers.push_back(s);
        }
        packs.push_back(std::move(pack));
    }
    return packs;
}

} // namespace

// Per key stroke in a message of some length: the query before the caret
// against the whole catalog's emoji, then the candidates of 5,000 custom
// emoji in 50 packs (the desktop strip's list).
static void suggestionLookupPerKeystroke(benchmark::State& state) {
    const EmojiCatalog catalog = desktopCatalog();
    const QSet<QString> known = emojiOriginalsOf(catalog);
    const std::vector<StickerPack> packs = manyPacks(catalog);
    const QString first = catalog.categories.isEmpty() ? QStringLiteral("😀")
                                                       : catalog.categories.front().entries.front().emoji;
    const QStringList typed = {QStringLiteral("so this is what we said yesterday "),
                               QStringLiteral("ну вот и всё, что мы сказали вчера ") + first,
                               QStringLiteral("ok ") + first + first + first};
    std::size_t offered = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& text = typed[i++ % typed.size()];
        const auto query = emojiSuggestionQueryOf(text, int(text.size()), int(text.size()), [&](const QString& c) {
            return known.contains(emojiOriginal(c));
        });
        if (query) offered = emojiSuggestionsFor(query->emoji, packs).size();
        benchmark::DoNotOptimize(offered);
    }
    state.counters["known"] = double(known.size());
    state.counters["offered"] = double(offered);
}
BENCHMARK(suggestionLookupPerKeystroke)->Unit(benchmark::kMicrosecond);

// A row of 100 custom emoji in the composer field: a key stroke at its end,
// the field read as the send reads it (the text with placeholders and the
// emoji standing in it), and the letter taken back.
static void customEmojiRowInField(benchmark::State& state) {
    QTextEdit field;
    auto* custom = new CustomEmojiField(&field);
    QTextCursor cursor = field.textCursor();
    for (int i = 0; i < 100; ++i) {
        RecentCustomEmoji emoji;
        emoji.emoji.address = QStringLiteral("mxc://hs/e%1").arg(i % 10);
        emoji.emoji.alt = QStringLiteral("🙂");
        emoji.pack = QStringLiteral("p");
        emoji.id = QString::number(i % 10);
        custom->insert(cursor, emoji);
    }
    field.setTextCursor(cursor);
    std::size_t kinds = 0;
    for (auto _ : state) {
        QTextCursor typing = field.textCursor();
        typing.insertText(QStringLiteral("a"));
        const QString text = custom->text();
        kinds = custom->emojiIn(text).size();
        benchmark::DoNotOptimize(kinds);
        // The row stays as long: the letter goes again.
        typing.deletePreviousChar();
    }
    state.counters["emoji"] = 100;
    state.counters["kinds"] = double(kinds);
}
BENCHMARK(customEmojiRowInField)->Unit(benchmark::kMicrosecond);
