#pragma once
// One-to-one calls on the own network. The call layer does the Matrix VoIP
// signalling and drives the WebRTC stack; this service stands in front of
// it: incoming invites stop here first, so the app rings by itself (busy
// answers, the ringing note to the caller, the ring's time-out, the caller
// giving up, another own device taking the call), and the layer sees an
// invite only once the user answers. The one current call's layer state
// becomes the events of the call machine, whose CallInfo the screens see.
//
// UI thread only.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/call_service.h"
#include "data/calls/call_machine.h"
#include "matrix_client/call_events.h"
#include "matrix_client/call_layer.h"
#include "matrix_client/call_session.h"
#include "platform/webrtc.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

namespace mx {
class Client;
}

// A room event of the sync that is no m.call.* event (the ringing note).
struct CallRoomEvent {
    QString roomId;
    QString type;
    QString sender;
    nlohmann::json content = nlohmann::json::object();
};

// What the service needs of the Matrix client: the layer's signalling, the
// rooms' direct-chat partners and members, the blocked users, the TURN
// request and the sync's call events.
class CallClient : public mx::CallSignalling {
public:
    struct Member {
        QString displayName; // "" when none
        std::optional<QString> avatar;
        bool joined = false;
    };
    // The room is a direct chat the user is in: its partner; else none.
    virtual std::optional<QString> directPartner(const QString& roomId) const = 0;
    virtual std::optional<Member> member(const QString& roomId, const QString& userId) const = 0;
    // Ignored (blocked) by the user.
    virtual bool isBlocked(const QString& userId) const = 0;
    // The home server's TURN server; none when it offers none; throws on failure.
    virtual QCoro::Task<std::optional<mx::TurnServer>> turnServer() = 0;
    // The m.call.* events of each sync, in timeline order.
    virtual EventStream<std::vector<mx::CallSignal>>& callEvents() = 0;
    // The sync's other call-related timeline events (com.vantor.call.*).
    virtual EventStream<CallRoomEvent>& timelineEvents() = 0;
};

// Over the real client: its API, its rooms and m.direct, the ignored users,
// and every sync answer it applies.
std::unique_ptr<CallClient> matrixCallClient(std::shared_ptr<mx::Client> client);

inline constexpr const char* kCallRingingType = "com.vantor.call.ringing";

class MatrixCallService final : public CallService, private mx::CallLayer::Delegate {
public:
    struct Options {
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // ICE on the loopback interface only (tests, the demo).
        bool loopbackOnly = false;
    };

    // busyElsewhere: asked before every new call.
    MatrixCallService(std::unique_ptr<CallClient> client, std::unique_ptr<rtc::Engine> engine,
                      std::function<bool()> busyElsewhere, Options options);
    // The same over an engine the caller keeps alive (two services of one process share one).
    MatrixCallService(std::unique_ptr<CallClient> client, rtc::Engine& engine, std::function<bool()> busyElsewhere,
                      Options options);
    ~MatrixCallService() override;
    MatrixCallService(const MatrixCallService&) = delete;
    MatrixCallService& operator=(const MatrixCallService&) = delete;

    CallInfoPtr call() const override { return machine_.call(); }
    EventStream<CallInfoPtr>& changes() override { return machine_.changes(); }

    QCoro::Task<void> start(QString chatId, bool video) override;
    QCoro::Task<void> answer() override;
    QCoro::Task<void> decline(bool busy) override;
    QCoro::Task<void> hangUp() override;
    QCoro::Task<void> expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                   bool video) override;
    QCoro::Task<void> setMuted(bool muted) override;
    QCoro::Task<void> setCamera(bool on) override;
    QCoro::Task<void> flipCamera() override;
    QCoro::Task<void> setSpeaker(bool on) override;

    // The relay servers for the next call (cached by their time to live).
    QCoro::Task<std::vector<rtc::IceServer>> iceServers();
    // The call-layer call the service follows now; null when none (tests).
    mx::CallSession* boundCall() const { return bound_; }

private:
    class Voip;
    friend class Voip;

    struct Invite {
        QString roomId;
        QString sender;
        std::optional<QString> senderDevice;
        QString callId;
        nlohmann::json content;
    };

    // The layer of the signed-in user; made once the user id is known.
    Voip* voip();

    // CallLayer::Delegate
    void handleNewCall(mx::CallSession& call) override;
    void handleCallEnded(mx::CallSession& call) override;
    void registerListeners(mx::CallSession& call) override;
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& configuration) override;
    rtc::MediaDevices& mediaDevices() override;

    QCoro::Task<void> incoming(QString roomId, QString senderId, std::optional<QString> senderDevice,
                               nlohmann::json content);
    QCoro::Task<void> accept(Invite invite);
    QCoro::Task<void> place(QString roomId, QString partner, bool video);
    void watchCallEvents(const std::vector<mx::CallSignal>& batch);
    void watchTimeline(const CallRoomEvent& event);
    bool mayRing(const QString& roomId, const QString& senderId) const;
    CallInfo withPeer(const CallInfo& info, const QString& roomId, const QString& senderId) const;
    static bool videoOf(const nlohmann::json& content, const QString& sdp);

    void bind(mx::CallSession& call);
    void unbind();
    void stateOf(mx::CallSession& call);
    void mediaOf(mx::CallSession& call);
    static CallEnd endOf(const mx::CallSession& call);

    void unacknowledged(const QString& callId);
    void notConnected(const QString& callId);
    void rangOut(const QString& callId);

    void send(const QString& roomId, const char* type, const QString& callId, nlohmann::ordered_json extra = {});
    void decideBusyElsewhere() const;

    std::unique_ptr<CallClient> client_;
    std::unique_ptr<rtc::Engine> ownedEngine_;
    rtc::Engine& engine_;
    std::function<bool()> busyElsewhere_;
    Options options_;
    CallMachine machine_;
    mx::CallTimeouts timeouts_;
    std::unique_ptr<Voip> voip_;

    mx::CallSession* bound_ = nullptr;
    std::vector<Subscription> boundSubscriptions_;
    bool peerStateHooked_ = false;
    std::optional<Invite> pending_;
    std::optional<QString> answeringId_;
    std::optional<QString> expectedId_;
    bool earlyHangUp_ = false;
    std::optional<mx::TurnServer> turn_;
    std::optional<QDateTime> turnExpiry_;

    Subscription callEvents_;
    Subscription timeline_;
    TaskScope tasks_; // last: cancelled first
};

} // namespace tolm
