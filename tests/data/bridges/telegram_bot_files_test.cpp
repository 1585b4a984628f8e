// The local copies of bot pictures: names made from checked ids only (bad
// ones ask nothing), a file present reused and its use time renewed, two
// askers sharing one download, and every failure giving nothing and no file.

#include "data/bridges/telegram_bot_files.h"
#include "data/chat_exception.h"
#include "support/gate.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// A fixed clock in whole seconds, so that a file's renewed time can be compared exactly.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);

// What one download was asked for; login is empty when the asker named none.
struct Asked {
    QStringList route;
    std::optional<QString> login;
};

class TelegramBotFilesTest : public ::testing::Test {
protected:
    // The download function and the clock are both handed in, so no network or real time is used.
    // The files object is the last member, so the fields that fetch reads outlive it.
    TelegramBotFilesTest()
        : files(cache.path(), [this](QStringList route, std::optional<QString> login) { return fetch(route, login); },
                [] { return kNow; }) {}

    // Plays the download. The request is noted before any waiting, so asked already counts
    // downloads that are still held at their gate.
    QCoro::Task<QByteArray> fetch(QStringList route, std::optional<QString> login) {
        asked.push_back({route, login});
        if (hold) {
            // A copy, not a reference: a later download adds to gates and may move its elements
            // while this one is suspended. The copy opens together with the gate in the vector.
            const Gate gate = gates.emplace_back();
            co_await gate;
        }
        if (failWith) throw ChatException(*failWith, QStringLiteral("telegram: HTTP 500"));
        QByteArray out = bytes;  // a copy: co_return moves from what it is given
        co_return out;
    }
    QString pathOf(const QString& folder, const QString& name) const {
        return QDir(cache.path()).filePath(folder + QLatin1Char('/') + name);
    }
    // Puts a file where an earlier download would have left it. A failed ASSERT ends this helper
    // but not the test that called it.
    void putFile(const QString& folder, const QString& name, const QByteArray& data) const {
        QDir().mkpath(QDir(cache.path()).filePath(folder));
        QFile f(pathOf(folder, name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    TempDir cache;
    std::vector<Asked> asked;
    bool hold = false;  // each download waits for its own gate
    std::vector<Gate> gates;
    // When set, downloads end with this error instead of bytes.
    std::optional<ChatError> failWith;
    // Read when a download answers, so changing it between two calls shows whether the second came
    // from disk.
    QByteArray bytes = QByteArrayLiteral("PNG-bytes");
    TelegramBotFiles files;
};

// Each id is turned into unpadded URL-safe Base64 of its UTF-8 bytes and the two are joined by an
// underscore: 123 gives MTIz and r1 gives cjE. Dots and slashes do not survive this, so ../.. and
// /etc become one plain file name.
TEST(TelegramBotFileNames, AreMadeFromCheckedIdsOnly) {
    struct Case {
        QString query;
        QString result;
        // No value means the ids must be refused; an empty string means a name must come out but
        // just its length is checked.
        std::optional<QString> name;
    };
    const Case cases[] = {
        {QStringLiteral("123"), QStringLiteral("r1"), QStringLiteral("MTIz_cjE")},
        {QStringLiteral("../.."), QStringLiteral("/etc"), QStringLiteral("Li4vLi4_L2V0Yw")},
        {QStringLiteral("ё"), QStringLiteral("?"), QStringLiteral("0ZE_Pw")},
        {QString(), QStringLiteral("r1"), std::nullopt},
        {QStringLiteral("123"), QString(), std::nullopt},
        // 74 characters of each id make 99 + 1 + 99 = 199 characters, 75 make 201.
        {QString(74, QLatin1Char('q')), QString(74, QLatin1Char('r')), QString()},
        {QString(75, QLatin1Char('q')), QString(75, QLatin1Char('r')), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto name = TelegramBotFiles::inlineThumbName(c.query, c.result);
        if (c.name && c.name->isEmpty()) {
            ASSERT_TRUE(name);
            EXPECT_LE(name->size(), TelegramBotFiles::kMaxName);
            continue;
        }
        EXPECT_EQ(name, c.name) << c.query.toStdString();
    }
    EXPECT_EQ(TelegramBotFiles::botPhotoName(QStringLiteral("6100000001")), QStringLiteral("6100000001_start"));
    // A bot id has to be digits alone and not too many of them: a sign, a slash, a space, a
    // letter, an empty id and one of 23 digits are all refused.
    for (const char* bad : {"", "-1", "../1", "1/2", "12345678901234567890123", "1 ", "a1"})
        EXPECT_EQ(TelegramBotFiles::botPhotoName(QString::fromUtf8(bad)), std::nullopt) << bad;
}

TEST_F(TelegramBotFilesTest, BadIdsAskNothingAndGiveNothing) {
    EXPECT_EQ(run(files.inlineThumb(QString(), QStringLiteral("r"), std::nullopt)), std::nullopt);
    // 160 bytes become 214 characters, and with the underscore and two more for r the name has
    // 217, which is over the limit.
    EXPECT_EQ(run(files.inlineThumb(QString(160, QLatin1Char('q')), QStringLiteral("r"), std::nullopt)), std::nullopt);
    EXPECT_EQ(run(files.botPhoto(QStringLiteral(".."), std::nullopt)), std::nullopt);
    EXPECT_EQ(run(files.botPhoto(QStringLiteral("1/description_photo/../2"), std::nullopt)), std::nullopt);
    EXPECT_TRUE(asked.empty());
    // Not even the folder is made for a refused id.
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(TelegramBotFilesTest, ADownloadIsKeptAndReusedWithItsUseTimeRenewed) {
    EXPECT_EQ(run(files.inlineThumb(QStringLiteral("123"), QStringLiteral("r1"), QStringLiteral("42"))), bytes);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].route, (QStringList{"bots", "inline", "123", "r1", "thumb"}));
    EXPECT_EQ(asked[0].login, QStringLiteral("42"));
    const QString path = pathOf(QStringLiteral("inline"), QStringLiteral("MTIz_cjE"));
    ASSERT_TRUE(QFile::exists(path));
    // Qt's permission flags are hexadecimal digits, not octal ones: 0x0070 is the group and 0x0007
    // everyone else, so the mask must leave nothing.
    EXPECT_EQ((QFileInfo(QDir(cache.path()).filePath(QStringLiteral("inline"))).permissions() & 0x0077).toInt(), 0)
        << "the folder is the user's alone";

    // An old file is reused and marked used now.
    QFile old(path);
    // Opened for reading and writing because setFileTime needs an open file and WriteOnly would
    // empty it.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(kNow.addDays(-30), QFileDevice::FileModificationTime);
    old.close();
    // From here a new download would give other bytes, so getting the first ones back proves that
    // the kept file was read.
    bytes = QByteArrayLiteral("other");
    EXPECT_EQ(run(files.inlineThumb(QStringLiteral("123"), QStringLiteral("r1"), QStringLiteral("42"))),
              QByteArrayLiteral("PNG-bytes"));
    EXPECT_EQ(asked.size(), 1u);
    // The time comes from the clock handed in, which moves the file forward by the 30 days taken
    // off above.
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), kNow);

    // A bot's photo has its own folder and route.
    putFile(QStringLiteral("bots"), QStringLiteral("77_start"), QByteArrayLiteral("kept"));
    EXPECT_EQ(run(files.botPhoto(QStringLiteral("77"), std::nullopt)), QByteArrayLiteral("kept"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(run(files.botPhoto(QStringLiteral("6100000001"), std::nullopt)), QByteArrayLiteral("other"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].route, (QStringList{"bots", "6100000001", "description_photo"}));
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("bots"), QStringLiteral("6100000001_start"))));
}

