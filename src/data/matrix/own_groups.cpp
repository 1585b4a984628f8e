/*
 * Manages groups behind one contract with two roads. Where the chat list knows the chat as an own
 * group, the work is done on Matrix room state: levels, admin titles, join rule, topic and
 * membership. Other chats are looked up as Telegram portals and the request goes to the bridge
 * under the given account or the portal's login. Own-group changes mostly check the group first,
 * then run an action through forChat, which adds the core's guard; the actions that derive from
 * room state load the full state before reading it. Invite links join the two sides of an own
 * group, the directory's link and the public join rule.
 */
#include "data/matrix/own_groups.h"

#include "data/bridges/instagram_bridge_client.h"
#include "data/bridges/telegram_bridge_client.h"
#include "data/bridges/telegram_chat_routes.h"
#include "data/bridges/telegram_comment_routes.h"
#include "data/bridges/whatsapp_bridge_client.h"
#include "data/directory_client.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "data/matrix/telegram_portal.h"
#include "data/matrix/room_helpers.h"
#include "data/ops/directory_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/mute_ops.h"
#include "matrix_client/api.h"
#include "matrix_client/client.h"
#include "matrix_client/room.h"
#include "base/event_types.h"

namespace tolm::matrix_service {

namespace {


const QString kPowerLevels = mx::event_text::roomPowerLevels;

// Gives a pointer into the event, so the caller has to hold the event while it uses the content. A
// missing event or content that is no JSON object gives null.
const nlohmann::json* contentOf(const mx::EventPtr& event) {
    return event && event->content().is_object() ? &event->content() : nullptr;
}

// A room without a usable power level event yields OwnLevels made from null, so callers need no
// check of their own.
OwnLevels levelsOf(const mx::Room& room) {
    auto event = room.getState(kPowerLevels);
    return OwnLevels(contentOf(event));
}

// Empty when the room has no join rule event. An empty rule counts neither as public nor as invite
// in the comparisons below.
QString joinRuleOf(const mx::Room& room) {
    auto event = room.getState(mx::event_text::roomJoinRules);
    if (!event) return {};
    return mx::jsonText(event->content(), "join_rule");
}

} // namespace

// Checks the shape only: "@a:b" passes, while "a:b" and a bare number are refused with
// userNotFound. Whether such a user exists is left to the server.
QString ownMemberId(const QString& id) {
    if (!id.startsWith(QLatin1Char('@')) || !id.contains(QLatin1Char(':')))
        throw ChatException(ChatError::userNotFound, QStringLiteral("not a user id"));
    return id;
}

// The peer field wins over mxid. With neither set the empty text fails the check, so the caller
// gets userNotFound and no request is sent.
QString ownMemberId(const TelegramPeerRef& peer) {
    return ownMemberId(peer.peer.value_or(peer.mxid.value_or(QString())));
}

// From Matrix room version 12 on, creators stand above the power levels and are not listed there,
// so they have to be read from the create event. They are its sender and the ids under
// additional_creators. In older rooms the creator has an ordinary level, and this returns false.
bool OwnGroups::isCreator(const mx::Room& room, const QString& userId) {
    auto create = room.getState(mx::event_text::roomCreate);
    if (!create || !create->content().is_object()) return false;
    const nlohmann::json& content = create->content();
    std::int64_t version = 0;
    if (auto v = content.find("room_version"); v != content.end()) {
        // The version may be a number or text: "12" becomes 12 and passes, "11" stops at the test
        // below. Text that is no number becomes 0 and counts as an old room.
        if (v->is_number_integer()) version = v->get<std::int64_t>();
        else if (v->is_string()) version = QString::fromStdString(v->get<std::string>()).toLongLong();
    }
    if (version <= 11) return false;
    if (create->senderId() == userId) return true;
    auto extra = content.find("additional_creators");
    if (extra == content.end() || !extra->is_array()) return false;
    const std::string key = userId.toStdString();
    for (const auto& id : *extra)
        if (id.is_string() && id.get<std::string>() == key) return true;
    return false;
}

std::shared_ptr<mx::Room> OwnGroups::ownGroup(const QString& chatId, const char* operation) const {
    // The chat list decides what an own group is; the operation name only goes into the exception.
    auto room = chatList_.ownGroup(chatId);
    // Any other chat is the Telegram bridge's to manage.
    if (!room) throw NotBuiltYet(operation);
    return room;
}

// No value means that the chat is no own group, which differs from a group where the user has few
// rights. The answer comes from the state the client holds now; nothing is loaded.
std::optional<TelegramChatRights> OwnGroups::ownRights(const QString& chatId) const {
    auto room = chatList_.ownGroup(chatId);
    if (!room) return std::nullopt;
    return levelsOf(*room).myRights(room->ownPowerLevel());
}

std::optional<TelegramMemberRights> OwnGroups::memberRights(const QString& chatId) const {
    auto room = chatList_.ownGroup(chatId);
    if (!room) return std::nullopt;
    return levelsOf(*room).memberRights();
}

std::optional<TelegramAdminRights> OwnGroups::adminRightsOf(const QString& chatId, const QString& userId) const {
    auto room = chatList_.ownGroup(chatId);
    if (!room) return std::nullopt;
    using R = TelegramAdminRight;
    // Three bands: a creator or level 100 has all six rights, 49 and below has an empty set, and
    // for 50 to 99 the group's own levels decide.
    const int level = room->powerLevelOf(userId);
    if (isCreator(*room, userId) || level > 99)
        return TelegramAdminRights{R::changeInfo, R::deleteMessages, R::ban, R::invite, R::pin, R::promote};
    if (level < 50) return TelegramAdminRights{};
    return levelsOf(*room).adminRights(level);
}

// The title is a state event whose state key is the user's id, so each person has a separate one.
// Any room the client knows will do, not just own groups.
std::optional<QString> OwnGroups::adminTitle(const QString& chatId, const QString& userId) const {
    auto room = client_->room(chatId);
    if (!room) return std::nullopt;
    auto event = room->getState(QString::fromLatin1(kAdminTitleType), userId);
    return event ? adminTitleOf(event->content()) : std::nullopt;
}

// Called before decisions that rest on room state, since a client may hold only part of it. A
// failed load is not an error: the caller goes on with what is there.
QCoro::Task<void> OwnGroups::loaded(std::shared_ptr<mx::Room> room) {
    core.roomRead(room->id());
    try {
        co_await core.tasks().run(room->loadFullState());
    } catch (const TaskCancelled&) {
        // Cancellation must get past the catch-all below, or the caller would carry on with work
        // that was called off.
        throw;
    } catch (...) {
        // What the client holds is read instead.
    }
}

// A state event replaces the previous content as a whole, so content has to be the complete set of
// levels and not just the change. Equal content is not sent, which spares the room an event
// without effect.
QCoro::Task<void> OwnGroups::writeLevels(std::shared_ptr<mx::Room> room, nlohmann::json content) {
    auto current = room->getState(kPowerLevels);
    if (current && sameJson(current->content(), content)) co_return;
    auto put = room->sendStateEvent(kPowerLevels, {}, std::move(content));
    co_await core.tasks().run(std::move(put));
}

// The chat id goes to the guard together with the action. The guarded task runs in the core's
// scope.
QCoro::Task<void> OwnGroups::forChat(QString chatId, std::function<QCoro::Task<void>()> action) {
    auto guarded = core.guard<void>(std::move(action), chatId);
    co_await core.tasks().run(std::move(guarded));
}

QCoro::Task<void> OwnGroups::setAdmin(QString chatId, QString userId, std::optional<TelegramAdminRights> rights,
                                      std::optional<QString> rank) {
    // The room returned is dropped: the call is here for its exception, which so leaves outside
    // the guard. putAdmin looks the group up again when the action runs.
    ownGroup(chatId, "telegramSetAdmin");
    auto action = [this, chatId, userId, rights, rank]() { return putAdmin(chatId, userId, rights, rank); };
    co_await forChat(chatId, std::move(action));
}

// Writes up to two state events, first the levels and then the title. The title is touched only
// after the levels were accepted.
QCoro::Task<void> OwnGroups::putAdmin(QString chatId, QString userId, std::optional<TelegramAdminRights> rights,
                                      std::optional<QString> rank) {
    auto room = ownGroup(chatId, "telegramSetAdmin");
    // The new levels are derived from the current ones, so the state has to be loaded before they
    // are read.
    co_await loaded(room);
    const QString id = ownMemberId(userId);
    const QString me = core.me();
    const std::int64_t mine = room->ownPowerLevel();
    const std::int64_t theirs = room->powerLevelOf(id);
    const OwnLevels levels = levelsOf(*room);
    // Nobody changes their own admin state here, nor that of someone at the same level or above: a
    // writer at 50 may not touch another 50, not even to demote. The writer also has to reach the
    // level that promoting needs.
    if (id == me || theirs >= mine || mine < levels.promoteLevel())
        throw ChatException(ChatError::notAllowed, QStringLiteral("may not change this admin"));
    // Of the rights given, two facts reach the levels: whether there are any rights at all, and
    // whether promote is among them. An empty but present set still asks for an admin; an absent
    // one takes the role away.
    const bool full = rights && rights->count(TelegramAdminRight::promote) > 0;
    nlohmann::json content = levels.withAdmin(id, rights.has_value(), mine, full);
    // Nobody is raised above the writer, whatever the levels say.
    if (rights && OwnLevels(&content).levelOf(id) > mine)
        throw ChatException(ChatError::notAllowed, QStringLiteral("may not raise above oneself"));
    co_await writeLevels(room, std::move(content));

    std::optional<QString> wanted;
    // Three cases for the title: without rights wanted stays empty and an old title is cleared,
    // with rights but no rank the title is left alone, and with both the folded rank is written.
    if (rights && !rank) co_return;
    if (rights) wanted = foldedTitle(*rank);
    auto current = room->getState(QString::fromLatin1(kAdminTitleType), id);
    const std::optional<QString> now = current ? adminTitleOf(current->content()) : std::nullopt;
    if (now == wanted) co_return;
    // State events cannot be deleted, so a title is cleared by writing an empty object over it.
    nlohmann::json title = nlohmann::json::object();
    if (wanted) title["title"] = wanted->toStdString();
    auto put = room->sendStateEvent(QString::fromLatin1(kAdminTitleType), id, std::move(title));
    co_await core.tasks().run(std::move(put));
}

QCoro::Task<void> OwnGroups::setPermissions(QString chatId, TelegramMemberRights rights) {
    ownGroup(chatId, "telegramSetPermissions");
    auto action = [this, chatId, rights]() { return putPermissions(chatId, rights); };
    co_await forChat(chatId, std::move(action));
}

// Needs the same level as promoting, since both rewrite the power level event. Rights that come
// out equal to the current levels send nothing, because writeLevels compares first.
QCoro::Task<void> OwnGroups::putPermissions(QString chatId, TelegramMemberRights rights) {
    auto room = ownGroup(chatId, "telegramSetPermissions");
    co_await loaded(room);
    core.me();
    const std::int64_t mine = room->ownPowerLevel();
    const OwnLevels levels = levelsOf(*room);
    if (mine < levels.promoteLevel())
        throw ChatException(ChatError::notAllowed, QStringLiteral("may not change the rights"));
    co_await writeLevels(room, levels.withMemberRights(rights, mine));
}

QCoro::Task<void> OwnGroups::removeMember(QString chatId, QString userId, bool ban) {
    ownGroup(chatId, "telegramRemoveMember");
    auto action = [this, chatId, userId, ban]() { return dropMember(chatId, userId, ban); };
    co_await forChat(chatId, std::move(action));
}

// Loads the state first because the join rule decides between a ban and a kick. In a public group
// the member is banned even when ban is false.
QCoro::Task<void> OwnGroups::dropMember(QString chatId, QString userId, bool ban) {
    auto room = ownGroup(chatId, "telegramRemoveMember");
    co_await loaded(room);
    const QString id = ownMemberId(userId);
    // Who left a group anyone may join by link would come straight back.
    if (ban || joinRuleOf(*room) == QLatin1String("public")) {
        auto banned = room->ban(id);
        co_await core.tasks().run(std::move(banned));
    } else {
        auto kicked = room->kick(id);
        co_await core.tasks().run(std::move(kicked));
    }
}

QCoro::Task<void> OwnGroups::restrictMember(QString chatId, QString userId, TelegramMemberRights rights,
                                            std::optional<QDateTime> until) {
    ownGroup(chatId, "telegramRestrictMember");
    // Passes only the full set of member rights without an end date. One missing right or any date
    // is refused before a request is made.
    if (rights != allMemberRights() || until)
        throw ChatException(ChatError::notAllowed, QStringLiteral("own groups only lift restrictions"));
    const QString id = ownMemberId(userId);
    auto action = [this, chatId, id]() -> QCoro::Task<void> {
        // Lifting a restriction is a Matrix unban, posted straight to the room's endpoint. It
        // undoes the ban that dropMember sets.
        const auto path = mx::ApiPath::v3() / "rooms" / chatId / "unban";
        auto unban = client_->api().request("POST", path, {}, nlohmann::json{{"user_id", id.toStdString()}});
        co_await core.tasks().run(std::move(unban));
    };
    co_await forChat(chatId, std::move(action));
}

QCoro::Task<void> OwnGroups::editChat(QString chatId, std::optional<QString> about, std::optional<QString> username) {
    ownGroup(chatId, "telegramEditChat");
    // Any user name is refused, an empty one too, and that before the topic is written, so a mixed
    // request changes nothing.
    if (username) throw ChatException(ChatError::notAllowed, QStringLiteral("own groups have no user name"));
    if (!about) co_return;
    // Text of blanks alone becomes an empty topic and is still sent, which clears the old one. An
    // absent about has already returned.
    const QString topic = about->trimmed();
    auto action = [this, chatId, topic]() -> QCoro::Task<void> {
        auto room = core.room(chatId);
        auto put = room->sendStateEvent(mx::event_text::roomTopic, {}, nlohmann::json{{"topic", topic.toStdString()}});
        co_await core.tasks().run(std::move(put));
    };
    co_await forChat(chatId, std::move(action));
}

// No chat id goes to the guard here, unlike in forChat.
QCoro::Task<QString> OwnGroups::joinGroup(GroupLinkInfo info) {
    auto action = [this, info]() { return join(info); };
    auto guarded = core.guard<QString>(std::move(action));
    QString id = co_await core.tasks().run(std::move(guarded));
    co_return id;
}

QCoro::Task<QString> OwnGroups::join(GroupLinkInfo info) {
    core.me();
    const QString id = info.roomId;
    if (!id.startsWith(QLatin1Char('!')) || !id.contains(QLatin1Char(':')))
        throw ChatException(ChatError::unknown, QStringLiteral("not a room id"));
    // Asks the client afresh at each call, since the room may be missing until a sync brings it in
    // and a pointer kept from before would not show that.
    const auto joined = [this, id] {
        auto room = client_->room(id);
        return room && room->membership() == mx::Membership::join;
    };
    // A room already joined skips the request and the wait, but the chats-changed event below is
    // still sent.
    if (!joined()) {
        const auto path = mx::ApiPath::v3() / "rooms" / id / "join";
        auto request = client_->api().request("POST", path, {}, nlohmann::json::object());
        co_await core.tasks().run(std::move(request));
        // The server's answer to the join does not yet put the room into the client; a sync does.
        // The limit of 30 seconds starts after that answer and is tested between syncs, after
        // joined(). A sync ending at second 31 with the room therefore succeeds, and without it
        // fails as network.
        const QDateTime limit = core.clock().now().addSecs(30);
        while (!joined()) {
            if (core.clock().now() >= limit) throw ChatException(ChatError::network, QStringLiteral("the group never came"));
            auto next = client_->waitForNextSync();
            co_await core.tasks().run(std::move(next));
        }
    }
    // Nothing is added to a stream that is already closed. When there is no stream yet, the first
    // test settles it and the closed state is not asked for.
    if (!core.hasChatsChanged() || !core.chatsChanged().isClosed()) core.chatsChanged().add(std::nullopt);
    co_return id;
}

// Runs without the core's guard, so the directory's errors reach the caller as they are.
QCoro::Task<GroupLinkInfo> OwnGroups::checkGroupLink(QString token) {
    auto check = core.directory().checkGroupLink(std::move(token));
    GroupLinkInfo info = co_await core.tasks().run(std::move(check));
    co_return info;
}

// The gate in front of the link operations of own groups. The rights are read after the load, so
// that they rest on the fullest state to be had.
QCoro::Task<std::shared_ptr<mx::Room>> OwnGroups::mayLink(QString chatId) {
    auto room = chatList_.ownGroup(chatId);
    if (!room) throw ChatException(ChatError::notAllowed, QStringLiteral("not an own group"));
    auto load = loaded(room);
    co_await std::move(load);
    // Asks the chat list again, so a chat that stopped being an own group during the load is
    // refused here as well.
    const auto rights = ownRights(chatId);
    if (!rights || !rights->inviteLink) throw ChatException(ChatError::notAllowed, QStringLiteral("no invite-link right"));
    co_return room;
}

// The door is closed first and the link revoked second. With the rule back at invite, a link that
// could not be revoked no longer lets anybody in.
QCoro::Task<void> OwnGroups::closeGroupLink(QString chatId) {
    auto check = mayLink(chatId);
    auto room = co_await std::move(check);
    // A room without any join rule also gets one written, because its empty rule differs from
    // "invite".
    if (joinRuleOf(*room) != QLatin1String("invite")) {
        auto action = [this, chatId]() -> QCoro::Task<void> {
            auto r = core.room(chatId);
            auto put = r->sendStateEvent(mx::event_text::roomJoinRules, {}, nlohmann::json{{"join_rule", "invite"}});
            co_await core.tasks().run(std::move(put));
        };
        co_await forChat(chatId, std::move(action));
    }
    try {
        auto revoke = core.directory().revokeGroupLink(chatId);
        co_await core.tasks().run(std::move(revoke));
    } catch (const ChatException&) {
        // The link stops working with the public join rule anyway.
    }
}

// ---- the contract's management operations

namespace {

// Level 100 and above counts as creator, 50 to 99 as admin and 49 or less as member. A creator by
// the create event is one at any level.
TelegramMemberRole roleOf(bool creator, std::int64_t level) {
    if (creator || level > 99) return TelegramMemberRole::creator;
    return level < 50 ? TelegramMemberRole::member : TelegramMemberRole::admin;
}

// The same six rights that adminRightsOf gives a creator; a change to one belongs in both.
TelegramAdminRights creatorRights() {
    using R = TelegramAdminRight;
    return {R::changeInfo, R::deleteMessages, R::ban, R::invite, R::pin, R::promote};
}

} // namespace

// Gives the room to address and the login to act as. An account named by the caller wins over the
// portal's own login.
std::pair<QString, std::optional<QString>> OwnGroups::bridged(const QString& chatId,
                                                              const std::optional<QString>& account) {
    auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) throw ChatException(ChatError::telegramNoRoute, QStringLiteral("telegram: not a Telegram chat"));
    return {portal->roomId, account ? account : portal->login};
}

