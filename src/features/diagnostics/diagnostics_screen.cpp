/*
 * Shows how earlier runs ended and turns the same data into a text report to share. The
 * constructor draws the page in its loading form and starts load(), which gathers exits, errors
 * and journal data, replaces the state in one step and has rebuild() draw the page again. Sharing
 * combines that loaded state with memory and send figures taken at that moment, writes the file,
 * fills the clipboard and then calls the share function. Waiting work runs through tasks_, and its
 * cancellation is passed on, unlike other errors.
 */
#include "features/diagnostics/diagnostics_screen.h"

#include "features/diagnostics/run_watch.h"
#include "features/diagnostics/send_timings.h"
#include "l10n/app_localizations.h"
#include "platform/error_log.h"
#include "platform/app_places.h"
#include "widgets/chat_pane.h"
#include "widgets/memory_host.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

QString diagnosticsDate(const QDateTime& time, const AppLocalizations& l10n) {
    return QLocale(l10n.localeName()).toString(time, l10n.text("diagnosticsDateFormat"));
}

// The shift divides by 1048576 and drops the remainder, so 157286400 bytes show as 150. A missing
// figure gives an empty string, which diagnosticsJoined() leaves out.
QString diagnosticsMemoryPart(std::optional<std::int64_t> bytes, const AppLocalizations& l10n) {
    if (!bytes) return {};
    return l10n.textWith("diagnosticsMemory", {{"mb", QString::number(*bytes >> 20)}});
}

// A missing key gives no value instead of 0, which lets the callers try another figure.
std::optional<std::int64_t> diagnosticsNumber(const ProcessNumbers& numbers, const char* key) {
    auto it = numbers.find(QString::fromLatin1(key));
    if (it == numbers.end()) return std::nullopt;
    return it->second;
}

// Skips empty parts so no separator is left hanging: "a", "" and "b" become "a · b".
QString diagnosticsJoined(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty()) kept << part;
    return kept.join(QStringLiteral(" · "));
}

} // namespace

std::vector<DiagnosticsRow> diagnosticsDesktopRows(const DiagnosticsState& state, const AppLocalizations& l10n) {
    std::vector<DiagnosticsRow> rows;
    for (const Heartbeat& run : state.badRuns) {
        // A negative running time counts as 0. For example, 7500000 ms is 125 minutes, shown as 2
        // hours and 5 minutes.
        const std::int64_t minutes = std::max<std::int64_t>(run.uptimeMs(), 0) / 60000;
        // The first figure present wins: "private", then "ws", then the rss of the heartbeat.
        // Freezes below have only the first two to try.
        std::optional<std::int64_t> bytes = diagnosticsNumber(run.process, "private");
        if (!bytes) bytes = diagnosticsNumber(run.process, "ws");
        if (!bytes) bytes = run.rss;
        rows.push_back({QStringLiteral("diagnostics-bad-run-%1").arg(run.time.toMSecsSinceEpoch()),
                        l10n.text("diagnosticsBadRun"),
                        diagnosticsJoined({diagnosticsDate(run.time, l10n),
                                           l10n.textWith("diagnosticsRunningFor", {{"hours", QString::number(minutes / 60)},
                                                                                   {"minutes", QString::number(minutes % 60)}}),
                                           diagnosticsMemoryPart(bytes, l10n)})});
    }
    const auto& freezes = state.watchdogLog.freezes;
    // Nothing is sorted here: the cap keeps the front of the list, so the log must hold its newest
    // freezes first.
    for (std::size_t i = 0; i < freezes.size() && i < kDiagnosticsShownFreezes; ++i) {
        const FreezeRecord& f = freezes[i];
        std::optional<std::int64_t> bytes = diagnosticsNumber(f.numbers, "private");
        if (!bytes) bytes = diagnosticsNumber(f.numbers, "ws");
        // The length is rounded to whole seconds, 2.5 giving 3, and is used only for a freeze that
        // ended.
        const QString title =
            f.ended ? l10n.textWith("diagnosticsFrozeFor", {{"seconds", QString::number(std::llround(f.seconds))}})
                    : l10n.text("diagnosticsFrozeUnrecovered");
        rows.push_back({QStringLiteral("diagnostics-freeze-%1").arg(f.start.toMSecsSinceEpoch()), title,
                        diagnosticsJoined({diagnosticsDate(f.start, l10n), diagnosticsMemoryPart(bytes, l10n)})});
    }
    for (const CrashRecord& c : state.watchdogLog.crashes) {
        // Crashes while quitting are left out of the card only; the full log still goes to
        // desktopRunReport().
        if (c.ending) continue;
        rows.push_back({QStringLiteral("diagnostics-crash-%1").arg(c.time.toMSecsSinceEpoch()),
                        l10n.textWith("diagnosticsCrash", {{"code", c.code}}),
                        diagnosticsJoined({diagnosticsDate(c.time, l10n), c.module.value_or(QString())})});
    }
    if (rows.empty())
        rows.insert(rows.begin(), DiagnosticsRow{QStringLiteral("diagnostics-freezes-none"), l10n.text("diagnosticsNoFreezes"), {}});
    return rows;
}

