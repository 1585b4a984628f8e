/*
 * Joins three parts: the Matrix call layer that speaks the protocol, the CallMachine that holds
 * the call the user sees, and the media engine. An incoming invite passes from the layer to
 * incoming(), rests in pending_ while it rings, and goes back to the layer through accept() once
 * the user answers. The session the layer then creates is bound, and its state and feeds are
 * copied into the machine under the call's id. Outgoing calls appear in the machine first and take
 * over the session's id when it is bound. Background work runs in tasks_, which the destructor
 * cancels first.
 */
#include "data/calls/matrix_call_service.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tolm {

namespace {

Q_LOGGING_CATEGORY(lcCallService, "tolm.calls.service")

using namespace std::chrono_literals;

// Renewed this long before the server's time to live runs out, at the
// earliest this long after the fetch.
constexpr std::chrono::seconds kTurnMargin{300};
constexpr std::chrono::seconds kTurnShortest{60};

// Gives nothing for a non-object, a missing key or a value that is not a string, so event content
// from other clients can be read without checking its shape first and without a JSON type
// exception.
std::optional<QString> textAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool oneOf(const QString& type, std::initializer_list<const char*> types) {
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return type == QLatin1String(t); });
}

} // namespace

// The call layer as the service runs it: invites stop at the service unless
// the service itself hands one back to be taken.
class MatrixCallService::Voip final : public mx::CallLayer {
public:
    Voip(MatrixCallService& service, mx::CallSignalling& signalling, std::shared_ptr<Clock> clock,
         mx::CallTimeouts timeouts)
        : CallLayer(signalling, service, std::move(clock), timeouts), service_(service) {}

    // Runs the layer's own handling of a stored invite.
    QCoro::Task<void> accept(QString roomId, QString senderId, std::optional<QString> senderDevice,
                             nlohmann::json content) {
        // While this is set, an invite that reaches onCallInvite goes to the layer's own handling
        // instead of back to service_.incoming().
        accepting_ = true;
        try {
            auto handling = handleInvite(std::move(roomId), std::move(senderId), std::move(senderDevice),
                                         std::move(content));
            co_await std::move(handling);
        } catch (...) {
            // Cleared on failure too: left set, every later invite would skip the service's checks
            // and never ring.
            accepting_ = false;
            throw;
        }
        accepting_ = false;
    }

protected:
    QCoro::Task<void> onCallInvite(QString roomId, QString senderId, std::optional<QString> senderDevice,
                                   nlohmann::json content) override {
        // Group calls are not placed or taken here at all.
        if (content.is_object() && content.contains("conf_id")) co_return;
        if (accepting_) {
            auto handling = handleInvite(std::move(roomId), std::move(senderId), std::move(senderDevice),
                                         std::move(content));
            co_await std::move(handling);
            co_return;
        }
        // The normal path of a fresh invite: the service decides whether it rings, and no session
        // exists until accept() is called.
        auto taking = service_.incoming(std::move(roomId), std::move(senderId), std::move(senderDevice),
                                        std::move(content));
        co_await std::move(taking);
    }

    QCoro::Task<std::vector<rtc::IceServer>> getIceServers() override {
        auto asking = service_.iceServers();
        co_return co_await std::move(asking);
    }

private:
    MatrixCallService& service_;
    bool accepting_ = false;
};

MatrixCallService::MatrixCallService(std::unique_ptr<CallClient> client, std::unique_ptr<rtc::Engine> engine,
                                     std::function<bool()> busyElsewhere, Options options)
    : MatrixCallService(std::move(client), *engine, std::move(busyElsewhere), std::move(options)) {
    // Moving the pointer leaves the engine where it is, so the reference the other constructor
    // stored stays valid.
    ownedEngine_ = std::move(engine);
}

