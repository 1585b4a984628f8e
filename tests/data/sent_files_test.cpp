// The sent-files memory (content keys, the 500-entry document and its write
// rules) and the upkeep of cache folders.
#include "data/matrix/media_cache.h"
#include "data/sent_files.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace tolm;
using namespace tolm::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1 << 20;

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The array starts
// uninitialized because the loop fills all of it.
QByteArray noise(qint64 size, unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes) b = char(gen() & 0xff);
    return bytes;
}

// Opening with WriteOnly alone empties an existing file in Qt, so the file ends up with exactly
// these bytes.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ReadWrite keeps the content, where WriteOnly would empty the file and spoil the sizes that the
// trim test counts. Qt needs the file open to set its time.
void age(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Type and info are fixed, so two results are equal exactly when their address and time are.
SentMedia media(const QString& url, qint64 at) {
    return SentMedia{QStringLiteral("m.image"), url, {{"mimetype", "image/png"}, {"size", 5}}, at};
}

TEST(SentFileKeyTest, KeysFollowKindLengthAndTheSampledBytes) {
    TempDir dir;
    const QByteArray big = noise(5 * kMiB, 1);
    // In a file of 5 MiB, the byte at 1 MiB + 100 lies just past the head sample, while the byte
    // at half the size, 2.5 MiB, falls in the middle sample. XOR with 0x55 is certain to change a
    // byte, whatever the noise put there.
    QByteArray twin = big;
    // differs only outside the three sampled mebibytes (head, middle, tail)
    twin[qsizetype(1 * kMiB + 100)] = char(twin[qsizetype(1 * kMiB + 100)] ^ 0x55);
    QByteArray middle = big;
    middle[qsizetype(big.size() / 2)] = char(middle[qsizetype(big.size() / 2)] ^ 0x55);
    // At 3 MiB the three samples together cover the whole file, so the same offset that was
    // skipped in the larger file now has to change the key.
    const QByteArray exact = noise(3 * kMiB, 2);
    QByteArray exactChanged = exact;
    exactChanged[qsizetype(1 * kMiB + 100)] = char(exactChanged[qsizetype(1 * kMiB + 100)] ^ 0x55);
    write(dir.file("big"), big);
    write(dir.file("twin"), twin);
    write(dir.file("middle"), middle);
    write(dir.file("exact"), exact);
    write(dir.file("exact2"), exactChanged);
    write(dir.file("empty"), {});

    const QString photo = sentFileKey(dir.file("big"), QStringLiteral("photo"));
    const QString file = sentFileKey(dir.file("big"), QStringLiteral("file"));
    EXPECT_TRUE(photo.startsWith(QLatin1String("photo::")));
    // Seven characters for "photo::" and 64 hex digits for the SHA-256.
    EXPECT_EQ(photo.size(), 7 + 64);
    // mid skips the prefix, 7 characters for photo and 6 for file, and leaves the hash.
    EXPECT_EQ(photo.mid(7), file.mid(6)) << "the kinds differ only in the kind";
    EXPECT_EQ(sentFileKey(dir.file("twin"), QStringLiteral("file")), file) << "unsampled bytes are not read";
    EXPECT_NE(sentFileKey(dir.file("middle"), QStringLiteral("file")), file);
    EXPECT_NE(sentFileKey(dir.file("exact"), QStringLiteral("file")), sentFileKey(dir.file("exact2"), QStringLiteral("file")))
        << "3 MiB is read whole";
    // an empty file hashes only its length: sha256 of eight zero bytes
    EXPECT_EQ(sentFileKey(dir.file("empty"), QStringLiteral("file")),
              QStringLiteral("file::af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc"));
    // A file that cannot be read throws instead of giving a key that could be mistaken for a real
    // one.
    EXPECT_THROW(sentFileKey(dir.file("none"), QStringLiteral("file")), std::runtime_error);
}

TEST(SentFilesTest, TheNewest500StayAndARememberedKeyMovesLast) {
    TempDir dir;
    SentFiles files(dir.path());
    // The times rise with the index, so k0 is the oldest until it is remembered again with time
    // 5000. After that k1, with time 1001, is the next to go.
    for (int i = 0; i < 500; ++i)
        files.remember(QStringLiteral("k%1").arg(i), media(QStringLiteral("mxc://s/m%1").arg(i), 1000 + i));
    // remembering an existing key keeps the count
    files.remember(QStringLiteral("k0"), media(QStringLiteral("mxc://s/again"), 5000));
    EXPECT_EQ(files.size(), 500u);
    // the 501st removes the oldest by time: k1 (k0 is now the newest)
    files.remember(QStringLiteral("new"), media(QStringLiteral("mxc://s/new"), 6000));
    EXPECT_EQ(files.size(), 500u);
    EXPECT_FALSE(files.lookup(QStringLiteral("k1")));
    EXPECT_EQ(files.lookup(QStringLiteral("k0"))->url, QStringLiteral("mxc://s/again"));

    // A second object on the same folder proves that the entries reached the disk and did not just
    // live in memory.
    SentFiles reread(dir.path());
    EXPECT_EQ(reread.size(), 500u);
    EXPECT_EQ(reread.lookup(QStringLiteral("new")), media(QStringLiteral("mxc://s/new"), 6000));
    EXPECT_EQ(QFileInfo(reread.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions{});
}

TEST(SentFilesTest, ForgettingAnAddressRemovesEveryKeyOfItAndWritesOnce) {
    TempDir dir;
    SentFiles files(dir.path());
    files.remember(QStringLiteral("a"), media(QStringLiteral("mxc://s/shared"), 1));
    files.remember(QStringLiteral("b"), media(QStringLiteral("mxc://s/shared"), 2));
    files.remember(QStringLiteral("c"), media(QStringLiteral("mxc://s/other"), 3));
    // The remember calls may have written too, so the checks below compare against this starting
    // count.
    const int writes = files.writes();
    files.forgetUrl(QStringLiteral("mxc://s/shared"));
    // Two keys go in a single write; a write for each removed key would give writes + 2.
    EXPECT_EQ(files.writes(), writes + 1);
    EXPECT_EQ(files.size(), 1u);
    files.forgetUrl(QStringLiteral("mxc://s/nobody"));
    EXPECT_EQ(files.writes(), writes + 1) << "nothing changed, nothing written";
}

TEST(SentFilesTest, ADamagedDocumentLoadsEveryGoodEntry) {
    struct Case {
        const char* text;
        std::size_t entries;
    };
    // In the first document a and d count. b has no address, and c has an address that is not mxc.
    // The unusable info and time of d do not cost it its place. Text that is not JSON, or is not
    // an object, loads as no entries instead of failing.
    const Case cases[] = {
        {R"({"a":{"msgtype":"m.image","url":"mxc://s/a","info":{},"at":1},
             "b":{"msgtype":"m.image","info":{}},
             "c":{"msgtype":"m.file","url":"https://s/c","at":2},
             "d":{"msgtype":"m.file","url":"mxc://s/d","info":"x","at":"late"}})", 2},
        {"not json", 0},
        {"[1,2]", 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write(dir.file("sent_files.json"), c.text);
        SentFiles files(dir.path());
        EXPECT_EQ(files.size(), c.entries) << c.text;
    }
    TempDir dir;
    write(dir.file("sent_files.json"), cases[0].text);
    SentFiles files(dir.path());
    const auto d = files.lookup(QStringLiteral("d"));
    ASSERT_TRUE(d);
    // A time that cannot be read becomes 0, which makes the entry older than those with a real
    // time and so an early one to be dropped.
    EXPECT_EQ(d->at, 0);
    EXPECT_EQ(d->info, nlohmann::json::object());
}

TEST(SentMediaTest, ContentPointsToTheUploadUnderTheFileName) {
    const SentMedia m = media(QStringLiteral("mxc://s/a"), 9);
    // The name given here fills both body and filename; it is not stored in the entry, so one
    // upload can be sent again under another name.
    const auto content = m.content(QStringLiteral("cat.png"));
    EXPECT_EQ(content["msgtype"], "m.image");
    EXPECT_EQ(content["body"], "cat.png");
    EXPECT_EQ(content["filename"], "cat.png");
    EXPECT_EQ(content["url"], "mxc://s/a");
    EXPECT_EQ(content["info"]["size"], 5);
    // The time is the memory's own bookkeeping and must not end up in the message.
    EXPECT_FALSE(content.contains("at"));
}

class LocalFilesTest : public ::testing::Test {
protected:
    QString put(const QString& rel, qint64 size, const QDateTime& used) {
        const QString path = dir.file(rel);
        write(path, QByteArray(size, 'x'));
        // Must follow the write, which would otherwise set the modification time back to the
        // present.
        age(path, used);
        return path;
    }
    TempDir dir;
    // Taken once for each test, so that the ages of the files and the moment passed to the
    // functions refer to the same instant.
    const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(LocalFilesTest, TrimByAgeAndSizeLeastRecentlyUsedFirst) {
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> maxAge;
        std::optional<std::int64_t> maxBytes;
        std::vector<QString> gone;
    };
    // Each file has 100 bytes. With a limit of 250, the fresh download is not counted, so the sum
    // starts at 400; removing a/old and b/mid brings it to 200, and stale.part, the next oldest,
    // may stay. With a limit of 0 everything goes except fresh.part, which is protected even then.
    const Case cases[] = {
        {"age only", std::chrono::hours(24 * 7), std::nullopt, {"a/old"}},
        {"bytes only", std::nullopt, 250, {"a/old", "b/mid"}},
        {"both", std::chrono::hours(24 * 7), 1000, {"a/old"}},
        {"none", std::nullopt, std::nullopt, {}},
        {"a stale download goes, a fresh one stays", std::nullopt, 0, {"a/old", "b/mid", "new", "stale.part"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A numbered folder for each case, so that files left over from one do not count in the
        // next.
        const QString root = QString::number(n++) + QLatin1Char('/');
        put(root + "a/old", 100, now.addDays(-8));
        put(root + "b/mid", 100, now.addDays(-3));
        put(root + "new", 100, now.addSecs(-60));
        put(root + "fresh.part", 100, now.addSecs(-3600));
        put(root + "stale.part", 100, now.addDays(-2));
        // The result is the number of bytes removed, hence 100 for each file that is expected to
        // be gone.
        const auto removed = media::trimDirectory(dir.file(root), c.maxAge, c.maxBytes, now);
        EXPECT_EQ(removed, std::int64_t(100 * c.gone.size())) << c.name;
        for (const char* rel : {"a/old", "b/mid", "new", "fresh.part", "stale.part"}) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), QString::fromLatin1(rel)) != c.gone.end();
            EXPECT_EQ(QFileInfo::exists(dir.file(root + rel)), !gone) << c.name << ": " << rel;
        }
        // emptied folders go, the trimmed folder stays
        EXPECT_EQ(QFileInfo::exists(dir.file(root + "a")), QFileInfo::exists(dir.file(root + "a/old"))) << c.name;
        EXPECT_TRUE(QFileInfo::exists(dir.file(root)));
    }
}

TEST_F(LocalFilesTest, ClearKeepsTheKeptFolderWhole) {
    put("keep/inner/file", 10, now);
    put("drop/inner/file", 10, now);
    put("loose", 10, now);
    // The kept folder is given with a trailing slash and still has to be recognised, along with
    // the nested files under it.
    media::clearDirectory(dir.path(), {dir.file("keep/")});
    EXPECT_TRUE(QFileInfo::exists(dir.file("keep/inner/file")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("drop")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("loose")));
}

TEST_F(LocalFilesTest, MarkUsedWritesAtMostOnceADay) {
    const QString recent = put("recent", 1, now.addSecs(-3600));
    const QString old = put("old", 1, now.addDays(-2));
    // This file was marked an hour ago, so its time stays as it is; the other is two days old and
    // moves to now.
    media::markUsed(recent, now);
    media::markUsed(old, now);
    // The margin of two seconds allows for file systems that round modification times.
    EXPECT_LT(std::abs(QFileInfo(recent).lastModified().msecsTo(now.addSecs(-3600))), 2000);
    EXPECT_LT(std::abs(QFileInfo(old).lastModified().msecsTo(now)), 2000);
    media::markUsed(dir.file("missing"), now); // no failure
}

} // namespace
