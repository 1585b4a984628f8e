// The picture viewer opened at a 4000 x 3000 photo in a 1400 x 900 window:
// the time from opening until the first frame of the picture is drawn (its
// bytes answered at once, decoded on the viewer's worker, the UI thread
// turning its event loop meanwhile); and flicking through 100 such photos
// with the arrow key, the process's resident memory at the end and its peak.

#include "process_memory.h"
#include "support/not_built.h"
#include "support/sample_photo.h"
#include "features/media/viewer_screen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tolm;

namespace {


class BenchViewerChat final : public NotBuiltTimeline, public NotBuiltMedia, public NotBuiltChatService {
public:
    explicit BenchViewerChat(int photos) {
        Answers answers;
        answers.timeline = this;
        answers.media = this;
        answerWith(answers);
        MessageList list;
        for (int n = photos; n >= 1; --n) {
            auto m = std::make_shared<ChatMessage>();
            m->id = QStringLiteral("$p%1").arg(n);
            m->kind = MessageKind::image;
            m->time = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(60 * n);
            list.push_back(m);
        }
        feed->emit(list);
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return feed; }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString, bool full, bool) override {
        if (!full) co_return std::nullopt;  // no smaller copy: the full picture is the first frame
        std::optional<QByteArray> copy = bytes;  // co_return would move the member away
        co_return copy;
    }
    std::shared_ptr<MessageListFeed> feed = std::make_shared<MessageListFeed>(messageKey);
    QByteArray bytes = bench::samplePhotoJpeg(QSize(4000, 3000), 400, 40);
};

void waitUntil(const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_FirstFrameOf4000x3000(benchmark::State& state) {
    auto service = std::make_shared<BenchViewerChat>(1);
    QWidget window;
    window.resize(1400, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    for (auto _ : state) {
        ImageViewerUses uses;
        uses.groups = ViewerGroups::of(service);
        ImageViewerOpen open;
        open.chatId = QStringLiteral("!room");
        open.eventId = QStringLiteral("$p1");
        QElapsedTimer clock;
        clock.start();
        auto* viewer = new ImageViewerScreen(uses, open, &window);
        waitUntil([&] { return viewer->lookOf(open.eventId) == ImageViewerScreen::PageLook::picture; });
        viewer->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        delete viewer;
    }
}
BENCHMARK(BM_FirstFrameOf4000x3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FlickThrough100Photos(benchmark::State& state) {
    auto service = std::make_shared<BenchViewerChat>(100);
    QWidget window;
    window.resize(1400, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    bench::resetPeakRss();
    for (auto _ : state) {
        ImageViewerUses uses;
        uses.groups = ViewerGroups::of(service);
        ImageViewerOpen open;
        open.chatId = QStringLiteral("!room");
        open.eventId = QStringLiteral("$p1");
        auto* viewer = new ImageViewerScreen(uses, open, &window);
        for (int n = 1; n < 100; ++n) {
            waitUntil([&] { return !viewer->busy() && !viewer->pager().animating(); });
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(viewer, &right);
            waitUntil([&] { return !viewer->pager().animating(); });
        }
        waitUntil([&] { return !viewer->busy(); });
        state.counters["rss_mb"] = bench::statusMb("VmRSS");
        state.counters["peak_mb"] = bench::statusMb("VmHWM");
        state.counters["held_pages"] = double(viewer->heldPages());
        delete viewer;
    }
}
BENCHMARK(BM_FlickThrough100Photos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