MatrixCallService::MatrixCallService(std::unique_ptr<CallClient> client, rtc::Engine& engine,
                                     std::function<bool()> busyElsewhere, Options options)
    : client_(std::move(client)),
      engine_(engine),
      busyElsewhere_(std::move(busyElsewhere)),
      options_(std::move(options)),
      machine_(CallMachine::Timeouts{[this](const QString& id) { unacknowledged(id); },
                                     [this](const QString& id) { notConnected(id); },
                                     [this](const QString& id) { rangOut(id); }},
               options_.clock) {
    timeouts_ = mx::CallTimeouts{10s, 90s, 200ms, 100ms, 120s, 360s, 4s, 8s, 4s, 18s, 4s};
    // watchCallEvents also runs when nobody is signed in and voip() gives null. It is needed
    // beside the layer because a ringing invite is held in pending_, with no bound session whose
    // changes could report that the caller gave up.
    callEvents_ = client_->callEvents().listen([this](const std::vector<mx::CallSignal>& batch) {
        if (Voip* layer = voip()) layer->handleSignals(batch);
        watchCallEvents(batch);
    });
    timeline_ = client_->timelineEvents().listen([this](const CallRoomEvent& event) { watchTimeline(event); });
}

// The order matters. Tasks hold raw pointers to this service, the client and sessions, so they are
// cancelled first; the session listeners go next, because bound_ points into what the layer made;
// the layer goes last.
MatrixCallService::~MatrixCallService() {
    tasks_.cancel();
    unbind();
    voip_.reset();
}

// Creates the layer on first use and gives null while no user is signed in, so callers must check
// the result. Every batch of signals passes through here, which is also where a change of account
// is noticed.
MatrixCallService::Voip* MatrixCallService::voip() {
    const QString me = client_->userId();
    if (me.isEmpty()) return nullptr;
    // A change of account waits until the machine is free, since dropping the layer would pull the
    // session from under a running call.
    if (voip_ && voip_->userId() != me && !machine_.busy()) {
        // Another account signed in: its calls start afresh.
        unbind();
        voip_.reset();
    }
    if (!voip_) {
        voip_ = std::make_unique<Voip>(*this, *client_, options_.clock, timeouts_);
        voip_->setLoopbackOnly(options_.loopbackOnly);
    }
    return voip_.get();
}

void MatrixCallService::decideBusyElsewhere() const {
    // Asked before every new call; nothing acts on its answer yet.
    if (busyElsewhere_) (void)busyElsewhere_();
}

// ---- incoming invites ----

bool MatrixCallService::mayRing(const QString& roomId, const QString& senderId) const {
    // Only the partner of a direct chat the user is in, and never a blocked one.
    if (!client_->directPartner(roomId)) return false;
    // A sender who is unknown in the room or has left it cannot ring.
    auto member = client_->member(roomId, senderId);
    if (!member || !member->joined) return false;
    return !client_->isBlocked(senderId);
}

// Stream metadata, when present, decides alone, and the SDP is read only without it. A stream
// counts as video only if video_muted is present and false: metadata with one stream whose
// video_muted is true gives a voice call, even if the SDP has a video line.
bool MatrixCallService::videoOf(const nlohmann::json& content, const QString& sdp) {
    auto metadata = content.find(mx::kStreamMetadataKey);
    if (metadata != content.end() && metadata->is_object()) {
        for (const auto& [id, stream] : metadata->items()) {
            (void)id;
            if (!stream.is_object()) continue;
            auto muted = stream.find("video_muted");
            if (muted != stream.end() && muted->is_boolean() && !muted->get<bool>()) return true;
        }
        return false;
    }
    return mx::CallLayer::callTypeOfSdp(sdp) == mx::CallType::video;
}

CallInfo MatrixCallService::withPeer(const CallInfo& info, const QString& roomId, const QString& senderId) const {
    CallInfo next = info;
    auto member = client_->member(roomId, senderId);
    next.peerId = senderId;
    // A name already known, such as the one given to expectAnswer, is kept; the id and the avatar
    // are always replaced.
    if (next.peerName.isEmpty() && member) next.peerName = member->displayName;
    next.peerAvatar = member ? member->avatar : std::nullopt;
    return next;
}

