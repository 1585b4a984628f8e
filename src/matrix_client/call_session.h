#pragma once
// One one-to-one call of the call layer: its signalling state, its peer
// connection and the user media streams on both ends. The layer creates and
// owns every session; the layer's delegate borrows them.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "matrix_client/call_events.h"
#include "platform/webrtc.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::mx {

class CallLayer;
namespace detail {
struct CallWake;
}

enum class CallDirection { inbound, outbound };
enum class CallType { voice, video };

// The states of a one-to-one call, in the order a call goes through them.
enum class CallState {
    fledgling,
    inviteSent,
    waitLocalMedia,
    createOffer,
    createAnswer,
    ringing,
    connecting, // the answer is exchanged and media is not yet up
    connected,
    ended,
};

// The reasons of m.call.hangup that the layer writes or reports.
namespace hangup_reason {
inline constexpr const char* iceFailed = "ice_failed";
inline constexpr const char* iceTimeout = "ice_timeout";
inline constexpr const char* inviteTimeout = "invite_timeout";
inline constexpr const char* userHangup = "user_hangup";
inline constexpr const char* userBusy = "user_busy";
inline constexpr const char* userMediaFailed = "user_media_failed";
inline constexpr const char* localOfferFailed = "local_offer_failed";
inline constexpr const char* createAnswer = "create_answer";
inline constexpr const char* setRemoteDescription = "set_remote_description";
inline constexpr const char* setLocalDescription = "set_local_description";
inline constexpr const char* answeredElsewhere = "answered_elsewhere";
inline constexpr const char* replaced = "replaced";
inline constexpr const char* unknownError = "unknown_error";
} // namespace hangup_reason

// A user media stream of one end of the call.
struct CallFeed {
    std::shared_ptr<rtc::MediaStream> stream;
    QString userId;
    bool audioMuted = false;
    bool videoMuted = false;
};

enum class CallFeedSide { local, remote };

enum class CallEventKind {
    feedsChanged, // a user media stream came, went or changed its mute flags
    error,        // a step failed; detail is the hang-up reason it led to
};
struct CallEvent {
    CallEventKind kind = CallEventKind::feedsChanged;
    QString detail;
};

class CallSession {
public:
    ~CallSession();
    CallSession(const CallSession&) = delete;
    CallSession& operator=(const CallSession&) = delete;

    const QString& callId() const { return callId_; }
    const QString& roomId() const { return roomId_; }
    CallDirection direction() const { return direction_; }
    bool isOutgoing() const { return direction_ == CallDirection::outbound; }
    // One-to-one calls have no conference id.
    std::optional<QString> confId() const { return std::nullopt; }
    CallType type() const { return type_; }
    CallState state() const { return state_; }
    // The other end: the invitee of an outgoing call, the caller of an incoming one.
    const QString& opponentUserId() const { return opponentUserId_; }
    // The party whose answer was selected (outgoing) or the caller's party (incoming).
    const std::optional<QString>& opponentPartyId() const { return opponentPartyId_; }
    rtc::PeerConnection* peerConnection() const { return pc_.get(); }
    const std::optional<QString>& hangupReason() const { return hangupReason_; }

    const std::optional<CallFeed>& localUserMediaFeed() const { return localFeed_; }
    const std::optional<CallFeed>& remoteUserMediaFeed() const { return remoteFeed_; }

    bool isMicrophoneMuted() const { return micMuted_; }
    void setMicrophoneMuted(bool muted);
    bool isLocalVideoMuted() const { return !localFeed_ || localFeed_->videoMuted; }
    // Unmuting a call without a camera track opens the camera (the user asked
    // for it) and renegotiates; throws when the camera cannot be opened.
    QCoro::Task<void> setLocalVideoMuted(bool muted);

    // Answers a ringing incoming call; the camera opens only when asked.
    QCoro::Task<void> answer(bool withVideo = false);
    // Ends the call; the other side is told unless nothing was sent yet.
    void hangup(const QString& reason);
    // Declines a ringing incoming call with m.call.reject.
    void reject();

