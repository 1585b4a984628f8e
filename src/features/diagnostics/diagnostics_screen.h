#pragma once
// The diagnostics page: how earlier runs ended (runs that ended without
// exiting, freezes, crashes) and one text report to share. It reads once,
// when it opens. Element keys: "diagnostics-screen", "diagnostics-none",
// "diagnostics-share", "diagnostics-bad-run-<ms>", "diagnostics-freeze-<ms>",
// "diagnostics-crash-<ms>", "diagnostics-freezes-none",
// "diagnostics-show-files".

#include "base/task_scope.h"
#include "data/diagnostics/run_journal.h"
#include "features/diagnostics/diagnostics.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class AppLocalizations;
class ErrorLog;
class GroupedScaffold;
class ProviderContainer;
class RunWatch;

struct DiagnosticsState {
    std::optional<std::vector<AppExit>> exits;  // none while loading
    QString errors;
    std::vector<Heartbeat> badRuns;  // newest first
    WatchdogLog watchdogLog;
    std::vector<DumpFile> dumps;
};

// One row of the "Freezes and crashes" card.
struct DiagnosticsRow {
    QString key;
    QString title;
    QString subtitle;
    bool operator==(const DiagnosticsRow&) const = default;
};

inline constexpr std::size_t kDiagnosticsShownFreezes = 20;

// The card's rows before "Show files": bad runs, the 20 newest freezes, the
// crashes that did not happen while quitting; "No freezes recorded" when
// there is none of them.
std::vector<DiagnosticsRow> diagnosticsDesktopRows(const DiagnosticsState& state, const AppLocalizations& l10n);

class DiagnosticsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::shared_ptr<RunWatch> watch;  // none: the form without a run journal
        std::shared_ptr<ErrorLog> errors;
        std::shared_ptr<ExitReader> exits;
        std::function<QString()> memory;  // the memory report at that moment
        std::function<QString()> sends;   // the send timings' section
        // Hands the report file to the system's sharing; false when it cannot.
        std::function<QCoro::Task<bool>(QString path)> share;
        // Opens the folder in the file manager; its answer is not used.
        std::function<QCoro::Task<bool>(QString folder)> openFolder;
        QString temporaryFolder;  // a private folder of this user
    };
    static Uses usesOf(ProviderContainer& container);

    explicit DiagnosticsScreen(Uses uses, QWidget* parent = nullptr);
    ~DiagnosticsScreen() override;

    const DiagnosticsState& state() const { return state_; }
    bool loading() const { return !state_.exits.has_value(); }
    // The report as sharing would write it now.
    QString report() const;
    QString reportPath() const;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> shareReport();
    void rebuild();
    QCoro::Task<void> showFiles();
    QString desktopReport() const;

    Uses uses_;
    DiagnosticsState state_;
    GroupedScaffold* scaffold_ = nullptr;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