// The scaffold must exist before rebuild(), which puts the body into it. Drawing before load()
// starts gives the page content while the reads are waiting.
DiagnosticsScreen::DiagnosticsScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("diagnostics-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("settingsDiagnostics"), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });
    column->addWidget(scaffold_);
    rebuild();
    tasks_.spawn(load());
}

DiagnosticsScreen::~DiagnosticsScreen() = default;

// Collects everything in a local state, so the page and the report never see a half-read one. A
// source that is missing or fails leaves its part empty and does not stop the others.
QCoro::Task<void> DiagnosticsScreen::load() {
    DiagnosticsState next;
    std::vector<AppExit> exits;
    if (uses_.exits) {
        try {
            exits = co_await tasks_.run(uses_.exits->exits());
        } catch (const TaskCancelled&) {
            // Passed on ahead of the catch-all, which would otherwise swallow the cancellation and
            // let the load run on to rebuild().
            throw;
        } catch (...) {
        }
    }
    // Set even when there is no reader or it failed: an empty list means loaded, while no value
    // means loading, so leaving it unset would keep the page busy for good.
    next.exits = std::move(exits);
    if (uses_.errors) {
        try {
            next.errors = co_await tasks_.run(uses_.errors->read());
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
    }
    if (uses_.watch) {
        if (const RunJournal* journal = uses_.watch->journal()) {
            next.badRuns = journal->badRuns();
            next.watchdogLog = journal->watchdog();
            next.dumps = journal->dumps();
        }
    }
    state_ = std::move(next);
    rebuild();
}

// Makes the whole body anew from state_ and hands it to the scaffold once filled. The presence of
// uses_.watch, not of its journal, picks between the two forms of the page.
void DiagnosticsScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    scaffold_->setBusy(loading());
    auto* list = new GroupedList(scaffold_);
    list->add(new SectionGap(list));
    if (!uses_.watch) {
        list->add(new SectionHeader(l10n.text("diagnosticsLastFaults"), list));
        auto* card = list->add(new SectionCard(std::nullopt, list));
        // The loading check comes first because exits holds no value until load() is done.
        if (!loading() && state_.exits->empty())
            card->add(new SettingsRow(l10n.text("diagnosticsNoFaults")))->setObjectName(QStringLiteral("diagnostics-none"));
    } else {
        list->add(new SectionHeader(l10n.text("diagnosticsFreezesAndCrashes"), list));
        auto* card = list->add(new SectionCard(64, list));
        for (const DiagnosticsRow& row : diagnosticsDesktopRows(state_, l10n)) {
            // An empty subtitle is passed as no value, so the row is made without one.
            auto* shown = card->add(new SettingsRow(row.title, row.subtitle.isEmpty() ? std::nullopt : std::optional(row.subtitle)));
            shown->setObjectName(row.key);
        }
        auto* files = card->add(new SettingsRow(l10n.text("diagnosticsShowFiles")));
        files->setObjectName(QStringLiteral("diagnostics-show-files"));
        files->setTitleColor(theme.colors.accent);
        files->setOnTap([this] { tasks_.spawn(showFiles()); });
        list->add(new SectionNote(l10n.text("diagnosticsDesktopNote"), list));
    }
    list->add(new SectionGap(list));
    auto* shareCard = list->add(new SectionCard(std::nullopt, list));
    auto* share = shareCard->add(new SettingsRow(l10n.text("diagnosticsShare")));
    share->setObjectName(QStringLiteral("diagnostics-share"));
    share->setTitleColor(theme.colors.accent);
    // Until loading is done the row has no tap action, as a report shared then would lack the
    // exits, errors and journal data.
    if (!loading()) share->setOnTap([this] { tasks_.spawn(shareReport()); });
    if (!uses_.watch) list->add(new SectionNote(l10n.text("diagnosticsPhoneNote"), list));
    scaffold_->setBody(list);
}

