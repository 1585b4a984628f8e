/*
 * Runs one call from opening the microphone to its end. An outgoing call goes through placeInvite,
 * gathered and sendInvite, then waits for onAnswer; an incoming one goes through takeInvite, rings
 * until answer(), and finishes with sendAnswer. Every wait may see the call end, so the steps look
 * at state_ again before they go on, and terminate() is the one place where a call becomes ended.
 * Candidates of both sides are held back until the other side can use them. Once connecting,
 * either side may renegotiate. The session's own steps run in tasks_, while send() uses the
 * layer's tasks and so outlives the session.
 */
#include "matrix_client/call_session.h"

#include "matrix_client/call_layer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <coroutine>
#include <stdexcept>
#include <utility>

namespace tolm::mx {

Q_DECLARE_LOGGING_CATEGORY(lcCalls)

namespace detail {

// A wake-up that resumes its one waiter at once, from whoever fires it.
struct CallWake {
    // Never goes back to false. A wake fired before anyone waits is not lost, because await_ready
    // then skips the suspension.
    bool fired = false;
    // Room for one waiter; a second would overwrite the first, which would then never resume.
    std::coroutine_handle<> waiter;
    // The flag is set and the handle taken out before resuming, as the resumed coroutine runs
    // right here and may fire again or give up its hold on the wake. Nothing of the wake is
    // touched after resume().
    void fire() {
        if (fired) return;
        fired = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};
struct CallWakeAwaiter {
    CallWake* wake;
    bool await_ready() const noexcept { return wake->fired; }
    void await_suspend(std::coroutine_handle<> h) noexcept { wake->waiter = h; }
    void await_resume() const noexcept {}
};
// Touches only the wake: the session may be gone when it resumes.
QCoro::Task<void> untilCallWoken(std::shared_ptr<CallWake> wake) {
    // The shared pointer is a parameter, so it lives in the coroutine's frame and keeps the wake
    // alive while it is awaited.
    co_await CallWakeAwaiter{wake.get()};
}

} // namespace detail

namespace {

// Candidates found within this time of each other's batch leave in one event instead of one event
// each.
constexpr std::chrono::milliseconds kCandidateBatchDelay{100};
constexpr const char* kUserMediaPurpose = "m.usermedia";
// CallLayer::handleSignal compares with the same text to reach onMetadataChanged, so the two must
// stay equal.
constexpr const char* kMetadataChanged = "m.call.sdp_stream_metadata_changed";

// The user media of a call after the camera joined a voice call: the
// microphone's tracks and the camera's under the first stream's id.
class JoinedStream final : public rtc::MediaStream {
public:
    JoinedStream(QString id, std::vector<std::shared_ptr<rtc::MediaTrack>> tracks)
        : id_(std::move(id)), tracks_(std::move(tracks)) {}
    QString id() const override { return id_; }
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks() const override { return tracks_; }

private:
    QString id_;
    std::vector<std::shared_ptr<rtc::MediaTrack>> tracks_;
};

rtc::SessionDescription toRtc(const SessionDescription& d) { return {d.type, d.sdp}; }
SessionDescription fromRtc(const rtc::SessionDescription& d) { return {d.type, d.sdp}; }

// Accepts a timer that was never started. The handle is kept, so a later isActive() still has
// something to ask.
void stopCallTimer(std::unique_ptr<TimerHandle>& timer) {
    if (timer) timer->cancel();
}

// A reason from the network is kept only when it looks like one of the
// protocol's tokens; anything else counts as a plain hang-up.
QString reasonOf(const std::optional<QString>& reason) {
    // "user_busy" is kept. "Busy", "ice-failed" and anything of 65 characters or more become the
    // plain hang-up, as only a to z and the underscore pass below.
    if (!reason || reason->isEmpty() || reason->size() > 64) return QString::fromLatin1(hangup_reason::userHangup);
    for (QChar c : *reason)
        if (!(c.isLower() && c.unicode() < 128) && c != QLatin1Char('_')) return QString::fromLatin1(hangup_reason::userHangup);
    return *reason;
}

} // namespace

CallSession::CallSession(CallLayer& layer, QString callId, QString roomId, CallDirection direction, CallType type,
                         QString opponentUserId)
    : layer_(layer),
      callId_(std::move(callId)),
      roomId_(std::move(roomId)),
      direction_(direction),
      type_(type),
      opponentUserId_(std::move(opponentUserId)) {}

CallSession::~CallSession() {
    // Tasks are cancelled before the wake is fired below, so the resumed coroutine unwinds instead
    // of working on. The subscriptions go before the connection closes, since their callbacks use
    // this object. No hangup is sent and no listener is told; that is terminate()'s work.
    tasks_.cancel();
    pcSubscriptions_.clear();
    gatheringWatch_.cancel();
    // A coroutine waiting for gathering resumes into its guard and unwinds.
    if (auto wake = std::exchange(wake_, nullptr)) wake->fire();
    if (pc_) pc_->close();
}

// --- state ---------------------------------------------------------------

void CallSession::setState(CallState state) {
    // Ended is final: a step that finishes late cannot bring the call back to life. Setting the
    // current state again emits nothing, so listeners see real changes only.
    if (state_ == state || state_ == CallState::ended) return;
    state_ = state;
    stateChanges_.emit(state);
}

// The first end wins: later ones return at once and leave hangupReason_ as it was. Callers pass
// tell as false when the other side already knows, or when it was never invited.
void CallSession::terminate(const QString& reason, bool tell) {
    if (state_ == CallState::ended) return;
    hangupReason_ = reason;
    stopCallTimer(inviteTimer_);
    stopCallTimer(gatheringTimer_);
    stopCallTimer(candidateTimer_);
    stopCallTimer(negotiationTimer_);
    gatheringWatch_.cancel();
    if (tell) send(call_type::hangup, callHangupContent(callId_, layer_.partyId(), reason));
    // Dropped before close(), so that state changes caused by closing do not come back through
    // onConnectionState. pc_ itself is kept, because steps that are still suspended may hold on to
    // it until they see the end.
    pcSubscriptions_.clear();
    if (pc_) pc_->close();
    // The camera and microphone are let go with the call, not when the
    // ended session is dropped later.
    if (localFeed_ && localFeed_->stream)
        for (auto& track : localFeed_->stream->tracks()) track->setEnabled(false);
    // Remembered before the reset, since afterwards nothing shows whether there were feeds. The
    // feeds are cleared before listeners hear of it, so they find none when they look.
    const bool hadFeeds = localFeed_ || remoteFeed_;
    localFeed_.reset();
    remoteFeed_.reset();
    if (hadFeeds) {
        streamChanges_.emit(CallFeedSide::local);
        streamChanges_.emit(CallFeedSide::remote);
        callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
    }
    // Set before the wake is fired below: the waiting step resumes inside fire() and stops only
    // because it reads ended here.
    state_ = CallState::ended;
    stateChanges_.emit(CallState::ended);
    layer_.ended(*this);
    // A step waiting for gathering goes on, sees the end and stops.
    if (auto wake = std::exchange(wake_, nullptr)) wake->fire();
}

void CallSession::fail(const QString& reason) {
    qCWarning(lcCalls) << "call" << callId_ << "failed:" << reason;
    // The error goes out first, so listeners learn the cause before they see the call end. Callers
    // in the set-up steps then throw on their own; this method just ends the call.
    callEvents_.emit(CallEvent{CallEventKind::error, reason});
    terminate(reason, direction_ == CallDirection::inbound || inviteSent_);
}

void CallSession::hangup(const QString& reason) {
    if (state_ == CallState::ended) return;
    // An incoming call exists only through an invite, so the caller waits to
    // hear; an outgoing one whose invite is not out yet has nobody to tell
    // (sendInvite tells if the invite was in flight).
    terminate(reason, direction_ == CallDirection::inbound || inviteSent_);
}

void CallSession::reject() {
    if (state_ == CallState::ended) return;
    // A reject makes sense only for an incoming call we have not answered. After the answer went
    // out, or for our own call, the wish to decline becomes an ordinary hang-up.
    if (direction_ != CallDirection::inbound || answerSent_) {
        hangup(QString::fromLatin1(hangup_reason::userHangup));
        return;
    }
    // The reject event is itself the notice to the caller, so terminate() must not add a hangup to
    // it.
    send(call_type::reject, callRejectContent(callId_, layer_.partyId()));
    terminate(QString::fromLatin1(hangup_reason::userHangup), false);
}

// --- media ---------------------------------------------------------------

QCoro::Task<std::shared_ptr<rtc::MediaStream>> CallSession::userMedia(bool video) {
    std::shared_ptr<rtc::MediaStream> stream;
    try {
        // Audio is requested for voice and video calls alike. An exception or an empty stream ends
        // the call before throwing, so callers have no clean-up of their own; a cancelled wait
        // passes through and leaves the call's state alone.
        stream = co_await tasks_.run(layer_.delegate_.mediaDevices().getUserMedia({true, video}));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::userMediaFailed));
        throw;
    }
    if (!stream) {
        fail(QString::fromLatin1(hangup_reason::userMediaFailed));
        throw std::runtime_error("no user media");
    }
    co_return stream;
}

