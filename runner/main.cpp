// The program "Tolm by Vantor": one instance per user, hosting the app in its
// main window. The logic lives in the app library's platform layer.
#include "base/host.h"
#include "platform/desktop_runner.h"
#include "platform/files.h"
#include "platform/first_frame.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

#include <QApplication>
#include <QIcon>
#include <QCoroTask>
#include <QWidget>

#include <cstdio>
#include <ctime>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// For the start-up benchmark: when TOLM_REPORT_FIRST_FRAME names a file, the
// monotonic time of the first drawn frame (nanoseconds) is written there.
void reportFirstFrameIfAsked(QWidget* window) {
    const QString path = qEnvironmentVariable("TOLM_REPORT_FIRST_FRAME");
    if (path.isEmpty()) return;
    tolm::whenFirstFrameDrawn(window, [path] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 ns = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        tolm::writeFileAtomically(path, QByteArray::number(ns), tolm::FileAccess::shared);
    });
}

} // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Two arenas shared by every thread: with one per thread, each worker
    // that read a large answer keeps the pages it freed, and the first
    // sign-in, which reads the most, peaks above a restart.
    mallopt(M_ARENA_MAX, 2);
#endif
    const QStringList arguments = tolm::entryArguments(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolm by Vantor"));
    QApplication::setDesktopFileName(QString::fromLatin1(tolm::DesktopRunner::kDesktopFileId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon.png")));

    tolm::SingleInstance instance(tolm::SingleInstance::defaultServerPath());
    switch (QCoro::waitFor(instance.claim(arguments))) {
    case tolm::SingleInstance::Outcome::handedOver:
        return 0;
    case tolm::SingleInstance::Outcome::failed:
        std::fputs("Tolm by Vantor is already running but does not answer.\n", stderr);
        return 1;
    case tolm::SingleInstance::Outcome::primary:
        break;
    }

    tolm::DesktopRunner runner(arguments);
    QObject::connect(&instance, &tolm::SingleInstance::argumentsReceived,
                     [&runner](const QStringList& handed) { runner.receiveHandOver(handed); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&runner] { runner.terminate(); });
    QObject::connect(runner.window(), &QObject::destroyed, &app, &QCoreApplication::quit);
    tolm::onTerminationRequest([] { QCoreApplication::quit(); });
    reportFirstFrameIfAsked(runner.window());
    runner.start(tolm::appMain);
    return app.exec();
}
