#pragma once
// Matrix VoIP signalling (version "1"): reading the m.call.* events of a room
// and building and sending their content. Media is someone else's business.

#include "base/event_types.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolm::mx {

class MatrixApi;

namespace call_type {
inline constexpr const char* invite = mx::event_type::callInvite;
inline constexpr const char* answer = mx::event_type::callAnswer;
inline constexpr const char* candidates = mx::event_type::callCandidates;
inline constexpr const char* hangup = mx::event_type::callHangup;
inline constexpr const char* selectAnswer = mx::event_type::callSelectAnswer;
inline constexpr const char* reject = mx::event_type::callReject;
inline constexpr const char* negotiate = mx::event_type::callNegotiate;
} // namespace call_type

// The key of the stream metadata in invites, answers and renegotiations.
inline constexpr const char* kStreamMetadataKey = "org.matrix.msc3077.sdp_stream_metadata";

struct SessionDescription {
    QString type; // "offer" or "answer"
    QString sdp;
    bool operator==(const SessionDescription&) const = default;
};

struct IceCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
    bool operator==(const IceCandidate&) const = default;
};

// One call event as it arrived, with the fields of every type read tolerantly.
struct CallSignal {
    QString type;
    QString roomId;
    QString sender;
    QString eventId;
    qint64 originServerTs = 0;
    std::optional<qint64> age;             // unsigned.age (ms) as the server tells it

    QString callId;
    QString partyId;
    QString version;                       // "1"; "0" for the old integer form
    std::optional<qint64> lifetime;        // invite, negotiate (ms)
    std::optional<SessionDescription> description; // invite's offer, answer's answer, negotiate's description
    std::vector<IceCandidate> candidates;  // candidates
    std::optional<QString> reason;         // hangup, reject
    std::optional<QString> selectedPartyId; // select_answer
    std::optional<QString> invitee;        // invite
    std::optional<QString> deviceId;       // the sender's device, when the content names it
    std::optional<QString> confId;         // group calls only
    nlohmann::json streamMetadata;         // null when absent
    nlohmann::json content = nlohmann::json::object();

    // None unless the event's type starts with "m.call." and its content has
    // a text call_id. roomId fills in for events without "room_id" (sync).
    static std::optional<CallSignal> fromEvent(const nlohmann::json& event, const QString& roomId = {});
};

// Every call event in the timelines of the joined rooms of a sync answer,
// room by room in the answer's order, events in timeline order.
std::vector<CallSignal> callSignalsOfSync(const nlohmann::json& sync);

// Contents, keys in the order call_id, party_id, version, then the type's own.
nlohmann::ordered_json callInviteContent(const QString& callId, const QString& partyId,
                                         const SessionDescription& offer, qint64 lifetimeMs,
                                         const std::optional<QString>& invitee = std::nullopt,
                                         const nlohmann::json& streamMetadata = nullptr);
nlohmann::ordered_json callAnswerContent(const QString& callId, const QString& partyId,
                                         const SessionDescription& answer,
                                         const nlohmann::json& streamMetadata = nullptr);
nlohmann::ordered_json callCandidatesContent(const QString& callId, const QString& partyId,
                                             const std::vector<IceCandidate>& candidates);
nlohmann::ordered_json callHangupContent(const QString& callId, const QString& partyId,
                                         const std::optional<QString>& reason = std::nullopt);
nlohmann::ordered_json callRejectContent(const QString& callId, const QString& partyId);
nlohmann::ordered_json callSelectAnswerContent(const QString& callId, const QString& partyId,
                                               const QString& selectedPartyId);
nlohmann::ordered_json callNegotiateContent(const QString& callId, const QString& partyId,
                                            const SessionDescription& description, qint64 lifetimeMs,
                                            const nlohmann::json& streamMetadata = nullptr);
// The three common keys alone, for own signalling events such as a ringing note.
nlohmann::ordered_json callBaseContent(const QString& callId, const QString& partyId);

// PUT /rooms/{roomId}/send/{type}/{txnId}; answers the event id.
QCoro::Task<QString> sendCallEvent(MatrixApi& api, QString roomId, QString type,
                                   nlohmann::ordered_json content, QString txnId);

struct TurnServer {
    QString username;
    QString password; // a secret: never log it
    std::vector<QString> uris;
    qint64 ttl = 0;   // seconds
};

// GET /voip/turnServer; none when the server offers no TURN server.
QCoro::Task<std::optional<TurnServer>> getTurnServer(MatrixApi& api);

} // namespace tolm::mx
