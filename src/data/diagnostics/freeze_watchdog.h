#pragma once
// The freeze watchdog: a thread of its own, with its own event loop, that the
// UI thread pings every second. When the pings stop for 5 s it appends a
// "freeze" line to freezes.log, again at 60 s, and an "end" line with the
// freeze's length once they resume. The two threads share no state: pings
// and the stop are events posted to the worker.

#include <chrono>
#include <memory>

#include <QString>

class QThread;

namespace tolm {

class FreezeWatchdogWorker;

class FreezeWatchdog {
public:
    struct Thresholds {
        std::chrono::milliseconds freezeAfter{5000};
        std::chrono::milliseconds longAfter{60000};
        std::chrono::milliseconds tick{500};
    };

    FreezeWatchdog();
    explicit FreezeWatchdog(Thresholds thresholds);
    ~FreezeWatchdog();
    FreezeWatchdog(const FreezeWatchdog&) = delete;
    FreezeWatchdog& operator=(const FreezeWatchdog&) = delete;

    // Starts the worker, which appends to folder/freezes.log; false when the
    // thread did not start.
    bool start(const QString& folder);
    // One ping from the UI thread; nothing before start or after stop.
    void alive();
    // Stops the worker and waits for its thread to end.
    void stop();
    bool running() const { return worker_ != nullptr; }

private:
    Thresholds thresholds_;
    std::unique_ptr<QThread> thread_;
    FreezeWatchdogWorker* worker_ = nullptr;  // lives on thread_, deleted there
};

} // namespace tolm
