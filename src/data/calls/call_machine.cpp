/*
 * Keeps the current call as an immutable state and replaces it on each event. An event checks the
 * call id and the phase, sets or drops the phase timer, and then stores and publishes a new state
 * through set. An outgoing call normally runs from requesting over waiting and ringing to
 * exchangingKeys, where an incoming one joins it, and on to connected. A phase time-out changes
 * nothing here but calls back with the id; a second timer clears an ended call.
 */
#include "data/calls/call_machine.h"

#include <algorithm>
#include <utility>

namespace tolm {

// Timers are set before a state is published: a listener that ends the call
// or starts another from inside the delivery must not find a timer of the
// step it interrupted armed afterwards.

CallMachine::CallMachine(Timeouts timeouts, std::shared_ptr<Clock> clock)
    : timeouts_(std::move(timeouts)), clock_(std::move(clock)) {}

// An ended call that still lingers does not count, so a new call may take its place at once.
bool CallMachine::busy() const { return call_ && call_->phase != CallPhase::ended; }

bool CallMachine::incoming(const QString& chatId, const QString& callId, const std::optional<QString>& avatar,
                           const QString& peerId, const QString& name, std::chrono::milliseconds lifetime,
                           bool video) {
    if (busy()) return false;
    CallInfo info({callId, chatId, peerId, name, avatar, true, video});
    info.phase = CallPhase::incoming;
    // A lifetime of 120 s is cut to 90 s, and a negative one, from an invite already expired,
    // becomes 0.
    begin(std::move(info), std::clamp(lifetime, std::chrono::milliseconds(0), kLongestRing), &Timeouts::rangOut);
    return true;
}

void CallMachine::outgoing(const QString& chatId, const std::optional<QString>& avatar, const QString& peerId,
                           const QString& name, bool video) {
    CallInfo info({outgoingId(), chatId, peerId, name, avatar, false, video});
    info.phase = CallPhase::requesting;
    // No time-out runs while the invite is prepared; the first one is armed by inviteSent.
    begin(std::move(info));
}

void CallMachine::expected(const QString& chatId, const QString& callId, const QString& peerId,
                           const QString& name, bool video) {
    if (busy()) return;
    CallInfo info({callId, chatId, peerId, name, std::nullopt, true, video});
    // The user has already accepted, so ringing is skipped and the 30 s also cover the wait for
    // the invite.
    info.phase = CallPhase::exchangingKeys;
    begin(std::move(info), kNotConnected, &Timeouts::notConnected);
}

void CallMachine::inviteSent(const QString& callId) {
    if (!is(callId) || call_->phase != CallPhase::requesting) return;
    arm(callId, kUnacknowledged, &Timeouts::unacknowledged);
    move(CallPhase::waiting);
}

void CallMachine::acknowledged(const QString& callId) {
    if (!is(callId) || call_->phase != CallPhase::waiting) return;
    disarm();
    move(CallPhase::ringing);
}

void CallMachine::answering(const QString& callId) {
    if (!is(callId) || call_->phase != CallPhase::incoming) return;
    // Ends the ring time-out, so rangOut cannot fire on a call the user took; answered arms the
    // next timer.
    disarm();
    move(CallPhase::exchangingKeys);
}

void CallMachine::answered(const QString& callId) {
    if (!is(callId)) return;
    const auto phase = call_->phase;
    // A repeated answer must not throw a call back to exchangingKeys once media is being
    // connected. Earlier phases all pass, and in exchangingKeys itself the 30 s start anew.
    if (phase == CallPhase::connecting || phase == CallPhase::connected || phase == CallPhase::reconnecting)
        return;
    arm(callId, kNotConnected, &Timeouts::notConnected);
    move(CallPhase::exchangingKeys);
}

void CallMachine::connecting(const QString& callId) {
    // The time-out of the answer keeps running: connecting is still not connected.
    if (!is(callId) || call_->phase != CallPhase::exchangingKeys) return;
    move(CallPhase::connecting);
}

void CallMachine::connected(const QString& callId) {
    if (!is(callId) || call_->phase == CallPhase::connected) return;
    disarm();
    CallChange change{.phase = CallPhase::connected};
    // Set only once: a call connected at 12:00:00 that drops and is back at 12:05:10 keeps
    // 12:00:00, so its duration runs on.
    if (!call_->connectedAt) change.connectedAt = clock_->now();
    set(std::make_shared<const CallInfo>(call_->copyWith(change)));
}

void CallMachine::disconnected(const QString& callId) {
    // No timer of our own: the call layer ends a connection that fails for good.
    if (!is(callId) || call_->phase != CallPhase::connected) return;
    disarm();
    move(CallPhase::reconnecting);
}

void CallMachine::ended(const QString& callId, CallEnd end) {
    if (!is(callId)) return;  // the first end wins
    disarm();
    lingerFor_ = callId;
    // Armed before the state goes out, so that a listener starting a new call from the delivery
    // drops this timer through begin.
    lingerTimer_ = clock_->startTimer(kLinger, [this] { lingerFired(); });
    set(std::make_shared<const CallInfo>(call_->copyWith({.phase = CallPhase::ended, .end = end})));
}

void CallMachine::renamed(const QString& oldId, const QString& newId) {
    if (!call_ || call_->callId != oldId) return;
    // The timers look up their id when they fire. Without this, a call renamed from "outgoing"
    // while waiting would no longer match, and its time-out would be lost.
    if (phaseTimer_ && phaseTimerFor_ == oldId) phaseTimerFor_ = newId;
    if (lingerTimer_ && lingerFor_ == oldId) lingerFor_ = newId;
    CallInfo next = *call_;
    next.callId = newId;
    set(std::make_shared<const CallInfo>(std::move(next)));
}

void CallMachine::update(const QString& callId, const std::function<CallInfo(const CallInfo&)>& change) {
    // Ended calls pass too. The timers are left alone, so a change of phase belongs in the event
    // methods.
    if (!call_ || call_->callId != callId || !change) return;
    set(std::make_shared<const CallInfo>(change(*call_)));
}

void CallMachine::set(CallInfoPtr info) {
    call_ = std::move(info);
    // A copy: a listener may store the next state while this one is delivered.
    const CallInfoPtr delivered = call_;
    changes_.emit(delivered);
}

void CallMachine::begin(CallInfo info, std::chrono::milliseconds timeout, Timeout Timeouts::*onTimeout) {
    // A call ended just before must not clear this one when its linger runs out.
    lingerTimer_.reset();
    disarm();
    // Reads the id before info is moved away below; a null onTimeout means a phase without
    // time-out.
    if (onTimeout) arm(info.callId, timeout, onTimeout);
    set(std::make_shared<const CallInfo>(std::move(info)));
}

void CallMachine::arm(const QString& callId, std::chrono::milliseconds duration, Timeout Timeouts::*which) {
    phaseTimer_.reset();
    phaseTimerFor_ = callId;
    phaseTimer_ = clock_->startTimer(duration, [this, which] {
        // A copy, because the callback may end or rename the call and so change phaseTimerFor_
        // while the id is still in use.
        const QString id = phaseTimerFor_;
        if (is(id) && timeouts_.*which) (timeouts_.*which)(id);
    });
}

void CallMachine::disarm() { phaseTimer_.reset(); }

bool CallMachine::is(const QString& callId) const {
    return call_ && call_->callId == callId && call_->phase != CallPhase::ended;
}

void CallMachine::move(CallPhase phase) {
    set(std::make_shared<const CallInfo>(call_->copyWith({.phase = phase})));
}

void CallMachine::lingerFired() {
    const QString id = lingerFor_;
    // Clears only the ended call the timer was set for, never a running one.
    if (call_ && call_->callId == id && call_->phase == CallPhase::ended) set(nullptr);
}

} // namespace tolm
