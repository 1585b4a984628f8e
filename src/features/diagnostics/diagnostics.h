#pragma once
// What the diagnostics page needs besides the run journal: the operating
// system's exit records (none on this desktop) and the report builder.

#include "base/registry/registry.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tolm {

struct MemoryLog;

// How an earlier run ended, as a phone's system keeps it; never made here.
struct AppExit {
    bool operator==(const AppExit&) const = default;
};

class ExitReader {
public:
    virtual ~ExitReader() = default;
    virtual QCoro::Task<std::vector<AppExit>> exits() = 0;
};

class NoExitReader final : public ExitReader {
public:
    QCoro::Task<std::vector<AppExit>> exits() override { co_return std::vector<AppExit>{}; }
};

extern const Provider<std::shared_ptr<ExitReader>> exitReaderProvider;

inline constexpr auto kDiagnosticsAppLine = "Tolm by Vantor 2.1.64 (112)";
inline constexpr auto kDiagnosticsReportFile = "tolm-diagnostics.txt";

// The report: the app line, the platform line, then each non-empty section
// (desktop, memory, sends, errors) under its header. It holds only what the
// sections hold: no tokens, passwords, message texts or keys.
QString diagnosticsReport(const QString& platform, const std::vector<AppExit>& exits, const QString& desktop,
                          const QString& memory, const QString& sends, const QString& errors);

// The memory report of the process at each call (its size and the memory
// log), for the report and the heartbeats.
std::function<QString()> memoryReportSource(std::shared_ptr<MemoryLog> log);

// The operating-system line of the report: this system's name and version.
QString diagnosticsPlatformLine();

} // namespace tolm
