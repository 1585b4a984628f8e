#pragma once
// The Matrix call layer of one-to-one calls (VoIP version "1"): places calls,
// takes incoming invites, and routes the room's m.call.* events to the call
// they name. Media goes through the delegate's WebRTC stack; signalling goes
// out through a small interface over the client, so tests can link two
// layers in memory.

#include "base/clock.h"
#include "base/task_scope.h"
#include "matrix_client/call_events.h"
#include "matrix_client/call_session.h"
#include "platform/webrtc.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tolm::mx {

class Client;

// The eleven durations of the call layer; the last seven serve group calls,
// which this layer does not place, and are kept as they are given.
struct CallTimeouts {
    std::chrono::milliseconds negotiateLifetime{10000};
    std::chrono::milliseconds inviteLifetime{90000};
    std::chrono::milliseconds gatheringWait{200};
    std::chrono::milliseconds negotiationDelay{100};
    std::chrono::milliseconds groupMembershipRefresh{120000};
    std::chrono::milliseconds groupMembershipExpiry{360000};
    std::chrono::milliseconds groupKeys1{4000};
    std::chrono::milliseconds groupKeys2{8000};
    std::chrono::milliseconds groupKeys3{4000};
    std::chrono::milliseconds groupKeys4{18000};
    std::chrono::milliseconds groupKeys5{4000};
    bool operator==(const CallTimeouts&) const = default;
};

// What the layer needs of the Matrix client.
class CallSignalling {
public:
    virtual ~CallSignalling() = default;
    virtual QString userId() const = 0;
    virtual QString deviceId() const = 0;
    // Sends a room event; throws on failure.
    virtual QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) = 0;
};

// The signalling of a real client: its ids and sendCallEvent over its API.
std::unique_ptr<CallSignalling> clientCallSignalling(Client& client);

// Limits on what the network hands us.
inline constexpr qsizetype kMaxSdpLength = 65536;
inline constexpr qsizetype kMaxCandidateLength = 1024;
inline constexpr std::size_t kMaxCandidatesPerEvent = 64;
inline constexpr int kMaxCandidatesPerCall = 256;

class CallLayer {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void handleNewCall(CallSession& call) = 0;
        virtual void handleCallEnded(CallSession& call) = 0;
        // Called for a new call before anything of it is sent or applied.
        virtual void registerListeners(CallSession& call) = 0;
        virtual std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& configuration) = 0;
        virtual rtc::MediaDevices& mediaDevices() = 0;
    };

    CallLayer(CallSignalling& signalling, Delegate& delegate, std::shared_ptr<Clock> clock,
              CallTimeouts timeouts = {});
    virtual ~CallLayer();
    CallLayer(const CallLayer&) = delete;
    CallLayer& operator=(const CallLayer&) = delete;

    // This device's party in every call: the device id, or a random one without.
    const QString& partyId() const { return partyId_; }
    const CallTimeouts& timeouts() const { return timeouts_; }
    Clock& clock() const { return *clock_; }
    const QString& userId() const { return userId_; }
    // Gather loopback candidates only (tests, the demo).
    void setLoopbackOnly(bool on) { loopbackOnly_ = on; }

    // Invites userId in roomId; completes with the new call once the invite
    // is sent (or the call ended on the way: see its state). Throws when the
    // call could not be set up; the call is then ended.
    QCoro::Task<CallSession*> placeCall(QString roomId, QString userId, CallType type);

    // The m.call.* events of a sync, in timeline order.
    void handleSignals(const std::vector<CallSignal>& signals);
    void handleSignal(const CallSignal& signal);

    CallSession* call(const QString& callId) const;
    std::vector<CallSession*> calls() const;

    // Video when the offer has a media section of type video.
    static CallType callTypeOfSdp(const QString& sdp);

protected:
    // An invite that passed the layer's checks and is not too old. The
    // default is the layer's own invite handling (handleInvite).
    virtual QCoro::Task<void> onCallInvite(QString roomId, QString senderId, std::optional<QString> senderDeviceId,
                                           nlohmann::json content);
    // Relay servers for a new call; none by default.
    virtual QCoro::Task<std::vector<rtc::IceServer>> getIceServers();

    // Creates the incoming call, registers it, applies the offer and reports
    // it through handleNewCall. Throws when the offer cannot be applied.
    QCoro::Task<void> handleInvite(QString roomId, QString senderId, std::optional<QString> senderDeviceId,
                                   nlohmann::json content);

private:
    friend class CallSession;

    CallSession& create(QString callId, QString roomId, CallDirection direction, CallType type, QString opponent);
    void ended(CallSession& call);
    bool knownEnded(const QString& callId) const;
    QString newCallId();
    bool tooOld(const CallSignal& invite) const;
    void bufferEarlyCandidates(const CallSignal& signal);

    CallSignalling& signalling_;
    Delegate& delegate_;
    std::shared_ptr<Clock> clock_;
    CallTimeouts timeouts_;
    QString userId_;
    QString partyId_;
    bool loopbackOnly_ = false;
    std::vector<std::unique_ptr<CallSession>> calls_;
    std::deque<QString> endedIds_;  // recent ends, so replayed events stay dead
    // Invites the layer saw and handed on, whose call does not exist yet:
    // their caller's early candidates wait here (capped).
    struct Announced {
        QString callId;
        QString sender;
        QString partyId;
        qint64 sentAtMs = 0; // our clock's time when the caller sent it
        std::vector<IceCandidate> candidates;
    };
    std::deque<Announced> announced_;
    quint64 callCounter_ = 0;
    TaskScope tasks_; // last: cancelled first
};

} // namespace tolm::mx
