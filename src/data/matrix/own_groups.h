#pragma once
// The own network's groups managed Telegram style: the rights read from and
// written to the room's power levels, admins and their titles, members out
// and back in, the group's about text, and joining a group from its link.
// The management operations of the contract (telegram...) take an
// own-network group here and hand any other chat, with all its arguments,
// to the Telegram bridge. Invite links are issued and checked by the
// directory; a link works while the room's join rule is public.

#include "data/matrix/part.h"
#include "data/ops/own_group_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/own_levels.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolm::mx {
class Room;
}

namespace tolm::matrix_service {

class ChatList;

class OwnGroups final : public Part, public OwnGroupOps, public TelegramGroupOps {
public:
    OwnGroups(Core& shared, std::shared_ptr<mx::Client> client, ChatList& chatList)
        : Part(shared, std::move(client)), chatList_(chatList) {}

    // ---- the contract's management operations
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId,
                                                                  std::optional<QString> account) override;
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString chatId, int limit,
                                                                    TelegramMemberFilter filter, int offset,
                                                                    std::optional<QString> query,
                                                                    std::optional<QString> account) override;
    QCoro::Task<std::optional<TelegramMemberProfile>> telegramMember(QString chatId, TelegramPeerRef peer) override;
    QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString chatId, std::vector<TelegramPeerRef> peers,
                                                                std::optional<QString> account) override;
    // The bridge makes it; own groups are made by createGroup.
    QCoro::Task<TelegramCreated> telegramCreateChat(TelegramNewChat kind, QString title, std::optional<QString> about,
                                                    std::optional<QString> account,
                                                    std::vector<TelegramPeerRef> members) override;
    QCoro::Task<void> telegramRemoveMember(QString chatId, TelegramPeerRef peer, bool ban,
                                           std::optional<QString> account) override;
    QCoro::Task<void> telegramSetAdmin(QString chatId, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights,
                                       std::optional<QString> rank, std::optional<QString> account) override;
    QCoro::Task<void> telegramSetPermissions(QString chatId, TelegramMemberRights rights,
                                             std::optional<std::chrono::seconds> slowMode,
                                             std::optional<QString> account) override;
    QCoro::Task<void> telegramRestrictMember(QString chatId, TelegramPeerRef peer, TelegramMemberRights rights,
                                             std::optional<QDateTime> until, std::optional<QString> account) override;
    QCoro::Task<void> telegramEditChat(QString chatId, std::optional<QString> about, std::optional<QString> username,
                                       std::optional<QString> account) override;
    QCoro::Task<std::optional<QString>> telegramChatLink(QString chatId) override;
    QCoro::Task<std::optional<std::vector<PostCounters>>> telegramPostCounters(QString chatId,
                                                                           std::vector<QString> eventIds) override;
    // A post's discussion through the bridge (own_group_comments.cpp).
    QCoro::Task<CommentsPage> telegramComments(QString chatId, QString postId, std::optional<std::int64_t> after,
                                               std::optional<std::int64_t> before) override;
    QCoro::Task<void> telegramJoinComments(QString chatId, QString postId) override;
    void telegramReadComments(QString chatId, QString postId, std::int64_t maxId) override;
    QCoro::Task<TelegramComment> telegramSendComment(QString chatId, QString postId, QString text,
                                                     std::optional<CommentUpload> media,
                                                     std::optional<std::int64_t> replyTo) override;
    QCoro::Task<std::vector<Reaction>> telegramReactComment(QString chatId, QString postId, std::int64_t commentId,
                                                            std::optional<QString> key) override;
    // Polls (own_group_polls.cpp): portals only.
    QCoro::Task<std::optional<std::vector<PollResults>>> telegramPollResults(QString chatId,
                                                                         std::vector<QString> eventIds) override;
    QCoro::Task<PollResults> telegramVote(QString chatId, QString eventId, std::vector<QString> options) override;
    QCoro::Task<std::optional<TelegramVoters>> telegramPollVoters(QString chatId, QString eventId, QString option,
                                                                  int limit, std::optional<QString> offset) override;
    QCoro::Task<QString> telegramRevokeLink(QString chatId) override;
    // Telegram portals only (a forum topic through its forum); any other chat: nothing.
    QCoro::Task<void> telegramMuteChat(QString chatId, bool muted, std::optional<QDateTime> until) override;
    // The bridge's whoami; the own network has no bridge: the empty status.
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork network) override;
    // Forum topics are Telegram's only: any other chat is telegramNoRoute.
    QCoro::Task<std::optional<QString>> telegramCreateTopic(QString chatId, QString title) override;
    QCoro::Task<void> telegramEditTopic(QString topicRoomId, std::optional<QString> account,
                                        std::optional<bool> closed, std::optional<QString> title) override;
    // Telegram links go to the bridge under the account (none: its default login).
    QCoro::Task<std::optional<TelegramLinkInfo>> telegramCheckLink(QString link,
                                                                   std::optional<QString> account) override;
    QCoro::Task<TelegramJoin> telegramJoinLink(QString link, std::optional<QString> account) override;

    // Joins the group of a link the directory confirmed (guarded); waits up
    // to 30 s for a sync that brings it as joined.
    QCoro::Task<QString> joinGroup(GroupLinkInfo info) override;
    // What the directory tells of a link's token.
    QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) override;
    // Needs the invite-link right (any other chat: notAllowed): the join
    // rule goes back to invite, then the directory revokes the link; a
    // failed revoke does not fail the call.
    QCoro::Task<void> closeGroupLink(QString chatId) override;

    // ---- reading the rights (none: not an own-network group)
    std::optional<TelegramChatRights> ownRights(const QString& chatId) const;
    std::optional<TelegramMemberRights> memberRights(const QString& chatId) const;
    // The admin rights of a member, by role: creators hold every right an
    // admin can, admins what their level reaches, members none.
    std::optional<TelegramAdminRights> adminRightsOf(const QString& chatId, const QString& userId) const;
    std::optional<QString> adminTitle(const QString& chatId, const QString& userId) const;

    // ---- changing them (guarded for the chat)
    // Makes the member an admin (rights given; with promote the admin may
    // name admins too) or dismisses one (none). The user may not change
    // oneself, a member of the same or a higher level, or anyone without
    // the right to change the power levels: notAllowed, nothing written.
    // rank: the admin title, folded; none leaves a new admin's title alone.
    QCoro::Task<void> setAdmin(QString chatId, QString userId, std::optional<TelegramAdminRights> rights,
                               std::optional<QString> rank);
    // What ordinary members may do (send, invite, pin, changeInfo).
    QCoro::Task<void> setPermissions(QString chatId, TelegramMemberRights rights);
    // Kicks the member, or bans when asked or when anyone may join by link.
    QCoro::Task<void> removeMember(QString chatId, QString userId, bool ban);
    // Own groups only lift restrictions: the full rights, no end time.
    QCoro::Task<void> restrictMember(QString chatId, QString userId, TelegramMemberRights rights,
                                     std::optional<QDateTime> until);
    // The about text (the room topic); own groups have no user name.
    QCoro::Task<void> editChat(QString chatId, std::optional<QString> about, std::optional<QString> username);

    // The user is among the room's creators and the room version is above 11.
    static bool isCreator(const mx::Room& room, const QString& userId);

