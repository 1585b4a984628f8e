#pragma once
// The call state machine. The call service reports what happens to the call
// (an invite came, ours went out, the other side answered, media connected,
// the call ended); the machine decides the phase, keeps the one time-out of
// the current phase and publishes every new state. It knows nothing of
// Matrix: a time-out only calls back with the call id, and the service
// decides how the call ends. An ended call stays visible for a moment, so
// that the screens can show how it ended, and is then cleared.
//
// UI thread only. Listeners of changes() run inside the operation that
// stored the state, and see it already stored.

#include "base/clock.h"
#include "base/feed.h"
#include "data/calls/call_info.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class CallMachine {
public:
    using Timeout = std::function<void(const QString& callId)>;
    struct Timeouts {
        Timeout unacknowledged;  // our invite was not confirmed in time
        Timeout notConnected;    // an answered call got no media in time
        Timeout rangOut;         // an incoming call rang unanswered
    };

    static constexpr std::chrono::milliseconds kUnacknowledged{20'000};
    static constexpr std::chrono::milliseconds kNotConnected{30'000};
    static constexpr std::chrono::milliseconds kLongestRing{90'000};
    static constexpr std::chrono::milliseconds kLinger{1'500};

    explicit CallMachine(Timeouts timeouts, std::shared_ptr<Clock> clock = SystemClock::shared());
    CallMachine(const CallMachine&) = delete;
    CallMachine& operator=(const CallMachine&) = delete;

    // The current call, null when there is none.
    CallInfoPtr call() const { return call_; }
    // A call exists and has not ended.
    bool busy() const;
    // Every stored state, null when the call was cleared; no replay.
    EventStream<CallInfoPtr>& changes() { return changes_; }

    // Starting a call replaces an ended one.
    // The other side calls us: rings for the invite's lifetime, at most
    // kLongestRing. False (and nothing changes) while another call runs.
    bool incoming(const QString& chatId, const QString& callId, const std::optional<QString>& avatar,
                  const QString& peerId, const QString& name, std::chrono::milliseconds lifetime,
                  bool video);
    // We place a call; its id is "outgoing" until renamed. The caller checks busy().
    void outgoing(const QString& chatId, const std::optional<QString>& avatar, const QString& peerId,
                  const QString& name, bool video);
    // The user accepted a call in the call system before its invite came.
    // Only when there is no call or it ended.
    void expected(const QString& chatId, const QString& callId, const QString& peerId,
                  const QString& name, bool video);

    // Events of the current call; any other call id, or an ended call, is ignored.
    void inviteSent(const QString& callId);
    void acknowledged(const QString& callId);
    void answering(const QString& callId);
    void answered(const QString& callId);
    void connecting(const QString& callId);
    void connected(const QString& callId);
    void disconnected(const QString& callId);
    // The first end wins; the final state clears after kLinger.
    void ended(const QString& callId, CallEnd end);

    // These need only the id to match, in any phase.
    void renamed(const QString& oldId, const QString& newId);
    void update(const QString& callId, const std::function<CallInfo(const CallInfo&)>& change);

    // The outgoing call's id before the call layer assigns one.
    static QString outgoingId() { return QStringLiteral("outgoing"); }

private:
    void set(CallInfoPtr info);
    void begin(CallInfo info, std::chrono::milliseconds timeout = {}, Timeout Timeouts::*onTimeout = nullptr);
    void arm(const QString& callId, std::chrono::milliseconds duration, Timeout Timeouts::*which);
    void disarm();
    bool is(const QString& callId) const;
    void move(CallPhase phase);
    void lingerFired();

    Timeouts timeouts_;
    std::shared_ptr<Clock> clock_;
    CallInfoPtr call_;
    // Each timer remembers the call it runs for; a rename carries it along.
    std::unique_ptr<TimerHandle> phaseTimer_;
    QString phaseTimerFor_;
    std::unique_ptr<TimerHandle> lingerTimer_;
    QString lingerFor_;
    EventStream<CallInfoPtr> changes_;
};

} // namespace tolm
