// The settings pages: from making a page to its first frame painted, at the
// phone and desktop widths; and the settings search answering one
// keystroke over every entry of the index, both languages. One frame is
// 16.7 ms; the pages must paint within 30 ms, the search within 2 ms.
#include "data/providers.h"
#include "features/settings/settings_pages.h"
#include "features/settings/settings_search.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

using namespace tolm;

constexpr SettingsPage kBenchPages[] = {SettingsPage::appearance, SettingsPage::language, SettingsPage::quickReaction,
                                        SettingsPage::power,      SettingsPage::dataStorage, SettingsPage::autoDownloadWifi,
                                        SettingsPage::licenses,   SettingsPage::folders};

void BM_SettingsPageFirstFrame(benchmark::State& state) {
    const SettingsPage page = kBenchPages[state.range(0)];
    const bool desktop = state.range(1) != 0;
    state.SetLabel((settingsPageName(page) + (desktop ? QStringLiteral(" desktop") : QStringLiteral(" phone"))).toStdString());
    ProviderScope scope{{desktopProvider.overrideWithValue(desktop),
                         chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<NotBuiltChatService>()))}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    scope.resize(desktop ? 800 : 390, 844);
    scope.show();
    // Handles the events that showing the scope left behind, so the first timed page does not pay
    // for them.
    QApplication::processEvents();
    const SettingsPageMaker maker = settingsPageMaker(page);
    if (!maker) {
        state.SkipWithError("the page is not built");
        return;
    }
    // One pixmap serves every pass, which keeps its allocation out of the measured time.
    QPixmap frame(scope.size());
    for (auto _ : state) {
        QWidget* made = maker(scope.container(), stack);
        made->resize(scope.size());
        // The loop does not call show(), which would otherwise polish the widget before its first
        // paint, so styling is asked for here and counted.
        made->ensurePolished();
        made->render(&frame);
        benchmark::DoNotOptimize(frame);
        // Deleting the page and handling leftover events is not part of a first frame, so the
        // clock stands still meanwhile.
        state.PauseTiming();
        delete made;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
// The dense range includes its end, hence the minus one: 8 pages give 0 to 7, and with two widths
// 16 runs. Arguments 2 and 1 mean quickReaction at 800 by 844.
BENCHMARK(BM_SettingsPageFirstFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kBenchPages)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_SettingsTabFirstFrame(benchmark::State& state) {
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<NotBuiltChatService>()))}};
    scope.resize(390, 844);
    scope.show();
    QPixmap frame(scope.size());
    for (auto _ : state) {
        auto* made = new SettingsScreen(settingsScreenUses(scope.container()), &scope);
        made->resize(scope.size());
        made->render(&frame);
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        delete made;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsTabFirstFrame)->Unit(benchmark::kMillisecond);

// Each keystroke builds the index again (as the page does) and searches it.
void BM_SettingsSearchKeystroke(benchmark::State& state) {
    const bool russian = state.range(0) != 0;
    const AppLocalizations l10n = AppLocalizations::forLanguageTag(russian ? u"ru" : u"en");
    const QString typed = russian ? QStringLiteral("уведомления в прил") : QStringLiteral("notifications in app");
    SettingsIndexFlags flags;
    flags.phone = true;
    flags.telegram = flags.whatsapp = flags.instagram = true;
    flags.builtOnly = false;
    state.SetLabel(russian ? "ru, every entry" : "en, every entry");
    std::size_t found = 0;
    int at = 1;
    for (auto _ : state) {
        const auto index = settingsIndex(l10n, flags);
        found += searchSettings(index, typed.left(at)).size();
        // Goes through the prefix lengths and wraps: the English text has 20 characters, so 19
        // leads to 20 and 20 % 20 + 1 leads back to 1. The reported time is thus a mean over short
        // and long queries.
        at = at % int(typed.size()) + 1;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_SettingsSearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
