/*
 * Turns short calls into Matrix events and maps them to chat messages against a room held in
 * ordinary containers. The event helpers build JSON and end in mx::Event::fromJson, while
 * Room::context() hands the mapper callbacks that look into the room's containers. A test fills or
 * edits the Room first and then calls map(). The callbacks keep a pointer to the Room, so it must
 * outlive any context or mapper made from it.
 */
#pragma once
// A room without a server for the message-mapping tests: members, saved
// names, deleted sends and the bridge portal are plain values; events are
// built from small JSON fixtures.

#include "data/bridges/bridge.h"
#include "data/matrix/message_mapping.h"
#include "matrix_client/event.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <ostream>
#include <set>
#include <vector>

// In the global namespace because GoogleTest looks PrintTo up by the argument's type, and QString
// lives there. Failed comparisons then show readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A namespace of their own: other fixtures in the same test program give
// kServer, kMe and kRoom other values.
namespace tolm::test::mapping {

using nlohmann::json;

inline const QString kServer = QStringLiteral("s");
inline const QString kMe = QStringLiteral("@me:s");
inline const QString kAnna = QStringLiteral("@anna:s");
inline const QString kBoris = QStringLiteral("@boris:s");
inline const QString kRoom = QStringLiteral("!room:s");
// The user's own Telegram account in portals whose receiver is 42.
inline const QString kPuppet = QStringLiteral("@telegram=_42:s");
inline const QString kTelegramUser = QStringLiteral("@telegram=_7:s");
inline const QString kTelegramBot = QStringLiteral("@telegrambot:s");

// Extra keys are written last and win over the defaults: an extra "msgtype" replaces "m.text".
inline json content(const char* body, json extra = json::object()) {
    json c = {{"msgtype", "m.text"}, {"body", body}};
    for (auto& [k, v] : extra.items()) c[k] = v;
    return c;
}

// The body parameter becomes the whole content object, not just its text.
inline json eventJson(const QString& id, const QString& sender, qint64 ts, json body,
                      const char* type = "m.room.message") {
    return {{"type", type},
            {"event_id", id.toStdString()},
            {"sender", sender.toStdString()},
            {"origin_server_ts", ts},
            {"room_id", kRoom.toStdString()},
            {"content", std::move(body)}};
}

// The event is placed in kRoom whatever room_id the JSON carries.
inline mx::EventPtr event(json j, mx::SendState state = mx::SendState::synced) {
    return mx::Event::fromJson(std::move(j), kRoom, state);
}

inline mx::EventPtr message(const QString& id, const QString& sender, qint64 ts, json body,
                            mx::SendState state = mx::SendState::synced) {
    return event(eventJson(id, sender, ts, std::move(body)), state);
}

// The outer body carries the "* " fallback and m.new_content the plain text. Extra keys go to the
// outer content only, and an extra "m.relates_to" would replace the link to the edited event.
inline mx::EventPtr edit(const QString& id, const QString& target, const QString& sender, qint64 ts, const char* text,
                         mx::SendState state = mx::SendState::synced, json extra = json::object()) {
    json c = {{"msgtype", "m.text"},
              {"body", std::string("* ") + text},
              {"m.new_content", {{"msgtype", "m.text"}, {"body", text}}},
              {"m.relates_to", {{"rel_type", "m.replace"}, {"event_id", target.toStdString()}}}};
    for (auto& [k, v] : extra.items()) c[k] = v;
    return message(id, sender, ts, std::move(c), state);
}

inline mx::EventPtr reaction(const QString& id, const QString& target, const QString& sender, qint64 ts,
                             const char* key, mx::SendState state = mx::SendState::synced) {
    json c = {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", target.toStdString()}, {"key", key}}}};
    return event(eventJson(id, sender, ts, std::move(c), "m.reaction"), state);
}

inline json withReplyTo(json c, const QString& target) {
    // Assigns the whole relation, so one already in the content is lost; an edit passed through
    // here would no longer be an edit.
    c["m.relates_to"] = {{"m.in_reply_to", {{"event_id", target.toStdString()}}}};
    return c;
}

// A redacted copy of an event.
inline mx::EventPtr redacted(const mx::EventPtr& e) {
    // Works on a copy of the JSON, so id, sender and timestamp stay the same. The redaction names
    // the event's own sender as the one who deleted it.
    json j = e->toJson();
    j["content"] = json::object();
    j["unsigned"]["redacted_because"] = {{"type", "m.room.redaction"}, {"sender", e->senderId().toStdString()}};
    return mx::Event::fromJson(std::move(j), kRoom, e->status());
}

struct Room {
    // The entries differ on purpose in their avatars: Boris has an address that is not mxc, and
    // the Telegram user has none.
    std::map<QString, matrix_service::RoomMemberView> members{
        {kMe, {QStringLiteral("Me"), QStringLiteral("mxc://s/me")}},
        {kAnna, {QStringLiteral("Anna"), QStringLiteral("mxc://s/anna")}},
        {kBoris, {QStringLiteral("Boris"), QStringLiteral("https://not.mxc/b.png")}},
        {kTelegramUser, {QStringLiteral("Tg Seven"), QString()}},
    };
    std::map<QString, QString> saved;
    std::set<QString> dropped;
    // Requests are only recorded, in order and with repeats. Nothing is loaded, so an unknown
    // member stays unknown until a test adds it.
    std::vector<QString> loadRequests;
    std::map<QString, UploadProgress> uploads;
    matrix_service::CallFactsBook calls;
    std::optional<BridgeRoom> bridgeRoom;
    bool hasDirectPartner = false;
    qint64 now = 1'000'000;

    // A portal of the network whose user account is receiver 42.
    void portal(ChatNetwork network, bool direct = false) {
        const BridgeTable table(kServer);
        BridgeRoom room;
        // Dereferenced without a check, so the network must be one that the bridge table knows.
        room.bridge = *table.of(network);
        room.network = network;
        room.portalId = QStringLiteral("chat:123");
        room.receiver = QStringLiteral("42");
        room.direct = direct;
        bridgeRoom = room;
        // The receiver's ghost joins the members under a name made from the bridge's label. A
        // second call replaces bridgeRoom but leaves the earlier ghost in place.
        const QString ghost = room.bridge.ghostOf(QStringLiteral("42"));
        members[ghost] = {QStringLiteral("Me on ") + room.bridge.label, QString()};
    }

    // Plain values such as bridgeRoom and now are copied here, while the callbacks read their
    // containers when called. After this call a change to members is seen by the context, a change
    // to now is not.
    matrix_service::MappingContext context() {
        matrix_service::MappingContext c;
        c.roomId = kRoom;
        c.ownUserId = kMe;
        c.ownServerName = kServer;
        c.bridgeRoom = bridgeRoom;
        c.hasDirectPartner = hasDirectPartner;
        c.member = [this](const QString& id) -> std::optional<matrix_service::RoomMemberView> {
            auto it = members.find(id);
            if (it == members.end()) return std::nullopt;
            return it->second;
        };
        c.savedName = [this](const QString& id) -> std::optional<QString> {
            auto it = saved.find(id);
            if (it == saved.end()) return std::nullopt;
            return it->second;
        };
        c.loadMember = [this](const QString& id) { loadRequests.push_back(id); };
        c.dropped = [this](const QString& id) { return dropped.count(id) > 0; };
        c.uploadProgress = [this](const QString& id) -> std::optional<UploadProgress> {
            auto it = uploads.find(id);
            if (it == uploads.end()) return std::nullopt;
            return it->second;
        };
        c.nowMs = now;
        c.calls = &calls;
        return c;
    }

    matrix_service::MessageMapper mapper() { return matrix_service::MessageMapper(context()); }

    // One message mapped inside a window of the given events (newest first).
    ChatMessagePtr map(const mx::EventPtr& e, std::vector<mx::EventPtr> window = {},
                       const matrix_service::MessageOptions& options = {}) {
        // An empty window becomes one that holds just the event. A window that is given is used as
        // it stands, and the event is not added to it.
        if (window.empty()) window.push_back(e);
        const matrix_service::EventWindow w(std::move(window));
        // Starts empty for each mapped message and is dropped afterwards, so no quoted event
        // carries over between calls.
        matrix_service::QuotedEvents quoted;
        return mapper().message(e, &w, &quoted, options);
    }
};

} // namespace tolm::test::mapping

namespace tolm::test {
using namespace mapping;
} // namespace tolm::test
