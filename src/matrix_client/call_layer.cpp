/*
 * Owns the call sessions and decides which incoming m.call.* event reaches which of them. Events
 * enter through handleSignal; an acceptable invite is noted in announced_ and handed to
 * onCallInvite, whose default creates the session, registers the delegate's listeners, applies the
 * offer and reports the call. Events for a live call are checked and passed on to its session.
 * Outgoing calls start in placeCall and share create() with incoming ones. A session that ends
 * reports back through ended(), which remembers its id, while the object stays in calls_ until a
 * later create() clears it away.
 */
#include "matrix_client/call_layer.h"

#include "matrix_client/client.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace tolm::mx {

// call_session.cpp declares this same category, so the layer and its sessions log under one name.
Q_LOGGING_CATEGORY(lcCalls, "tolm.calls")

namespace {

// Beyond this number create() destroys the oldest ended sessions, and pointers to them die with
// them.
constexpr std::size_t kKeptEndedCalls = 8;
// Ids outlast their sessions: a replayed invite is still recognised after its session object is
// gone.
constexpr std::size_t kRememberedEndedIds = 64;
// When a 17th invite is noted, the oldest entry goes, along with the early candidates held in it.
constexpr std::size_t kAnnouncedInvites = 16;
constexpr qsizetype kMaxSdpMidLength = 64;

// Holds the client by reference, so the client must outlive this object.
class ClientSignalling final : public CallSignalling {
public:
    explicit ClientSignalling(Client& client) : client_(client) {}
    QString userId() const override { return client_.userId(); }
    QString deviceId() const override { return client_.deviceId(); }
    QCoro::Task<void> sendRoomEvent(QString roomId, QString type, nlohmann::ordered_json content) override {
        // A fresh id for each send: "call" and 32 hex digits. A homeserver takes a repeated
        // transaction id for a retry of the same event, so two sends sharing one would yield a
        // single event.
        const QString txnId = QStringLiteral("call") + QUuid::createUuid().toString(QUuid::Id128);
        auto sending = sendCallEvent(client_.api(), std::move(roomId), std::move(type), std::move(content), txnId);
        co_await std::move(sending);
    }

private:
    Client& client_;
};

// Draws from 62 letters and digits; sizeof also counts the terminating zero, hence the minus one
// in the bound.
QString callToken(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]));
    return out;
}

// A prefix test, not a parse: a description that passes can still be turned down by
// setRemoteDescription.
bool wellFormedSdp(const QString& sdp) { return sdp.startsWith(QLatin1String("v=0")); }

// Refuses what no honest peer sends: an oversized or malformed description,
// too many candidates at once. Candidates that are not candidate lines are
// dropped one by one. False: the whole event is refused.
bool sanitized(CallSignal& signal) {
    if (signal.description) {
        const QString& sdp = signal.description->sdp;
        if (sdp.size() > kMaxSdpLength) {
            qCWarning(lcCalls) << "refused" << signal.type << "of call" << signal.callId << "from" << signal.sender
                               << ": its description has" << sdp.size() << "characters";
            return false;
        }
        if (!wellFormedSdp(sdp)) {
            qCWarning(lcCalls) << "refused" << signal.type << "of call" << signal.callId << "from" << signal.sender
                               << ": its description is not SDP";
            return false;
        }
    }
    // Later code dereferences the description of an invite or answer without looking, so its
    // presence is settled here. A negotiate event may pass without one; onNegotiate checks for
    // itself.
    if ((signal.type == QLatin1String(call_type::invite) || signal.type == QLatin1String(call_type::answer)) &&
        !signal.description) {
        qCWarning(lcCalls) << "refused" << signal.type << "of call" << signal.callId << "from" << signal.sender
                           << ": it has no description";
        return false;
    }
    // 64 candidates pass and 65 refuse the whole event, unlike a malformed single candidate, which
    // is merely removed below.
    if (signal.candidates.size() > kMaxCandidatesPerEvent) {
        qCWarning(lcCalls) << "refused candidates of call" << signal.callId << "from" << signal.sender << ":"
                           << signal.candidates.size() << "in one event";
        return false;
    }
    const auto bad = [](const IceCandidate& c) {
        if (c.candidate.size() > kMaxCandidateLength) return true;
        if (c.sdpMid && c.sdpMid->size() > kMaxSdpMidLength) return true;
        if (c.candidate.contains(QLatin1Char('\r')) || c.candidate.contains(QLatin1Char('\n'))) return true;
        // An empty candidate stays, since it marks the end of the peer's candidates. "candidate:1
        // 1 udp ..." stays too, while "a=candidate:1 ..." goes.
        return !c.candidate.isEmpty() && !c.candidate.startsWith(QLatin1String("candidate:"));
    };
    const auto before = signal.candidates.size();
    std::erase_if(signal.candidates, bad);
    if (signal.candidates.size() != before)
        qCWarning(lcCalls) << "dropped" << (before - signal.candidates.size()) << "malformed candidates of call"
                           << signal.callId << "from" << signal.sender;
    return true;
}

} // namespace

