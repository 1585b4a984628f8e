// Saving a draft while typing: the time the UI thread spends in one save of
// the drafts controller into the preference file (200 chats with a kept
// draft, the open chat's a 4,000-character formatted one, beside a settings
// and a composer document; the argument: how many other accounts keep 200
// drafts each in the same document), and, apart from it, the time until the
// file has the last of a burst of saves.
#include "data/drafts_controller.h"

#include "content/text_styles.h"
#include "data/preference_stores.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace tolm;

constexpr int kDraftLength = 4000;
constexpr int kChats = 200;

QString longText() {
    QString text;
    while (text.size() < kDraftLength) text += QStringLiteral("Some words with @anna and https://example.com/page here. ");
    return text.left(kDraftLength);
}

StyleRanges longStyles() {
    StyleRanges ranges;
    const StyleKind kinds[] = {StyleKind::bold, StyleKind::italic, StyleKind::mono, StyleKind::strike};
    for (int start = 0, i = 0; start + 20 < kDraftLength; start += 37, ++i)
        ranges.push_back({kinds[i % 4], start, start + 20, std::nullopt});
    return tidyStyles(ranges, kDraftLength);
}

struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> prefs = PreferenceStore::obtainIn(dir.path());
    std::shared_ptr<DraftStore> store;
    std::unique_ptr<DraftsController> drafts;
    QString text = longText();
    StyleRanges styles = longStyles();
    int n = 0;

    explicit Rig(int otherAccounts = 0) {
        QCoro::waitFor(prefs->write(QStringLiteral("settings"), QString(QLatin1Char('x')).repeated(4000)));
        QCoro::waitFor(prefs->write(QStringLiteral("composer"), QString(QLatin1Char('y')).repeated(8000)));
        store = SharedPrefsDraftStore::openNow(preferencesIn(dir.path()));
        drafts = std::make_unique<DraftsController>(*store);
        for (int a = 0; a < otherAccounts; ++a) {
            drafts->start(QStringLiteral("@other%1:example.org").arg(a));
            fill();
        }
        drafts->start(QStringLiteral("@me:example.org"));
        fill();
        settle();
    }

    void fill() {
        for (int i = 0; i < kChats; ++i)
            drafts->save(QStringLiteral("!room%1:example.org").arg(i), ChatDraft(text.left(300) + QString::number(i)), true);
    }

    void typeOne() {
        ++n;
        drafts->save(QStringLiteral("!room0:example.org"),
                     ChatDraft(text + QString::number(n), std::nullopt, QDateTime::fromMSecsSinceEpoch(n), styles),
                     false);
    }

    // Lets finished writes hand their results back, off the clock.
    void settle() {
        prefs->flush();
        QCoreApplication::processEvents();
    }
};

// One save as the UI thread pays for it.
void BM_DraftSaveOnTheUiThread(benchmark::State& state) {
    Rig rig(int(state.range(0)));
    int since = 0;
    for (auto _ : state) {
        rig.typeOne();
        if (++since == 8) {
            state.PauseTiming();
            rig.settle();
            since = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_DraftSaveOnTheUiThread)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// A burst of 10 saves until the file holds the last one.
void BM_DraftBurstUntilOnDisk(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) rig.typeOne();
        rig.settle();
    }
}
BENCHMARK(BM_DraftBurstUntilOnDisk)->Unit(benchmark::kMicrosecond);

} // namespace
