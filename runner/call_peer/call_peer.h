#pragma once
// The demo's answering peer: a demo user (Anna) who takes calls from the
// people she has a direct chat with. It tells the caller it rings, lets it
// ring a while, answers with what its media stack sends (a test tone and a
// test picture in the demo), and ends a call nobody ends after a while.

#include "base/clock.h"
#include "base/task_scope.h"
#include "matrix_client/call_layer.h"
#include "platform/webrtc.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tolm::mx {
class MatrixApi;
}

namespace tolm::demo {

// Our own note to the caller that the invite reached a device that rings.
inline constexpr const char* kCallRingingType = "com.vantor.call.ringing";

struct CallPeerTimings {
    // Two rings of the caller's ring-back tone, which sounds every 3 s.
    std::chrono::milliseconds answerAfter{2 * 3000};
    // The longest a call of the demo lasts when the caller never hangs up.
    std::chrono::milliseconds longestCall{std::chrono::minutes(10)};
};

// Call signalling straight over the client-server API, for a program that
// has an access token and nothing else of a client.
class ApiCallSignalling final : public mx::CallSignalling {
public:
    ApiCallSignalling(mx::MatrixApi& api, QString userId, QString deviceId);
    QString userId() const override { return userId_; }
    QString deviceId() const override { return deviceId_; }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override;

private:
    mx::MatrixApi& api_;
    QString userId_;
    QString deviceId_;
};

class CallPeer final : private mx::CallLayer::Delegate {
public:
    CallPeer(mx::CallSignalling& signalling, rtc::Engine& engine, std::shared_ptr<Clock> clock,
             CallPeerTimings timings = {});
    ~CallPeer() override;
    CallPeer(const CallPeer&) = delete;
    CallPeer& operator=(const CallPeer&) = delete;

    // One /sync answer: its direct chats, members and ignored users are taken
    // in first, so an invite in the same answer is judged by them.
    void handleSync(const nlohmann::json& sync);

    // An invite rings only from a joined member of a room that the peer's
    // m.direct lists as a direct chat with them, and never from someone the
    // peer ignores.
    bool mayRing(const QString& roomId, const QString& userId) const;

    mx::CallLayer& layer();
    // Ends every call (the program is stopping).
    void hangupAll();
    // Calls that rang here and have not ended.
    std::size_t liveCalls() const { return calls_.size(); }

private:
    class Layer;
    struct Tracked {
        std::unique_ptr<TimerHandle> answer;
        std::unique_ptr<TimerHandle> limit;
    };

    void handleNewCall(mx::CallSession& call) override;
    void handleCallEnded(mx::CallSession& call) override;
    void registerListeners(mx::CallSession&) override {}
    std::unique_ptr<rtc::PeerConnection> createPeerConnection(const rtc::Configuration& configuration) override;
    rtc::MediaDevices& mediaDevices() override;

    void takeAccountData(const nlohmann::json& events);
    void takeMembers(const QString& roomId, const nlohmann::json& events);
    QCoro::Task<void> sendRinging(QString roomId, QString callId);
    void answerNow(const QString& callId);
    void endLongCall(const QString& callId);

    mx::CallSignalling& signalling_;
    rtc::Engine& engine_;
    std::shared_ptr<Clock> clock_;
    CallPeerTimings timings_;
    std::map<QString, std::set<QString>> directRooms_; // user id → rooms (m.direct)
    std::map<QString, std::set<QString>> joined_;      // room id → joined members
    std::set<QString> ignored_;
    std::map<QString, Tracked> calls_;                 // by call id
    // Timers of ended calls; an end can come from inside one of them, so
    // they go at the next sync rather than there.
    std::vector<Tracked> retired_;
    std::unique_ptr<Layer> layer_;
    TaskScope tasks_; // last: cancelled first
};

} // namespace tolm::demo