std::unique_ptr<CallSignalling> clientCallSignalling(Client& client) {
    return std::make_unique<ClientSignalling>(client);
}

// The user and party ids are read once and stay fixed for the layer's life; handleSignal
// recognises its own echoes by them. Signalling and delegate are held by reference and must
// outlive the layer.
CallLayer::CallLayer(CallSignalling& signalling, Delegate& delegate, std::shared_ptr<Clock> clock,
                     CallTimeouts timeouts)
    : signalling_(signalling),
      delegate_(delegate),
      clock_(std::move(clock)),
      timeouts_(timeouts),
      userId_(signalling.userId()),
      partyId_(signalling.deviceId().isEmpty() ? callToken(10) : signalling.deviceId()) {}

CallLayer::~CallLayer() {
    // Tasks are cancelled before the sessions go, so that no coroutine of the layer carries on
    // with a destroyed session. Clearing calls_ here lets the sessions go while the layer members
    // they refer to still exist.
    tasks_.cancel();
    calls_.clear();
}

CallType CallLayer::callTypeOfSdp(const QString& sdp) {
    // Lines may keep a trailing carriage return after this split, which a test of their beginning
    // does not mind.
    for (const auto& line : QStringView(sdp).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("m=video"))) return CallType::video;
    return CallType::voice;
}

// Also finds ended calls that are still kept, so callers look at the state before they act on the
// result.
CallSession* CallLayer::call(const QString& callId) const {
    for (const auto& c : calls_)
        if (c->callId() == callId) return c.get();
    return nullptr;
}

// The pointers do not own; one to an ended call can dangle after the next create().
std::vector<CallSession*> CallLayer::calls() const {
    std::vector<CallSession*> out;
    for (const auto& c : calls_) out.push_back(c.get());
    return out;
}

QString CallLayer::newCallId() {
    // At 1700000000000 ms this gives "c1700000000000" and 16 random characters, 30 in all. The
    // number is filled in first and the token holds no percent sign, so neither disturbs the
    // other's placeholder.
    return QStringLiteral("c%1%2").arg(clock_->now().toMSecsSinceEpoch()).arg(callToken(16));
}

bool CallLayer::knownEnded(const QString& callId) const {
    return std::find(endedIds_.begin(), endedIds_.end(), callId) != endedIds_.end();
}

CallSession& CallLayer::create(QString callId, QString roomId, CallDirection direction, CallType type,
                               QString opponent) {
    // Ended calls stay a while for whoever still looks at them, then go.
    std::size_t endedSeen = 0;
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if ((*it)->state() == CallState::ended) ++endedSeen;
    // With 10 ended calls, drop is 2 and the two oldest go, since calls_ is in order of creation.
    // Calls that have not ended are kept however old they are.
    if (endedSeen > kKeptEndedCalls) {
        std::size_t drop = endedSeen - kKeptEndedCalls;
        std::erase_if(calls_, [&drop](const std::unique_ptr<CallSession>& c) {
            if (drop == 0 || c->state() != CallState::ended) return false;
            --drop;
            return true;
        });
    }
    // The vector holds pointers, so the returned reference stays good when calls_ grows or is
    // compacted, until this session itself is dropped.
    calls_.push_back(std::unique_ptr<CallSession>(
        new CallSession(*this, std::move(callId), std::move(roomId), direction, type, std::move(opponent))));
    return *calls_.back();
}

// Runs from inside terminate(), so the session must not be destroyed here. The id is stored before
// the delegate is told, so that whatever the delegate does next already finds the call known as
// ended.
void CallLayer::ended(CallSession& call) {
    endedIds_.push_back(call.callId());
    while (endedIds_.size() > kRememberedEndedIds) endedIds_.pop_front();
    delegate_.handleCallEnded(call);
}