// Decides what becomes of an invite: malformed ones, the user's own and those meant for another
// user are dropped silently, an expected one is accepted at once, and the others ring or are
// refused as busy.
QCoro::Task<void> MatrixCallService::incoming(QString roomId, QString senderId, std::optional<QString> senderDevice,
                                              nlohmann::json content) {
    auto callId = textAt(content, "call_id");
    if (!callId || callId->isEmpty()) co_return;
    const QString me = client_->userId();
    if (me.isEmpty() || me == senderId) co_return;
    // An invitee that is present but not a string is treated like another user's id, so the invite
    // is dropped rather than taken as meant for everyone.
    if (content.contains("invitee")) {
        auto invitee = textAt(content, "invitee");
        if (!invitee || *invitee != me) co_return;
    }
    auto offer = content.find("offer");
    if (offer == content.end()) co_return;
    auto sdp = textAt(*offer, "sdp");
    if (!sdp) co_return;
    if (!mayRing(roomId, senderId)) {
        qCInfo(lcCallService) << "dropped the invite of call" << *callId << ": not from a direct chat partner";
        co_return;
    }
    // The same invite again (a replayed sync) changes nothing.
    if (pending_ && pending_->callId == *callId) co_return;
    // Covers a call already answered, whose invite has left pending_. The expectedId_ test is
    // needed because expectAnswer gives the machine the id before the invite comes; without it
    // that very invite would be dropped here.
    if (auto current = machine_.call(); current && current->callId == *callId && !expectedId_) co_return;

    if (expectedId_ && *expectedId_ == *callId) {
        const auto current = machine_.call();
        // Answered at once only when the chat and the caller are the ones expected.
        if (!current || current->chatId != roomId || (!current->peerId.isEmpty() && current->peerId != senderId)) {
            // Someone else's invite under the expected id: never answered, and
            // the expected call waits on for its own invite (or times out).
            qCWarning(lcCallService) << "dropped an invite of the expected call" << *callId << "from elsewhere";
            co_return;
        }
        // The expectation is used up and answeringId_ set before accept() runs, because
        // handleNewCall compares the new session's id with answeringId_ to decide whether to
        // answer it.
        expectedId_.reset();
        answeringId_ = *callId;
        machine_.update(*callId, [&](const CallInfo& info) {
            return info.peerId.isEmpty() ? withPeer(info, roomId, senderId) : info;
        });
        Invite invite{roomId, senderId, senderDevice, *callId, content};
        auto accepting = accept(std::move(invite));
        co_await std::move(accepting);
        co_return;
    }

    auto member = client_->member(roomId, senderId);
    // The longest ring applies unless the invite names a whole number of at least 1: a lifetime of
    // 30000 gives 30 seconds, while 0, -5 or the text "30000" leave the default.
    std::chrono::milliseconds lifetime = CallMachine::kLongestRing;
    if (auto it = content.find("lifetime"); it != content.end() && it->is_number_integer()) {
        const auto ms = it->get<qint64>();
        if (ms >= 1) lifetime = std::chrono::milliseconds(ms);
    }
    decideBusyElsewhere();
    const bool took = machine_.incoming(roomId, *callId, member ? member->avatar : std::nullopt, senderId,
                                        member ? member->displayName : QString(), lifetime, videoOf(content, *sdp));
    if (took) {
        // The whole invite is kept, since the layer needs its content if the user answers. The
        // ringing event sent next is what a caller running this same code waits for in
        // watchTimeline.
        pending_ = Invite{roomId, senderId, senderDevice, *callId, content};
        send(roomId, kCallRingingType, *callId);
    } else {
        // The machine refused the call, so the caller gets a hangup with the busy reason, and
        // pending_ keeps whatever it held.
        nlohmann::ordered_json busy = {{"reason", mx::hangup_reason::userBusy}};
        send(roomId, mx::call_type::hangup, *callId, std::move(busy));
    }
}

