#pragma once
// errors.log: the errors that escaped anywhere in the app, newest last, for
// the diagnostics screen. Each note is a block:
//   --- 2024-05-01T12:34:56.789 (source)
//   the error's text
//   the first 24 lines of its stack (an empty line without one)
// Before an append, a file over the limit (128 KiB) is cut to its newer half
// at a block start. Notes return at once; the file work runs one note at a
// time, in order, on a worker thread. Nothing here ever throws.

#include "base/worker.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>


namespace tolm {

class ErrorLog {
public:
    static constexpr qint64 defaultLimit = 131072;
    static constexpr int stackLines = 24;

    // A log on file; without a file every note is dropped.
    explicit ErrorLog(std::optional<QString> file, std::function<QDateTime()> clock = {},
                      qint64 limit = defaultLimit);
    ~ErrorLog();  // waits for the pending writes
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // The log on "errors.log" in folder, or a log without a file for none.
    static std::shared_ptr<ErrorLog> inFolder(const std::optional<QString>& folder);

    const std::optional<QString>& file() const { return file_; }

    // Takes over Qt's message handler (warnings, critical and fatal messages
    // are noted with their category, "qt" for the default one), the handler
    // of uncaught asynchronous errors ("async") and std::terminate ("async").
    // The handlers found are still called after the note.
    void install();

    // Appends a block later. Secrets (bearer tokens, token and password
    // fields) are masked first. Safe from any thread.
    void note(const QString& error, const QString& stack, const QString& source);
    void note(std::exception_ptr error, const QString& stack, const QString& source);

    // Notes a failure the user was shown (an error snack, a failed send or
    // load, a refused sign-in) in the log install() made the process's;
    // dropped while none is installed. Safe from any thread.
    static void noteShown(const QString& error, const QString& source);

    // The whole file once every earlier note is written; "" without a file
    // or on any failure.
    QCoro::Task<QString> read();

    // Blocks until every earlier note is written (before the process dies).
    void flush();

    // The block of one note at time.
    static QString blockText(const QDateTime& time, const QString& source, const QString& error,
                             const QString& stack);
    // Masks bearer tokens and the values of token, secret and password fields.
    static QString maskSecrets(QString text);

private:
    void write(const QString& block);

    std::optional<QString> file_;
    std::function<QDateTime()> clock_;
    qint64 limit_;
    std::unique_ptr<Worker> chain_;  // one thread: the notes are written one at a time, in order
};

} // namespace tolm