QCoro::Task<std::optional<TelegramChatInfo>> OwnGroups::telegramChatInfo(QString chatId,
                                                                         std::optional<QString> account) {
    auto room = chatList_.ownGroup(chatId);
    // No own group: the bridge is asked, and a chat that is no portal either gives no value.
    if (!room) {
        auto portal = telegramPortalOf(core, *client_, chatId);
        if (!portal) co_return std::nullopt;
        auto call = core.telegram().chatInfo(portal->roomId, account ? account : portal->login);
        std::optional<TelegramChatInfo> bridgedInfo = co_await core.tasks().run(std::move(call));
        co_return bridgedInfo;
    }
    auto load = loaded(room);
    co_await std::move(load);
    const QString me = client_->userId();
    // Without a user id neither role nor rank can be worked out, so there is no answer at all.
    if (me.isEmpty()) co_return std::nullopt;
    const std::int64_t level = room->ownPowerLevel();
    const OwnLevels levels = levelsOf(*room);
    TelegramChatInfo info;
    info.kind = TelegramChatKind::supergroup;
    info.own = true;
    info.ownLevel = level;
    info.isPublic = joinRuleOf(*room) == QLatin1String("public");
    info.memberCount = room->joinedMemberCount();
    // A topic that is empty after trimming leaves about unset, so a caller sees no description
    // instead of a blank one.
    if (const QString topic = room->topic().trimmed(); !topic.isEmpty()) info.about = topic;
    info.can = levels.myRights(level);
    info.role = roleOf(isCreator(*room, me), level);
    // A plain member gets no rank, even when a title event for them is still in the room. The role
    // must be set before this line.
    if (info.role != TelegramMemberRole::member) info.rank = adminTitle(chatId, me);
    info.permissions = levels.memberRights();
    info.manage = true;
    co_return info;
}

