#pragma once
// What a room's "m.bridge" state says of a bridge portal, and the rules that
// read a room through a small view of its state, so that they work on any
// room type (the Matrix layer's rooms, or plain maps in tests).
//
// Safety rule: a room is a portal only when its creator (the sender of
// m.room.create) and the sender of its m.bridge state are both the bridge's
// bot and the protocol matches. Anyone can put m.bridge state into a room
// they made; such a room is never treated as a portal.

#include "data/bridges/bridge.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <set>
#include <utility>

namespace tolm {

// One state event as a room view hands it out. The content stays owned by
// the view and is valid while the room is not changed.
struct RoomStateEvent {
    QString sender;
    const nlohmann::json* content = nullptr;
};

// The little of a room the bridge rules read.
class RoomStateView {
public:
    virtual ~RoomStateView() = default;
    // The state event of that type and state key, none when the room has none.
    virtual std::optional<RoomStateEvent> stateEvent(const QString& type,
                                                     const QString& stateKey = {}) const = 0;
    // The sender of m.room.create; empty when the room's creation is unknown.
    virtual QString creator() const;
};

struct BridgeRoom {
    Bridge bridge;  // the row of the portal's bridge
    ChatNetwork network = ChatNetwork::telegram;
    QString portalId;                 // "id" of the state's "channel"; empty when absent
    std::optional<QString> receiver;  // the user's linked account (its login id)
    bool direct = false;              // "com.beeper.room_type" is "dm"

    bool operator==(const BridgeRoom&) const = default;

    // Telegram "channel:<id>[:<topic>]" as (channel id, topic id); the topic
    // is 0 without a topic part and -1 for the forum's space room.
    std::optional<std::pair<qint64, qint64>> forumKey() const;
    std::optional<qint64> topicId() const;
    // The linked Telegram account's own saved-messages chat.
    bool isSaved() const;
    // The ghost of the other side of a bridged direct chat.
    std::optional<QString> dmPartner() const;
    // The ghost of the user's own account in the portal.
    std::optional<QString> ownGhost() const;
    // The Telegram chat id of a group or channel portal ("-…" / "-100…").
    std::optional<QString> telegramChatId() const;
};

// The room's bridge portal reading, when the bridge's bot made the room and
// wrote its m.bridge state with the bridge's protocol.
std::optional<BridgeRoom> trustedBridgeRoom(const Bridge& bridge, const nlohmann::json& content,
                                            const QString& sender, const QString& creator);

// The portal test of a room: the creator must be a bridge's bot, and that
// bridge's m.bridge state must be trusted.
std::optional<BridgeRoom> bridgeRoomOf(const RoomStateView& room, const BridgeTable& table);

// Telegram chat id of a portal id: "chat:<digits>" gives "-" + digits,
// "channel:<digits>[:<topic>]" gives "-100" + digits (up to 20 digits).
std::optional<QString> telegramChatIdOf(const QString& portalId);

// The text entries of "service_members" of io.element.functional_members.
std::set<QString> functionalMembers(const nlohmann::json* content);
// The bridge's service accounts in a portal; empty for any other room.
std::set<QString> serviceMembersOf(const RoomStateView& room,
                                   const std::optional<BridgeRoom>& bridgeRoom);

// A Telegram channel portal (no topic part, not inside a forum, not a space)
// where ordinary members may not post.
bool isBroadcast(const RoomStateView& room, const std::optional<BridgeRoom>& bridgeRoom,
                 bool inForum);

} // namespace tolm
