#pragma once
// Small pure helpers that read a room the way the app sees it: bridge portal,
// direct-chat partner, broadcast channel, avatar, fallback title and the
// bridge's service members; plus a few value helpers the parts share.
// All are total (missing or mistyped state gives none, false or empty)
// except picture().

#include "data/bridges/bridge_room.h"
#include "data/models.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <vector>

namespace tolm::mx {
class Room;
struct MatrixFile;
} // namespace tolm::mx

namespace tolm::matrix_service {

// The bridge rules' view of a library room.
class MxRoomView final : public RoomStateView {
public:
    explicit MxRoomView(const mx::Room& room) : room_(room) {}
    std::optional<RoomStateEvent> stateEvent(const QString& type,
                                             const QString& stateKey = {}) const override;
    // Read from the event's fields: the create event's content stays unparsed.
    QString creator() const override;

private:
    const mx::Room& room_;
};

// The room as a bridge portal: only when the bridge's bot created it and
// wrote its m.bridge state.
std::optional<BridgeRoom> bridgeRoom(const mx::Room& room, const BridgeTable& table);

// The partner of a direct chat: for an invite flagged is_direct the inviter,
// else the m.direct account data (first listing wins; keys that are not
// well-formed user ids give no partner).
std::optional<QString> directOf(const mx::Room& room);

// A channel: a Telegram channel portal (no topic, not in a forum, not a
// space) whose ordinary members may not post, or a room of the own network
// (not direct, not a space) where only those above the members post.
bool isBroadcast(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                 const mx::Room* forum);

// The text of an mxc address with a server part; none for anything else.
std::optional<QString> avatarRef(const std::optional<QUrl>& uri);
// The room's avatar, else the direct partner's.
std::optional<QUrl> avatarOf(const mx::Room& room);

// The fallback title: name, alias localpart, heroes' names, or the
// library's own forms ("Invited by …", a left partner's name, empty).
QString displayNameOf(const mx::Room& room);

// The bridge's service accounts in a portal; empty for any other room.
std::set<QString> functionalMembersOf(const mx::Room& room, const std::optional<BridgeRoom>& bridge);

// The partner of a direct chat as every page names it: directOf, else the
// ghost a bridged direct chat's portal names, else its first other member
// who is no service account (a bridge whose portal names nobody).
std::optional<QString> directPartnerOf(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                       const std::set<QString>& serviceMembers, const QString& ownUserId);

// A user's presence as the library last saw it.
struct CachedPresence {
    QString presence;                    // "online", "unavailable", "offline"
    std::optional<QDateTime> lastActive;
};
std::optional<UserPresence> presenceOf(const std::optional<CachedPresence>& cached);

// Deep equality of two JSON values (maps by keys, lists by position).
bool sameJson(const nlohmann::json& a, const nlohmann::json& b);

// The bytes of a picture to upload; a file-system error becomes
// ChatException(unknown) with the error's text.
QCoro::Task<mx::MatrixFile> picture(OutgoingFile file);

} // namespace tolm::matrix_service