QCoro::Task<std::optional<TelegramMembers>> OwnGroups::telegramChatMembers(QString chatId, int limit,
                                                                           TelegramMemberFilter filter, int offset,
                                                                           std::optional<QString> query,
                                                                           std::optional<QString> account) {
    auto room = chatList_.ownGroup(chatId);
    if (!room) {
        auto portal = telegramPortalOf(core, *client_, chatId);
        if (!portal) co_return std::nullopt;
        auto call = core.telegram().chatMembers(portal->roomId, limit, filter, offset, std::move(query),
                                                account ? account : portal->login);
        std::optional<TelegramMembers> page = co_await core.tasks().run(std::move(call));
        co_return page;
    }
    // These two filters have nothing to match in an own group: an empty page with a total of 0
    // comes back before anything is loaded.
    if (filter == TelegramMemberFilter::restricted || filter == TelegramMemberFilter::bots)
        co_return TelegramMembers{};
    auto load = loaded(room);
    co_await std::move(load);
    // Banned members have a membership of their own. The other filters look at people who joined
    // and people still invited.
    const std::set<mx::Membership> kinds = filter == TelegramMemberFilter::banned
                                               ? std::set<mx::Membership>{mx::Membership::ban}
                                               : std::set<mx::Membership>{mx::Membership::join, mx::Membership::invite};
    std::vector<mx::Member> found;
    try {
        auto ask = room->requestParticipants(kinds);
        found = co_await core.tasks().run(std::move(ask));
    } catch (const TaskCancelled&) {
        // As in loaded, cancellation passes while other failures fall back, here to the members
        // held locally.
        throw;
    } catch (...) {
        found = room->members(kinds);  // what the client already holds
    }
    const OwnLevels levels = levelsOf(*room);
    // Compared in lower case against the shown name, so a saved contact name is found too. A query
    // that is missing or blank matches everyone.
    const QString wanted = query ? query->trimmed().toLower() : QString();
    std::vector<TelegramMember> members;
    for (const auto& m : found) {
        TelegramMember member;
        member.peer = m.userId;
        member.mxid = m.userId;
        member.name = core.names().nameOf(m, *room);
        if (!m.avatarUrl.isEmpty()) member.avatar = m.avatarUrl;
        const std::int64_t level = room->powerLevelOf(m.userId);
        member.level = level;
        // A ban outranks the level: someone banned at level 50 is shown as banned and gets neither
        // admin rights nor a rank.
        member.role = m.membership == mx::Membership::ban ? TelegramMemberRole::banned
                                                           : roleOf(isCreator(*room, m.userId), level);
        if (member.role == TelegramMemberRole::creator) member.adminRights = creatorRights();
        if (member.role == TelegramMemberRole::admin) member.adminRights = levels.adminRights(level);
        if (member.role == TelegramMemberRole::creator || member.role == TelegramMemberRole::admin)
            member.rank = adminTitle(chatId, m.userId);
        const bool leads = member.role == TelegramMemberRole::creator || member.role == TelegramMemberRole::admin;
        // The filter needs the role and the search needs the name, so both run after the member is
        // filled in.
        if (filter == TelegramMemberFilter::admins && !leads) continue;
        if (!wanted.isEmpty() && !member.name.toLower().contains(wanted)) continue;
        members.push_back(std::move(member));
    }
    const auto leads = [](const TelegramMember& m) {
        return m.role == TelegramMemberRole::creator || m.role == TelegramMemberRole::admin;
    };
    // As soon as one of the two leads the group, the higher level comes first; otherwise names
    // decide. With levels 100, 50, 10 and 0 the first two stand on top, and the last two are
    // sorted by name although their levels differ.
    std::stable_sort(members.begin(), members.end(), [&](const TelegramMember& a, const TelegramMember& b) {
        if ((leads(a) || leads(b)) && a.level != b.level) return a.level > b.level;
        return a.name.toLower() < b.name.toLower();
    });
    const auto n = static_cast<std::int64_t>(members.size());
    // Both ends are held inside the list: of 25 members, offset 20 with limit 10 gives the last
    // five, and offset 40 gives an empty page. A negative limit is empty too. The sum is made in
    // 64 bits, so a huge limit cannot overflow.
    const std::int64_t from = std::clamp<std::int64_t>(offset, 0, n);
    const std::int64_t to = std::clamp<std::int64_t>(std::int64_t(offset) + limit, from, n);
    TelegramMembers page;
    // Counts the matches after filter and search but before paging, so a caller can tell whether
    // more pages follow.
    page.total = n;
    page.members.assign(members.begin() + from, members.begin() + to);
    co_return page;
}