void CallSession::setLocalStream(std::shared_ptr<rtc::MediaStream> stream, bool video) {
    CallFeed feed;
    feed.stream = std::move(stream);
    feed.userId = layer_.userId();
    // A mute chosen before the microphone was open is honoured here, both in the feed and on the
    // tracks.
    feed.audioMuted = micMuted_;
    // Video counts as muted when it was not asked for, and also when it was asked for but the
    // stream has no camera track. The stream must not be null; userMedia() sees to that.
    feed.videoMuted = !video || feed.stream->tracksOf(rtc::TrackKind::video).empty();
    for (auto& track : feed.stream->tracksOf(rtc::TrackKind::audio)) track->setEnabled(!micMuted_);
    localFeed_ = std::move(feed);
    streamChanges_.emit(CallFeedSide::local);
    callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
}

nlohmann::json CallSession::localMetadata() const {
    // The result is keyed by stream id: a voice call with stream "s1" gives {"s1": {purpose,
    // audio_muted: false, video_muted: true}}. Without a local feed it is an empty object, not
    // null.
    nlohmann::json out = nlohmann::json::object();
    if (!localFeed_ || !localFeed_->stream) return out;
    out[localFeed_->stream->id().toStdString()] = {
        {"purpose", kUserMediaPurpose}, {"audio_muted", localFeed_->audioMuted}, {"video_muted", localFeed_->videoMuted}};
    return out;
}