    EventStream<CallState>& stateChanges() { return stateChanges_; }
    EventStream<CallFeedSide>& streamChanges() { return streamChanges_; }
    EventStream<CallEvent>& callEvents() { return callEvents_; }

private:
    friend class CallLayer;
    CallSession(CallLayer& layer, QString callId, QString roomId, CallDirection direction, CallType type,
                QString opponentUserId);

    // Outgoing.
    QCoro::Task<void> placeInvite();
    void onAnswer(const CallSignal& signal);
    void onReject(const CallSignal& signal);
    // Incoming.
    QCoro::Task<void> takeInvite(CallSignal invite);
    void onSelectAnswer(const CallSignal& signal);
    // Both.
    void onCandidates(const CallSignal& signal);
    void onHangup(const CallSignal& signal);
    void onNegotiate(const CallSignal& signal);
    void onMetadataChanged(const CallSignal& signal);

    QCoro::Task<void> openPeerConnection();
    QCoro::Task<std::shared_ptr<rtc::MediaStream>> userMedia(bool video);
    void setLocalStream(std::shared_ptr<rtc::MediaStream> stream, bool video);
    // Until gathering completes, or the record's wait ran out.
    QCoro::Task<void> gathered();
    QCoro::Task<void> sendInvite();
    QCoro::Task<void> sendAnswer();
    QCoro::Task<void> negotiate();
    QCoro::Task<void> answerNegotiation(SessionDescription offer);
    QCoro::Task<void> applyRemoteCandidates(std::vector<IceCandidate> candidates);

    void queueLocalCandidate(const rtc::IceCandidate& candidate);
    void flushLocalCandidates();
    void send(const char* type, nlohmann::ordered_json content);
    nlohmann::json localMetadata() const;
    void applyRemoteMetadata(const nlohmann::json& metadata);
    void onRemoteStream(std::shared_ptr<rtc::MediaStream> stream);
    void onConnectionState(rtc::PeerConnectionState state);

    void setState(CallState state);
    // Ends the call here; tells the other side with a hang-up when told.
    void terminate(const QString& reason, bool tell);
    void fail(const QString& reason);

    CallLayer& layer_;
    QString callId_;
    QString roomId_;
    CallDirection direction_;
    CallType type_;
    QString opponentUserId_;
    std::optional<QString> opponentPartyId_;
    std::optional<QString> hangupReason_;
    CallState state_ = CallState::fledgling;

    std::optional<SessionDescription> remoteOffer_; // the invite's offer (incoming)
    qint64 inviteLifetimeMs_ = 0;
    qint64 inviteHeldMs_ = 0; // how long the invite had been out when the call was made
    bool inviteSent_ = false;
    bool answerSent_ = false;
    bool makingOffer_ = false;
    bool micMuted_ = false;

    std::unique_ptr<rtc::PeerConnection> pc_;
    std::vector<Subscription> pcSubscriptions_;
    std::optional<CallFeed> localFeed_;
    std::optional<CallFeed> remoteFeed_;
    nlohmann::json remoteMetadata_; // stream id → purpose and mute flags

    std::vector<IceCandidate> localCandidates_;       // gathered, not yet sent
    std::map<QString, std::vector<IceCandidate>> remoteCandidates_; // by party, before they can be applied
    int remoteCandidateCount_ = 0;

    std::unique_ptr<TimerHandle> inviteTimer_;
    std::unique_ptr<TimerHandle> gatheringTimer_;
    std::unique_ptr<TimerHandle> candidateTimer_;
    std::unique_ptr<TimerHandle> negotiationTimer_;
    Subscription gatheringWatch_;
    std::shared_ptr<detail::CallWake> wake_;

    EventStream<CallState> stateChanges_;
    EventStream<CallFeedSide> streamChanges_;
    EventStream<CallEvent> callEvents_;
    TaskScope tasks_; // last: cancelled first
};

} // namespace tolm::mx
