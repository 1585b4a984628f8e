/*
 * On its first call diagnosticsSample writes two journal files into a temporary folder, and on
 * each call it opens a new page over them. SampleJournalWatch links the two: it builds its
 * RunJournal on that folder and lends it to the page. The folder is static, so it outlasts the
 * pages and is removed when the program ends.
 */
#pragma once
// The diagnostics page over a journal of fixed records: a run that ended
// without exiting, a freeze that ended and one the app was closed in.

#include "features/diagnostics/diagnostics_screen.h"
#include "features/diagnostics/run_watch.h"
#include "platform/error_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tolm::screens {

class SampleJournalWatch final : public RunWatch {
public:
    explicit SampleJournalWatch(QString folder) : journal_(std::move(folder)) {}
    QCoro::Task<void> ending() override { co_return; }
    // The pointer leads into this object and is valid only as long as the watch; the page gets the
    // watch as a shared pointer.
    const RunJournal* journal() const override { return &journal_; }

private:
    RunJournal journal_;
};

inline QWidget* diagnosticsSample(QWidget* parent) {
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("diagnostics"));
    static bool written = false;
    // A second call in the same process finds the files in place and leaves them as they are.
    if (!written) {
        written = true;
        QDir().mkpath(folder);
        QFile bad(folder + QStringLiteral("/bad_runs.jsonl"));
        if (bad.open(QIODevice::WriteOnly))
            bad.write(R"({"time":1766997000000,"started":1766989200000,"version":"2.1.64","build":"112",)"
                      R"("rss":434110464,"frames":{"count":0,"slow":0,"build_avg":0,"build_max":0,"raster_avg":0,"raster_max":0}})"
                      "\n");
        // The first two records carry the same start, 1766950000000, which joins the end to its
        // freeze. The third, started at 1766900000000, has no end record and is the freeze the app
        // was closed in.
        QFile freezes(folder + QStringLiteral("/freezes.log"));
        if (freezes.open(QIODevice::WriteOnly))
            freezes.write(R"({"event":"freeze","start":1766950000000,"after":5.2,"ws":398458880})"
                          "\n"
                          R"({"event":"end","start":1766950000000,"seconds":7.5,"ws":398458880})"
                          "\n"
                          R"({"event":"freeze","start":1766900000000,"after":60.1,"ws":512000000})"
                          "\n");
    }
    DiagnosticsScreen::Uses uses;
    uses.watch = std::make_shared<SampleJournalWatch>(folder);
    uses.errors = std::make_shared<ErrorLog>(std::nullopt);
    uses.exits = std::make_shared<NoExitReader>();
    auto* page = new DiagnosticsScreen(std::move(uses), parent);
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return page;
}

} // namespace tolm::screens