QCoro::Task<CallSession*> CallLayer::placeCall(QString roomId, QString userId, CallType type) {
    if (userId.isEmpty() || userId == userId_) throw std::invalid_argument("a call needs another user");
    CallSession& call = create(newCallId(), std::move(roomId), CallDirection::outbound, type, std::move(userId));
    delegate_.registerListeners(call);
    // The token is taken before the wait, so that the check after it need not touch a layer that
    // may be gone.
    auto token = tasks_.token();
    co_await call.placeInvite();
    token.check();
    co_return &call;
}

QCoro::Task<std::vector<rtc::IceServer>> CallLayer::getIceServers() { co_return std::vector<rtc::IceServer>{}; }

QCoro::Task<void> CallLayer::onCallInvite(QString roomId, QString senderId, std::optional<QString> senderDeviceId,
                                          nlohmann::json content) {
    co_await handleInvite(std::move(roomId), std::move(senderId), std::move(senderDeviceId), std::move(content));
}

QCoro::Task<void> CallLayer::handleInvite(QString roomId, QString senderId, std::optional<QString> senderDeviceId,
                                          nlohmann::json content) {
    // The event is rebuilt so that the one parser, fromEvent, reads it. It carries no age or
    // timestamp; the time already used up comes from announced_ instead.
    nlohmann::json event = {{"type", call_type::invite},
                            {"sender", senderId.toStdString()},
                            {"room_id", roomId.toStdString()},
                            {"content", std::move(content)}};
    auto signal = CallSignal::fromEvent(event);
    // This method receives the raw content, not the copy handleSignal cleaned, so the checks run
    // again.
    if (!signal || !sanitized(*signal)) throw std::invalid_argument("not a call invite");
    if (signal->confId) co_return; // group calls are not ours
    if (senderId == userId_ || (signal->invitee && *signal->invitee != userId_))
        throw std::invalid_argument("the invite is not for this user");
    // Call ids must be unique in calls_, as call() returns the first match. A repeated invite is
    // therefore ignored without an error.
    if (call(signal->callId) || knownEnded(signal->callId)) co_return;
    (void)senderDeviceId;

    const bool video = callTypeOfSdp(signal->description->sdp) == CallType::video;
    CallSession& session = create(signal->callId, signal->roomId, CallDirection::inbound,
                                  video ? CallType::video : CallType::voice, senderId);
    // The caller's candidates that came before the call did.
    for (auto it = announced_.begin(); it != announced_.end(); ++it) {
        if (it->callId != signal->callId) continue;
        if (it->sender == senderId && it->partyId == signal->partyId) {
            // Held invites have used up part of their lifetime.
            session.inviteHeldMs_ = std::max<qint64>(0, clock_->now().toMSecsSinceEpoch() - it->sentAtMs);
            // Early candidates count towards the limit per call: 40 of them leave room for 216
            // more.
            session.remoteCandidateCount_ = int(it->candidates.size());
            session.remoteCandidates_[it->partyId] = std::move(it->candidates);
        }
        // The entry goes even when sender or party did not match. The erase invalidates the
        // iterator, so the loop has to stop here.
        announced_.erase(it);
        break;
    }
    delegate_.registerListeners(session);
    auto token = tasks_.token();
    auto taking = session.takeInvite(*signal);
    co_await std::move(taking);
    token.check();
    // The call can end while its offer is applied. The delegate then gets handleCallEnded without
    // ever getting handleNewCall.
    if (session.state() == CallState::ended) co_return;
    delegate_.handleNewCall(session);
}

bool CallLayer::tooOld(const CallSignal& invite) const {
    const qint64 lifetime =
        invite.lifetime && *invite.lifetime > 0 ? *invite.lifetime : timeouts_.inviteLifetime.count();
    qint64 age = 0;
    // The server's age is preferred because it does not depend on our clock agreeing with the
    // server's. With a lifetime of 90000, an age of 90000 still passes and 90001 does not; with
    // neither age nor timestamp the invite counts as new.
    if (invite.age) age = *invite.age;
    else if (invite.originServerTs > 0) age = clock_->now().toMSecsSinceEpoch() - invite.originServerTs;
    return age > lifetime;
}