// Without a watch or a journal this is empty, and diagnosticsReport() then leaves the section out.
QString DiagnosticsScreen::desktopReport() const {
    if (!uses_.watch) return {};
    const RunJournal* journal = uses_.watch->journal();
    if (!journal) return {};
    return desktopRunReport(state_.badRuns, state_.dumps, journal->folder(), uses_.watch->last(), state_.watchdogLog);
}

// A memory source that throws costs only its own section. Memory and sends are asked at each call,
// while the other parts come from the state read when the page opened.
QString DiagnosticsScreen::report() const {
    QString memory;
    if (uses_.memory) {
        try {
            memory = uses_.memory();
        } catch (...) {
        }
    }
    return diagnosticsReport(diagnosticsPlatformLine(), state_.exits.value_or(std::vector<AppExit>{}), desktopReport(),
                             memory, uses_.sends ? uses_.sends() : QString(), state_.errors);
}

QString DiagnosticsScreen::reportPath() const {
    return uses_.temporaryFolder + QLatin1Char('/') + QString::fromLatin1(kDiagnosticsReportFile);
}

// The flag turns true only when the share function says so. A failed folder, write or commit, or
// an exception, ends in the same notice at the bottom.
QCoro::Task<void> DiagnosticsScreen::shareReport() {
    bool ok = false;
    try {
        const QString text = report();
        // A private folder of this user: the report never lands at a fixed
        // name in the shared temporary folder.
        if (QDir().mkpath(uses_.temporaryFolder)) {
            // mkpath() also succeeds for a folder that already exists, so the permissions are set
            // again at each share.
            QFile::setPermissions(uses_.temporaryFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // The text goes to a temporary file that takes the final name only at commit(), so a
            // failed write leaves an earlier report whole.
            QSaveFile file(reportPath());
            if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
                // Comes after commit(), since only then does the new file bear this name.
                QFile::setPermissions(reportPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                // The desktop has no sharing sheet: the text goes to the
                // clipboard too, ready to paste.
                if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
                if (uses_.share) ok = co_await tasks_.run(uses_.share(reportPath()));
            }
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        ok = false;
    }
    // Reached after ordinary failures but not after a cancellation, which has left the function by
    // then, so no notice is raised on a page that is going away.
    if (!ok) showSnack(this, AppLocalizations::of(this).text("diagnosticsShareFailed"));
}

// Returns without a notice when there is no journal folder to open or no function to open it with.
QCoro::Task<void> DiagnosticsScreen::showFiles() {
    if (!uses_.watch || !uses_.openFolder) co_return;
    const RunJournal* journal = uses_.watch->journal();
    if (!journal) co_return;
    try {
        co_await tasks_.run(uses_.openFolder(journal->folder()));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // A folder that does not open changes nothing on the page.
    }
}

// Leaves share and openFolder empty for the caller to set. Without openFolder, showFiles() does
// nothing; without share, shareReport() still writes the file and fills the clipboard, then shows
// the failure notice.
DiagnosticsScreen::Uses DiagnosticsScreen::usesOf(ProviderContainer& container) {
    Uses uses;
    uses.watch = container.read(runWatchProvider);
    uses.errors = container.read(errorLogProvider);
    uses.exits = container.read(exitReaderProvider);
    uses.sends = [] { return SendTimings::shared().report(); };
    uses.memory = memoryReportSource(container.read(memoryLogProvider));
    uses.temporaryFolder = AppPlaces::cacheSubfolder(QStringLiteral("temporary"));
    return uses;
}

} // namespace tolm