// An unknown room or one that is no portal is left alone without an error.
QCoro::Task<void> OwnGroups::telegramMuteChat(QString chatId, bool muted, std::optional<QDateTime> until) {
    auto room = client_->room(chatId);
    if (!room) co_return;
    auto portal = telegramPortalOf(core, *room);
    if (!portal) co_return;
    // A topic is muted in its forum: the forum's room with the topic's id.
    QString target = portal->roomId;
    std::optional<std::int64_t> topic;
    // Both the forum and the topic's id must be known. If either is missing, the target stays the
    // portal's own room and no topic is named.
    if (auto forum = core.forumOfTopic(*room)) {
        const auto bridged = core.bridgeRoom(*room);
        if (auto id = bridged ? bridged->topicId() : std::nullopt) {
            target = forum->id();
            topic = *id;
        }
    }
    auto call = core.telegram().muteChat(target, muted, until, topic, portal->login);
    co_await core.tasks().run(std::move(call));
}

QCoro::Task<std::optional<QString>> OwnGroups::telegramCreateTopic(QString chatId, QString title) {
    const auto [roomId, login] = bridged(chatId, std::nullopt);
    auto call = telegram_chats::createTopic(core.telegram(), roomId, std::move(title), login);
    std::optional<QString> topicRoom = co_await core.tasks().run(std::move(call));
    co_return topicRoom;
}