void CallSession::applyRemoteMetadata(const nlohmann::json& metadata) {
    // One-to-one calls carry a stream or two; a longer map is not ours to keep.
    if (!metadata.is_object() || metadata.size() > 8) return;
    // Stored even when there is no remote stream yet; onRemoteStream applies it once the stream
    // arrives. A flag that is missing or not a boolean leaves the feed's value as it is.
    remoteMetadata_ = metadata;
    if (!remoteFeed_ || !remoteFeed_->stream) return;
    const auto it = remoteMetadata_.find(remoteFeed_->stream->id().toStdString());
    if (it == remoteMetadata_.end() || !it->is_object()) return;
    if (auto a = it->find("audio_muted"); a != it->end() && a->is_boolean()) remoteFeed_->audioMuted = a->get<bool>();
    if (auto v = it->find("video_muted"); v != it->end() && v->is_boolean()) remoteFeed_->videoMuted = v->get<bool>();
    streamChanges_.emit(CallFeedSide::remote);
    callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
}

void CallSession::onRemoteStream(std::shared_ptr<rtc::MediaStream> stream) {
    if (!stream || state_ == CallState::ended) return;
    CallFeed feed;
    feed.userId = opponentUserId_;
    // Read before the stream is moved into the feed on the next line. This is the default;
    // metadata that names the stream overrides it below.
    feed.videoMuted = stream->tracksOf(rtc::TrackKind::video).empty();
    feed.stream = std::move(stream);
    remoteFeed_ = std::move(feed);
    // A copy, because applyRemoteMetadata assigns to remoteMetadata_ itself.
    const nlohmann::json metadata = remoteMetadata_;
    if (!metadata.is_null()) applyRemoteMetadata(metadata);
    streamChanges_.emit(CallFeedSide::remote);
    callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
}

void CallSession::setMicrophoneMuted(bool muted) {
    // Without a local feed the wish is just remembered, and setLocalStream applies it later.
    micMuted_ = muted;
    if (!localFeed_) return;
    localFeed_->audioMuted = muted;
    for (auto& track : localFeed_->stream->tracksOf(rtc::TrackKind::audio)) track->setEnabled(!muted);
    // Before the invite or answer is out there is nothing to update: those events carry the flags
    // as they stand when they are built.
    if (state_ != CallState::ended && (inviteSent_ || answerSent_)) {
        auto content = callBaseContent(callId_, layer_.partyId());
        content[kStreamMetadataKey] = nlohmann::ordered_json(localMetadata());
        send(kMetadataChanged, std::move(content));
    }
    streamChanges_.emit(CallFeedSide::local);
    callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
}

