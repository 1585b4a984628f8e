/*
 * Plays the other side of a call: it takes sync answers as JSON, rings for invites from direct
 * chats and answers them by itself after a delay. handleSync first updates what is known about
 * direct rooms, ignored users and joined members, then passes the call signals to the layer, which
 * asks mayRing before it handles an invite. A new incoming session gets two timers, one to answer
 * and one to limit its length, and a ringing note is sent to the caller. Timers find their session
 * again by call id, and the coroutines run in tasks_, so the destructor can cancel them.
 */
#include "call_peer/call_peer.h"

#include "matrix_client/api.h"
#include "matrix_client/call_events.h"
#include "matrix_client/call_session.h"

#include <QLoggingCategory>
#include <QUuid>

#include <utility>

namespace tolm::demo {
namespace {

Q_LOGGING_CATEGORY(lcCallPeer, "tolm.demo.callpeer")

QString textOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The result is a reference into the given object, or to the static empty array when a level is
// missing or of the wrong kind. The caller can loop over it unchecked but must keep the object
// alive.
const nlohmann::json& listAt(const nlohmann::json& object, const char* outer, const char* inner) {
    static const nlohmann::json none = nlohmann::json::array();
    if (!object.is_object()) return none;
    const auto o = object.find(outer);
    if (o == object.end() || !o->is_object()) return none;
    const auto i = o->find(inner);
    return i != o->end() && i->is_array() ? *i : none;
}

} // namespace

ApiCallSignalling::ApiCallSignalling(mx::MatrixApi& api, QString userId, QString deviceId)
    : api_(api), userId_(std::move(userId)), deviceId_(std::move(deviceId)) {}

QCoro::Task<void> ApiCallSignalling::sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) {
    // A fresh transaction id for each send: a homeserver treats a repeated id as a retry of the
    // same event.
    const QString txn = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto sending = mx::sendCallEvent(api_, std::move(roomId), std::move(type), std::move(content), txn);
    co_await std::move(sending);
}

// The call layer with the peer's rule on who may ring in front of its own
// invite handling.
class CallPeer::Layer final : public mx::CallLayer {
public:
    Layer(CallPeer& peer, mx::CallSignalling& signalling, std::shared_ptr<Clock> clock)
        : CallLayer(signalling, peer, std::move(clock)), peer_(peer) {}

protected:
    QCoro::Task<void> onCallInvite(QString roomId, QString senderId, std::optional<QString> senderDeviceId,
                                   nlohmann::json content) override {
        // The test comes before handleInvite, so a refused invite never reaches the layer's own
        // invite handling.
        if (!peer_.mayRing(roomId, senderId)) {
            qCInfo(lcCallPeer) << "not answering an invite from" << senderId << "in" << roomId
                               << ": not a direct chat with them";
            co_return;
        }
        auto handling = handleInvite(std::move(roomId), std::move(senderId), std::move(senderDeviceId),
                                     std::move(content));
        co_await std::move(handling);
    }

private:
    CallPeer& peer_;
};

// The layer gets the clock_ member because the parameter has been moved from by then, so clock_
// has to be declared before layer_.
CallPeer::CallPeer(mx::CallSignalling& signalling, rtc::Engine& engine, std::shared_ptr<Clock> clock,
                   CallPeerTimings timings)
    : signalling_(signalling),
      engine_(engine),
      clock_(std::move(clock)),
      timings_(timings),
      layer_(std::make_unique<Layer>(*this, signalling, clock_)) {}

// Running coroutines hold raw pointers to this peer and to sessions, so they are cancelled before
// the layer goes. The layer goes next, while the members it can reach through its reference to the
// peer still exist.
CallPeer::~CallPeer() {
    tasks_.cancel();
    layer_.reset();
}

mx::CallLayer& CallPeer::layer() { return *layer_; }