QCoro::Task<void> OwnGroups::telegramEditTopic(QString topicRoomId, std::optional<QString> account,
                                               std::optional<bool> closed, std::optional<QString> title) {
    // A topic has a room of its own, and that room is the portal looked up here. Closed state and
    // title are optional and are passed on separately.
    const auto [roomId, login] = bridged(topicRoomId, account);
    auto call = telegram_chats::editTopic(core.telegram(), roomId, login, closed, std::move(title));
    co_await core.tasks().run(std::move(call));
}

QCoro::Task<std::optional<TelegramLinkInfo>> OwnGroups::telegramCheckLink(QString link,
                                                                      std::optional<QString> account) {
    // A link belongs to no chat yet, so there is no portal whose login could stand in: the account
    // goes on as given, even when absent.
    auto call = telegram_chats::checkLink(core.telegram(), std::move(link), std::move(account));
    std::optional<TelegramLinkInfo> info = co_await core.tasks().run(std::move(call));
    co_return info;
}

QCoro::Task<TelegramJoin> OwnGroups::telegramJoinLink(QString link, std::optional<QString> account) {
    auto call = telegram_chats::joinLink(core.telegram(), std::move(link), std::move(account));
    TelegramJoin joined = co_await core.tasks().run(std::move(call));
    co_return joined;
}

