/*
 * Checks the error log: its block format, the trimming of a file that has grown too large, the
 * hiding of tokens, and the process-wide hooks that feed it. Text arrives directly through note(),
 * or, once install() has run, from Qt messages, uncaught errors, noteShown and std::terminate.
 * Reading through the log comes after the notes made before it, so most tests call readLog before
 * they look at the text. Because the hooks outlast a single log object, several tests also check
 * what happens once a log is gone.
 */
#include "platform/error_log.h"

#include "base/async_errors.h"
#include "base/task_scope.h"
#include "platform/files.h"
#include "support/temp_home.h"

#include <QLoggingCategory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tolm {
namespace {

using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads past the log, for checks on a file whose log is gone or is not the one in use. A file that
// cannot be read gives an empty string.
QString readFile(const QString& path) { return QString::fromUtf8(readWholeFile(path).value_or(QByteArray())); }

// ASSERT_TRUE returns from the function it stands in, so this helper must be void, and a failure
// here does not stop the calling test.
void writeFile(const QString& path, const QString& text) {
    ASSERT_TRUE(writeFileAtomically(path, text.toUtf8(), FileAccess::shared));
}

QString readLog(ErrorLog& log) { return QCoro::waitFor(log.read()); }

// Passed to a log as its clock, which makes whole blocks comparable; it prints as
// 2024-05-01T12:34:56.789.
const QDateTime fixedTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789));

// A block of n bytes (n >= 40) starting with a header line.
QString blockOfSize(int n, QChar fill = QLatin1Char('x')) {
    // The header line takes 34 characters and the closing line feed one, so n = 1024 leaves 989
    // for the fill. With ASCII fill, characters and bytes are the same number, and the limit
    // counts bytes.
    QString head = QStringLiteral("--- 2024-01-01T00:00:00.000 (old)\n");
    return head + QString(n - head.size() - 1, fill) + QLatin1Char('\n');
}

struct TrimCase {
    const char* name;
    QString existing;
    QString expectedKept;  // what precedes the new block afterwards
};

