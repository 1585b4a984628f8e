/*
 * Translates between the JSON of call events and CallSignal, sends such events and asks for the
 * TURN server. On the way in, callSignalsOfSync walks the timelines of joined rooms and
 * CallSignal::fromEvent keeps the events it can read. On the way out, a content builder starts
 * from callBaseContent and adds the fields of its event type, and sendCallEvent puts the result
 * into the room. The functions share no state, and ordered_json keeps the fields in the order they
 * are written.
 */
#include "matrix_client/call_events.h"

#include "matrix_client/api.h"
#include "matrix_client/json_fields.h"
#include "matrix_client/matrix_error.h"
#include "matrix_client/ordered_request.h"
#include "base/event_types.h"

namespace tolm::mx {

using nlohmann::ordered_json;

namespace {

std::optional<SessionDescription> descriptionAt(const nlohmann::json& content, const char* key) {
    const nlohmann::json d = fields::object(content, key);
    const auto sdp = fields::text(d, "sdp");
    // The sdp decides whether there is a description at all; the type is read with textOr, so it
    // never causes a refusal.
    if (!sdp)
        return std::nullopt;
    return SessionDescription{fields::textOr(d, "type"), *sdp};
}

ordered_json descriptionJson(const SessionDescription& d) {
    ordered_json out = ordered_json::object();
    out["type"] = d.type.toStdString();
    out["sdp"] = d.sdp.toStdString();
    return out;
}

// Null metadata, or any other value that is not an object, leaves the key out, so a caller without
// metadata can pass a null json.
void addMetadata(ordered_json& out, const nlohmann::json& metadata) {
    if (metadata.is_object())
        out[kStreamMetadataKey] = ordered_json(metadata);
}

} // namespace

// Two things refuse an event: a type without the call prefix and a call_id that cannot be read as
// text. The other fields are optional, so a call type without special handling here still gives a
// signal, with its whole content kept for the caller.
std::optional<CallSignal> CallSignal::fromEvent(const nlohmann::json& event, const QString& roomId) {
    CallSignal s;
    s.type = fields::textOr(event, "type");
    if (!s.type.startsWith(QLatin1String(mx::event_type::callPrefix)))
        return std::nullopt;
    const nlohmann::json content = fields::object(event, "content");
    const auto callId = fields::text(content, "call_id");
    if (!callId)
        return std::nullopt;
    s.callId = *callId;
    s.content = content;
    // Timeline events of a sync answer normally carry no room_id, since the room is the key above
    // them; the roomId argument fills the gap.
    s.roomId = fields::textOr(event, "room_id", roomId);
    s.sender = fields::textOr(event, "sender");
    s.eventId = fields::textOr(event, "event_id");
    s.originServerTs = fields::integer(event, "origin_server_ts").value_or(0);
    // A missing age stays empty and so differs from an age of 0, whereas a missing time stamp
    // becomes 0.
    s.age = fields::integer(fields::object(event, "unsigned"), "age");
    s.partyId = fields::textOr(content, "party_id");
    // The version may come as text or as a number: "1" is kept as it is, and the integer 0 becomes
    // "0". With neither, the field keeps its default.
    if (auto v = fields::text(content, "version"))
        s.version = *v;
    else if (auto n = fields::integer(content, "version"))
        s.version = QString::number(*n);
    s.lifetime = fields::integer(content, "lifetime");
    // The same kind of description sits under a different key in each of these three types. For
    // other types the field is left unset.
    if (s.type == QLatin1String(call_type::invite))
        s.description = descriptionAt(content, "offer");
    else if (s.type == QLatin1String(call_type::answer))
        s.description = descriptionAt(content, "answer");
    else if (s.type == QLatin1String(call_type::negotiate))
        s.description = descriptionAt(content, "description");
    for (const nlohmann::json& c : fields::objects(content, "candidates")) {
        IceCandidate candidate;
        candidate.candidate = fields::textOr(c, "candidate");
        candidate.sdpMid = fields::text(c, "sdpMid");
        // The range is checked on the wide integer before the cast to int. An index of -1 or 1024
        // is dropped, but the candidate itself is kept.
        if (auto index = fields::integer(c, "sdpMLineIndex"); index && *index >= 0 && *index < 1024)
            candidate.sdpMLineIndex = int(*index);
        s.candidates.push_back(std::move(candidate));
    }
    s.reason = fields::text(content, "reason");
    s.selectedPartyId = fields::text(content, "selected_party_id");
    s.invitee = fields::text(content, "invitee");
    s.deviceId = fields::text(content, "device_id");
    s.confId = fields::text(content, "conf_id");
    // The name in kStreamMetadataKey wins, and sdp_stream_metadata is read only when the first
    // holds no object. Outgoing events use kStreamMetadataKey alone.
    if (const nlohmann::json* m = fields::at(content, kStreamMetadataKey); m && m->is_object())
        s.streamMetadata = *m;
    else if (const nlohmann::json* m2 = fields::at(content, "sdp_stream_metadata"); m2 && m2->is_object())
        s.streamMetadata = *m2;
    return s;
}

// Signals come out room by room in the key order of the JSON object, and in timeline order within
// a room, so signals of different rooms are not sorted by time. Invited and left rooms are not
// read.
std::vector<CallSignal> callSignalsOfSync(const nlohmann::json& sync) {
    std::vector<CallSignal> out;
    // Kept in a local because items() only refers to the json; a temporary could be gone before
    // the loop's first step.
    const nlohmann::json joined = fields::object(fields::object(sync, "rooms"), "join");
    for (const auto& [roomId, room] : joined.items()) {
        const nlohmann::json timeline = fields::object(room, "timeline");
        for (const nlohmann::json& event : fields::objects(timeline, "events"))
            if (auto signal = CallSignal::fromEvent(event, QString::fromStdString(roomId)))
                out.push_back(std::move(*signal));
    }
    return out;
}

ordered_json callBaseContent(const QString& callId, const QString& partyId) {
    ordered_json out = ordered_json::object();
    out["call_id"] = callId.toStdString();
    out["party_id"] = partyId.toStdString();
    // Written as text, not as a number; fromEvent reads both.
    out["version"] = "1";
    return out;
}

ordered_json callInviteContent(const QString& callId, const QString& partyId, const SessionDescription& offer,
                               qint64 lifetimeMs, const std::optional<QString>& invitee, const nlohmann::json& streamMetadata) {
    ordered_json out = callBaseContent(callId, partyId);
    out["lifetime"] = lifetimeMs;
    out["offer"] = descriptionJson(offer);
    // Without an invitee the key is left out rather than written as null, so fromEvent reads the
    // field back as unset.
    if (invitee)
        out["invitee"] = invitee->toStdString();
    addMetadata(out, streamMetadata);
    return out;
}

ordered_json callAnswerContent(const QString& callId, const QString& partyId, const SessionDescription& answer,
                               const nlohmann::json& streamMetadata) {
    ordered_json out = callBaseContent(callId, partyId);
    out["answer"] = descriptionJson(answer);
    addMetadata(out, streamMetadata);
    return out;
}

ordered_json callCandidatesContent(const QString& callId, const QString& partyId,
                                   const std::vector<IceCandidate>& candidates) {
    ordered_json out = callBaseContent(callId, partyId);
    ordered_json list = ordered_json::array();
    for (const auto& c : candidates) {
        ordered_json item = ordered_json::object();
        item["candidate"] = c.candidate.toStdString();
        // sdpMid and sdpMLineIndex are each written only when set, matching fromEvent, which
        // treats both as optional. An index of 0 is still written, since the test is for presence
        // and not for the value.
        if (c.sdpMid)
            item["sdpMid"] = c.sdpMid->toStdString();
        if (c.sdpMLineIndex)
            item["sdpMLineIndex"] = *c.sdpMLineIndex;
        list.push_back(std::move(item));
    }
    // With no candidates this is still written, as an empty array.
    out["candidates"] = std::move(list);
    return out;
}

ordered_json callHangupContent(const QString& callId, const QString& partyId, const std::optional<QString>& reason) {
    ordered_json out = callBaseContent(callId, partyId);
    if (reason)
        out["reason"] = reason->toStdString();
    return out;
}

ordered_json callRejectContent(const QString& callId, const QString& partyId) {
    // A rejection has no fields of its own; only the event type given to sendCallEvent sets it
    // apart.
    return callBaseContent(callId, partyId);
}

ordered_json callSelectAnswerContent(const QString& callId, const QString& partyId, const QString& selectedPartyId) {
    ordered_json out = callBaseContent(callId, partyId);
    out["selected_party_id"] = selectedPartyId.toStdString();
    return out;
}

ordered_json callNegotiateContent(const QString& callId, const QString& partyId,
                                  const SessionDescription& description, qint64 lifetimeMs,
                                  const nlohmann::json& streamMetadata) {
    ordered_json out = callBaseContent(callId, partyId);
    out["lifetime"] = lifetimeMs;
    // Offers and answers of a renegotiation share this key, and the type inside the description
    // tells them apart.
    out["description"] = descriptionJson(description);
    addMetadata(out, streamMetadata);
    return out;
}

QCoro::Task<QString> sendCallEvent(MatrixApi& api, QString roomId, QString type, ordered_json content,
                                   QString txnId) {
    // Each part becomes its own encoded path segment. The server recognises a repeated send by
    // txnId, so a retry must reuse the id and a new event needs a fresh one.
    const nlohmann::json answer = co_await requestOrdered(
        api, "PUT", ApiPath::v3() / "rooms" / roomId / "send" / type / txnId, {}, std::move(content));
    const QString eventId = fields::textOr(answer, "event_id");
    // A successful status without an event id counts as a malformed answer, so callers never
    // receive an empty id.
    if (eventId.isEmpty())
        throw MatrixException::malformed(QStringLiteral("The server answered no event id"));
    co_return eventId;
}

QCoro::Task<std::optional<TurnServer>> getTurnServer(MatrixApi& api) {
    const nlohmann::json answer = co_await api.request("GET", ApiPath::v3() / "voip" / "turnServer");
    TurnServer turn;
    turn.uris = fields::texts(answer, "uris");
    // No uris means there is no TURN server to use, which is an ordinary result; a failed request
    // still throws.
    if (turn.uris.empty())
        co_return std::nullopt;
    turn.username = fields::textOr(answer, "username");
    turn.password = fields::textOr(answer, "password");
    // A missing ttl becomes 0, which callers cannot tell from a ttl of 0 sent by the server.
    turn.ttl = fields::integer(answer, "ttl").value_or(0);
    co_return turn;
}

} // namespace tolm::mx
