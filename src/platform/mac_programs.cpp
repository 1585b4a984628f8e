#include "platform/mac_programs.h"

#include <QCoroProcess>
#include <QDir>
#include <QProcess>

#include <stdexcept>

namespace tolm {

QCoro::Task<ProgramResult> runProgram(QString path, QStringList arguments) {
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) throw std::runtime_error(("cannot start " + path).toStdString());
    auto waiting = qCoro(process).waitForFinished(-1);
    co_await std::move(waiting);
    co_return ProgramResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

QString macQuarantineValue(const QDateTime& now) {
    return QStringLiteral("0081;") + QString::number(now.toSecsSinceEpoch(), 16) + QStringLiteral(";Tolm by Vantor;");
}

QStringList markFromInternetArguments(const QString& value, const QString& path) {
    return {QStringLiteral("-w"), QStringLiteral("com.apple.quarantine"), value, path};
}

QCoro::Task<void> markFromInternet(QString path, QDateTime now, ProgramRun run) {
    try {
        auto running = run(QStringLiteral("/usr/bin/xattr"), markFromInternetArguments(macQuarantineValue(now), path));
        co_await std::move(running);
    } catch (...) {
    }
}

namespace {

QCoro::Task<bool> runOpen(QStringList arguments, ProgramRun run) {
    try {
        auto running = run(QStringLiteral("/usr/bin/open"), std::move(arguments));
        const ProgramResult result = co_await std::move(running);
        co_return result.exitCode == 0;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<bool> macOpen(QString path, ProgramRun run) {
    if (!QDir::isAbsolutePath(path)) co_return false;
    auto opening = runOpen({path}, std::move(run));
    const bool ok = co_await std::move(opening);
    co_return ok;
}

QCoro::Task<bool> macReveal(QString path, ProgramRun run) {
    if (!QDir::isAbsolutePath(path)) co_return false;
    auto opening = runOpen({QStringLiteral("-R"), path}, std::move(run));
    const bool ok = co_await std::move(opening);
    co_return ok;
}

QCoro::Task<void> openMacPrivacy(ProgramRun run) {
    auto opening = runOpen({QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone")},
                           std::move(run));
    co_await std::move(opening);
}

} // namespace tolm