QCoro::Task<void> CallSession::setLocalVideoMuted(bool muted) {
    if (!localFeed_ || state_ == CallState::ended) co_return;
    auto videoTracks = localFeed_->stream->tracksOf(rtc::TrackKind::video);
    if (!muted && videoTracks.empty()) {
        // The user turns the camera on in a voice call: open it and send it.
        auto camera = co_await tasks_.run(layer_.delegate_.mediaDevices().getUserMedia({false, true}));
        // The call may have ended during the wait, and terminate() then has reset localFeed_.
        if (!camera || state_ == CallState::ended || !localFeed_) co_return;
        // Keeping the id keeps localMetadata() under the key the other side already knows.
        const QString id = localFeed_->stream->id();
        auto tracks = localFeed_->stream->tracks();
        const auto cameraTracks = camera->tracksOf(rtc::TrackKind::video);
        tracks.insert(tracks.end(), cameraTracks.begin(), cameraTracks.end());
        // The local feed gets the old tracks and the camera's. The peer connection gets the
        // camera's alone, since the microphone's were added when the call was set up.
        localFeed_->stream = std::make_shared<JoinedStream>(id, std::move(tracks));
        // Sent under the call's stream id, so the other side sees one user media stream.
        if (pc_) pc_->addStream(std::make_shared<JoinedStream>(id, cameraTracks));
        videoTracks = localFeed_->stream->tracksOf(rtc::TrackKind::video);
    }
    // Muting disables the tracks but keeps them, so unmuting later finds them and does not open
    // the camera again.
    for (auto& track : videoTracks) track->setEnabled(!muted);
    localFeed_->videoMuted = muted || videoTracks.empty();
    if (inviteSent_ || answerSent_) {
        auto content = callBaseContent(callId_, layer_.partyId());
        content[kStreamMetadataKey] = nlohmann::ordered_json(localMetadata());
        send(kMetadataChanged, std::move(content));
    }
    streamChanges_.emit(CallFeedSide::local);
    callEvents_.emit(CallEvent{CallEventKind::feedsChanged, {}});
}

// --- peer connection -----------------------------------------------------

QCoro::Task<void> CallSession::openPeerConnection() {
    auto servers = co_await tasks_.run(layer_.getIceServers());
    // Returns without a peer connection, so callers must look at the state before they use pc_.
    if (state_ == CallState::ended) co_return;
    rtc::Configuration configuration;
    configuration.iceServers = std::move(servers);
    configuration.loopbackOnly = layer_.loopbackOnly_;
    pc_ = layer_.delegate_.createPeerConnection(configuration);
    if (!pc_) {
        fail(QString::fromLatin1(hangup_reason::unknownError));
        throw std::runtime_error("the WebRTC stack made no peer connection");
    }
    // The callbacks capture this; keeping the subscriptions in one list lets terminate() and the
    // destructor cut them all before the connection closes.
    pcSubscriptions_.push_back(pc_->iceCandidates().listen([this](const rtc::IceCandidate& c) { queueLocalCandidate(c); }));
    pcSubscriptions_.push_back(
        pc_->connectionChanges().listen([this](rtc::PeerConnectionState s) { onConnectionState(s); }));
    pcSubscriptions_.push_back(pc_->remoteStreams().listen(
        [this](const std::shared_ptr<rtc::MediaStream>& stream) { onRemoteStream(stream); }));
    pcSubscriptions_.push_back(pc_->negotiationNeeded().listen([this](bool) {
        // The first offer and answer are ours to make; later changes renegotiate.
        if (state_ != CallState::connecting && state_ != CallState::connected) return;
        // Changes close together share one offer: with the default delay of 100 ms, changes at 0
        // and 40 ms are both covered by the offer made at 100.
        if (negotiationTimer_ && negotiationTimer_->isActive()) return;
        negotiationTimer_ = layer_.clock().startTimer(layer_.timeouts().negotiationDelay,
                                                      [this] { tasks_.spawn(negotiate()); });
    }));
}

void CallSession::onConnectionState(rtc::PeerConnectionState s) {
    if (state_ == CallState::ended) return;
    if (s == rtc::PeerConnectionState::connected) {
        // A connection that comes up before the call is connecting is passed over here. onAnswer
        // and sendAnswer therefore ask the peer connection again right after they enter that
        // state.
        if (state_ == CallState::connecting) setState(CallState::connected);
    } else if (s == rtc::PeerConnectionState::failed) {
        callEvents_.emit(CallEvent{CallEventKind::error, QString::fromLatin1(hangup_reason::iceFailed)});
        hangup(QString::fromLatin1(hangup_reason::iceFailed));
    }
}

QCoro::Task<void> CallSession::gathered() {
    // Waits until gathering is complete or gatheringWait has passed, whichever is first, so a slow
    // network delays the offer or answer by 200 ms at most by default. Candidates found later
    // travel in events of their own.
    if (!pc_ || pc_->iceGatheringState() == rtc::IceGatheringState::complete) co_return;
    // The listener and the timer hold the wake and not the session, so whichever fires second
    // finds it spent and does nothing.
    auto wake = std::make_shared<detail::CallWake>();
    // Lets terminate() and the destructor end the wait early; callers check the state afterwards
    // for that reason.
    wake_ = wake;
    gatheringWatch_ = pc_->iceGatheringChanges().listen([wake](rtc::IceGatheringState s) {
        if (s == rtc::IceGatheringState::complete) wake->fire();
    });
    stopCallTimer(gatheringTimer_);
    gatheringTimer_ = layer_.clock().startTimer(layer_.timeouts().gatheringWait, [wake] { wake->fire(); });
    co_await tasks_.run(detail::untilCallWoken(wake));
    gatheringWatch_.cancel();
    wake_.reset();
}

// --- outgoing ------------------------------------------------------------