QCoro::Task<BridgeStatus> OwnGroups::bridgeStatus(ChatNetwork network) {
    // Holds the chosen bridge's task, so that one await below serves the three networks.
    std::optional<QCoro::Task<BridgeStatus>> asked;
    switch (network) {
    case ChatNetwork::telegram: asked.emplace(core.telegram().status()); break;
    case ChatNetwork::whatsapp: asked.emplace(core.whatsapp().status()); break;
    case ChatNetwork::instagram: asked.emplace(core.instagram().status()); break;
    // Other networks get a default status, and the chat list is not told of it.
    default: co_return BridgeStatus{};
    }
    BridgeStatus status = co_await core.tasks().run(std::move(*asked));
    // The chat list learns the status before the caller does. A request that failed has thrown by
    // now, so the last known status is not overwritten.
    chatList_.noteBridgeStatus(network, status);
    co_return status;
}

QCoro::Task<std::optional<TelegramMemberProfile>> OwnGroups::telegramMember(QString chatId, TelegramPeerRef peer) {
    auto room = chatList_.ownGroup(chatId);
    if (!room) {
        auto portal = telegramPortalOf(core, *client_, chatId);
        if (!portal) co_return std::nullopt;
        auto call = core.telegram().member(portal->roomId, std::move(peer), portal->login);
        std::optional<TelegramMemberProfile> profile = co_await core.tasks().run(std::move(call));
        co_return profile;
    }
    // Not put through ownMemberId, so no userNotFound comes from here; a person who cannot be
    // found ends as an empty result.
    const QString id = peer.peer.value_or(peer.mxid.value_or(QString()));
    std::optional<mx::Member> member = room->member(id);
    // The server is asked only when the client does not hold the member.
    if (!member) {
        try {
            auto ask = room->requestMember(id);
            member = co_await core.tasks().run(std::move(ask));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            // Nobody known by that id.
        }
    }
    if (!member) co_return std::nullopt;
    TelegramMemberProfile profile;
    profile.mxid = id;
    profile.name = core.names().nameOf(*member, *room);
    if (!member->avatarUrl.isEmpty()) profile.avatar = member->avatarUrl;
    // The direct chat the client has with this person, if there is one; none is created here.
    profile.room = client_->directChatWith(id);
    co_return profile;
}

