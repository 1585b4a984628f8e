#pragma once
// Turns the device's network availability, the sync loop's status and an
// on-demand check of the home server into one calm ConnectionStatus: a lost
// network is believed only after 400 ms, a drop from connected is shown only
// when it lasts 1500 ms, and a long poll that waits quietly for a second
// with the server reachable counts as connected.

#include "base/feed.h"
#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "content/model_enums.h"
#include "content/model_enums.h"
#include "base/clock.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tolm {

// The phases of one sync request as the sync loop reports them.
enum class SyncStatus {
    waitingForResponse,  // the request was sent
    processing,          // the answer arrived and is being applied
    cleaningUp,          // applied; finishing up
    finished,            // done
    error,               // the request failed
};

class ConnectionMonitor {
public:
    // Answers whether the home server answers; a failure counts as no.
    using ServerCheck = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds lossDelay{400};
    static constexpr std::chrono::milliseconds holdDelay{1500};
    static constexpr std::chrono::milliseconds quietDelay{1000};
    static constexpr std::chrono::milliseconds checkTimeout{10000};

    explicit ConnectionMonitor(ServerCheck serverCheck,
                               std::shared_ptr<Clock> clock = SystemClock::shared());
    ~ConnectionMonitor();
    ConnectionMonitor(const ConnectionMonitor&) = delete;
    ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

    // Every status shown after the initial one; shown() is the current one.
    EventStream<ConnectionStatus>& changes() { return changes_; }
    ConnectionStatus shown() const { return shown_; }

    void networkChanged(bool available);
    // longPoll: the client already holds a sync token (an incremental sync).
    void syncStarted(bool longPoll);
    void syncAnswered();
    void syncSucceeded();
    void syncFailed();
    // Maps one status of the sync loop onto the four sync inputs.
    void syncStatusChanged(SyncStatus status, bool longPoll);

    // Ends the monitor: timers stop, inputs are ignored, nothing more is shown.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    ConnectionStatus derived() const;
    void update();
    void show(ConnectionStatus status);
    void networkLost();
    void askServer();
    QCoro::Task<> runCheck(std::uint64_t generation);
    void checkAnswered(std::uint64_t generation, bool answer);
    void dropCheck();
    void serverAnswered();
    void waitForQuiet();

    ServerCheck serverCheck_;
    std::shared_ptr<Clock> clock_;
    EventStream<ConnectionStatus> changes_;
    ConnectionStatus shown_ = ConnectionStatus::connecting;
    bool networkUp_ = true;
    bool confirmed_ = false;
    bool serverReachable_ = false;
    bool longPoll_ = false;
    bool quickReturnUsed_ = false;
    bool disposed_ = false;
    std::uint64_t checkGeneration_ = 0;
    bool checking_ = false;
    std::unique_ptr<TimerHandle> lossTimer_;
    std::unique_ptr<TimerHandle> holdTimer_;
    std::unique_ptr<TimerHandle> quietTimer_;
    std::unique_ptr<TimerHandle> checkTimer_;  // the server check's time-out
    // Answers of a check in flight reach the monitor only while it lives.
    TaskScope tasks_;
};

} // namespace tolm