TEST(ErrorLog, WritesBlocksInTheirFormat) {
    TempDir dir;
    ErrorLog log(dir.file("errors.log"), [] { return fixedTime; });
    // Thirty frames go in and 24 are expected back, so a long trace is cut after frame 24, while
    // the error text keeps its own line break.
    QStringList thirty;
    for (int i = 1; i <= 30; ++i) thirty << QStringLiteral("frame %1").arg(i);
    log.note(QStringLiteral("first failure"), QString(), QStringLiteral("start-up"));
    log.note(QStringLiteral("two\nlines"), thirty.join(QLatin1Char('\n')), QStringLiteral("send queue"));
    const QString text = readLog(log);
    // The first note has no trace, which leaves a blank line at the end of its block.
    EXPECT_EQ(text,
              QStringLiteral("--- 2024-05-01T12:34:56.789 (start-up)\nfirst failure\n\n"
                             "--- 2024-05-01T12:34:56.789 (send queue)\ntwo\nlines\n") +
                  thirty.mid(0, 24).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(ErrorLog, CutsAFileOverTheLimitAtABlockInItsNewerHalf) {
    const QString newBlock = ErrorLog::blockText(fixedTime, QStringLiteral("async"), QStringLiteral("new"), {});
    // Blocks of 1024 bytes: 128 of them fill the limit exactly.
    QString full;
    // The letter changes from block to block, so a cut one block too early or too late shows up in
    // the comparison.
    for (int i = 0; i < 128; ++i) full += blockOfSize(1024, QChar(QLatin1Char(static_cast<char>('a' + i % 26))));
    ASSERT_EQ(full.toUtf8().size(), ErrorLog::defaultLimit);
    // The extra byte belongs to the last block and takes the file from 131072 to 131073 bytes.
    const QString oneMore = full + QLatin1Char('z');
    // Half of 131073 is 65536, exactly where a block starts, but the line feed before that block
    // lies at 65535 and is missed. The first match is therefore at 66559, and what is kept starts
    // with the next header, at 66560. The search includes the line feed so that dashes within a
    // line do not count as a block start.
    const qsizetype cut = oneMore.indexOf(QStringLiteral("\n--- "), oneMore.size() / 2);
    ASSERT_GT(cut, 0);
    // The one header stands at the very start. The file has 132096 bytes, and no block begins
    // after its middle at 66048, so nothing of the old text is kept.
    const QString noMarkerAfterMiddle =
        blockOfSize(1024) + QString(ErrorLog::defaultLimit, QLatin1Char('y'));  // one huge block

    const std::vector<TrimCase> cases = {
        {"exactly the limit: kept whole", full, full},
        {"one byte over: cut at the first block start after the middle", oneMore, oneMore.mid(cut + 1)},
        {"over, with no block start after the middle: emptied", noMarkerAfterMiddle, QString()},
        {"small file: kept", blockOfSize(100), blockOfSize(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file("errors.log");
        writeFile(path, c.existing);
        ErrorLog log(path, [] { return fixedTime; });
        log.note(QStringLiteral("new"), QString(), QStringLiteral("async"));
        const QString text = readLog(log);
        EXPECT_EQ(text, c.expectedKept + newBlock);
        // Whatever was cut away, the file has to begin with a block header and not in the middle
        // of a block.
        EXPECT_TRUE(text.startsWith(QStringLiteral("--- ")));
    }
}

TEST(ErrorLog, ReadSeesEveryEarlierNote) {
    TempDir dir;
    ErrorLog log(dir.file("errors.log"));
    EXPECT_EQ(readLog(log), QString()) << "no file yet";
    // The notes are made without waiting in between; the read that follows must still find all
    // fifty, in the order they were noted.
    for (int i = 0; i < 50; ++i) log.note(QStringLiteral("error %1").arg(i), QString(), QStringLiteral("async"));
    const QString text = readLog(log);
    EXPECT_EQ(text.count(QStringLiteral("--- ")), 50);
    EXPECT_THAT(text.toStdString(), HasSubstr("error 49\n"));
    // The line feed in the search text keeps error 3 from matching error 30 and its like.
    EXPECT_LT(text.indexOf(QStringLiteral("error 3\n")), text.indexOf(QStringLiteral("error 4\n")));
}

TEST(ErrorLog, LogWithoutFileDropsNotes) {
    ErrorLog log(std::nullopt);
    log.note(QStringLiteral("lost"), QString(), QStringLiteral("async"));
    EXPECT_EQ(readLog(log), QString());
    // Without a folder inFolder still returns a log, one that has no file, so callers can use the
    // result without a check.
    EXPECT_FALSE(ErrorLog::inFolder(std::nullopt)->file());
    TempDir dir;
    EXPECT_EQ(ErrorLog::inFolder(dir.path())->file(), dir.file("errors.log"));
}

TEST(ErrorLog, FileIsPrivate) {
    TempDir dir;
    const QString path = dir.file("errors.log");
    ErrorLog log(path);
    log.note(QStringLiteral("x"), QString(), QStringLiteral("async"));
    // Awaited for its effect: the note has to be on disk before the permissions are read.
    readLog(log);
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(ErrorLog, NeverWritesTokens) {
    TempDir dir;
    ErrorLog log(dir.file("errors.log"));
    // The tokens come in three shapes: an authorization header, a JSON field, and a URL query
    // inside the trace. The text around them, such as the user and the word refused, has to
    // survive.
    log.note(QStringLiteral("request failed: Authorization: Bearer syt_abc.DEF-123 refused"), QString(),
             QStringLiteral("async"));
    log.note(QStringLiteral("{\"access_token\": \"syt_secret_value\", \"user\": \"@a:b\"}"),
             QStringLiteral("at https://h/x?login_token=tok987&x=1"), QStringLiteral("async"));
    const std::string text = readLog(log).toStdString();
    EXPECT_THAT(text, Not(HasSubstr("syt_abc")));
    EXPECT_THAT(text, Not(HasSubstr("syt_secret_value")));
    EXPECT_THAT(text, Not(HasSubstr("tok987")));
    EXPECT_THAT(text, HasSubstr("@a:b"));
    EXPECT_THAT(text, HasSubstr("refused"));
}

Q_LOGGING_CATEGORY(testCategory, "tolm.test")

TEST(ErrorLog, InstalledLogNotesWarningsAndUncaughtErrorsAndPassesThemOn) {
    // Static, because a Qt message handler is a plain function pointer: the lambda may not
    // capture, but it can use a static. Cleared in case the test runs more than once in a process.
    static QStringList passedOn;
    passedOn.clear();
    QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        passedOn << m;
    });
    int uncaughtBefore = 0;
    // Set before install, so that the log finds an earlier handler to pass errors on to.
    auto oldUncaught = setUncaughtErrorHandler([&](std::exception_ptr, const QString&) {
        ++uncaughtBefore;
        return true;
    });
    {
        // The folder is declared before the log and so outlives it. Both go at the end of this
        // block, which lets the warning after it meet the hooks with no log behind them.
        TempDir dir;
        ErrorLog log(dir.file("errors.log"));
        log.install();
        qWarning("plain warning");
        qCWarning(testCategory) << "category warning";
        qDebug("just talk");
        reportUncaughtError(std::make_exception_ptr(std::runtime_error("lost in a coroutine")));
        // Nobody awaits a spawned task, so its exception is reported as uncaught; with the direct
        // report above that makes the two calls counted below.
        TaskScope tasks;
        tasks.spawn([]() -> QCoro::Task<> {
            throw std::runtime_error("thrown by a detached task");
            co_return;
        }());
        const QString text = readLog(log);
        // The logging category becomes the source in the header, while a plain qWarning, which
        // belongs to Qt's default category, is filed under qt.
        EXPECT_THAT(text.toStdString(), HasSubstr(" (qt)\nplain warning\n"));
        EXPECT_THAT(text.toStdString(), HasSubstr(" (tolm.test)\ncategory warning\n"));
        EXPECT_THAT(text.toStdString(), HasSubstr(" (async)\nlost in a coroutine\n"));
        EXPECT_THAT(text.toStdString(), HasSubstr(" (async)\nthrown by a detached task\n"));
        // Debug output stays out of the file but is still passed on to the earlier handler.
        EXPECT_THAT(text.toStdString(), Not(HasSubstr("just talk")));
        EXPECT_EQ(uncaughtBefore, 2) << "the handler found at install still runs";
        EXPECT_TRUE(passedOn.contains(QStringLiteral("plain warning")));
        EXPECT_TRUE(passedOn.contains(QStringLiteral("just talk")));
    }
    qWarning("after the log is gone");  // must not reach a dead log
    EXPECT_TRUE(passedOn.contains(QStringLiteral("after the log is gone")));
    // The handler set above refers to a local counter, so it has to be replaced before the test
    // returns.
    setUncaughtErrorHandler(oldUncaught);
    qInstallMessageHandler(before);
}

TEST(ErrorLog, ASecondLogTakesOverTheHooksWithoutChainingThemTwice) {
    static int passedOn = 0;
    passedOn = 0;
    QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {
        ++passedOn;
    });
    TempDir dir;
    {
        ErrorLog first(dir.file("first.log"));
        first.install();
        // A second install must not take the log's own hook for the earlier handler, or a message
        // would be chained back into the log.
        first.install();
    }
    // The first log is gone by now, yet its installs must not add a second call to the counting
    // handler.
    ErrorLog second(dir.file("second.log"));
    second.install();
    qWarning("after the second install");
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("escaped once")));
    EXPECT_EQ(passedOn, 1) << "the handler found first is called once";
    const QString text = readLog(second);
    EXPECT_EQ(text.count(QStringLiteral("after the second install")), 1);
    EXPECT_EQ(text.count(QStringLiteral("escaped once")), 1);
    EXPECT_EQ(readFile(dir.file("first.log")), QString());
    qInstallMessageHandler(before);
}

