/*
 * Measures how long the UI thread has been silent, from a worker object that lives on its own
 * QThread. alive() posts a ping to the worker, and the worker's timer calls tick(), which compares
 * the time since the last ping with the thresholds. begin(), ping() and tick() all run on the
 * worker's thread, so the freeze state needs no lock. start() posts begin() before it publishes
 * the worker to alive(), so the stopwatch runs before the first ping is handled.
 */
#include "data/diagnostics/freeze_watchdog.h"

#include "data/diagnostics/run_journal.h"
#include "platform/process_size.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <optional>

namespace tolm {

class FreezeWatchdogWorker final : public QObject {
public:
    FreezeWatchdogWorker(QString file, FreezeWatchdog::Thresholds thresholds)
        : file_(std::move(file)), thresholds_(thresholds) {}

    // On the worker thread, once it runs.
    void begin() {
        stopwatch_.start();
        lastPing_ = 0;
        // Created and started here rather than in the constructor, because a QTimer can only be
        // started from the thread it lives in.
        timer_ = new QTimer(this);
        timer_->setInterval(int(thresholds_.tick.count()));
        QObject::connect(timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_->start();
    }

    void ping() {
        const std::int64_t a = stopwatch_.elapsed();
        // A ping during a noted freeze closes it. The length counts from the last ping before the
        // freeze: pings at 10.0 s and 17.2 s give 7.2 seconds.
        if (frozeAt_) {
            nlohmann::ordered_json line;
            line["event"] = "end";
            line["start"] = start_;
            line["seconds"] = double(a - *frozeAt_) / 1000.0;
            write(std::move(line));
            frozeAt_.reset();
        }
        lastPing_ = a;
    }

private:
    void tick() {
        const std::int64_t a = stopwatch_.elapsed() - lastPing_;
        if (!frozeAt_ && a >= thresholds_.freezeAfter.count()) {
            frozeAt_ = lastPing_;
            longNoted_ = false;
            // Wall-clock time of the last ping, fixed once per freeze. The freeze's later lines
            // repeat it unchanged, since the log's reader joins them by this value.
            start_ = QDateTime::currentMSecsSinceEpoch() - a;
            writeFreeze(a);
        } else if (frozeAt_ && !longNoted_ && a >= thresholds_.longAfter.count()) {
            longNoted_ = true;
            writeFreeze(a);
        }
    }

    void writeFreeze(std::int64_t after) {
        nlohmann::ordered_json line;
        line["event"] = "freeze";
        line["start"] = start_;
        line["after"] = double(after) / 1000.0;
        write(std::move(line));
    }

    // Appends the line with the process's size; a failed write loses the line.
    void write(nlohmann::ordered_json line) {
        if (auto ws = currentResidentBytes()) line["ws"] = *ws;
        QFile file(file_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(watchdogLine(line));
        file.flush();
    }

    QString file_;
    FreezeWatchdog::Thresholds thresholds_;
    QElapsedTimer stopwatch_;
    QTimer* timer_ = nullptr;
    std::int64_t lastPing_ = 0;
    std::optional<std::int64_t> frozeAt_;
    std::int64_t start_ = 0;
    bool longNoted_ = false;
};

FreezeWatchdog::FreezeWatchdog() : FreezeWatchdog(Thresholds{}) {}
FreezeWatchdog::FreezeWatchdog(Thresholds thresholds) : thresholds_(thresholds) {}

FreezeWatchdog::~FreezeWatchdog() { stop(); }

bool FreezeWatchdog::start(const QString& folder) {
    if (worker_) return true;
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("freeze watchdog"));
    auto* worker = new FreezeWatchdogWorker(folder + QStringLiteral("/freezes.log"), thresholds_);
    worker->moveToThread(thread.get());
    // Qt still carries out deferred deletions as a thread finishes, so the worker is deleted on
    // its own thread before wait() returns.
    QObject::connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    if (!thread->isRunning()) {
        delete worker;
        return false;
    }
    QMetaObject::invokeMethod(worker, [worker] { worker->begin(); }, Qt::QueuedConnection);
    thread_ = std::move(thread);
    worker_ = worker;
    return true;
}

void FreezeWatchdog::alive() {
    if (FreezeWatchdogWorker* worker = worker_)
        QMetaObject::invokeMethod(worker, [worker] { worker->ping(); }, Qt::QueuedConnection);
}

void FreezeWatchdog::stop() {
    if (!thread_) return;
    // Cleared first so that alive() posts nothing more to the ending thread. A freeze still open
    // now gets no "end" line.
    worker_ = nullptr;
    thread_->quit();
    thread_->wait();
    thread_.reset();
}

} // namespace tolm
