// A screen full of pictures asks for 1,000 thumbnails at once (avatars
// through the authenticated thumbnail API, each a 20 KiB answer after 2 ms
// on a loopback-like server). Measured: the time until all are on disk, the
// most requests the server saw at once (the limit is Media::thumbnailsAtOnce)
// and the longest the UI thread went without turning its event loop.

#include "support/offline_service.h"

#include "base/task_scope.h"
#include "data/matrix/core.h"
#include "data/matrix/media_cache.h"
#include "matrix_client/client.h"
#include "matrix_client/http_client.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tolm;

namespace {

constexpr int kRequests = 1000;

// Answers a thumbnail after a short wait, writing it where it was asked to
// go as the desktop client does.
class ThumbnailServer final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        ++inFlight;
        peak = std::max(peak, inFlight);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
        --inFlight;
        mx::HttpResponse response;
        response.status = 200;
        response.headers.emplace_back("Content-Type", "image/jpeg");
        const QByteArray body(20 * 1024, 'j');
        if (request.saveTo.isEmpty()) {
            response.body = body;
        } else {
            QDir().mkpath(QFileInfo(request.saveTo).absolutePath());
            QFile part(request.saveTo + QStringLiteral(".part"));
            if (part.open(QIODevice::WriteOnly)) part.write(body);
            part.close();
            part.rename(request.saveTo);
        }
        co_return response;
    }
    int inFlight = 0;
    int peak = 0;
};

void BM_ThousandThumbnailsAtOnce(benchmark::State& state) {
    double stallMs = 0;
    double issueMs = 0;
    int peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::OfflineService rig;
        auto server = std::make_shared<ThumbnailServer>();
        rig.client->setHttpClient(server);
        rig.client->api().setHomeServer(QUrl(QStringLiteral("https://hs.test")));
        rig.client->api().setAccessToken(QStringLiteral("token"));
        MediaOps& media = rig.service->media();
        int done = 0;
        int failed = 0;
        auto ask = [&](QString mxc) -> QCoro::Task<void> {
            try {
                auto load = media.loadAvatar(std::move(mxc));
                const auto bytes = co_await std::move(load);
                if (!bytes || bytes->size() != 20 * 1024) ++failed;
            } catch (...) {
                ++failed;
            }
            ++done;
        };
        TaskScope asks;
        // The event loop's pulse: the longest gap between two turns.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer pulse;
        pulse.setInterval(0);
        QObject::connect(&pulse, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        state.ResumeTiming();

        clock.start();
        pulse.start();
        qint64 issued = 0;
        QTimer::singleShot(0, [&] {
            QElapsedTimer issuing;
            issuing.start();
            for (int i = 0; i < kRequests; ++i) asks.spawn(ask(QStringLiteral("mxc://hs.test/thumb%1").arg(i)));
            issued = issuing.nsecsElapsed();
        });
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done == kRequests) loop.quit();
        });
        check.start(1);
        loop.exec();
        pulse.stop();

        state.PauseTiming();
        if (failed) state.SkipWithError("a thumbnail failed");
        stallMs = std::max(stallMs, double(longest) / 1e6);
        issueMs = std::max(issueMs, double(issued) / 1e6);
        peak = std::max(peak, server->peak);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stallMs;
    // The part of it spent asking: the caller's own turn.
    state.counters["asking_ms"] = issueMs;
    state.counters["peak_requests"] = peak;
    state.counters["limit"] = matrix_service::Media::thumbnailsAtOnce;
}
BENCHMARK(BM_ThousandThumbnailsAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
