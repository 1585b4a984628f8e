#pragma once
// The run watch keeps the run journal current while the app runs: a
// heartbeat every 30 s, the freeze watchdog's ping every second, and the
// clean-exit mark at an orderly quit. A run that ends without the mark is
// found at the next start and shown on the diagnostics page.

#include "base/registry/registry.h"
#include "data/diagnostics/run_journal.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace tolm {

class ErrorLog;
class FreezeWatchdog;

class RunWatch {
public:
    virtual ~RunWatch() = default;
    // Once per run: stops the watch and writes the clean-exit mark.
    virtual QCoro::Task<void> ending() = 0;
    // The journal the diagnostics page reads; none for a watch without one.
    virtual const RunJournal* journal() const { return nullptr; }
    // The last heartbeat written.
    virtual std::optional<Heartbeat> last() const { return std::nullopt; }
    // The memory report each heartbeat carries; none clears it.
    virtual void setMemorySource(std::function<QString()> source) { (void)source; }
};

// Frame tallies since the last heartbeat (microseconds).
struct FrameCounter {
    std::int64_t count = 0;
    std::int64_t slow = 0;
    std::int64_t buildSum = 0;
    std::int64_t buildMax = 0;
    std::int64_t rasterSum = 0;
    std::int64_t rasterMax = 0;

    void add(std::int64_t build, std::int64_t raster);
    FrameStats take();
};

class JournalRunWatch final : public RunWatch {
public:
    static constexpr auto kVersion = "2.1.64";
    static constexpr auto kBuild = "112";
    static constexpr std::chrono::milliseconds kPingEvery{1000};
    static constexpr std::chrono::milliseconds kBeatEvery{30000};
    static constexpr std::size_t kTrendLength = 10;

    struct Links {
        RunJournal::Clock clock = &QDateTime::currentDateTime;
        std::function<std::optional<std::int64_t>()> rss;
        std::function<std::optional<std::int64_t>()> maxRss;
    };

    JournalRunWatch(RunJournal journal, std::unique_ptr<FreezeWatchdog> watchdog);
    JournalRunWatch(RunJournal journal, std::unique_ptr<FreezeWatchdog> watchdog, Links links);
    ~JournalRunWatch() override;

    // Reads the previous run's end, starts the watchdog and the timers and
    // writes the first heartbeat; false when the watchdog did not start.
    bool start();
    void beat();
    void onFrame(std::int64_t build, std::int64_t raster) { counter_.add(build, raster); }
    QCoro::Task<void> ending() override;

    const RunJournal* journal() const override { return &journal_; }
    std::optional<Heartbeat> last() const override { return last_; }
    void setMemorySource(std::function<QString()> source) override { memorySource_ = std::move(source); }
    const FreezeWatchdog& watchdog() const { return *watchdog_; }
    bool ended() const { return ended_; }

private:
    RunJournal journal_;
    std::unique_ptr<FreezeWatchdog> watchdog_;
    Links links_;
    std::function<QString()> memorySource_;
    std::vector<Heartbeat> history_;
    FrameCounter counter_;
    QDateTime started_;
    std::unique_ptr<QTimer> pingTimer_;
    std::unique_ptr<QTimer> beatTimer_;
    std::function<void()> stopFrames_;
    bool ended_ = false;
    std::optional<Heartbeat> last_;
};

// Starts the run journal in the folder "diagnostics" of supportFolder with
// the freeze watchdog; none when anything fails (the app runs without one).
QCoro::Task<std::shared_ptr<RunWatch>> startRunWatch(QString supportFolder);

// The error log the diagnostics screen reads; a log without a file by default.
extern const Provider<std::shared_ptr<ErrorLog>> errorLogProvider;
// The run watch; none by default.
extern const Provider<std::shared_ptr<RunWatch>> runWatchProvider;

} // namespace tolm