TEST_F(TelegramBotFilesTest, TwoAskersOfOneFileShareOneDownload) {
    hold = true;
    std::vector<std::optional<QByteArray>> got;
    // The lambda captures nothing and takes what it needs as parameters, as a coroutine's captures
    // would live in the lambda object and not in its frame.
    auto ask = [](TelegramBotFiles& f, std::vector<std::optional<QByteArray>>& into) -> QCoro::Task<> {
        into.push_back(co_await f.inlineThumb(QStringLiteral("123"), QStringLiteral("r1"), std::nullopt));
    };
    auto first = ask(files, got);
    auto second = ask(files, got);
    // A different file runs a download of its own.
    std::vector<std::optional<QByteArray>> other;
    auto third = [](TelegramBotFiles& f, std::vector<std::optional<QByteArray>>& into) -> QCoro::Task<> {
        into.push_back(co_await f.botPhoto(QStringLiteral("5"), std::nullopt));
    }(files, other);
    // A QCoro task runs at once up to its first wait, so the requests are counted before the event
    // loop turns: three askers, two downloads.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(files.running(), 2u);
    ASSERT_EQ(gates.size(), 2u);
    for (Gate& gate : gates) gate.open();
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(got.size() == 2 && other.size() == 1);
    EXPECT_EQ(got[0], bytes);
    EXPECT_EQ(got[1], bytes);
    EXPECT_EQ(other[0], bytes);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(files.running(), 0u);
}

