// The diagnostics page over a journal in a real folder: the rows it shows
// for bad runs, freezes and crashes, the form without a run watch, the
// report's sections, and sharing, which writes the report file.

#include "features/diagnostics/diagnostics_screen.h"

#include "features/diagnostics/run_watch.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "platform/error_log.h"
#include "support/settle.h"
#include "support/temp_home.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/settings_row.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm {
namespace diagnostics_screen_cases {
namespace {

using test::settle;

// Milliseconds since the epoch. Row keys contain this number, and the JSON line in the sharing
// test repeats it by hand, so the two must be changed together.
constexpr std::int64_t kAt = 1'767'000'000'000;

// A run watch that only lends its journal.
class JournalOnlyWatch final : public RunWatch {
public:
    explicit JournalOnlyWatch(QString folder) : journal_(std::move(folder)) {}
    // Finishes at once and records nothing, so the journal holds just what a test wrote.
    QCoro::Task<void> ending() override { co_return; }
    const RunJournal* journal() const override { return &journal_; }
    // The same journal as journal() returns, but writable: what a test puts in here is what the
    // page reads.
    RunJournal& own() { return journal_; }

private:
    RunJournal journal_;
};

Heartbeat diagnosticsBeat(std::int64_t time, std::int64_t uptime) {
    // The start is set back from the beat by the uptime, so the length of the run comes out as
    // exactly the uptime passed in.
    Heartbeat h;
    h.time = QDateTime::fromMSecsSinceEpoch(time);
    h.started = QDateTime::fromMSecsSinceEpoch(time - uptime);
    h.version = QStringLiteral("2.1.64");
    h.build = QStringLiteral("112");
    return h;
}

void appendText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // A failed ASSERT leaves only this helper, not the test that called it. Opening creates a
    // missing file but not a missing folder, so the journal's folder has to exist by now.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(text);
}

// The order of the members matters: watch is built from dir, and members are destroyed in reverse,
// so the stack with its page goes first and the folder last. The page belongs to the stack; the
// plain pointer is only for looking at it.
struct ScreenRig {
    test::TempDir dir;
    std::shared_ptr<JournalOnlyWatch> watch = std::make_shared<JournalOnlyWatch>(dir.file(QStringLiteral("diagnostics")));
    std::unique_ptr<PageStack> stack;
    DiagnosticsScreen* page = nullptr;
    int shares = 0;