private:
    // The Telegram portal's room id and the login to act as (account, else
    // the portal's own); telegramNoRoute for a chat that is no portal.
    std::pair<QString, std::optional<QString>> bridged(const QString& chatId, const std::optional<QString>& account);
    QCoro::Task<std::vector<TelegramMissed>> invite(QString chatId, std::vector<TelegramPeerRef> peers);
    // Makes anyone able to join by link (guarded for the chat).
    QCoro::Task<void> open(QString chatId);
    std::shared_ptr<mx::Room> ownGroup(const QString& chatId, const char* operation) const;
    QCoro::Task<void> loaded(std::shared_ptr<mx::Room> room);
    QCoro::Task<void> writeLevels(std::shared_ptr<mx::Room> room, nlohmann::json content);
    QCoro::Task<void> forChat(QString chatId, std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> putAdmin(QString chatId, QString userId, std::optional<TelegramAdminRights> rights,
                               std::optional<QString> rank);
    QCoro::Task<void> putPermissions(QString chatId, TelegramMemberRights rights);
    QCoro::Task<void> dropMember(QString chatId, QString userId, bool ban);
    QCoro::Task<QString> join(GroupLinkInfo info);
    // The room, once the user's invite-link right is checked on its full state.
    QCoro::Task<std::shared_ptr<mx::Room>> mayLink(QString chatId);

    ChatList& chatList_;
};

// The member id of a peer: it must look like a Matrix user id ("@…:…"),
// else ChatException(userNotFound).
QString ownMemberId(const QString& id);
// The same for a peer: its peer id, else its Matrix id.
QString ownMemberId(const TelegramPeerRef& peer);

} // namespace tolm::matrix_service
