// A 200 MiB file sent in parts (four at a time) to a loopback part-upload
// service, against one plain upload of the same bytes to the same server in
// the same run, and the uploader's peak extra memory. The service runs in a
// child process (this program started again), so the memory measured is the
// client's alone.
#include "data/part_uploader.h"
#include "matrix_client/http_client.h"

#include "part_upload_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace tolm;

namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kFileSize = 200 * kMiB;
constexpr qint64 kPartSize = 8 * kMiB;
const char* const kServeVar = "TOLM_BENCH_PART_SERVER";

// The child: serves the part routes and a plain upload route, prints its port.
const bool serving = [] {
    if (qEnvironmentVariableIsEmpty(kServeVar)) return false;
    static int argc = 1;
    static char name[] = "part-server";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    test::PartUploadService service(dir.path());
    service.setPartSize(kPartSize);
    service.setAssembleAtOnce(true);
    const QString plain = dir.filePath(QStringLiteral("plain"));
    test::LoopbackHttpServer server(
        [&](const test::LoopbackHttpServer::Request& r) -> test::ServiceReply {
            if (r.path == QLatin1String("/plain")) {
                QFile f(plain);
                f.open(QIODevice::WriteOnly);
                f.write(r.body);
                return {200, R"({"content_uri":"mxc://bench/plain"})"};
            }
            return service.handle({r.method, r.path, r.body}, r.authorization);
        },
        QStringLiteral("/api/upload/v1"));
    std::printf("%d\n", server.baseUrl().port());
    std::fflush(stdout);
    app.exec();
    std::_Exit(0);
}();

qint64 statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    return 0;
}

// Makes the peak resident size start again from the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, bool& ok) {
    try {
        co_await std::move(task);
        ok = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
    }
}

struct Rig {
    Rig() {
        path = dir.filePath(QStringLiteral("big.bin"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        std::mt19937 gen(5);
        QByteArray chunk(kMiB, Qt::Uninitialized);
        for (qint64 i = 0; i < kFileSize / kMiB; ++i) {
            for (auto& b : chunk) b = char(gen() & 0xff);
            f.write(chunk);
        }
        f.close();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kServeVar), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.start();
        child.waitForReadyRead(30000);
        const int port = child.readLine().trimmed().toInt();
        base = QUrl(QStringLiteral("http://127.0.0.1:%1/api/upload/v1").arg(port));
    }
    ~Rig() {
        child.kill();
        child.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QString path;
    QProcess child;
    QUrl base;
};

void BM_PartUploadAgainstPlainUpload(benchmark::State& state) {
    (void)serving;
    static Rig rig;
    auto http = std::make_shared<mx::QtHttpClient>();
    PartUploader uploader([] { return std::optional<QString>(QStringLiteral("bench")); }, rig.base,
                          *SystemClock::shared(), http);
    double plainSeconds = 0, partSeconds = 0, sentSeconds = 0;
    qint64 peakExtraKb = 0;
    int runs = 0;
    for (auto _ : state) {
        // one plain upload: a single request streaming the whole file
        mx::HttpRequest plain;
        plain.method = "POST";
        QUrl url = rig.base;
        url.setPath(url.path() + QStringLiteral("/plain"));
        plain.url = url;
        plain.headers.emplace_back("content-type", "application/octet-stream");
        plain.maxBodySize = 0;
        auto whole = FilePartSource::open(rig.path);
        plain.bodyFrom = [&whole] { return whole->device(0, whole->length()); };
        bool plainOk = false;
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(settle(http->send(plain), plainOk));
        plainSeconds += double(t.nsecsElapsed()) / 1e9;

        // the same bytes in parts
        auto source = FilePartSource::open(rig.path);
        bool partsOk = false;
        resetPeak();
        const qint64 before = statusKb("VmRSS");
        t.restart();
        // When the last part was taken: the rest is the finish and the
        // protocol's one-second wait before the state is asked again.
        qint64 allSentNs = -1;
        auto onProgress = [&](qint64 sent, qint64 total) {
            if (sent == total && allSentNs < 0) allSentNs = t.nsecsElapsed();
        };
        QCoro::waitFor(settle(uploader.upload(*source, QStringLiteral("application/octet-stream"), QStringLiteral("big.bin"),
                                              onProgress, QStringLiteral("run%1").arg(runs), {}),
                              partsOk));
        partSeconds += double(t.nsecsElapsed()) / 1e9;
        sentSeconds += double(allSentNs) / 1e9;
        peakExtraKb = std::max(peakExtraKb, statusKb("VmHWM") - before);
        if (!plainOk || !partsOk) {
            state.SkipWithError("an upload failed");
            return;
        }
        ++runs;
    }
    const double mib = double(kFileSize) / double(kMiB);
    state.counters["plain_MiB_per_s"] = mib * runs / plainSeconds;
    state.counters["parts_MiB_per_s"] = mib * runs / partSeconds;
    state.counters["parts_vs_plain"] = plainSeconds / partSeconds;
    state.counters["parts_sent_vs_plain"] = plainSeconds / sentSeconds;
    state.counters["peak_extra_MiB"] = double(peakExtraKb) / 1024.0;
    state.counters["four_parts_MiB"] = 4.0 * double(kPartSize) / double(kMiB);
}

BENCHMARK(BM_PartUploadAgainstPlainUpload)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