QCoro::Task<void> CallSession::placeInvite() {
    setState(CallState::waitLocalMedia);
    auto stream = co_await userMedia(type_ == CallType::video);
    // A hang-up during any of these waits has already closed the connection and reported the end,
    // so the step just stops without an error.
    if (state_ == CallState::ended) co_return;
    co_await openPeerConnection();
    if (state_ == CallState::ended) co_return;
    setLocalStream(stream, type_ == CallType::video);
    pc_->addStream(stream);
    setState(CallState::createOffer);
    try {
        const auto offer = co_await tasks_.run(pc_->createOffer());
        if (state_ == CallState::ended) co_return;
        // Setting the local description is what starts the gathering that gathered() waits for.
        co_await tasks_.run(pc_->setLocalDescription(offer));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::localOfferFailed));
        throw;
    }
    if (state_ == CallState::ended) co_return;
    co_await gathered();
    if (state_ == CallState::ended) co_return;
    co_await sendInvite();
}

QCoro::Task<void> CallSession::sendInvite() {
    // Read back from the connection, not taken from createOffer(), as this version includes the
    // candidates gathered meanwhile.
    const auto description = pc_->localDescription();
    if (!description) {
        fail(QString::fromLatin1(hangup_reason::localOfferFailed));
        throw std::runtime_error("no local offer");
    }
    // Naming the invitee lets other members of the room ignore the invite, as handleSignal does on
    // the receiving side.
    auto content = callInviteContent(callId_, layer_.partyId(), fromRtc(*description),
                                     layer_.timeouts().inviteLifetime.count(), opponentUserId_, localMetadata());
    try {
        // Sent directly and not through send(), because a lost invite must fail the call, and
        // send() only logs.
        auto sending = layer_.signalling_.sendRoomEvent(roomId_, QString::fromLatin1(call_type::invite), std::move(content));
        co_await tasks_.run(std::move(sending));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::unknownError));
        throw;
    }
    // Set even if the call ended meanwhile, since the invite did go out. Before this point
    // hangup() tells nobody.
    inviteSent_ = true;
    if (state_ == CallState::ended) {
        // Hung up while the invite was on its way: the callee rings, tell it.
        send(call_type::hangup, callHangupContent(callId_, layer_.partyId(), hangupReason_));
        co_return;
    }
    setState(CallState::inviteSent);
    // Runs for the same lifetime the invite states, so both sides give up on it by the same
    // measure.
    inviteTimer_ = layer_.clock().startTimer(layer_.timeouts().inviteLifetime, [this] {
        if (state_ == CallState::inviteSent) hangup(QString::fromLatin1(hangup_reason::inviteTimeout));
    });
    // Candidates found before inviteSent_ was set were queued without a timer, so they need this
    // push.
    flushLocalCandidates();
}

void CallSession::onAnswer(const CallSignal& signal) {
    if (direction_ != CallDirection::outbound || state_ != CallState::inviteSent) return;
    if (signal.sender != opponentUserId_) {
        qCWarning(lcCalls) << "call" << callId_ << "ignored an answer from" << signal.sender;
        return;
    }
    // The state stays inviteSent until the remote description is set, so it is this field that
    // turns away a second answer in the meantime.
    if (opponentPartyId_) return; // the first answer won
    opponentPartyId_ = signal.partyId;
    stopCallTimer(inviteTimer_);
    // Tells all devices of the callee which of them was chosen; the others stop in their
    // onSelectAnswer.
    send(call_type::selectAnswer, callSelectAnswerContent(callId_, layer_.partyId(), signal.partyId));
    applyRemoteMetadata(signal.streamMetadata);
    // Candidates of parties that lost are of no use.
    auto mine = std::move(remoteCandidates_[signal.partyId]);
    remoteCandidates_.clear();
    // sanitized() has refused answers without a description, so the dereference below holds. The
    // early candidates travel with the task because a connection accepts candidates only after its
    // remote description.
    tasks_.spawn([](CallSession* self, SessionDescription answer, std::vector<IceCandidate> early,
                    CancelToken token) -> QCoro::Task<void> {
        try {
            auto setting = self->pc_->setRemoteDescription(toRtc(answer));
            co_await token.run(std::move(setting));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            self->fail(QString::fromLatin1(hangup_reason::setRemoteDescription));
            co_return;
        }
        if (self->state_ == CallState::ended) co_return;
        self->setState(CallState::connecting);
        // The connection may have come up while the state was still inviteSent, when
        // onConnectionState does not record it.
        if (self->pc_->connectionState() == rtc::PeerConnectionState::connected) self->setState(CallState::connected);
        co_await self->applyRemoteCandidates(std::move(early));
    }(this, *signal.description, std::move(mine), tasks_.token()));
}

