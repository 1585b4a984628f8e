/*
 * Builds the plain text of the diagnostics report and supplies its platform line and memory
 * source, along with a default exit reader that finds no records.
 */
#include "features/diagnostics/diagnostics.h"

#include "widgets/memory_host.h"

#include <QStringList>
#include <QSysInfo>

namespace tolm {

const Provider<std::shared_ptr<ExitReader>> exitReaderProvider(
    QStringLiteral("exitReaderProvider"), [](Ref&) -> std::shared_ptr<ExitReader> { return std::make_shared<NoExitReader>(); });

// Empty sections lose their header too. With only errors filled, the platform line is followed by
// two blank lines, the errors header and the text.
QString diagnosticsReport(const QString& platform, const std::vector<AppExit>& exits, const QString& desktop,
                          const QString& memory, const QString& sends, const QString& errors) {
    (void)exits;  // this build has no form for an exit record: none is ever made
    QString out;
    out += QString::fromLatin1(kDiagnosticsAppLine) + QLatin1Char('\n');
    out += platform + QLatin1Char('\n');
    out += QLatin1Char('\n');
    const std::pair<const char*, const QString*> sections[] = {
        {"=== macos", &desktop}, {"=== memory", &memory}, {"=== sends", &sends}, {"=== errors", &errors}};
    for (const auto& [header, text] : sections) {
        if (text->isEmpty()) continue;
        out += QLatin1Char('\n');
        out += QString::fromLatin1(header) + QLatin1Char('\n');
        out += *text + QLatin1Char('\n');
    }
    return out;
}

std::function<QString()> memoryReportSource(std::shared_ptr<MemoryLog> log) {
    // The closure shares ownership of the log and reads the figures at each call, not when it is
    // made. Without a log, figures.log keeps its default.
    return [log] {
        MemoryFigures figures;
        figures.residentBytes = residentBytes();
        if (log) figures.log = *log;
        return memoryReport(figures);
    };
}

QString diagnosticsPlatformLine() {
    return QStringLiteral("macos ") + QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() +
           QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')');
}

} // namespace tolm
