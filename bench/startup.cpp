// Time from process start to the first drawn frame, with an empty profile:
// starts the real program offscreen with fresh HOME and XDG folders and reads
// the frame time it reports through TOLM_REPORT_FIRST_FRAME.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

QString programPath() {
    const QString given = qEnvironmentVariable("TOLM_RUNNER");
    if (!given.isEmpty()) return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/Tolm by Vantor");
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the program is not built (set TOLM_RUNNER)");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir home;
        const QString report = home.filePath(QStringLiteral("first-frame"));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR"}) {
            const QString folder = home.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TOLM_REPORT_FIRST_FRAME"), report);

        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.setArguments({});
        process.setProcessChannelMode(QProcess::MergedChannels);

        const auto started = std::chrono::steady_clock::now();
        process.start();
        const auto deadline = started + std::chrono::seconds(20);
        while (!QFile::exists(report) && std::chrono::steady_clock::now() < deadline &&
               process.state() != QProcess::NotRunning)
            QThread::usleep(200);
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the program drew no frame");
            process.kill();
            process.waitForFinished();
            std::fputs(process.readAll().constData(), stderr);
            return;
        }
        // Both clocks are CLOCK_MONOTONIC.
        const std::chrono::nanoseconds frame(file.readAll().trimmed().toLongLong());
        state.SetIterationTime(std::chrono::duration<double>(frame - started.time_since_epoch()).count());

        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
    }
}

BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