void CallSession::onReject(const CallSignal& signal) {
    if (direction_ != CallDirection::outbound || signal.sender != opponentUserId_) return;
    // A device that declines after another answered does not end the call.
    if (opponentPartyId_) return;
    // Until an answer is chosen, a reject from any one device of the callee ends the call for all
    // of them.
    terminate(QString::fromLatin1(hangup_reason::userHangup), false);
}

// --- incoming ------------------------------------------------------------

QCoro::Task<void> CallSession::takeInvite(CallSignal invite) {
    // The caller's party is known from the start, so later events are matched against it at once,
    // whereas an outgoing call learns its party from the first answer.
    remoteOffer_ = invite.description;
    opponentPartyId_ = invite.partyId;
    // A missing, zero or negative lifetime falls back to our own default.
    inviteLifetimeMs_ = invite.lifetime && *invite.lifetime > 0 ? *invite.lifetime
                                                                 : layer_.timeouts().inviteLifetime.count();
    // Kept as it came; onRemoteStream passes it through applyRemoteMetadata and its checks.
    remoteMetadata_ = invite.streamMetadata;
    co_await openPeerConnection();
    if (state_ == CallState::ended) co_return;
    try {
        auto setting = pc_->setRemoteDescription(toRtc(*remoteOffer_));
        co_await tasks_.run(std::move(setting));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::setRemoteDescription));
        throw;
    }
    if (state_ == CallState::ended) co_return;
    // Ringing starts only after the offer was applied, because answer() accepts this state alone
    // and needs the remote description.
    setState(CallState::ringing);
    // A lifetime of 90000 of which 5000 are used up leaves 85000 ms to ring. If more was used than
    // the lifetime allows, the result is 0 and not a negative delay.
    const qint64 remainingMs = std::max<qint64>(0, inviteLifetimeMs_ - inviteHeldMs_);
    inviteTimer_ = layer_.clock().startTimer(std::chrono::milliseconds(remainingMs), [this] {
        // The caller's own lifetime ends the call there; nobody to tell.
        if (state_ == CallState::ringing) terminate(QString::fromLatin1(hangup_reason::inviteTimeout), false);
    });
    // Holds what handleInvite carried over from before the session existed and what onCandidates
    // put aside during the wait above. Spawned and not awaited, so that reporting the new call
    // does not wait for it.
    auto early = std::move(remoteCandidates_[*opponentPartyId_]);
    remoteCandidates_.clear();
    if (!early.empty()) tasks_.spawn(applyRemoteCandidates(std::move(early)));
}

QCoro::Task<void> CallSession::answer(bool withVideo) {
    // A second call to answer() returns here, as the first one leaves the ringing state at once.
    if (direction_ != CallDirection::inbound || state_ != CallState::ringing) co_return;
    // From here on the invite's lifetime no longer ends the call, however long the user takes to
    // allow the microphone.
    stopCallTimer(inviteTimer_);
    setState(CallState::waitLocalMedia);
    // The choice is free of the call's type: a video call can be answered with voice alone.
    auto stream = co_await userMedia(withVideo);
    if (state_ == CallState::ended) co_return;
    setLocalStream(stream, withVideo);
    pc_->addStream(stream);
    setState(CallState::createAnswer);
    try {
        const auto local = co_await tasks_.run(pc_->createAnswer());
        if (state_ == CallState::ended) co_return;
        co_await tasks_.run(pc_->setLocalDescription(local));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::createAnswer));
        throw;
    }
    if (state_ == CallState::ended) co_return;
    co_await gathered();
    if (state_ == CallState::ended) co_return;
    co_await sendAnswer();
}

QCoro::Task<void> CallSession::sendAnswer() {
    const auto description = pc_->localDescription();
    if (!description) {
        fail(QString::fromLatin1(hangup_reason::createAnswer));
        throw std::runtime_error("no local answer");
    }
    auto content = callAnswerContent(callId_, layer_.partyId(), fromRtc(*description), localMetadata());
    try {
        auto sending = layer_.signalling_.sendRoomEvent(roomId_, QString::fromLatin1(call_type::answer), std::move(content));
        co_await tasks_.run(std::move(sending));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        fail(QString::fromLatin1(hangup_reason::unknownError));
        throw;
    }
    // From now on reject() means hang up, and an answer by another device of ours no longer ends
    // this call.
    answerSent_ = true;
    // Unlike sendInvite, no late hangup is needed: for an incoming call hangup() tells the caller
    // at every stage.
    if (state_ == CallState::ended) co_return;
    setState(CallState::connecting);
    if (pc_->connectionState() == rtc::PeerConnectionState::connected) setState(CallState::connected);
    flushLocalCandidates();
}

