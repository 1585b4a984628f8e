#pragma once
// The on-disk memory of how the app's runs went: the running app's last
// heartbeat (heartbeat.json), the mark of an orderly quit (clean_exit), the
// last heartbeats of runs that ended without it (bad_runs.jsonl), the freeze
// watchdog's lines (freezes.log) and crash dumps (*.dmp). Every operation
// swallows its file errors: diagnostics never disturb the app.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

using ProcessNumbers = std::map<QString, std::int64_t>;

struct FrameStats {
    std::int64_t count = 0;
    std::int64_t slow = 0;
    double buildAvg = 0;
    double buildMax = 0;
    double rasterAvg = 0;
    double rasterMax = 0;

    bool operator==(const FrameStats&) const = default;
    nlohmann::ordered_json toJson() const;
    static FrameStats of(const nlohmann::json& json);
    QString describe() const;
};

struct Heartbeat {
    QDateTime time;
    QDateTime started;
    QString version;
    QString build;
    std::optional<std::int64_t> rss;
    std::optional<std::int64_t> maxRss;
    ProcessNumbers process;
    FrameStats frames;
    QString memory;
    std::vector<Heartbeat> trend;

    bool operator==(const Heartbeat&) const = default;
    std::int64_t uptimeMs() const { return started.msecsTo(time); }
    Heartbeat compact() const;
    nlohmann::ordered_json toJson() const;
    static std::optional<Heartbeat> of(const nlohmann::json& json);
    static std::optional<Heartbeat> parse(const QByteArray& text);
    QString describe() const;
};

struct FreezeRecord {
    QDateTime start;
    double seconds = 0;
    bool ended = false;
    ProcessNumbers numbers;
    std::optional<QString> dump;
    std::optional<QString> noDump;

    bool operator==(const FreezeRecord&) const = default;
    QString describe() const;
};

struct CrashRecord {
    QDateTime time;
    bool ending = false;
    QString code = QStringLiteral("?");
    std::optional<QString> module;
    std::optional<QString> dump;
    ProcessNumbers numbers;

    bool operator==(const CrashRecord&) const = default;
    QString describe() const;
};

struct WatchdogLog {
    std::vector<FreezeRecord> freezes;  // newest first
    std::vector<CrashRecord> crashes;   // newest first

    static WatchdogLog parse(const QStringList& lines);
};

struct DumpFile {
    QString name;
    std::int64_t size = 0;
    QDateTime modified;

    bool operator==(const DumpFile&) const = default;
};

class RunJournal {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kKeptBadRuns = 5;
    static constexpr int kKeptFreezeLines = 400;

    explicit RunJournal(QString folder, Clock clock = &QDateTime::currentDateTime);

    const QString& folder() const { return folder_; }
    QString heartbeatFile() const;
    QString cleanExitFile() const;
    QString badRunsFile() const;
    QString freezesFile() const;

    // At start: the previous run's heartbeat when it left no clean-exit
    // mark (kept in bad_runs.jsonl), else none. Never fails.
    std::optional<Heartbeat> begin();
    // Replaces heartbeat.json through a temporary file and a rename, so a
    // reader sees the old heartbeat or the new one, never half of one.
    void beat(const Heartbeat& heartbeat);
    void markCleanExit();

    std::vector<Heartbeat> badRuns() const;  // newest first
    WatchdogLog watchdog() const;
    std::vector<DumpFile> dumps() const;  // newest first

    // The lines of file that hold more than white space; empty when unreadable.
    static QStringList lines(const QString& file);

private:
    void keepBadRun(const Heartbeat& heartbeat);
    void trimFreezes();

    QString folder_;
    Clock clock_;
};

// One freezes.log line, as the watchdog writes it: the JSON text and "\n".
QByteArray watchdogLine(const nlohmann::ordered_json& line);

// The "=== macos" section of the diagnostics report.
QString desktopRunReport(const std::vector<Heartbeat>& badRuns, const std::vector<DumpFile>& dumps,
                         const QString& folder, const std::optional<Heartbeat>& current, const WatchdogLog& log);

} // namespace tolm
