#include "platform/mac_programs.h"

#include "support/run_task.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tolm;

namespace {

struct FakeRun {
    std::vector<std::pair<QString, QStringList>> calls;
    int exitCode = 0;
    bool fails = false;
    ProgramRun run() {
        return [this](QString path, QStringList args) -> QCoro::Task<ProgramResult> {
            calls.emplace_back(path, args);
            if (fails) throw std::runtime_error("no such program");
            co_return ProgramResult{exitCode};
        };
    }
};

} // namespace

TEST(MacProgramsTest, TheQuarantineMarkOfACopy) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(0x6585f2c0, Qt::UTC);
    EXPECT_EQ(macQuarantineValue(at), QStringLiteral("0081;6585f2c0;Tolm by Vantor;"));
    FakeRun fake;
    test::run(markFromInternet(QStringLiteral("/Users/a/Downloads/Tolm by Vantor/a b.pdf"), at, fake.run()));
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].first, QStringLiteral("/usr/bin/xattr"));
    EXPECT_EQ(fake.calls[0].second, (QStringList{"-w", "com.apple.quarantine", "0081;6585f2c0;Tolm by Vantor;",
                                                 "/Users/a/Downloads/Tolm by Vantor/a b.pdf"}));
    fake.fails = true;
    EXPECT_NO_THROW(test::run(markFromInternet(QStringLiteral("/x"), at, fake.run()))) << "failures are ignored";
}

TEST(MacProgramsTest, OpenAndRevealAnswerByTheExitCode) {
    struct Case {
        const char* what;
        const char* path;
        int exitCode;
        bool fails;
        bool answer;
        std::size_t runs;
    };
    const Case cases[] = {
        {"opened", "/tmp/a.pdf", 0, false, true, 1},
        {"refused", "/tmp/a.pdf", 1, false, false, 1},
        {"the program is missing", "/tmp/a.pdf", 0, true, false, 1},
        {"a relative path runs nothing", "a.pdf", 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRun open;
        open.exitCode = c.exitCode;
        open.fails = c.fails;
        EXPECT_EQ(test::run(macOpen(QString::fromUtf8(c.path), open.run())), c.answer);
        ASSERT_EQ(open.calls.size(), c.runs);
        if (c.runs) {
            EXPECT_EQ(open.calls[0].second, QStringList{QString::fromUtf8(c.path)});
        }
        FakeRun reveal;
        reveal.exitCode = c.exitCode;
        reveal.fails = c.fails;
        EXPECT_EQ(test::run(macReveal(QString::fromUtf8(c.path), reveal.run())), c.answer);
        if (c.runs) {
            EXPECT_EQ(reveal.calls[0].second, (QStringList{QStringLiteral("-R"), QString::fromUtf8(c.path)}));
        }
    }
    FakeRun privacy;
    privacy.fails = true;
    EXPECT_NO_THROW(test::run(openMacPrivacy(privacy.run())));
    EXPECT_EQ(privacy.calls[0].second,
              QStringList{QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone")});
}

TEST(MacProgramsTest, RunProgramRunsWithoutAShell) {
    test::TempDir dir;
    const QString marker = dir.file(QStringLiteral("a;b $(x)"));
    // The argument reaches the program as it is: no shell reads it.
    const ProgramResult made = test::run(runProgram(QStringLiteral("/usr/bin/touch"), {marker}));
    EXPECT_EQ(made.exitCode, 0);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_NE(test::run(runProgram(QStringLiteral("/bin/false"), {})).exitCode, 0);
    EXPECT_THROW(test::run(runProgram(QStringLiteral("/nowhere/program"), {})), std::runtime_error);
}