QCoro::Task<std::vector<TelegramMissed>> OwnGroups::telegramAddMembers(QString chatId, std::vector<TelegramPeerRef> peers,
                                                                       std::optional<QString> account) {
    // The missed people of a portal come from the bridge, those of an own group from invite()
    // below.
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        auto call = core.telegram().addMembers(roomId, std::move(peers), login);
        std::vector<TelegramMissed> missed = co_await core.tasks().run(std::move(call));
        co_return missed;
    }
    auto adding = invite(chatId, std::move(peers));
    std::vector<TelegramMissed> missed = co_await std::move(adding);
    co_return missed;
}

QCoro::Task<TelegramCreated> OwnGroups::telegramCreateChat(TelegramNewChat kind, QString title,
                                                           std::optional<QString> about, std::optional<QString> account,
                                                           std::vector<TelegramPeerRef> members) {
    // The bridge gets plain text here, so a missing description and a blank one both become empty.
    const QString trimmedAbout = about.value_or(QString()).trimmed();
    auto call = telegram_chats::create(core.telegram(), kind, title.trimmed(), trimmedAbout, std::move(account),
                                       std::move(members));
    TelegramCreated created = co_await core.tasks().run(std::move(call));
    co_return created;
}

// Invites one person after another and collects those it failed for, so one refusal does not stop
// the others.
QCoro::Task<std::vector<TelegramMissed>> OwnGroups::invite(QString chatId, std::vector<TelegramPeerRef> peers) {
    std::vector<QString> ids;
    // All ids are checked before the first invitation, so one malformed id means that nobody is
    // invited.
    for (const auto& peer : peers) ids.push_back(ownMemberId(peer));
    std::vector<TelegramMissed> missed;
    for (const auto& id : ids) {
        std::optional<ChatException> failure;
        try {
            auto action = [this, chatId, id]() -> QCoro::Task<void> {
                auto room = core.room(chatId);
                auto invited = room->invite(id);
                co_await core.tasks().run(std::move(invited));
            };
            co_await forChat(chatId, std::move(action));
        } catch (const ChatException& e) {
            failure = e;
        }
        if (!failure) continue;
        // With a single person the error itself says more than a list of one, so it is thrown. A
        // chat that is gone would fail for the rest as well and ends the loop. Of three people
        // with one other refusal, the result lists just that one.
        if (ids.size() == 1 || failure->error() == ChatError::chatGone) throw *failure;
        TelegramMissed one;
        const auto saved = core.names().savedName(id);
        const auto colon = id.indexOf(QLatin1Char(':'));
        // Without a saved name the part between "@" and the colon is used: "@guest:home" has its
        // colon at 6 and gives "guest". In "@:home" the colon is at 1 and nothing lies between, so
        // the whole id is shown.
        one.name = saved ? *saved : colon > 1 ? id.mid(1, colon - 1) : id;
        missed.push_back(std::move(one));
    }
    co_return missed;
}

QCoro::Task<void> OwnGroups::telegramRemoveMember(QString chatId, TelegramPeerRef peer, bool ban,
                                                  std::optional<QString> account) {
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        auto call = core.telegram().removeMember(roomId, std::move(peer), ban, login);
        co_await core.tasks().run(std::move(call));
        co_return;
    }
    // The id is checked while the argument is built, so a bad one fails before the guard and
    // before any request.
    auto remove = removeMember(chatId, ownMemberId(peer), ban);
    co_await std::move(remove);
}

QCoro::Task<void> OwnGroups::telegramSetAdmin(QString chatId, TelegramPeerRef peer,
                                              std::optional<TelegramAdminRights> rights, std::optional<QString> rank,
                                              std::optional<QString> account) {
    // The account matters on the bridge's road alone; an own group is changed as the signed-in
    // user.
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        auto call = core.telegram().setAdmin(roomId, std::move(peer), std::move(rights), std::move(rank), login);
        co_await core.tasks().run(std::move(call));
        co_return;
    }
    auto set = setAdmin(chatId, ownMemberId(peer), std::move(rights), std::move(rank));
    co_await std::move(set);
}

