/*
 * Answers questions about a room (its partner, picture, title, whether it is a channel) by trying
 * its sources in a fixed order and taking the first that fits. MxRoomView lets the bridge rules
 * read a library room, so portal detection, the channel test and the service accounts go through
 * one view. directOf() is the shared base of the partner, picture, title and channel lookups. No
 * result is cached here, so a caller that needs one several times should keep it. picture() stands
 * apart: it reads a file from disk.
 */
#include "data/matrix/room_helpers.h"

#include "data/chat_exception.h"
#include "data/own_levels.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace tolm::matrix_service {

// The result points at the event's content instead of copying it, so use it at once and don't
// store it past a change of the room's state.
std::optional<RoomStateEvent> MxRoomView::stateEvent(const QString& type, const QString& stateKey) const {
    auto e = room_.getState(type, stateKey);
    if (!e) return std::nullopt;
    return RoomStateEvent{e->senderId(), &e->content()};
}

QString MxRoomView::creator() const {
    auto e = room_.getState(mx::event_text::roomCreate);
    return e ? e->senderId() : QString();
}

std::optional<BridgeRoom> bridgeRoom(const mx::Room& room, const BridgeTable& table) {
    return bridgeRoomOf(MxRoomView(room), table);
}

std::optional<QString> directOf(const mx::Room& room) {
    return room.directChatPartner();
}

// Members are searched only in a bridged direct chat: in any other room without a direct partner,
// the first member found would be an arbitrary one. The heroes come first, then the member list.
std::optional<QString> directPartnerOf(const mx::Room& room, const std::optional<BridgeRoom>& bridge,
                                       const std::set<QString>& serviceMembers, const QString& ownUserId) {
    if (auto partner = directOf(room)) return partner;
    if (!bridge || !bridge->direct) return std::nullopt;
    if (auto ghost = bridge->dmPartner()) return ghost;
    for (const auto& hero : room.heroes())
        if (hero != ownUserId && !serviceMembers.count(hero)) return hero;
    for (const auto& member : room.members())
        if (member.userId != ownUserId && !serviceMembers.count(member.userId)) return member.userId;
    return std::nullopt;
}

bool isBroadcast(const mx::Room& room, const std::optional<BridgeRoom>& bridge, const mx::Room* forum) {
    // Calls the bridge rules' function in the outer namespace, which needs to know only that there
    // is a forum, not which.
    if (bridge) return tolm::isBroadcast(MxRoomView(room), bridge, forum != nullptr);
    if (forum || room.isSpace() || directOf(room)) return false;
    const auto levels = room.getState(mx::event_text::roomPowerLevels);
    if (!levels) return false;
    const OwnLevels own(&levels->content());
    // With a send level of 50 and a default level of 0, ordinary members can't post and the room
    // is a channel; 0 against 0 is a plain group.
    return own.sendLevel() > own.usersDefault();
}

std::optional<QString> avatarRef(const std::optional<QUrl>& uri) {
    if (!uri || uri->scheme() != QLatin1String("mxc") || uri->host().isEmpty()) return std::nullopt;
    return uri->toString();
}

std::optional<QUrl> avatarOf(const mx::Room& room) {
    if (auto avatar = room.getState(mx::event_text::roomAvatar)) {
        auto it = avatar->content().find("url");
        if (it != avatar->content().end() && it->is_string()) {
            QUrl url(mx::toQString(*it), QUrl::StrictMode);
            // A malformed url ends the search with no picture, while a missing or non-string one
            // falls through to the partner's.
            if (!url.isValid()) return std::nullopt;
            return url;
        }
    }
    if (auto partner = directOf(room)) {
        auto member = room.member(*partner);
        if (member && !member->avatarUrl.isEmpty()) {
            QUrl url(member->avatarUrl, QUrl::StrictMode);
            if (url.isValid()) return url;
        }
    }
    return std::nullopt;
}

QString displayNameOf(const mx::Room& room) {
    if (QString name = room.name(); !name.isEmpty()) return name;
    QString alias = room.canonicalAlias();
    // The alias "#garden:host" loses its "#" here and becomes "garden" once cut at the first
    // colon.
    if (alias.startsWith(QLatin1Char('#'))) alias = alias.mid(1);
    alias = alias.section(QLatin1Char(':'), 0, 0);
    if (!alias.isEmpty()) return alias;

    const auto partner = directOf(room);
    std::vector<QString> heroes = room.heroes();
    if (heroes.empty() && partner) heroes.push_back(*partner);
    if (heroes.empty()) {
        // These texts join names just as the end of this function does and add no words of their
        // own for an empty or a former direct chat.
        mx::RoomNameTexts texts;
        texts.groupWith = [](const QStringList& names) { return names.join(QStringLiteral(", ")); };
        texts.emptyChat = QString();
        texts.wasDirectChat = [](const QString& name) { return name; };
        return room.displayName(texts);
    }
    const QString own = room.client().userId();
    // If the own account is the only hero, the list stays empty and so does the title.
    QStringList names;
    for (const auto& hero : heroes)
        if (!hero.isEmpty() && hero != own) names << room.memberDisplayName(hero);
    return names.join(QStringLiteral(", "));
}

std::set<QString> functionalMembersOf(const mx::Room& room, const std::optional<BridgeRoom>& bridge) {
    return serviceMembersOf(MxRoomView(room), bridge);
}

std::optional<UserPresence> presenceOf(const std::optional<CachedPresence>& cached) {
    if (!cached) return std::nullopt;
    // Online wins even when a last active time is known; any other state counts only with such a
    // time.
    if (cached->presence == QLatin1String("online")) return UserPresence::onlineNow();
    if (cached->lastActive) return UserPresence{false, cached->lastActive};
    return std::nullopt;
}

bool sameJson(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of a in b proves the key sets equal, so b needn't be
        // walked too.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !sameJson(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i])) return false;
        return true;
    }
    // Plain values and values of different kinds end here. Numbers compare by value, so 1 equals
    // 1.0.
    return a == b;
}

QCoro::Task<mx::MatrixFile> picture(OutgoingFile file) {
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) throw ChatException(ChatError::unknown, f.errorString());
    mx::MatrixFile out;
    out.bytes = f.readAll();
    // readAll() returns whatever it got and can't report a failure itself, so without this check a
    // broken read would pass as a shorter picture.
    if (f.error() != QFileDevice::NoError) throw ChatException(ChatError::unknown, f.errorString());
    out.name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    // The type is guessed from the name's extension; the bytes are not looked at.
    out.mimeType = file.mimeType ? *file.mimeType
                                 : QMimeDatabase().mimeTypeForFile(out.name, QMimeDatabase::MatchExtension).name();
    out.msgtype = QStringLiteral("m.image");
    co_return out;
}

} // namespace tolm::matrix_service