    // Journal entries have to be written before this call, as the page loads them while opening.
    // Without the watch the page has no journal to read.
    void open(bool withWatch = true) {
        DiagnosticsScreen::Uses uses;
        if (withWatch) uses.watch = watch;
        uses.errors = std::make_shared<ErrorLog>(std::nullopt);
        uses.exits = std::make_shared<NoExitReader>();
        uses.memory = [] { return QStringLiteral("rss 10.0 MB"); };
        uses.sends = [] { return QString(); };
        // Counts the request and answers false, as a share that did not go through. It holds a
        // pointer to the rig, so the rig must stay in place while the page lives.
        uses.share = [this](QString) -> QCoro::Task<bool> {
            ++shares;
            co_return false;
        };
        uses.temporaryFolder = dir.file(QStringLiteral("tmp"));
        stack = std::make_unique<PageStack>();
        page = new DiagnosticsScreen(std::move(uses), stack.get());
        stack->push(page, QStringLiteral("settings-diagnostics"));
        stack->resize(600, 1600);
        stack->show();
        settle(6);
    }
    // Gives nullptr when the page has no such row, which the tests use to check absence. Valid
    // only after open(), since page is null before.
    SettingsRowFrame* row(const QString& key) const { return page->findChild<SettingsRowFrame*>(key); }
};

TEST(DiagnosticsScreenTest, ARunThatEndedWithoutExitingShowsOnThePage) {
    ScreenRig rig;
    rig.watch->own().begin();
    // The uptime is 125 minutes in milliseconds, which the row must show as 2 h 5 min.
    rig.watch->own().beat(diagnosticsBeat(kAt, (2 * 60 + 5) * 60'000));
    rig.watch->own().begin();  // the next start finds no clean-exit mark
    rig.open();
    ASSERT_FALSE(rig.page->loading());
    SettingsRowFrame* bad = rig.row(QStringLiteral("diagnostics-bad-run-%1").arg(kAt));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->title(), QStringLiteral("The last run ended without exiting"));
    ASSERT_TRUE(bad->subtitle());
    EXPECT_TRUE(bad->subtitle()->endsWith(QStringLiteral(" · running for 2 h 5 min"))) << bad->subtitle()->toStdString();
    // A bad run alone is enough to take away the row that says there were no freezes.
    EXPECT_EQ(rig.row(QStringLiteral("diagnostics-freezes-none")), nullptr);
    EXPECT_NE(rig.row(QStringLiteral("diagnostics-show-files")), nullptr);
    EXPECT_EQ(rig.row(QStringLiteral("diagnostics-none")), nullptr);
}

TEST(DiagnosticsScreenTest, AnEmptyJournalShowsNoFreezesAndTheFormWithoutAWatchItsOwnRow) {
    ScreenRig rig;
    rig.open();
    EXPECT_NE(rig.row(QStringLiteral("diagnostics-freezes-none")), nullptr);
    EXPECT_NE(rig.row(QStringLiteral("diagnostics-show-files")), nullptr);
    // A second rig, so that the page without a watch has nothing in common with the first one.
    ScreenRig phone;
    phone.open(false);
    EXPECT_NE(phone.row(QStringLiteral("diagnostics-none")), nullptr);
    EXPECT_EQ(phone.row(QStringLiteral("diagnostics-show-files")), nullptr);
}

TEST(DiagnosticsScreenTest, RowsOfFreezesAndCrashes) {
    DiagnosticsState state;
    state.exits = std::vector<AppExit>{};
    // Freezes one second apart, newest first. Number 1 alone gets false, which gives it the title
    // of a freeze that never recovered.
    for (int i = 0; i < 25; ++i)
        state.watchdogLog.freezes.push_back(
            FreezeRecord{QDateTime::fromMSecsSinceEpoch(kAt - i * 1000), 7.5, i != 1, {{QStringLiteral("ws"), 3 << 20}}, {}, {}});
    state.watchdogLog.crashes = {CrashRecord{QDateTime::fromMSecsSinceEpoch(kAt), true, QStringLiteral("9"), {}, {}, {}},
                                 CrashRecord{QDateTime::fromMSecsSinceEpoch(kAt - 5), false, QStringLiteral("11"),
                                             QStringLiteral("libx"), {}, {}}};
    const AppLocalizations en = AppLocalizations::forRussian(false);
    const std::vector<DiagnosticsRow> rows = diagnosticsDesktopRows(state, en);
    // 25 freezes are cut to 20 and one of the two crashes is left out, which makes 21 rows. The
    // crash comes last although it is newer than all freezes but the first: the kinds follow one
    // another and are not merged by time.
    ASSERT_EQ(rows.size(), 21u);  // the 20 newest freezes, the crash not while quitting
    // 7.5 seconds are rounded up to 8, and 3 << 20 bytes are shown as 3 MB.
    EXPECT_EQ(rows[0].title, QStringLiteral("Froze for 8 s"));
    EXPECT_TRUE(rows[0].subtitle.endsWith(QStringLiteral(" · memory 3 MB")));
    EXPECT_EQ(rows[1].title, QStringLiteral("Froze and was closed before it recovered"));
    EXPECT_EQ(rows[20].key, QStringLiteral("diagnostics-crash-%1").arg(kAt - 5));
    EXPECT_EQ(rows[20].title, QStringLiteral("App crash (code 11)"));
    EXPECT_TRUE(rows[20].subtitle.endsWith(QStringLiteral(" · libx")));
    const std::vector<DiagnosticsRow> ru = diagnosticsDesktopRows(state, AppLocalizations::forRussian(true));
    EXPECT_EQ(ru[0].title, QStringLiteral("Зависание на 8 с"));
}

TEST(DiagnosticsReportTest, SectionsAppearOnlyWithText) {
    struct Case {
        const char* name;
        QString desktop, memory, sends, errors;
        QString expected;
    };
    // The heading stands even with no section after it. A section adds an empty line, its title,
    // the text and a line end, and one with empty text adds nothing, not even its title.
    const QString head = QStringLiteral("Tolm by Vantor 2.1.64 (112)\nmacos X\n\n");
    const Case cases[] = {
        {"all empty", {}, {}, {}, {}, head},
        {"desktop and errors", QStringLiteral("folder /d"), {}, {}, QStringLiteral("e1\ne2"),
         head + QStringLiteral("\n=== macos\nfolder /d\n\n=== errors\ne1\ne2\n")},
        {"memory and sends", {}, QStringLiteral("rss 1 MB"), QStringLiteral("ms; row"), {},
         head + QStringLiteral("\n=== memory\nrss 1 MB\n\n=== sends\nms; row\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diagnosticsReport(QStringLiteral("macos X"), {}, c.desktop, c.memory, c.sends, c.errors), c.expected)
            << c.name;
}

TEST(DiagnosticsScreenTest, SharingWritesTheReportAndSaysSharingFailed) {
    ScreenRig rig;
    rig.watch->own().begin();
    // "ending" marks a crash during quitting: it gets no row on the page but must still be found
    // in the report.
    appendText(rig.watch->own().freezesFile(),
               QByteArray(R"({"event":"crash","time":1767000000000,"code":"6","ending":true})") + "\n");
    rig.open();
    EXPECT_EQ(rig.row(QStringLiteral("diagnostics-crash-%1").arg(kAt)), nullptr);  // while quitting: report only
    SettingsRowFrame* share = rig.row(QStringLiteral("diagnostics-share"));
    ASSERT_NE(share, nullptr);
    QTest::mouseClick(share, Qt::LeftButton, {}, QPoint(share->width() / 2, share->height() / 2));
    settle(6);
    EXPECT_EQ(rig.shares, 1);
    // The report is written before sharing is tried and is still there after the share answered
    // false.
    QFile file(rig.page->reportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(report.startsWith(QStringLiteral("Tolm by Vantor 2.1.64 (112)\nmacos ")));
    EXPECT_TRUE(report.contains(QStringLiteral("\n=== macos\nfolder ")));
    EXPECT_TRUE(report.contains(QStringLiteral(", while quitting")));
    EXPECT_TRUE(report.contains(QStringLiteral("\n=== memory\nrss 10.0 MB\n")));
    // The rig's sends function returns an empty text and its error log has no entries, so both
    // sections are missing.
    EXPECT_FALSE(report.contains(QStringLiteral("=== sends")));
    EXPECT_FALSE(report.contains(QStringLiteral("=== errors")));
    // Neither the group nor others may read the report; the mask picks out just those two bits.
    EXPECT_EQ(QFile::permissions(rig.page->reportPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(DiagnosticsScreenTest, TheSettingsOpenTheDiagnosticsPage) {
    ASSERT_TRUE(settingsPageBuilt(SettingsPage::diagnostics));
    ProviderScope scope{{}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    QWidget* page = settingsPageMaker(SettingsPage::diagnostics)(scope.container(), stack);
    settle(4);
    // Gives nullptr if the maker built a page of another class, so the check below covers the type
    // as well.
    auto* screen = qobject_cast<DiagnosticsScreen*>(page);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->loading());
    // No run watch in this container: the form without a journal.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("diagnostics-none")), nullptr);
}

} // namespace
} // namespace diagnostics_screen_cases
} // namespace tolm