QCoro::Task<void> OwnGroups::telegramSetPermissions(QString chatId, TelegramMemberRights rights,
                                                    std::optional<std::chrono::seconds> slowMode,
                                                    std::optional<QString> account) {
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        auto call = core.telegram().setPermissions(roomId, std::move(rights), slowMode, login);
        co_await core.tasks().run(std::move(call));
        co_return;
    }
    // Own groups have no slow mode.
    auto set = setPermissions(chatId, std::move(rights));
    co_await std::move(set);
}

QCoro::Task<void> OwnGroups::telegramRestrictMember(QString chatId, TelegramPeerRef peer, TelegramMemberRights rights,
                                                    std::optional<QDateTime> until, std::optional<QString> account) {
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        auto call = core.telegram().restrictMember(roomId, std::move(peer), std::move(rights), std::move(until), login);
        co_await core.tasks().run(std::move(call));
        co_return;
    }
    // In an own group this gets through only as the lifting of a restriction, whatever the bridge
    // would accept.
    auto restrict = restrictMember(chatId, ownMemberId(peer), std::move(rights), std::move(until));
    co_await std::move(restrict);
}

QCoro::Task<void> OwnGroups::telegramEditChat(QString chatId, std::optional<QString> about,
                                              std::optional<QString> username, std::optional<QString> account) {
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, account);
        // The bridge gets both texts untrimmed and decides about the user name itself, while
        // editChat trims the description and refuses a user name.
        auto call = core.telegram().editChat(roomId, std::move(about), std::move(username), login);
        co_await core.tasks().run(std::move(call));
        co_return;
    }
    auto edit = editChat(chatId, std::move(about), std::move(username));
    co_await std::move(edit);
}

// Lets people in by link, and writes nothing when the group is already public. The room is fetched
// again inside the action, because that runs later under the guard.
QCoro::Task<void> OwnGroups::open(QString chatId) {
    auto room = core.room(chatId);
    if (joinRuleOf(*room) == QLatin1String("public")) co_return;
    auto action = [this, chatId]() -> QCoro::Task<void> {
        auto r = core.room(chatId);
        auto put = r->sendStateEvent(mx::event_text::roomJoinRules, {}, nlohmann::json{{"join_rule", "public"}});
        co_await core.tasks().run(std::move(put));
    };
    co_await forChat(chatId, std::move(action));
}

// For an own group the order matters: first the right to link, then the link, and the join rule
// last. A group is not made public for a link that could not be had.
QCoro::Task<std::optional<QString>> OwnGroups::telegramChatLink(QString chatId) {
    if (!chatList_.ownGroup(chatId)) {
        auto portal = telegramPortalOf(core, *client_, chatId);
        if (!portal) co_return std::nullopt;
        auto call = core.telegram().chatLink(portal->roomId, portal->login);
        std::optional<QString> bridgedLink = co_await core.tasks().run(std::move(call));
        co_return bridgedLink;
    }
    auto check = mayLink(chatId);
    co_await std::move(check);
    std::optional<QString> link;
    try {
        auto ask = core.directory().groupLink(chatId);
        link = co_await core.tasks().run(std::move(ask));
    } catch (const ChatException& e) {
        // The directory answers telegramNoRoute when it has no such service, which is read as "no
        // link". Other errors go to the caller.
        if (e.error() != ChatError::telegramNoRoute) throw;
    }
    if (!link) co_return std::nullopt;  // the directory issues no links
    auto opening = open(chatId);
    co_await std::move(opening);
    co_return link;
}

QCoro::Task<std::optional<std::vector<PostCounters>>> OwnGroups::telegramPostCounters(QString chatId,
                                                                                     std::vector<QString> eventIds) {
    // Counters come from the bridge alone, so an own group also gives no value unless it is a
    // portal.
    auto portal = telegramPortalOf(core, *client_, chatId);
    if (!portal) co_return std::nullopt;
    QStringList ids;
    for (const QString& id : eventIds) ids << id;
    auto call = telegram_comments::postCounters(core.telegram(), portal->roomId, ids, portal->login);
    std::optional<std::vector<PostCounters>> counters = co_await core.tasks().run(std::move(call));
    co_return counters;
}

QCoro::Task<QString> OwnGroups::telegramRevokeLink(QString chatId) {
    if (!chatList_.ownGroup(chatId)) {
        const auto [roomId, login] = bridged(chatId, std::nullopt);
        auto call = core.telegram().revokeLink(roomId, login);
        QString bridgedLink = co_await core.tasks().run(std::move(call));
        co_return bridgedLink;
    }
    auto check = mayLink(chatId);
    co_await std::move(check);
    // The same directory call as in closeGroupLink, but here its answer is kept as the link to
    // return.
    auto revoke = core.directory().revokeGroupLink(chatId);
    const QString link = co_await core.tasks().run(std::move(revoke));
    // The group is opened again after the change, so the returned link works even if the join rule
    // had been set to invite before.
    auto opening = open(chatId);
    co_await std::move(opening);
    co_return link;
}

} // namespace tolm::matrix_service