void CallSession::onSelectAnswer(const CallSignal& signal) {
    // Only the caller's own device may choose; the party compared here is the one that sent the
    // invite.
    if (direction_ != CallDirection::inbound || signal.sender != opponentUserId_ ||
        signal.partyId != opponentPartyId_.value_or(QString()))
        return;
    // An event that names no party counts as a choice against us. Nobody is told, since the caller
    // goes on with the other device.
    if (signal.selectedPartyId != layer_.partyId())
        terminate(QString::fromLatin1(hangup_reason::answeredElsewhere), false);
}

// --- both ----------------------------------------------------------------

void CallSession::onHangup(const CallSignal& signal) {
    if (signal.sender != opponentUserId_) return;
    // Before an answer was selected any device of the callee may hang up
    // (busy); afterwards only the selected one.
    if (opponentPartyId_ && signal.partyId != *opponentPartyId_) return;
    // The other side has ended the call already, so nothing is sent back.
    terminate(reasonOf(signal.reason), false);
}

void CallSession::onCandidates(const CallSignal& signal) {
    if (state_ == CallState::ended) return;
    if (signal.sender != opponentUserId_) {
        // Our other devices' candidates pass by in a multi-device call; a stranger's are worth a line.
        if (signal.sender != layer_.userId())
            qCWarning(lcCalls) << "call" << callId_ << "ignored candidates from" << signal.sender;
        return;
    }
    const bool selected = opponentPartyId_.has_value();
    if (selected && signal.partyId != *opponentPartyId_) return;
    std::vector<IceCandidate> accepted;
    for (const auto& c : signal.candidates) {
        // The count runs over all parties of the call, including devices that are not chosen
        // later, so many devices cannot each fill a list of 256.
        if (remoteCandidateCount_ >= kMaxCandidatesPerCall) {
            qCWarning(lcCalls) << "call" << callId_ << "refused candidates over the limit of" << kMaxCandidatesPerCall;
            break;
        }
        ++remoteCandidateCount_;
        accepted.push_back(c);
    }
    if (accepted.empty()) return;
    if (!selected || !pc_ || !pc_->remoteDescription()) {
        // Kept by party, because before the answer several devices may send candidates and
        // onAnswer takes only the chosen one's list.
        auto& held = remoteCandidates_[signal.partyId];
        held.insert(held.end(), accepted.begin(), accepted.end());
        return;
    }
    tasks_.spawn(applyRemoteCandidates(std::move(accepted)));
}

QCoro::Task<void> CallSession::applyRemoteCandidates(std::vector<IceCandidate> candidates) {
    for (const auto& c : candidates) {
        if (c.candidate.isEmpty()) continue; // the end of the other side's candidates
        // Asked again for each candidate, as the call may have ended while the one before was
        // being added.
        if (!pc_ || state_ == CallState::ended) co_return;
        try {
            // Named first: GCC 12 may destroy a co_await's temporaries twice.
            rtc::IceCandidate candidate{c.candidate, c.sdpMid.value_or(QString()), c.sdpMLineIndex.value_or(0)};
            auto adding = pc_->addIceCandidate(std::move(candidate));
            co_await tasks_.run(std::move(adding));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            // One bad candidate is logged and the rest are still tried, since a single working one
            // is enough to connect.
            qCWarning(lcCalls) << "call" << callId_ << "could not add a candidate:" << e.what();
        }
    }
}

void CallSession::queueLocalCandidate(const rtc::IceCandidate& c) {
    if (state_ == CallState::ended) return;
    localCandidates_.push_back({c.candidate, c.sdpMid, c.sdpMLineIndex});
    // The other side can place our candidates only once it has the invite or answer, so until then
    // they just collect; sendInvite and sendAnswer flush them.
    const bool ready = direction_ == CallDirection::outbound ? inviteSent_ : answerSent_;
    // A running timer is left alone: candidates at 0, 30 and 80 ms all go out at 100, and a steady
    // flow cannot keep pushing the batch back.
    if (!ready || (candidateTimer_ && candidateTimer_->isActive())) return;
    candidateTimer_ = layer_.clock().startTimer(kCandidateBatchDelay, [this] { flushLocalCandidates(); });
}

void CallSession::flushLocalCandidates() {
    if (localCandidates_.empty() || state_ == CallState::ended) return;
    std::vector<IceCandidate> batch;
    // The same limit that sanitized() sets for incoming events. With 150 queued, events of 64, 64
    // and 22 go out, each a batch delay after the one before.
    const std::size_t n = std::min(localCandidates_.size(), kMaxCandidatesPerEvent);
    batch.assign(localCandidates_.begin(), localCandidates_.begin() + static_cast<std::ptrdiff_t>(n));
    localCandidates_.erase(localCandidates_.begin(), localCandidates_.begin() + static_cast<std::ptrdiff_t>(n));
    send(call_type::candidates, callCandidatesContent(callId_, layer_.partyId(), batch));
    if (!localCandidates_.empty())
        candidateTimer_ = layer_.clock().startTimer(kCandidateBatchDelay, [this] { flushLocalCandidates(); });
}

