// The account pages from nothing to their first painted frame: made over a
// chat service that answers at once, laid out at the desktop or the phone
// width and drawn into a picture. One frame is 16.7 ms; the pages are meant
// to be under 30 ms. The photo viewer's sample waits for its picture, which
// is decoded off the UI thread, so its figure holds that decode too.
#include "features/profile/profile_screen.h"
#include "features/settings/notifications_screen.h"
#include "widgets/theme/theme.h"

#include "../screens/account_page_samples.h"

#include <QApplication>
#include <QPixmap>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace tolm;

void BM_AccountPageFirstFrame(benchmark::State& state) {
    const char* name = screens::kAccountPageSamples[state.range(0)];
    const bool phone = state.range(1) == 1;
    state.SetLabel(std::string(name) + (phone ? " phone" : " desktop"));
    const QSize size = phone ? QSize(390, 844) : QSize(1200, 800);
    screens::accountContainer();
    for (auto _ : state) {
        ThemeScope scope(Theme::light(!phone));
        scope.resize(size);
        auto* column = new QVBoxLayout(&scope);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(screens::accountPageSample(QString::fromLatin1(name), &scope));
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        QApplication::processEvents();
        QPixmap frame(size);
        scope.render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_AccountPageFirstFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(screens::kAccountPageSamples)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
