/*
 * Reduces network, sync and server-check events to a few flags and derives the shown status from
 * them. Inputs change the flags and, where the status may differ, call update(), which shows the
 * result at once or holds a drop back; show() emits only real changes. Timers and the check
 * coroutine report back later, so their callbacks test the current state before acting.
 */
#include "data/connection_monitor.h"

#include <utility>

namespace tolm {
namespace {

bool running(const std::unique_ptr<TimerHandle>& timer) { return timer && timer->isActive(); }

void stop(std::unique_ptr<TimerHandle>& timer) {
    if (timer) timer->cancel();
}

} // namespace

ConnectionMonitor::ConnectionMonitor(ServerCheck serverCheck, std::shared_ptr<Clock> clock)
    : serverCheck_(std::move(serverCheck)),
      clock_(clock ? std::move(clock) : SystemClock::shared()) {}

ConnectionMonitor::~ConnectionMonitor() = default;

// The order is a ranking: a missing network outweighs everything, and a confirmed connection
// outweighs mere reachability.
ConnectionStatus ConnectionMonitor::derived() const {
    if (!networkUp_) return ConnectionStatus::waitingForNetwork;
    if (confirmed_) return ConnectionStatus::connected;
    if (serverReachable_) return ConnectionStatus::updating;
    return ConnectionStatus::connecting;
}

void ConnectionMonitor::update() {
    if (disposed_) return;
    const ConnectionStatus next = derived();
    const bool drop = next == ConnectionStatus::connecting || next == ConnectionStatus::updating;
    // Only connecting and updating are held back, and only while connected is shown; a lost
    // network appears at once. Recovery during the hold also lands here and cancels it.
    if (shown_ != ConnectionStatus::connected || !drop) {
        stop(holdTimer_);
        holdTimer_.reset();
        show(next);
        return;
    }
    // A drop from connected: show it only if it is still there after the hold.
    if (!running(holdTimer_))
        holdTimer_ = clock_->startTimer(holdDelay, [this] { show(derived()); });
}

void ConnectionMonitor::show(ConnectionStatus status) {
    if (disposed_ || status == shown_) return;
    shown_ = status;
    changes_.emit(status);
}

void ConnectionMonitor::networkChanged(bool available) {
    if (disposed_) return;
    if (available) {
        stop(lossTimer_);
        lossTimer_.reset();
        if (!networkUp_) {
            networkUp_ = true;
            update();
            askServer();
        }
        return;
    }
    // Repeated loss reports do not extend the delay. If the network returns in time, the timer is
    // cancelled and no flag has changed.
    if (networkUp_ && !running(lossTimer_))
        lossTimer_ = clock_->startTimer(lossDelay, [this] { networkLost(); });
}

void ConnectionMonitor::networkLost() {
    networkUp_ = false;
    longPoll_ = false;
    serverReachable_ = false;
    confirmed_ = false;
    stop(quietTimer_);
    // An answer still in flight belongs to the lost network and must not mark the server
    // reachable.
    dropCheck();
    update();
}

void ConnectionMonitor::syncStarted(bool longPoll) {
    if (disposed_) return;
    // Set before waitForQuiet() reads it; a sync that is no long poll never starts the quiet
    // timer.
    longPoll_ = longPoll;
    if (serverReachable_) waitForQuiet();
    else askServer();
}

// An arriving answer ends the quiet wait but confirms nothing until it has been applied.
void ConnectionMonitor::syncAnswered() {
    if (disposed_) return;
    longPoll_ = false;
    stop(quietTimer_);
}

void ConnectionMonitor::syncSucceeded() {
    if (disposed_) return;
    longPoll_ = false;
    stop(quietTimer_);
    stop(lossTimer_);
    lossTimer_.reset();
    serverReachable_ = true;
    confirmed_ = true;
    // A completed sync proves the network is there, whatever was last reported, so a pending loss
    // is cancelled too.
    networkUp_ = true;
    quickReturnUsed_ = false;
    dropCheck();
    update();
}

void ConnectionMonitor::syncFailed() {
    if (disposed_) return;
    longPoll_ = false;
    serverReachable_ = false;
    confirmed_ = false;
    stop(quietTimer_);
    update();
}

void ConnectionMonitor::syncStatusChanged(SyncStatus status, bool longPoll) {
    switch (status) {
    case SyncStatus::waitingForResponse: syncStarted(longPoll); break;
    case SyncStatus::processing: syncAnswered(); break;
    case SyncStatus::cleaningUp:
    // cleaningUp already counts as success; finished repeats it without a second emission.
    case SyncStatus::finished: syncSucceeded(); break;
    case SyncStatus::error: syncFailed(); break;
    }
}

void ConnectionMonitor::askServer() {
    if (checking_ || !networkUp_ || disposed_) return;
    // One check runs at a time, and its number lets checkAnswered() recognise late answers.
    checking_ = true;
    const std::uint64_t generation = ++checkGeneration_;

    // The first of the answer and the time-out decides; the other is dropped.
    checkTimer_ = clock_->startTimer(checkTimeout, [this, generation] { checkAnswered(generation, false); });
    if (!serverCheck_) {
        checkAnswered(generation, false);
        return;
    }
    tasks_.spawn(runCheck(generation));
}

// A throw, synchronous or not, counts as no.
QCoro::Task<> ConnectionMonitor::runCheck(std::uint64_t generation) {
    bool answer = false;
    try {
        auto check = tasks_.run(serverCheck_());
        answer = co_await std::move(check);
    } catch (const TaskCancelled&) {
        // A cancelled task gives no answer at all, so it must not be turned into a no.
        throw;
    } catch (...) {
        answer = false;
    }
    checkAnswered(generation, answer);
}

void ConnectionMonitor::checkAnswered(std::uint64_t generation, bool answer) {
    // After a time-out checking_ is false, which drops the late answer; once a newer check runs,
    // the number does.
    if (generation != checkGeneration_ || !checking_ || disposed_) return;
    stop(checkTimer_);
    checking_ = false;
    // A no changes no flag; only a failed sync or a lost network takes reachability away.
    if (answer) serverAnswered();
}

void ConnectionMonitor::dropCheck() {
    ++checkGeneration_;
    checking_ = false;
}

void ConnectionMonitor::serverAnswered() {
    if (confirmed_ || !networkUp_) return;
    serverReachable_ = true;
    // Allowed once until the next successful sync, so a reachable server whose syncs keep failing
    // cannot hide the drop forever.
    if (shown_ == ConnectionStatus::connected && !quickReturnUsed_) {
        // The fast return: a drop still held back is undone at once.
        quickReturnUsed_ = true;
        confirmed_ = true;
    } else {
        waitForQuiet();
    }
    update();
}

void ConnectionMonitor::waitForQuiet() {
    if (confirmed_ || !serverReachable_ || !longPoll_) return;
    if (running(quietTimer_)) return;
    quietTimer_ = clock_->startTimer(quietDelay, [this] {
        if (!confirmed_ && serverReachable_ && longPoll_) {
            confirmed_ = true;
            update();
        }
    });
}

void ConnectionMonitor::dispose() {
    // Set first, so that check results arriving later are ignored.
    disposed_ = true;
    stop(lossTimer_);
    stop(holdTimer_);
    stop(quietTimer_);
}

} // namespace tolm
