/*
 * Writes errors as text blocks to one file, from direct notes, Qt messages, uncaught errors and
 * std::terminate. The process-wide hooks find the current log through installed() and pass each
 * event on to the handler that was there before. Notes are masked and formatted on the calling
 * thread, then queued on chain_, whose worker does the file work in order. The thread's noting
 * flag keeps that work from noting its own warnings.
 */
#include "platform/error_log.h"

#include "base/async_errors.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <exception>
#include <mutex>

namespace tolm {
namespace {

// A note that causes a Qt warning (say, from the file work) must not note
// that warning again.
thread_local bool noting = false;

// Shared by the hooks, which are plain functions and cannot carry a log of their own. The mutex
// guards all the pointers and is not recursive.
struct Installed {
    std::mutex mutex;
    ErrorLog* log = nullptr;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
};
Installed& installed() {
    static Installed i;
    return i;
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ErrorLog* log = nullptr;
    QtMessageHandler previous = nullptr;
    {
        // The pointers are copied and the lock released before anything is called, since a
        // previous handler may itself cause a message and come back here.
        std::lock_guard lock(installed().mutex);
        log = installed().log;
        previous = installed().previousMessageHandler;
    }
    const bool isError = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (log && isError && !noting) {
        noting = true;
        const QString category = QString::fromUtf8(context.category ? context.category : "");
        const QString source =
            category.isEmpty() || category == QStringLiteral("default") ? QStringLiteral("qt") : category;
        log->note(message, currentStack(1), source);
        // Qt ends the process after a fatal message, so the queued note has to reach the file now.
        if (type == QtFatalMsg) log->flush();
        noting = false;
    }
    if (previous) previous(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void terminateHandler() {
    ErrorLog* log = nullptr;
    std::terminate_handler previous = nullptr;
    {
        std::lock_guard lock(installed().mutex);
        log = installed().log;
        previous = installed().previousTerminate;
    }
    if (log && !noting) {
        noting = true;
        auto error = std::current_exception();
        log->note(error ? describeError(error) : QStringLiteral("terminate called without an exception"),
                  currentStack(1), QStringLiteral("async"));
        log->flush();
        noting = false;
    }
    // A terminate handler must not return; the abort covers one that does.
    if (previous) previous();
    std::abort();
}

// Notes an uncaught error in the installed log, then passes it on; answers
// "not handled", so it is still printed.
struct UncaughtToLog {
    UncaughtErrorHandler previous;
    bool operator()(std::exception_ptr error, const QString& stack) const {
        ErrorLog* log = nullptr;
        {
            std::lock_guard lock(installed().mutex);
            log = installed().log;
        }
        if (log) log->note(error, stack, QStringLiteral("async"));
        if (previous) previous(error, stack);
        return false;
    }
};

QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

ErrorLog::ErrorLog(std::optional<QString> file, std::function<QDateTime()> clock, qint64 limit)
    : file_(std::move(file)),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); }),
      limit_(limit),
      chain_(std::make_unique<Worker>(QStringLiteral("error-log"))) {}

ErrorLog::~ErrorLog() {
    {
        // Taken out of the hooks before the queue is drained, so they stop finding this log. If a
        // newer log has been installed since, it stays.
        std::lock_guard lock(installed().mutex);
        if (installed().log == this) installed().log = nullptr;
    }
    chain_->drain();
}

std::shared_ptr<ErrorLog> ErrorLog::inFolder(const std::optional<QString>& folder) {
    if (!folder || folder->isEmpty()) return std::make_shared<ErrorLog>(std::nullopt);
    return std::make_shared<ErrorLog>(QDir(*folder).filePath(QStringLiteral("errors.log")));
}

void ErrorLog::install() {
    {
        std::lock_guard lock(installed().mutex);
        installed().log = this;
    }
    // Every hook is set again (someone may have replaced it since), but never
    // chained to itself.
    QtMessageHandler previousMessages = qInstallMessageHandler(messageHandler);
    std::terminate_handler previousTerminate = std::set_terminate(terminateHandler);
    {
        std::lock_guard lock(installed().mutex);
        // When a second log is installed, the handler found here is our own. Storing it would make
        // the hook call itself without end, so the one kept earlier stays.
        if (previousMessages != messageHandler) installed().previousMessageHandler = previousMessages;
        if (previousTerminate != terminateHandler) installed().previousTerminate = previousTerminate;
    }
    UncaughtErrorHandler previousUncaught = setUncaughtErrorHandler({});
    // Takes the inner handler out of our own wrapper. Wrapping the wrapper would note each
    // uncaught error once more for every install.
    if (auto* ours = previousUncaught.target<UncaughtToLog>()) previousUncaught = ours->previous;
    setUncaughtErrorHandler(UncaughtToLog{std::move(previousUncaught)});
}

void ErrorLog::note(std::exception_ptr error, const QString& stack, const QString& source) {
    note(describeError(error), stack, source);
}

void ErrorLog::note(const QString& error, const QString& stack, const QString& source) {
    if (!file_) return;
    // The clock is read here, so a block carries the time of the note and not of the write, and
    // the queue only ever holds masked text.
    write(blockText(clock_(), source, maskSecrets(error), maskSecrets(stack)));
}

void ErrorLog::noteShown(const QString& error, const QString& source) {
    // Under the lock, so the log cannot go away meanwhile; a note only queues.
    std::lock_guard lock(installed().mutex);
    if (installed().log) installed().log->note(error, QString(), source);
}

QString ErrorLog::blockText(const QDateTime& time, const QString& source, const QString& error,
                            const QString& stack) {
    // Deep stacks are cut to the first stackLines lines.
    const QStringList lines = stack.split(QLatin1Char('\n')).mid(0, stackLines);
    return QStringLiteral("--- ") + timeText(time) + QStringLiteral(" (") + source + QStringLiteral(")\n") +
           error + QLatin1Char('\n') + (stack.isEmpty() ? QString() : lines.join(QLatin1Char('\n'))) +
           QLatin1Char('\n');
}

QString ErrorLog::maskSecrets(QString text) {
    static const QRegularExpression bearer(QStringLiteral("(\\bbearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression field(
        QStringLiteral("((?:access_token|refresh_token|login_token|token|secret|password)\"?\\s*[:=]\\s*\"?)"
                       "[^\\s\"'&,;}]+"),
        QRegularExpression::CaseInsensitiveOption);
    // Bearer goes first. In "token: Bearer abc" the field rule alone would hide only the word
    // Bearer, and without that word the bearer rule could no longer find abc. For plain fields,
    // "token=abc&x=1" becomes "token=<hidden>&x=1".
    text.replace(bearer, QStringLiteral("\\1<hidden>"));
    text.replace(field, QStringLiteral("\\1<hidden>"));
    return text;
}

void ErrorLog::write(const QString& block) {
    const QString path = *file_;
    const qint64 limit = limit_;
    // Captures copies only, so the job needs nothing of the log object.
    chain_->post([path, limit, block] {
        const bool wasNoting = noting;
        noting = true;
        QFileInfo info(path);
        // Checked before the append, so the file may exceed the limit by the last block until the
        // next note.
        if (info.exists() && info.size() > limit) {
            if (auto bytes = readWholeFile(path)) {
                const QString text = QString::fromUtf8(*bytes);
                // Looks for the next block header from the middle on, so the newer half is kept
                // and starts with a whole block. With 1000 characters and a header's line break at
                // 520, the text from 521 stays; with none found, the file is emptied.
                const qsizetype at = text.indexOf(QStringLiteral("\n--- "), text.size() / 2);
                const QString kept = at >= 0 ? text.mid(at + 1) : QString();
                writeFileAtomically(path, kept.toUtf8(), FileAccess::owner);
            }
        }
        makeFolder(info.absolutePath(), FileAccess::owner);
        QFile file(path);
        const bool created = !file.exists();
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // Only for a file just created; the permissions of an existing one are left as they
            // are.
            if (created) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(block.toUtf8());
            file.flush();
        }
        noting = wasNoting;
    });
}

QCoro::Task<QString> ErrorLog::read() {
    if (!file_) co_return QString();
    const QString path = *file_;
    // After the notes given before it; touches nothing of this log.
    auto readAll = [path] {
        QString text;
        if (QFileInfo::exists(path))
            if (auto bytes = readWholeFile(path)) text = QString::fromUtf8(*bytes);
        return text;
    };
    try {
        // Runs on the same worker as the writes, so notes queued earlier are in the text. A
        // failure gives an empty string, as does a log without a file.
        QString text = co_await chain_->run(std::move(readAll));
        co_return text;
    } catch (...) {
        co_return QString();
    }
}

void ErrorLog::flush() {
    if (chain_->isWorkerThread()) return;  // a note from the writer itself: waiting would never end
    chain_->drain();
}

} // namespace tolm