void CallLayer::bufferEarlyCandidates(const CallSignal& signal) {
    for (auto& a : announced_) {
        if (a.callId != signal.callId) continue;
        // Only the device that sent the invite may add to its entry; others are dropped silently.
        if (a.sender != signal.sender || a.partyId != signal.partyId) return;
        for (const auto& c : signal.candidates) {
            // Checked for each candidate, so an event can be taken in part: with 250 held, 10 more
            // give 6 accepted and one log line.
            if (a.candidates.size() >= std::size_t(kMaxCandidatesPerCall)) {
                qCWarning(lcCalls) << "refused early candidates over the limit for call" << signal.callId;
                return;
            }
            a.candidates.push_back(c);
        }
        return;
    }
}

void CallLayer::handleSignals(const std::vector<CallSignal>& signals) {
    // Order matters: candidates are kept early only if their invite was handled before them.
    for (const auto& s : signals) handleSignal(s);
}

void CallLayer::handleSignal(const CallSignal& incoming) {
    if (incoming.sender.isEmpty() || incoming.callId.isEmpty() || incoming.confId) return;
    // Our own events come back through the sync.
    if (incoming.sender == userId_ && incoming.partyId == partyId_) return;

    if (incoming.type == QLatin1String(call_type::invite)) {
        if (incoming.sender == userId_) return; // our other device calls someone
        if (incoming.invitee && *incoming.invitee != userId_) return;
        if (call(incoming.callId) || knownEnded(incoming.callId)) return;
        // sanitized() edits the signal in place, so it works on a copy.
        CallSignal signal = incoming;
        if (!sanitized(signal) || tooOld(signal)) return;
        const qint64 now = clock_->now().toMSecsSinceEpoch();
        // Noted before the task is spawned, because handleInvite looks for this entry. An invite
        // of age 3000 is dated 3000 ms back; one without an age is dated now.
        announced_.push_back({signal.callId, signal.sender, signal.partyId, now - signal.age.value_or(0), {}});
        while (announced_.size() > kAnnouncedInvites) announced_.pop_front();
        // The lambda captures nothing and takes its values as parameters: those live in the
        // coroutine's frame, whereas captures would vanish with the lambda at the end of this
        // statement.
        tasks_.spawn([](CallLayer* self, CallSignal invite, CancelToken token) -> QCoro::Task<void> {
            try {
                auto handing = self->onCallInvite(invite.roomId, invite.sender, invite.deviceId, invite.content);
                co_await token.run(std::move(handing));
            } catch (const TaskCancelled&) {
                throw;
            } catch (const std::exception& e) {
                qCWarning(lcCalls) << "could not take the invite of call" << invite.callId << ":" << e.what();
            }
        }(this, signal, tasks_.token()));
        return;
    }

    CallSession* session = call(incoming.callId);
    if (!session) {
        if (incoming.type != QLatin1String(call_type::candidates)) return;
        const bool announced = std::any_of(announced_.begin(), announced_.end(),
                                           [&](const Announced& a) { return a.callId == incoming.callId; });
        if (!announced) return; // candidates of a call nobody invited us to
        CallSignal signal = incoming;
        if (sanitized(signal)) bufferEarlyCandidates(signal);
        return;
    }
    // A call lives in one room; the same id elsewhere is someone else's doing.
    if (session->state() == CallState::ended || incoming.roomId != session->roomId()) return;
    CallSignal signal = incoming;
    if (!sanitized(signal)) return;

    // Another device of ours took or turned down the call that rings here.
    if (session->direction() == CallDirection::inbound && signal.sender == userId_ && !session->answerSent_ &&
        (signal.type == QLatin1String(call_type::answer) || signal.type == QLatin1String(call_type::hangup) ||
         signal.type == QLatin1String(call_type::reject))) {
        // Nobody is told, since the other device's event has already reached the caller. Once
        // answerSent_ is set this branch no longer applies, and the session ignores our own user's
        // events.
        session->terminate(QString::fromLatin1(hangup_reason::answeredElsewhere), false);
        return;
    }

    if (signal.type == QLatin1String(call_type::answer)) session->onAnswer(signal);
    else if (signal.type == QLatin1String(call_type::candidates)) session->onCandidates(signal);
    else if (signal.type == QLatin1String(call_type::hangup)) session->onHangup(signal);
    else if (signal.type == QLatin1String(call_type::reject)) session->onReject(signal);
    else if (signal.type == QLatin1String(call_type::selectAnswer)) session->onSelectAnswer(signal);
    else if (signal.type == QLatin1String(call_type::negotiate)) session->onNegotiate(signal);
    else if (signal.type == QLatin1String("m.call.sdp_stream_metadata_changed")) session->onMetadataChanged(signal);
}

} // namespace tolm::mx