// Hands an invite to the layer, which creates the session that handleNewCall then answers. Callers
// set answeringId_ beforehand. Cancellation is passed on untouched, while any other exception ends
// the call as failed.
QCoro::Task<void> MatrixCallService::accept(Invite invite) {
    Voip* layer = voip();
    const QString callId = invite.callId;
    try {
        if (!layer) throw std::runtime_error("not signed in");
        auto accepting = layer->accept(std::move(invite.roomId), std::move(invite.sender),
                                       std::move(invite.senderDevice), std::move(invite.content));
        co_await tasks_.run(std::move(accepting));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcCallService) << "could not take call" << callId << ":" << e.what();
        // Forgotten only if it still names this call, so that a failure here cannot undo the
        // answer of another one.
        if (answeringId_ == callId) answeringId_.reset();
        machine_.ended(callId, CallEnd::failed);
    }
}

// Tells the machine that an outgoing call has reached the other side. Only a ringing event from
// the called peer that carries the current call's id counts; one without a call_id compares
// unequal and is ignored.
void MatrixCallService::watchTimeline(const CallRoomEvent& event) {
    if (event.type != QLatin1String(kCallRingingType)) return;
    const auto current = machine_.call();
    if (!current || current->isIncoming || event.sender != current->peerId) return;
    if (textAt(event.content, "call_id") != current->callId) return;
    machine_.acknowledged(current->callId);
}

void MatrixCallService::watchCallEvents(const std::vector<mx::CallSignal>& batch) {
    for (const auto& signal : batch) {
        // pending_ is tested again for each signal because the branches below clear it. If a batch
        // holds the caller's hangup and then a select_answer, the first ends the call as missed
        // and the second is skipped.
        if (!pending_ || signal.callId != pending_->callId || signal.roomId != pending_->roomId) continue;
        // Copied, because pending_ is reset before the id is used.
        const QString callId = pending_->callId;
        const bool byCaller = signal.sender == pending_->sender;
        const bool byMe = signal.sender == client_->userId();
        if (byCaller && oneOf(signal.type, {mx::call_type::hangup, mx::call_type::reject})) {
            pending_.reset();
            machine_.ended(callId, CallEnd::missed);
        } else if ((byMe && oneOf(signal.type, {mx::call_type::answer, mx::call_type::reject, mx::call_type::hangup}) &&
                    (!voip_ || signal.partyId != voip_->partyId())) ||
                   (byCaller && signal.type == QLatin1String(mx::call_type::selectAnswer))) {
            // Reached when another of the user's devices dealt with the call, or when the caller
            // chose an answer while this one still rang. The party id test keeps this device's own
            // events, which come back through sync, from counting as another device's.
            pending_.reset();
            machine_.ended(callId, CallEnd::answeredElsewhere);
        }
    }
}

// ---- the user's actions ----

QCoro::Task<void> MatrixCallService::answer() {
    const auto current = machine_.call();
    if (!pending_ || !current || current->callId != pending_->callId || current->phase != CallPhase::incoming)
        co_return;
    // Taken out of pending_ before anything is awaited, so a second answer() finds nothing to do
    // and the invite reaches the layer once.
    Invite invite = std::move(*pending_);
    pending_.reset();
    answeringId_ = invite.callId;
    machine_.answering(invite.callId);
    auto accepting = accept(std::move(invite));
    co_await std::move(accepting);
}

QCoro::Task<void> MatrixCallService::expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                                  bool video) {
    // With a call already in progress the expectation is ignored, and an invite with this id is
    // later treated like any other.
    if (machine_.busy()) co_return;
    decideBusyElsewhere();
    // From here incoming() answers the invite with this id without ringing, provided its room and
    // sender fit. Until then the machine shows the call from the details given here.
    expectedId_ = callId;
    machine_.expected(chatId, callId, callerId, name, video);
    co_return;
}

// Refuses a ringing invite only: once answer() has emptied pending_ this does nothing. The call
// ends locally first and the event is sent in the background, so a failed send does not bring it
// back.
QCoro::Task<void> MatrixCallService::decline(bool busy) {
    const auto current = machine_.call();
    if (!pending_ || !current || current->callId != pending_->callId) co_return;
    Invite invite = std::move(*pending_);
    pending_.reset();
    machine_.ended(invite.callId, CallEnd::declined);
    if (busy) {
        nlohmann::ordered_json reason = {{"reason", mx::hangup_reason::userBusy}};
        send(invite.roomId, mx::call_type::hangup, invite.callId, std::move(reason));
    } else {
        send(invite.roomId, mx::call_type::reject, invite.callId);
    }
    co_return;
}

