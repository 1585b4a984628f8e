// The story viewer over a 1200 x 900 window: the time from opening until
// the first story's photo is drawn when its bytes are on hand (answered at
// once, as from the story files on disk); and stepping through the 50
// stories of a peer with the arrow key, the process's resident memory at the
// end and its peak.

#include "process_memory.h"
#include "support/not_built.h"
#include "support/sample_photo.h"
#include "base/clock.h"
#include "features/stories/story_viewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

using namespace tolm;

namespace {

class BenchStories final : public NotBuiltTelegramStory, public NotBuiltChatService {
public:
    BenchStories() {
        Answers answers = notBuiltGroups();
        answers.telegramStories = this;
        answerWith(answers);
    }
    bool telegramStoryCached(std::int64_t, std::int64_t) override { return true; }
    QCoro::Task<QByteArray> telegramStoryPhoto(std::int64_t, std::int64_t, std::optional<QString>) override {
        QByteArray copy = bytes;
        co_return copy;
    }
    QByteArray bytes = bench::samplePhotoJpeg(QSize(1080, 1920), 400, 40);
};

TelegramStoryPeer peerWith(int stories) {
    TelegramStoryPeer p;
    p.peer = 7;
    p.name = QStringLiteral("Ann");
    for (int i = 1; i <= stories; ++i) {
        TelegramStory s;
        s.id = i;
        s.date = QDateTime::currentDateTime().addSecs(-600);
        s.expiry = s.date.addDays(1);
        s.media = StoryMedia::photo;
        p.stories.push_back(s);
    }
    return p;
}

void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

StoryViewerUses usesOf(const std::shared_ptr<BenchStories>& service) {
    StoryViewerUses uses;
    uses.service = service;
    uses.clock = SystemClock::shared();
    return uses;
}

void BM_OpenUntilTheFirstPhoto(benchmark::State& state) {
    auto service = std::make_shared<BenchStories>();
    QWidget window;
    window.resize(1200, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    for (auto _ : state) {
        StoryViewerOpen open;
        open.peers = {peerWith(3)};
        QElapsedTimer clock;
        clock.start();
        auto* viewer = new StoryViewer(usesOf(service), open, &window);
        waitUntil([&] { return viewer->currentPage() && viewer->currentPage()->hasPhoto(); });
        viewer->currentPage()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete viewer;
    }
}
BENCHMARK(BM_OpenUntilTheFirstPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StepThrough50Stories(benchmark::State& state) {
    auto service = std::make_shared<BenchStories>();
    QWidget window;
    window.resize(1200, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    bench::resetPeakRss();
    for (auto _ : state) {
        StoryViewerOpen open;
        open.peers = {peerWith(50)};
        auto* viewer = new StoryViewer(usesOf(service), open, &window);
        for (int n = 1; n < 50; ++n) {
            waitUntil([&] { return viewer->currentPage()->hasPhoto(); });
            viewer->currentPage()->repaint();
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(viewer, &right);
        }
        waitUntil([&] { return viewer->currentPage()->hasPhoto(); });
        state.counters["rss_mb"] = bench::statusMb("VmRSS");
        state.counters["peak_mb"] = bench::statusMb("VmHWM");
        delete viewer;
    }
}
BENCHMARK(BM_StepThrough50Stories)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