TEST_F(TelegramBotFilesTest, AFailureGivesNothingLeavesNoFileAndIsAskedAgain) {
    struct Case {
        const char* name;
        std::optional<ChatError> fail;
        QByteArray body;
    };
    // An answer without bytes counts as a failure too, though no error is thrown.
    const Case cases[] = {
        {"a refusal", ChatError::telegramUnavailable, QByteArrayLiteral("x")},
        {"no route", ChatError::telegramNoRoute, QByteArrayLiteral("x")},
        {"an empty answer", std::nullopt, QByteArray()},
    };
    std::size_t asks = 0;
    for (const auto& c : cases) {
        failWith = c.fail;
        bytes = c.body;
        EXPECT_EQ(run(files.botPhoto(QStringLiteral("9"), std::nullopt)), std::nullopt) << c.name;
        // Exactly one more request in each round, so an earlier failure is not remembered and does
        // not block the next try.
        EXPECT_EQ(asked.size(), ++asks) << c.name;
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("bots"), QStringLiteral("9_start")))) << c.name;
    }
    failWith.reset();
    bytes = QByteArrayLiteral("now");
    EXPECT_EQ(run(files.botPhoto(QStringLiteral("9"), std::nullopt)), bytes);
}

TEST(TelegramBotFilesEnd, AskersWaitingWhenTheFilesGoEndCancelled) {
    TempDir cache;
    Gate gate;
    // The gate goes into the inner coroutine as a parameter, so its frame has a copy of its own
    // when the files object and this function are destroyed.
    auto files = std::make_unique<TelegramBotFiles>(cache.path(), [gate](QStringList, std::optional<QString>) {
        return [](Gate g) -> QCoro::Task<QByteArray> {
            co_await g;
            co_return QByteArrayLiteral("late");
        }(gate);
    });
    bool cancelled = false;
    // Kept apart from cancelled to tell an asker that ended in another way from one that was never
    // resumed. An exception of another type would leave it false.
    bool ended = false;
    auto waiter = [](QCoro::Task<std::optional<QByteArray>> ask, bool& cancel, bool& end) -> QCoro::Task<> {
        try {
            co_await std::move(ask);
        } catch (const TaskCancelled&) {
            cancel = true;
        }
        end = true;
    }(files->inlineThumb(QStringLiteral("1"), QStringLiteral("2"), std::nullopt), cancelled, ended);
    // The owner goes while its download is still held; the gate opens afterwards, so the bytes
    // arrive with nobody left to keep them.
    files.reset();
    gate.open();
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(ended);
    EXPECT_TRUE(cancelled);
    // MQ and Mg are the encoded 1 and 2, the name the late bytes would have had.
    EXPECT_FALSE(QFile::exists(QDir(cache.path()).filePath(QStringLiteral("inline/MQ_Mg"))));
}

} // namespace
} // namespace tolm::test