QCoro::Task<void> MatrixCallService::start(QString chatId, bool video) {
    if (machine_.busy()) co_return;
    decideBusyElsewhere();
    auto partner = client_->directPartner(chatId);
    // Returns silently when the chat has no direct partner or nobody is signed in, before the
    // machine shows any call.
    if (!partner || partner->isEmpty() || !voip()) co_return;
    auto member = client_->member(chatId, *partner);
    // Cleared for each new call: a request left by an earlier hangUp() would otherwise end this
    // one as soon as it is placed.
    earlyHangUp_ = false;
    // The call is shown before the layer has placed it, so no session id exists yet; bind()
    // renames it once there is one.
    machine_.outgoing(chatId, member ? member->avatar : std::nullopt, *partner,
                      member ? member->displayName : QString(), video);
    auto placing = place(chatId, *partner, video);
    co_await std::move(placing);
}

QCoro::Task<void> MatrixCallService::place(QString roomId, QString partner, bool video) {
    Voip* layer = voip();
    try {
        if (!layer) throw std::runtime_error("not signed in");
        auto placing = layer->placeCall(std::move(roomId), std::move(partner),
                                        video ? mx::CallType::video : mx::CallType::voice);
        mx::CallSession* placed = co_await tasks_.run(std::move(placing));
        // The user hung up while placeCall was still running. The machine ended the call then, and
        // only now is there a session that can tell the other side.
        if (earlyHangUp_ && placed) {
            earlyHangUp_ = false;
            placed->hangup(QString::fromLatin1(mx::hangup_reason::userHangup));
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcCallService) << "could not place the call:" << e.what();
        if (auto current = machine_.call()) machine_.ended(current->callId, CallEnd::failed);
    }
}

// Takes one of three ways: a ringing invite is declined, a bound session is hung up and reports
// its end through handleCallEnded, and a call without its session yet is ended in the machine
// alone.
QCoro::Task<void> MatrixCallService::hangUp() {
    const auto current = machine_.call();
    if (!current || current->phase == CallPhase::ended) co_return;
    if (pending_ && pending_->callId == current->callId) {
        auto declining = decline(false);
        co_await std::move(declining);
        co_return;
    }
    if (!bound_ || bound_->callId() != current->callId) {
        // Remembered for place(), which hangs up the session when it arrives. Clearing the two ids
        // below keeps a late invite or session from being answered after the user gave up.
        earlyHangUp_ = true;
        if (expectedId_ == current->callId) expectedId_.reset();
        if (answeringId_ == current->callId) answeringId_.reset();
        machine_.ended(current->callId, CallEnd::hungUp);
        co_return;
    }
    bound_->hangup(QString::fromLatin1(mx::hangup_reason::userHangup));
}

// Needs a bound session, so muting while a call still rings or is being placed has no effect.
QCoro::Task<void> MatrixCallService::setMuted(bool muted) {
    const auto current = machine_.call();
    if (!bound_ || !current) co_return;
    bound_->setMicrophoneMuted(muted);
    machine_.update(current->callId, [muted](const CallInfo& info) { return info.copyWith({.muted = muted}); });
}

