// The run journal's files, written and read back: how a run that ended
// without its clean-exit mark is found, what survives a damaged file, and
// the freeze lines of the watchdog as the page and the report read them.

#include "data/diagnostics/run_journal.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolm {
namespace run_journal_cases {
namespace {

// The other times are offsets from this fixed moment, so the expected texts do not depend on when
// the tests run.
constexpr std::int64_t kT0 = 1'767'000'000'000;  // late 2025, epoch ms

QDateTime at(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// The frame times 2.34 and 40.06 are finer than the file keeps and come back as 2.3 and 40.1. The
// memory is exactly 200 MB, which the text tests expect as "200.0 MB".
Heartbeat beatAt(std::int64_t ms, std::int64_t startedMs = kT0) {
    Heartbeat h;
    h.time = at(ms);
    h.started = at(startedMs);
    h.version = QStringLiteral("2.1.64");
    h.build = QStringLiteral("112");
    h.rss = 200 << 20;
    h.frames = FrameStats{10, 1, 2.34, 40.06, 1.0, 3.0};
    return h;
}

// Replaces the whole file but creates no folders, so the folder must be there first, through
// begin() or mkpath.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that is missing or cannot be opened reads as empty, just like an empty one.
QByteArray readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RunJournalTest : public ::testing::Test {
protected:
    // The order of these three members is needed: each is built from the one before it, and the
    // temporary folder must outlive the journal.
    test::TempDir dir_;
    QString folder_ = dir_.file(QStringLiteral("support/diagnostics"));
    // The journal's own clock stands still at kT0 + 99, which is the time expected in the
    // clean-exit mark.
    RunJournal journal_{folder_, [] { return at(kT0 + 99); }};
};

TEST_F(RunJournalTest, FirstRunCreatesTheFolderAndFindsNothing) {
    EXPECT_FALSE(journal_.begin());
    EXPECT_TRUE(QFileInfo(folder_).isDir());
    EXPECT_TRUE(journal_.badRuns().empty());
}

TEST_F(RunJournalTest, AnOrderlyQuitLeavesNoBadRun) {
    journal_.begin();
    journal_.beat(beatAt(kT0 + 1000));
    journal_.markCleanExit();
    EXPECT_EQ(readText(journal_.cleanExitFile()), QByteArray(R"({"time":1767000000099,"how":"quit"})"));
    // A second begin() on the same object plays the next start of the app. It finds the mark,
    // reports nothing and removes both files, so an old mark cannot excuse a later crash.
    EXPECT_FALSE(journal_.begin());
    EXPECT_FALSE(QFileInfo::exists(journal_.heartbeatFile()));
    EXPECT_FALSE(QFileInfo::exists(journal_.cleanExitFile()));
    EXPECT_TRUE(journal_.badRuns().empty());
}

TEST_F(RunJournalTest, ARunWithoutTheCleanExitMarkIsKeptAsABadRun) {
    journal_.begin();
    const Heartbeat last = beatAt(kT0 + 3'600'000 + 5 * 60'000);
    journal_.beat(last);
    // No file with this suffix may be left beside the heartbeat once beat() has returned.
    EXPECT_FALSE(QFileInfo::exists(journal_.heartbeatFile() + QStringLiteral(".new")));
    const std::optional<Heartbeat> bad = journal_.begin();
    ASSERT_TRUE(bad);
    // The file keeps frame times to a tenth of a millisecond.
    EXPECT_EQ(bad->toJson(), last.toJson());
    EXPECT_DOUBLE_EQ(bad->frames.buildAvg, 2.3);
    // The run that begin() returns is also added to the bad runs file. The heartbeat is then
    // removed, so the next start does not count the same run again.
    ASSERT_EQ(journal_.badRuns().size(), 1u);
    EXPECT_EQ(journal_.badRuns()[0].toJson(), last.toJson());
    EXPECT_FALSE(QFileInfo::exists(journal_.heartbeatFile()));
}

// Each pass ends a run without the mark, so its begin() records one. Of the runs 1 to 6 only the
// newest five remain, 6 down to 2.
TEST_F(RunJournalTest, TheSixthBadRunPushesOutTheOldest) {
    journal_.begin();
    for (int i = 1; i <= 6; ++i) {
        journal_.beat(beatAt(kT0 + i * 1000));
        journal_.begin();
    }
    const std::vector<Heartbeat> runs = journal_.badRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs.front().time, at(kT0 + 6000));  // newest first
    EXPECT_EQ(runs.back().time, at(kT0 + 2000));
}

TEST_F(RunJournalTest, ADamagedHeartbeatIsDroppedWithoutABadRun) {
    journal_.begin();
    // In turn: JSON cut off in the middle, binary bytes, a heartbeat without its time, and valid
    // JSON that is not an object. The binary one needs an explicit length because it starts with a
    // zero byte. Each file is removed although it could not be read.
    for (const QByteArray& damaged : {QByteArray(R"({"time": 17670000)"), QByteArray("\x00\xff garbage", 11),
                                      QByteArray(R"({"started": 1767000000000})"), QByteArray("[]")}) {
        writeText(journal_.heartbeatFile(), damaged);
        EXPECT_FALSE(journal_.begin()) << damaged.toStdString();
        EXPECT_FALSE(QFileInfo::exists(journal_.heartbeatFile()));
    }
    EXPECT_TRUE(journal_.badRuns().empty());
}

TEST_F(RunJournalTest, DamagedLinesOfTheBadRunsFileAreSkipped) {
    journal_.begin();
    const QByteArray good = QByteArray::fromStdString(beatAt(kT0 + 5).toJson().dump());
    // One good line among damaged ones: text that is no JSON, blank lines, a record without its
    // start time, and a last line cut after 20 bytes. The carriage return after the good line must
    // not spoil it.
    writeText(journal_.badRunsFile(), "not json\r\n" + good + "\r\n\n   \n{\"time\":1}\n" + good.left(20));
    const std::vector<Heartbeat> runs = journal_.badRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].time, at(kT0 + 5));
}

// A plain file stands where the parent folder should be, so the folder cannot be created. Each
// call must then do nothing or return an empty result, without throwing.
TEST_F(RunJournalTest, AFolderThatCannotBeMadeAnswersNone) {
    writeText(dir_.file(QStringLiteral("blocked")), "a file, not a folder");
    RunJournal journal(dir_.file(QStringLiteral("blocked/diagnostics")));
    EXPECT_FALSE(journal.begin());
    journal.beat(beatAt(kT0));
    journal.markCleanExit();
    EXPECT_TRUE(journal.badRuns().empty());
    EXPECT_TRUE(journal.dumps().empty());
    EXPECT_TRUE(journal.watchdog().freezes.empty());
}

TEST_F(RunJournalTest, FreezesAreTrimmedToTheLast400NonBlankLines) {
    QDir().mkpath(folder_);
    QByteArray lines;
    for (int i = 0; i < 401; ++i) lines += QByteArray(R"({"event":"freeze","start":)") + QByteArray::number(i) + "}\n";
    writeText(journal_.freezesFile(), lines);
    journal_.begin();
    const QStringList kept = RunJournal::lines(journal_.freezesFile());
    ASSERT_EQ(kept.size(), 400);
    // The closing brace in the search text keeps starts such as 10 or 100 from matching.
    EXPECT_TRUE(kept.front().contains(QStringLiteral("\"start\":1}")));

    QByteArray withBlanks;
    // 800 lines, but only 400 of them count, so the limit is not passed and the file stays the
    // same byte for byte.
    for (int i = 0; i < 400; ++i) withBlanks += "{}\n\n";
    writeText(journal_.freezesFile(), withBlanks);
    journal_.begin();
    EXPECT_EQ(readText(journal_.freezesFile()), withBlanks);  // not rewritten
}

TEST_F(RunJournalTest, DumpFilesAreListedNewestFirst) {
    // A folder whose name ends in .dmp; like the .txt file, it must not be listed.
    QDir().mkpath(folder_ + QStringLiteral("/sub.dmp"));
    writeText(folder_ + QStringLiteral("/a.dmp"), QByteArray(2048, 'a'));
    writeText(folder_ + QStringLiteral("/b.dmp"), "b");
    writeText(folder_ + QStringLiteral("/c.txt"), "c");
    QFile a(folder_ + QStringLiteral("/a.dmp"));
    ASSERT_TRUE(a.open(QIODevice::ReadWrite));
    // The times are set by hand because files written one after the other may get the same time.
    // The file must be open for this. a.dmp becomes the older by a minute, so the expected order
    // is the reverse of the names.
    a.setFileTime(at(kT0 - 60'000), QFileDevice::FileModificationTime);
    a.close();
    QFile b(folder_ + QStringLiteral("/b.dmp"));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    b.setFileTime(at(kT0), QFileDevice::FileModificationTime);
    b.close();
    const std::vector<DumpFile> dumps = journal_.dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0].name, QStringLiteral("b.dmp"));
    EXPECT_EQ(dumps[1].name, QStringLiteral("a.dmp"));
    EXPECT_EQ(dumps[1].size, 2048);
}

TEST(HeartbeatFormatTest, WritesItsKeysInOrderAndReadsThemBack) {
    Heartbeat h = beatAt(kT0 + 1000);
    h.maxRss = 300 << 20;
    h.process = {{QStringLiteral("ws"), 5}};
    h.memory = QStringLiteral("rss 200.0 MB\nchats 3");
    h.trend = {beatAt(kT0 + 500)};
    const std::string text = h.toJson().dump();
    // The first 60 characters fix the order of time, started and version and end inside the
    // version text.
    EXPECT_EQ(text.substr(0, 60), R"({"time":1767000001000,"started":1767000000000,"version":"2.1)");
    EXPECT_NE(text.find(R"("frames":{"count":10,"slow":1,"build_avg":2.3,"build_max":40.1)"), std::string::npos);
    const std::optional<Heartbeat> back = Heartbeat::parse(QByteArray::fromStdString(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->memory, h.memory);
    EXPECT_EQ(back->process, h.process);
    ASSERT_EQ(back->trend.size(), 1u);
    EXPECT_EQ(back->trend[0].time, at(kT0 + 500));
    EXPECT_DOUBLE_EQ(back->frames.buildMax, 40.1);
}

TEST(HeartbeatFormatTest, ReadsTolerantly) {
    struct Case {
        const char* json;
        bool reads;
        const char* version;
        std::optional<std::int64_t> rss;
    };
    // Only time and started are required, and both must be JSON numbers; a fraction or exponent
    // form is accepted, a string is not. Other fields of the wrong type fall back: version to "?",
    // rss to none, frames to its defaults. The rss of 10.6 is rounded to 11, and true does not
    // count as a number.
    const Case cases[] = {
        {R"({"time":1.7e12,"started":1.7e12})", true, "?", std::nullopt},
        {R"({"time":1700000000000})", false, "", std::nullopt},
        {R"({"time":"1700000000000","started":1})", false, "", std::nullopt},
        {R"({"time":1,"started":0,"version":3,"rss":10.6,"frames":"x","process":{"ws":"a","n":2}})", true, "?", 11},
        {R"({"time":1,"started":0,"version":"2.1.64","rss":true})", true, "2.1.64", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Heartbeat> h = Heartbeat::parse(QByteArray(c.json));
        ASSERT_EQ(h.has_value(), c.reads) << c.json;
        if (!h) continue;
        EXPECT_EQ(h->version, QString::fromLatin1(c.version)) << c.json;
        EXPECT_EQ(h->rss, c.rss) << c.json;
        EXPECT_EQ(h->frames, FrameStats{}) << c.json;
    }
    // Inside process only the entry that is not a number is dropped; its neighbour stays.
    const auto odd = Heartbeat::parse(QByteArray(R"({"time":1,"started":0,"process":{"ws":"a","n":2}})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->process, (ProcessNumbers{{QStringLiteral("n"), 2}}));
}

TEST(WatchdogLogTest, ReadsFreezesAndCrashes) {
    // Lines with the same start describe one freeze. For 1000 the length grows from 5.1 to 60.2,
    // and the ws of the first line is kept because the second has none. For 9000 the end line
    // fixes 70.0, and the later 99.0 no longer changes it. A crash needs a time, but a missing
    // code becomes "?". Unknown events and broken lines are skipped.
    const QStringList lines = {
        R"({"event":"freeze","start":1000,"after":5.1,"ws":1048576})",
        R"({"event":"freeze","start":1000,"after":60.2})",
        R"({"event":"freeze","start":9000,"after":5.0,"ws":2097152})",
        R"({"event":"end","start":9000,"seconds":70.0})",
        R"({"event":"freeze","start":9000,"after":99.0})",
        R"({"event":"crash","code":"0xc0000005","time":5000,"ending":true,"module":"a.dll"})",
        R"({"event":"crash","code":"x"})",
        R"({"event":"crash","time":7000})",
        R"({"event":"thaw","start":1})",
        "not json",
    };
    const WatchdogLog log = WatchdogLog::parse(lines);
    ASSERT_EQ(log.freezes.size(), 2u);
    // Both lists come back newest first, whatever the order of the lines.
    EXPECT_EQ(log.freezes[0].start, at(9000));
    EXPECT_TRUE(log.freezes[0].ended);
    EXPECT_DOUBLE_EQ(log.freezes[0].seconds, 70.0);
    EXPECT_EQ(log.freezes[0].numbers, (ProcessNumbers{{QStringLiteral("ws"), 2097152}}));
    EXPECT_FALSE(log.freezes[1].ended);
    EXPECT_DOUBLE_EQ(log.freezes[1].seconds, 60.2);
    EXPECT_EQ(log.freezes[1].numbers, (ProcessNumbers{{QStringLiteral("ws"), 1048576}}));
    ASSERT_EQ(log.crashes.size(), 2u);
    EXPECT_EQ(log.crashes[0].code, QStringLiteral("?"));
    EXPECT_TRUE(log.crashes[1].ending);
    EXPECT_EQ(log.crashes[1].module, QStringLiteral("a.dll"));
}

TEST(RunJournalTextsTest, DescribesEachRecord) {
    // Uptime is the time of the beat minus the start. Below an hour it has minutes and seconds;
    // from an hour on the seconds are dropped, so 2 h 5 min 30 s reads 2h5m.
    Heartbeat h = beatAt(kT0 + 59 * 60'000 + 59'000);
    EXPECT_TRUE(h.describe().contains(QStringLiteral(", up 59m59s, rss 200.0 MB, frames 10, slow 1, build 2.3/40.1 ms")))
        << h.describe().toStdString();
    h = beatAt(kT0 + 2 * 3'600'000 + 5 * 60'000 + 30'000);
    // With no frames counted, the slow and build figures are left out of the text.
    h.frames = {};
    EXPECT_TRUE(h.describe().endsWith(QStringLiteral(", up 2h5m, rss 200.0 MB, frames 0"))) << h.describe().toStdString();

    FreezeRecord f{at(kT0), 7.25, false, {{QStringLiteral("ws"), 3 << 20}}, QStringLiteral("f.dmp"), std::nullopt};
    // 7.25 lies exactly between two tenths, so either rounding is accepted.
    EXPECT_TRUE(f.describe().endsWith(QStringLiteral(" 7.2 s NOT ended (the app was closed during it), ws 3.0 MB, dump f.dmp")) ||
                f.describe().endsWith(QStringLiteral(" 7.3 s NOT ended (the app was closed during it), ws 3.0 MB, dump f.dmp")))
        << f.describe().toStdString();
    CrashRecord c{at(kT0), true, QStringLiteral("11"), QStringLiteral("libx"), std::nullopt, {}};
    EXPECT_TRUE(c.describe().endsWith(QStringLiteral(" 11, at libx, while quitting"))) << c.describe().toStdString();
}

TEST(RunJournalTextsTest, DesktopReportListsTheTwentyNewestFreezes) {
    std::vector<FreezeRecord> freezes;
    // Built newest first, the order in which WatchdogLog::parse returns freezes. With 25 given,
    // the report stops at twenty.
    for (int i = 25; i >= 1; --i) freezes.push_back(FreezeRecord{at(kT0 + i * 1000), 6, true, {}, {}, {}});
    Heartbeat bad = beatAt(kT0 + 1000);
    // The blank line in the memory text is left out of the report, so the two remaining lines
    // follow each other, indented under their run.
    bad.memory = QStringLiteral("rss 1 MB\n\nchats 2");
    bad.trend = {beatAt(kT0 + 500)};
    const QString report = desktopRunReport({bad}, {DumpFile{QStringLiteral("x.dmp"), 1 << 20, at(kT0)}},
                                            QStringLiteral("/d"), beatAt(kT0 + 2000), WatchdogLog{freezes, {}});
    const QStringList lines = report.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("folder /d"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ended without exit (last heartbeat): 2.1.64 (112) ")));
    EXPECT_EQ(lines[2], QStringLiteral("  rss 1 MB"));
    EXPECT_EQ(lines[3], QStringLiteral("  chats 2"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("  before: ")));
    // The space after the word keeps a line such as "freezes none" out of the count.
    EXPECT_EQ(report.count(QStringLiteral("\nfreeze ")), 20);
    EXPECT_TRUE(report.contains(QStringLiteral("dumps (send these files with the report): x.dmp 1.0 MB")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("this run: ")));
    // With nothing to report, only the folder and the freezes line remain; the other sections are
    // omitted rather than printed empty.
    EXPECT_EQ(desktopRunReport({}, {}, QStringLiteral("/d"), std::nullopt, {}), QStringLiteral("folder /d\nfreezes none"));
}

} // namespace
} // namespace run_journal_cases
} // namespace tolm