// Account data and members are taken before the signals, so an invite is judged by the state that
// arrived in the same sync. With the signals first, a call from a chat that has just become direct
// would be refused.
void CallPeer::handleSync(const nlohmann::json& sync) {
    retired_.clear();
    if (!sync.is_object()) return;
    takeAccountData(listAt(sync, "account_data", "events"));
    const auto rooms = sync.find("rooms");
    if (rooms != sync.end() && rooms->is_object()) {
        if (const auto join = rooms->find("join"); join != rooms->end() && join->is_object()) {
            for (const auto& [room, data] : join->items()) {
                const QString roomId = QString::fromStdString(room);
                takeMembers(roomId, listAt(data, "state", "events"));
                // The timeline follows the state, so it has the last word: someone joined in the
                // state who leaves in the timeline ends up as not joined.
                takeMembers(roomId, listAt(data, "timeline", "events"));
            }
        }
        if (const auto leave = rooms->find("leave"); leave != rooms->end() && leave->is_object())
            for (const auto& [room, data] : leave->items()) joined_.erase(QString::fromStdString(room));
    }
    layer_->handleSignals(mx::callSignalsOfSync(sync));
}

void CallPeer::takeAccountData(const nlohmann::json& events) {
    for (const auto& event : events) {
        const QString type = textOf(event, "type");
        // An event without content counts as one with an empty object, so a bare m.direct empties
        // the list. Content of another kind, such as a number, is skipped and the old list stays.
        const auto content = event.is_object() ? event.value("content", nlohmann::json::object())
                                               : nlohmann::json::object();
        if (!content.is_object()) continue;
        if (type == QLatin1String("m.direct")) {
            // Each m.direct is the whole list: it replaces the last one.
            directRooms_.clear();
            for (const auto& [user, rooms] : content.items()) {
                if (!rooms.is_array()) continue;
                auto& mine = directRooms_[QString::fromStdString(user)];
                for (const auto& room : rooms)
                    if (room.is_string()) mine.insert(QString::fromStdString(room.get<std::string>()));
            }
        } else if (type == QLatin1String("m.ignored_user_list")) {
            ignored_.clear();
            const auto users = content.find("ignored_users");
            if (users != content.end() && users->is_object())
                for (const auto& [user, unused] : users->items()) ignored_.insert(QString::fromStdString(user));
        }
    }
}

void CallPeer::takeMembers(const QString& roomId, const nlohmann::json& events) {
    for (const auto& event : events) {
        // An entry that is not an object has no type here and is passed over. That matters for
        // value() below, which throws on anything but an object.
        if (textOf(event, "type") != QLatin1String("m.room.member")) continue;
        const auto key = event.find("state_key");
        if (key == event.end() || !key->is_string()) continue;
        const QString user = QString::fromStdString(key->get<std::string>());
        const auto content = event.value("content", nlohmann::json::object());
        // Any membership other than join, or none at all, removes the user. The lookup in the
        // other branch avoids making an empty entry for a room not known yet.
        if (textOf(content, "membership") == QLatin1String("join")) joined_[roomId].insert(user);
        else if (auto it = joined_.find(roomId); it != joined_.end()) it->second.erase(user);
    }
}

// Anything unknown means no. If m.direct lists !r under Alice and both she and this user are
// joined there, her call in !r may ring; her call in another shared room may not, nor may Bob's in
// !r unless it is listed under him too.
bool CallPeer::mayRing(const QString& roomId, const QString& userId) const {
    if (userId.isEmpty() || userId == signalling_.userId() || ignored_.count(userId)) return false;
    const auto direct = directRooms_.find(userId);
    if (direct == directRooms_.end() || !direct->second.count(roomId)) return false;
    const auto members = joined_.find(roomId);
    return members != joined_.end() && members->second.count(userId) && members->second.count(signalling_.userId());
}