QCoro::Task<void> MatrixCallService::setCamera(bool on) {
    auto current = machine_.call();
    if (!bound_ || !current) co_return;
    // Kept to compare with bound_ after the awaits, during which the call may end or another may
    // be bound.
    mx::CallSession* call = bound_;
    // Turning the camera on also turns the speaker on; turning it off leaves the speaker as it is.
    if (on && !current->speaker) {
        auto speaker = setSpeaker(true);
        co_await std::move(speaker);
    }
    try {
        auto muting = call->setLocalVideoMuted(!on);
        co_await tasks_.run(std::move(muting));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcCallService) << "could not switch the camera:" << e.what();
        co_return;
    }
    current = machine_.call();
    // The result is dropped if the session changed meanwhile, so an old call's camera state is not
    // written into a new call.
    if (!current || bound_ != call) co_return;
    std::shared_ptr<rtc::MediaStream> local;
    if (const auto& feed = call->localUserMediaFeed()) local = feed->stream;
    machine_.update(current->callId, [on, local](const CallInfo& info) {
        // Without a local stream the field is cleared explicitly; merely leaving it unset would
        // keep the previous picture.
        CallChange change{.cameraOn = on};
        if (local) change.localVideo = local;
        else change.localVideo = clearField;
        return info.copyWith(change);
    });
}

QCoro::Task<void> MatrixCallService::flipCamera() {
    const auto current = machine_.call();
    if (!current || !bound_) co_return;
    const auto& feed = bound_->localUserMediaFeed();
    if (!feed || !feed->stream) co_return;
    auto tracks = feed->stream->tracksOf(rtc::TrackKind::video);
    if (tracks.empty()) co_return;
    engine_.mediaDevices().switchCamera(*tracks.front());
    // The flag is toggled rather than read back from the device, so it has to change exactly once
    // per switch.
    machine_.update(current->callId,
                    [](const CallInfo& info) { return info.copyWith({.frontCamera = !info.frontCamera}); });
    co_return;
}

// Unlike muting and the camera this needs no session, so the speaker can be chosen while a call is
// still ringing or being placed.
QCoro::Task<void> MatrixCallService::setSpeaker(bool on) {
    const auto current = machine_.call();
    if (!current) co_return;
    engine_.mediaDevices().setSpeakerphone(on);
    machine_.update(current->callId, [on](const CallInfo& info) { return info.copyWith({.speaker = on}); });
    co_return;
}

// ---- the call layer's calls ----

void MatrixCallService::registerListeners(mx::CallSession& call) {
    if (call.confId()) return;
    // Reset for every session, or stateOf would take the new peer connection for one it already
    // listens to.
    peerStateHooked_ = false;
    bind(call);
}

void MatrixCallService::bind(mx::CallSession& call) {
    unbind();
    bound_ = &call;
    // An outgoing call was entered in the machine before its session existed. It takes the
    // session's id here because every later update names that id. Incoming calls already carry the
    // id from the invite.
    if (const auto current = machine_.call();
        current && !current->isIncoming && current->phase != CallPhase::ended && current->callId != call.callId())
        machine_.renamed(current->callId, call.callId());
    boundSubscriptions_.push_back(call.stateChanges().listen([this, &call](mx::CallState) { stateOf(call); }));
    boundSubscriptions_.push_back(call.streamChanges().listen([this, &call](mx::CallFeedSide) { mediaOf(call); }));
    boundSubscriptions_.push_back(call.callEvents().listen([this, &call](const mx::CallEvent& event) {
        if (event.kind == mx::CallEventKind::feedsChanged) mediaOf(call);
    }));
}

// The listeners hold a reference to the session and bound_ is a plain pointer, so this has to run
// before the session is destroyed.
void MatrixCallService::unbind() {
    for (auto& subscription : boundSubscriptions_) subscription.cancel();
    boundSubscriptions_.clear();
    bound_ = nullptr;
}

void MatrixCallService::handleNewCall(mx::CallSession& call) {
    if (call.confId()) return;
    // Only a call the user accepted or expected is answered here. The id is cleared at once, so
    // one acceptance answers one session.
    if (!call.isOutgoing() && answeringId_ == call.callId()) {
        answeringId_.reset();
        // Answered as the user asked; the camera stays off until they turn it on.
        tasks_.spawn([](mx::CallSession* session, QString id, CancelToken token,
                        MatrixCallService* self) -> QCoro::Task<void> {
            // Works on parameters alone: they are copied into the coroutine, whereas captures
            // would vanish with the temporary lambda at the first suspension.
            try {
                auto answering = session->answer(false);
                co_await token.run(std::move(answering));
            } catch (const TaskCancelled&) {
                throw;
            } catch (const std::exception& e) {
                qCWarning(lcCallService) << "could not answer call" << id << ":" << e.what();
                self->machine_.ended(id, CallEnd::failed);
            }
        }(&call, call.callId(), tasks_.token(), this));
    }
    // Reads the state as it stands now, without waiting for the session's next change.
    if (bound_ == &call) stateOf(call);
}

