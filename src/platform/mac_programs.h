#pragma once
// The macOS programs the desktop shell runs on a Mac: the quarantine mark of
// received files ("/usr/bin/xattr"), opening files, revealing them and the
// privacy pane ("/usr/bin/open"). On Linux the same calls are kept as
// argument-building code run through a ProgramRun, which tests fake; the
// Linux build opens files with the desktop instead.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolm {

struct ProgramResult {
    int exitCode = 0;  // 0 = success
};

// Runs the program at the absolute path with the arguments, without a shell,
// a terminal or input, to its end. Throws std::runtime_error when it cannot
// be started.
QCoro::Task<ProgramResult> runProgram(QString path, QStringList arguments);

using ProgramRun = std::function<QCoro::Task<ProgramResult>(QString path, QStringList arguments)>;

// "0081;" + seconds since 1970 in lower-case hex + ";Tolm by Vantor;".
QString macQuarantineValue(const QDateTime& now);
// "-w", "com.apple.quarantine", the value, the path.
QStringList markFromInternetArguments(const QString& value, const QString& path);
// Runs xattr with them; every failure is ignored.
QCoro::Task<void> markFromInternet(QString path, QDateTime now, ProgramRun run = runProgram);

// "/usr/bin/open" with the path: true on exit code 0; false for a relative
// path (nothing runs), another code or any failure.
QCoro::Task<bool> macOpen(QString path, ProgramRun run = runProgram);
// "/usr/bin/open" "-R" with the path: the file shown in the Finder.
QCoro::Task<bool> macReveal(QString path, ProgramRun run = runProgram);
// The microphone privacy pane of System Settings; failures are ignored.
QCoro::Task<void> openMacPrivacy(ProgramRun run = runProgram);

} // namespace tolm