void CallPeer::handleNewCall(mx::CallSession& call) {
    if (call.isOutgoing() || call.state() == mx::CallState::ended) return;
    const QString callId = call.callId();
    qCInfo(lcCallPeer) << "ringing for" << (call.type() == mx::CallType::video ? "a video" : "a voice")
                       << "call from" << call.opponentUserId();
    Tracked& tracked = calls_[callId];
    // The timers capture the call id and not the session, which may be gone when they fire. Both
    // start now, so the limit includes the time spent ringing.
    tracked.answer = clock_->startTimer(timings_.answerAfter, [this, callId] { answerNow(callId); });
    tracked.limit = clock_->startTimer(timings_.longestCall, [this, callId] { endLongCall(callId); });
    tasks_.spawn(sendRinging(call.roomId(), callId));
}

// The strings are taken by value because the coroutine can outlive the call that started it.
QCoro::Task<void> CallPeer::sendRinging(QString roomId, QString callId) {
    try {
        auto content = mx::callBaseContent(callId, layer_->partyId());
        auto sending = signalling_.sendRoomEvent(std::move(roomId), QString::fromLatin1(kCallRingingType),
                                                 std::move(content));
        co_await tasks_.run(std::move(sending));
    } catch (const TaskCancelled&) {
        // Passed on so that a cancelled task is not logged as a failed send.
        throw;
    } catch (const std::exception& e) {
        // The caller only misses the note; the call still rings here.
        qCWarning(lcCallPeer) << "could not tell the caller of call" << callId << "that it rings:" << e.what();
    }
}

void CallPeer::answerNow(const QString& callId) {
    mx::CallSession* call = layer_->call(callId);
    // The caller may have hung up during the delay, or the call may have left the ringing state in
    // another way.
    if (!call || call->state() != mx::CallState::ringing) return;
    // The demo's camera is a test picture: it goes out when the caller sent video.
    const bool video = call->type() == mx::CallType::video;
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    tasks_.spawn([](CallPeer* self, mx::CallSession* session, QString id, bool withVideo) -> QCoro::Task<void> {
        try {
            auto answering = session->answer(withVideo);
            co_await self->tasks_.run(std::move(answering));
            qCInfo(lcCallPeer) << "answered call" << id;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            // The session ends itself and tells the caller why.
            qCWarning(lcCallPeer) << "could not answer call" << id << ":" << e.what();
        }
    }(this, call, callId, video));
}

void CallPeer::endLongCall(const QString& callId) {
    mx::CallSession* call = layer_->call(callId);
    if (!call || call->state() == mx::CallState::ended) return;
    qCInfo(lcCallPeer) << "ending call" << callId << "after the longest a demo call lasts";
    call->hangup(QString::fromLatin1(mx::hangup_reason::userHangup));
}

// A second report for the same call, or one for an outgoing call, finds no entry and does nothing.
void CallPeer::handleCallEnded(mx::CallSession& call) {
    const auto it = calls_.find(call.callId());
    if (it == calls_.end()) return;
    qCInfo(lcCallPeer) << "call" << call.callId() << "ended:" << call.hangupReason().value_or(QString());
    if (it->second.answer) it->second.answer->cancel();
    if (it->second.limit) it->second.limit->cancel();
    // The timers are kept until the next handleSync instead of being destroyed here: when
    // endLongCall hangs up, this can run inside the limit timer's own callback, which must not be
    // destroyed while it runs.
    retired_.push_back(std::move(it->second));
    calls_.erase(it);
}

// This goes through the layer's calls and not calls_, so outgoing calls, which have no timers
// here, are ended too.
void CallPeer::hangupAll() {
    for (mx::CallSession* call : layer_->calls())
        if (call->state() != mx::CallState::ended) call->hangup(QString::fromLatin1(mx::hangup_reason::userHangup));
}

std::unique_ptr<rtc::PeerConnection> CallPeer::createPeerConnection(const rtc::Configuration& configuration) {
    return engine_.createPeerConnection(configuration);
}

rtc::MediaDevices& CallPeer::mediaDevices() { return engine_.mediaDevices(); }

} // namespace tolm::demo