// Copies the session's progress into the machine. It does not handle the end of a call, which
// comes through handleCallEnded with its reason.
void MatrixCallService::stateOf(mx::CallSession& call) {
    const QString id = call.callId();
    // The peer connection may not exist yet when the session is bound, so each state change tries
    // again until one is found; the flag prevents a second listener on it.
    if (rtc::PeerConnection* pc = call.peerConnection(); pc && !peerStateHooked_) {
        peerStateHooked_ = true;
        boundSubscriptions_.push_back(pc->connectionChanges().listen([this, id](rtc::PeerConnectionState state) {
            switch (state) {
            case rtc::PeerConnectionState::connecting: machine_.connecting(id); break;
            case rtc::PeerConnectionState::connected: machine_.connected(id); break;
            case rtc::PeerConnectionState::disconnected: machine_.disconnected(id); break;
            default: break;
            }
        }));
    }
    switch (call.state()) {
    case mx::CallState::inviteSent: machine_.inviteSent(id); break;
    case mx::CallState::connecting: machine_.answered(id); break;
    case mx::CallState::connected: machine_.connected(id); break;
    default: break;
    }
    if (bound_ == &call) mediaOf(call);
}

// Rebuilds the whole media picture from the session, so it can run after any feed change and any
// number of times.
void MatrixCallService::mediaOf(mx::CallSession& call) {
    const auto& local = call.localUserMediaFeed();
    const auto& remote = call.remoteUserMediaFeed();
    CallChange change;
    change.muted = call.isMicrophoneMuted();
    // Without a local feed the camera flag is left as it was, whereas a missing remote feed counts
    // as not muted and with its camera off.
    if (local) change.cameraOn = !local->videoMuted;
    change.remoteMuted = remote ? remote->audioMuted : false;
    change.remoteCameraOn = remote && !remote->videoMuted;
    if (local && local->stream) change.localVideo = local->stream;
    else change.localVideo = clearField;
    if (remote && remote->stream) change.remoteVideo = remote->stream;
    else change.remoteVideo = clearField;
    machine_.update(call.callId(), [&change](const CallInfo& info) { return info.copyWith(change); });
}

CallEnd MatrixCallService::endOf(const mx::CallSession& call) {
    const QString reason = call.hangupReason().value_or(QString());
    using namespace mx::hangup_reason;
    if (reason == QLatin1String(userBusy)) return CallEnd::busy;
    if (reason == QLatin1String(answeredElsewhere)) return CallEnd::answeredElsewhere;
    // The same time-out reads differently on each side: the caller's call counts as hung up, the
    // called user's as missed.
    if (reason == QLatin1String(inviteTimeout)) return call.isOutgoing() ? CallEnd::hungUp : CallEnd::missed;
    for (const char* failure : {iceFailed, iceTimeout, userMediaFailed, localOfferFailed, createAnswer,
                                setRemoteDescription, setLocalDescription, unknownError})
        if (reason == QLatin1String(failure)) return CallEnd::failed;
    // Also covers a missing reason and any reason not listed above.
    return CallEnd::hungUp;
}

void MatrixCallService::handleCallEnded(mx::CallSession& call) {
    if (call.confId()) return;
    // Goes by the call's id, so the end is reported even for a session that is no longer bound.
    machine_.ended(call.callId(), endOf(call));
    if (bound_ == &call) unbind();
}

std::unique_ptr<rtc::PeerConnection> MatrixCallService::createPeerConnection(const rtc::Configuration& configuration) {
    return engine_.createPeerConnection(configuration);
}

rtc::MediaDevices& MatrixCallService::mediaDevices() { return engine_.mediaDevices(); }

// ---- time-outs ----