TEST(ErrorLog, AShownFailureLandsInTheInstalledLogOnceWithoutItsSecrets) {
    ErrorLog::noteShown(QStringLiteral("before any log"), QStringLiteral("send"));  // dropped, no crash
    TempDir dir;
    {
        ErrorLog log(dir.file("errors.log"), [] { return fixedTime; });
        log.install();
        // noteShown is static and writes to whichever log is installed. Its second argument
        // becomes the source, and the token values are replaced while the words before them stay.
        ErrorLog::noteShown(QStringLiteral("sign-in failed: access_token=abc123 Bearer xyz"), QStringLiteral("sign-in"));
        const std::string text = readLog(log).toStdString();
        EXPECT_EQ(text, ErrorLog::blockText(fixedTime, QStringLiteral("sign-in"),
                                            QStringLiteral("sign-in failed: access_token=<hidden> Bearer <hidden>"), {})
                            .toStdString());
        EXPECT_THAT(text, Not(HasSubstr("abc123")));
        EXPECT_THAT(text, Not(HasSubstr("before any log")));
    }
    // The log went: nothing is noted, nothing breaks.
    ErrorLog::noteShown(QStringLiteral("after the log"), QStringLiteral("send"));
    EXPECT_THAT(readFile(dir.file("errors.log")).toStdString(), Not(HasSubstr("after the log")));
}

TEST(ErrorLogDeathTest, TerminateNotesTheEscapingErrorBeforeTheProcessEnds) {
    TempDir dir;
    const QString path = dir.file("errors.log");
    // The statement runs in a child process, so nothing it does in memory reaches this one; the
    // file is what carries the result back.
    EXPECT_DEATH(
        {
            auto* log = new ErrorLog(path);
            log->install();
            try {
                throw std::runtime_error("escaped an event handler");
            } catch (...) {
                // Called inside the catch block, where the exception is still the current one and
                // a terminate handler can get at it through std::current_exception.
                std::terminate();
            }
        },
        "");
    // Read directly from disk: the note must have been written before the process ended, with
    // nobody left to await it.
    const QString text = readFile(path);
    EXPECT_THAT(text.toStdString(), HasSubstr(" (async)\nescaped an event handler\n"));
}

} // namespace
} // namespace tolm