void CallSession::onNegotiate(const CallSignal& signal) {
    // Renegotiation needs a finished first offer and answer, so anything earlier is ignored.
    if (state_ != CallState::connecting && state_ != CallState::connected) return;
    if (signal.sender != opponentUserId_ || signal.partyId != opponentPartyId_.value_or(QString())) return;
    if (!signal.description || !pc_) return;
    applyRemoteMetadata(signal.streamMetadata);
    // Offer and answer share one event type here; the description's type tells them apart.
    if (signal.description->type == QLatin1String("offer")) {
        // Both offered at once: the caller's offer wins.
        if (makingOffer_ && direction_ == CallDirection::outbound) return;
        tasks_.spawn(answerNegotiation(*signal.description));
    } else if (signal.description->type == QLatin1String("answer")) {
        // A failure is logged and the call goes on, whereas a first answer that cannot be set ends
        // it.
        tasks_.spawn([](CallSession* self, SessionDescription answer, CancelToken token) -> QCoro::Task<void> {
            try {
                auto setting = self->pc_->setRemoteDescription(toRtc(answer));
            co_await token.run(std::move(setting));
            } catch (const TaskCancelled&) {
                throw;
            } catch (const std::exception& e) {
                qCWarning(lcCalls) << "call" << self->callId_ << "could not take a renegotiated answer:" << e.what();
            }
        }(this, *signal.description, tasks_.token()));
    }
}

QCoro::Task<void> CallSession::negotiate() {
    // The delay timer has run since the change was reported, and the call may have ended in
    // between.
    if (!pc_ || (state_ != CallState::connecting && state_ != CallState::connected)) co_return;
    // onNegotiate reads this to settle offers that cross: the caller drops the other's offer while
    // its own is being made, the callee takes it.
    makingOffer_ = true;
    try {
        const auto offer = co_await tasks_.run(pc_->createOffer());
        co_await tasks_.run(pc_->setLocalDescription(offer));
        // Prefers the connection's own copy, which may already hold candidates, and falls back to
        // the plain offer.
        const auto description = pc_->localDescription().value_or(offer);
        send(call_type::negotiate, callNegotiateContent(callId_, layer_.partyId(), fromRtc(description),
                                                        layer_.timeouts().negotiateLifetime.count(), localMetadata()));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcCalls) << "call" << callId_ << "could not renegotiate:" << e.what();
    }
    // Reached after success and after a logged failure alike; left at true, the caller would
    // ignore the other side's later offers.
    makingOffer_ = false;
}

QCoro::Task<void> CallSession::answerNegotiation(SessionDescription offer) {
    try {
        auto setting = pc_->setRemoteDescription(toRtc(offer));
        co_await tasks_.run(std::move(setting));
        const auto local = co_await tasks_.run(pc_->createAnswer());
        co_await tasks_.run(pc_->setLocalDescription(local));
        // The call may have ended during the waits above, and a negotiate event after the hangup
        // would be pointless.
        if (state_ == CallState::ended) co_return;
        const auto description = pc_->localDescription().value_or(local);
        send(call_type::negotiate, callNegotiateContent(callId_, layer_.partyId(), fromRtc(description),
                                                        layer_.timeouts().negotiateLifetime.count(), localMetadata()));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcCalls) << "call" << callId_ << "could not answer a renegotiation:" << e.what();
    }
}

void CallSession::onMetadataChanged(const CallSignal& signal) {
    // Before an outgoing call has its answer there is no chosen party, so an event that names one
    // is ignored.
    if (signal.sender != opponentUserId_ || signal.partyId != opponentPartyId_.value_or(QString())) return;
    applyRemoteMetadata(signal.streamMetadata);
}

// Returns at once; failures are logged and never reach the caller. The task belongs to the layer
// and works on copies of the room, type and call id, so a hangup sent by terminate() still goes
// out if the session is destroyed meanwhile.
void CallSession::send(const char* type, nlohmann::ordered_json content) {
    // A lost signalling event is the network's; the call's own time-outs end
    // what it leaves hanging.
    layer_.tasks_.spawn([](CallSignalling& signalling, QString room, QString eventType, nlohmann::ordered_json body,
                           QString callId) -> QCoro::Task<void> {
        try {
            auto sending = signalling.sendRoomEvent(std::move(room), eventType, std::move(body));
            co_await std::move(sending);
        } catch (const std::exception& e) {
            qCWarning(lcCalls) << "call" << callId << "could not send" << eventType << ":" << e.what();
        }
    }(layer_.signalling_, roomId_, QString::fromLatin1(type), std::move(content), callId_));
}

} // namespace tolm::mx