void MatrixCallService::unacknowledged(const QString& callId) {
    // Ended as failed before the session hangs up, because endOf would turn an outgoing call's
    // invite time-out into a plain hang-up.
    machine_.ended(callId, CallEnd::failed);
    if (bound_ && bound_->callId() == callId) bound_->hangup(QString::fromLatin1(mx::hangup_reason::inviteTimeout));
}

void MatrixCallService::notConnected(const QString& callId) {
    // An invite that still comes after this is no longer answered at once.
    if (expectedId_ == callId) expectedId_.reset();
    machine_.ended(callId, CallEnd::failed);
    if (bound_ && bound_->callId() == callId) bound_->hangup(QString::fromLatin1(mx::hangup_reason::iceTimeout));
}

void MatrixCallService::rangOut(const QString& callId) {
    // Dropped so that neither answer() nor decline() can act on an invite that has stopped
    // ringing.
    if (pending_ && pending_->callId == callId) pending_.reset();
    // The caller is not told: its own invite lifetime ends the call there.
    machine_.ended(callId, CallEnd::missed);
}

// ---- TURN servers ----

QCoro::Task<std::vector<rtc::IceServer>> MatrixCallService::iceServers() {
    // Asks for TURN access only when nothing is cached or the renewal time has come. If the
    // request fails or brings no answer, the old entry stays in use and its expiry is unchanged,
    // so the next call asks again.
    const QDateTime now = options_.clock->now();
    if (!turn_ || !turnExpiry_ || *turnExpiry_ <= now) {
        try {
            auto asking = client_->turnServer();
            auto answer = co_await tasks_.run(std::move(asking));
            if (answer) {
                // The clock is read again because the request itself took time.
                const QDateTime fetched = options_.clock->now();
                const auto ttl = std::chrono::seconds(answer->ttl);
                const QDateTime renew = fetched.addSecs(qint64((ttl - kTurnMargin).count()));
                const QDateTime earliest = fetched.addSecs(qint64(kTurnShortest.count()));
                turn_ = std::move(*answer);
                // The later of the two times wins: a time to live of 3600 seconds renews after
                // 3300, while one of 310 would renew after 10 and is held to 60.
                turnExpiry_ = std::max(renew, earliest);
            }
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception&) {
            // Whatever was cached serves; the next call asks again. The
            // answer's text is not logged: it may hold the password.
            qCInfo(lcCallService) << "the TURN server request failed";
        }
    }
    std::vector<rtc::IceServer> servers;
    // With nothing ever fetched the list is empty, and the call is set up without TURN servers.
    if (!turn_) co_return servers;
    rtc::IceServer server;
    server.username = turn_->username;
    server.credential = turn_->password;
    for (const auto& uri : turn_->uris) server.urls.push_back(uri);
    servers.push_back(std::move(server));
    co_return servers;
}

// ---- sending ----

void MatrixCallService::send(const QString& roomId, const char* type, const QString& callId,
                             nlohmann::ordered_json extra) {
    Voip* layer = voip();
    // Without a layer the device id stands in for the party id, so an event can still be built
    // when voip() gives null.
    nlohmann::ordered_json content = mx::callBaseContent(callId, layer ? layer->partyId() : client_->deviceId());
    // Extra fields replace base fields of the same name, and anything but an object adds nothing.
    if (extra.is_object())
        for (auto& [key, value] : extra.items()) content[key] = value;
    tasks_.spawn([](CallClient* client, QString room, QString eventType, nlohmann::ordered_json body,
                    QString id) -> QCoro::Task<void> {
        try {
            // Nobody awaits this send: a failure is logged and the call's state stays as it is.
            // The plain client pointer relies on the destructor cancelling tasks_ first.
            auto sending = client->sendRoomEvent(std::move(room), std::move(eventType), std::move(body));
            co_await std::move(sending);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            qCInfo(lcCallService) << "could not send an event of call" << id << ":" << e.what();
        }
    }(client_.get(), roomId, QString::fromLatin1(type), std::move(content), callId));
}

} // namespace tolm
