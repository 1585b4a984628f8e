// A GIF of 4000 x 4000 frames in a message row drawn at 300 x 300 device
// pixels. Timed: what starting it costs the UI thread (the header alone),
// and the wait until its first frame, decoded and scaled on a worker,
// is there to draw (the UI thread's own time is the CPU column); reported
// with the frame's size.
#include "features/media/gif_movies.h"

#include "picture_samples.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace tolm {
namespace {

QString writeGif(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("large.gif"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(test::gifOfSize(QSize(4000, 4000), {0, 1}));
    return path;
}

void BM_GifShowOnTheUiThread(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeGif(dir);
    GifMovies movies;
    for (auto _ : state) {
        benchmark::DoNotOptimize(movies.show(QStringLiteral("$gif"), path));
        state.PauseTiming();
        movies.hide(QStringLiteral("$gif"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GifShowOnTheUiThread)->Unit(benchmark::kMicrosecond);

void BM_GifFirstFrame(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeGif(dir);
    GifMovies movies;
    const QSize box(300, 300);
    QSize frameSize;
    for (auto _ : state) {
        movies.show(QStringLiteral("$gif"), path);
        (void)movies.frame(QStringLiteral("$gif"), box);
        std::optional<QImage> frame;
        while (!(frame = movies.frame(QStringLiteral("$gif"), box)))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        frameSize = frame->size();
        state.PauseTiming();
        movies.hide(QStringLiteral("$gif"));
        state.ResumeTiming();
    }
    state.counters["frame_width"] = frameSize.width();
    state.counters["frame_height"] = frameSize.height();
}
// Real time: the frame is decoded on a worker; the CPU column is the UI thread's.
BENCHMARK(BM_GifFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tolm
