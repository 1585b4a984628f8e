/*
 * Tallies window frames between heartbeats and writes a periodic state snapshot to the run
 * journal, next to a watchdog that has to be pinged. startRunWatch() builds the watch and hands it
 * out only if start() succeeded; from then on two timers drive the ping and beat(), while the
 * frame source feeds the counter that beat() empties. Control ends in ending(), which tears these
 * sources down before it writes the exit mark, so that no heartbeat follows the mark.
 */
#include "features/diagnostics/run_watch.h"

#include "data/diagnostics/freeze_watchdog.h"
#include "features/diagnostics/send_timings.h"
#include "platform/error_log.h"
#include "platform/process_size.h"

#include <QTimer>

#include <algorithm>

namespace tolm {

namespace {

constexpr std::int64_t kSlowFrameMicros = 33000;
constexpr std::size_t kKeptHistory = 11;

} // namespace

void FrameCounter::add(std::int64_t build, std::int64_t raster) {
    ++count;
    buildSum += build;
    rasterSum += raster;
    buildMax = std::max(buildMax, build);
    rasterMax = std::max(rasterMax, raster);
    // One frame adds at most one here even when both parts are over: a build of 40000 with a
    // raster of 35000 counts once. Exactly 33000 is not slow.
    if (build > kSlowFrameMicros || raster > kSlowFrameMicros) ++slow;
}

// Hands out the tallies in milliseconds and starts over, so each heartbeat covers just the time
// since the one before. Builds of 10000 and 20000 give an average of 15.0 and a maximum of 20.0.
// Without frames the stats keep their defaults, which also avoids dividing by zero.
FrameStats FrameCounter::take() {
    FrameStats stats;
    if (count > 0) {
        stats.count = count;
        stats.slow = slow;
        stats.buildAvg = double(buildSum) / double(count) / 1000.0;
        stats.buildMax = double(buildMax) / 1000.0;
        stats.rasterAvg = double(rasterSum) / double(count) / 1000.0;
        stats.rasterMax = double(rasterMax) / 1000.0;
    }
    *this = FrameCounter{};
    return stats;
}

JournalRunWatch::JournalRunWatch(RunJournal journal, std::unique_ptr<FreezeWatchdog> watchdog)
    : JournalRunWatch(std::move(journal), std::move(watchdog), Links{}) {}

JournalRunWatch::JournalRunWatch(RunJournal journal, std::unique_ptr<FreezeWatchdog> watchdog, Links links)
    : journal_(std::move(journal)), watchdog_(std::move(watchdog)), links_(std::move(links)) {
    if (!links_.clock) links_.clock = &QDateTime::currentDateTime;
    if (!links_.rss) links_.rss = [] { return currentResidentBytes(); };
    if (!links_.maxRss) links_.maxRss = [] { return peakResidentBytes(); };
}

JournalRunWatch::~JournalRunWatch() {
    if (auto stop = std::exchange(stopFrames_, nullptr)) stop();
}

bool JournalRunWatch::start() {
    started_ = links_.clock();
    journal_.begin();
    // A watchdog that fails leaves no timers or frame filter running, so the caller can drop the
    // watch.
    if (!watchdog_->start(journal_.folder())) return false;
    pingTimer_ = std::make_unique<QTimer>();
    pingTimer_->setInterval(kPingEvery);
    QObject::connect(pingTimer_.get(), &QTimer::timeout, [this] { watchdog_->alive(); });
    pingTimer_->start();
    beatTimer_ = std::make_unique<QTimer>();
    beatTimer_->setInterval(kBeatEvery);
    QObject::connect(beatTimer_.get(), &QTimer::timeout, [this] { beat(); });
    beatTimer_->start();
    stopFrames_ = watchWindowFrames([this](const SendFrame& frame) { onFrame(frame.build, frame.raster); });
    beat();
    return true;
}

void JournalRunWatch::beat() {
    if (ended_) return;
    Heartbeat h;
    if (memorySource_) {
        try {
            h.memory = memorySource_();
        } catch (...) {
            // A failing source leaves this heartbeat without a memory report.
        }
    }
    h.time = links_.clock();
    h.started = started_;
    h.version = QString::fromLatin1(kVersion);
    h.build = QString::fromLatin1(kBuild);
    h.rss = links_.rss();
    h.maxRss = links_.maxRss();
    h.frames = counter_.take();
    const std::size_t from = history_.size() > kTrendLength ? history_.size() - kTrendLength : 0;
    // The trend is copied before the new heartbeat joins the history, so it holds earlier beats
    // only: with 11 kept, from is 1 and the trend takes the last 10.
    h.trend.assign(history_.begin() + std::ptrdiff_t(from), history_.end());
    history_.push_back(h.compact());
    if (history_.size() > kKeptHistory) history_.erase(history_.begin());
    last_ = h;
    journal_.beat(h);
}

QCoro::Task<void> JournalRunWatch::ending() {
    if (ended_) co_return;
    // Set before the teardown, so a second call returns at once and a beat() from here on writes
    // nothing.
    ended_ = true;
    pingTimer_.reset();
    beatTimer_.reset();
    if (auto stop = std::exchange(stopFrames_, nullptr)) stop();
    watchdog_->stop();
    journal_.markCleanExit();
}

QCoro::Task<std::shared_ptr<RunWatch>> startRunWatch(QString supportFolder) {
    try {
        auto watch = std::make_shared<JournalRunWatch>(RunJournal(supportFolder + QStringLiteral("/diagnostics")),
                                                       std::make_unique<FreezeWatchdog>());
        if (!watch->start()) co_return std::shared_ptr<RunWatch>();
        co_return std::static_pointer_cast<RunWatch>(watch);
    } catch (...) {
        // Diagnostics never stop the app.
        co_return std::shared_ptr<RunWatch>();
    }
}

const Provider<std::shared_ptr<ErrorLog>> errorLogProvider(
    QStringLiteral("errorLogProvider"), [](Ref&) { return std::make_shared<ErrorLog>(std::nullopt); });

const Provider<std::shared_ptr<RunWatch>> runWatchProvider(QStringLiteral("runWatchProvider"),
                                                           [](Ref&) { return std::shared_ptr<RunWatch>(); });

} // namespace tolm
