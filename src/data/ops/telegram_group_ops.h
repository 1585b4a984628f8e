#pragma once
// Groups managed Telegram style: the own network's groups through their
// power levels, Telegram chats through the bridge. account names the linked
// Telegram account to act as (Telegram chats only; none: the chat's own).
// A chat that is neither, or a bridge without the route, answers none where
// the answer may be empty and fails with telegramNoRoute otherwise.

#include "content/model_enums.h"
#include "data/bridge_logins.h"
#include "data/chat_service_core.h"
#include "data/own_levels.h"
#include "data/telegram/telegram_chat_answers.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_comments.h"
#include "data/telegram/telegram_poll.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

#define TOLM_TELEGRAM_GROUP_OPS(OP) \
    OP(empty, telegramChatInfo, (QString chatId, std::optional<QString> account), \
       QCoro::Task<std::optional<TelegramChatInfo>>) \
    OP(empty, telegramChatMembers, (QString chatId, int limit, TelegramMemberFilter filter, int offset, \
        std::optional<QString> query, std::optional<QString> account), \
       QCoro::Task<std::optional<TelegramMembers>>) \
    OP(empty, telegramMember, (QString chatId, TelegramPeerRef peer), \
       QCoro::Task<std::optional<TelegramMemberProfile>>) \
    /* The people who were not added, and why. */ \
    OP(fails, telegramAddMembers, (QString chatId, std::vector<TelegramPeerRef> peers, \
        std::optional<QString> account), \
       QCoro::Task<std::vector<TelegramMissed>>) \
    /* A new Telegram group or channel under the login (none: the bridge's */ \
    /* default); about is sent only when not blank. */ \
    OP(fails, telegramCreateChat, (TelegramNewChat kind, QString title, std::optional<QString> about, \
        std::optional<QString> account, std::vector<TelegramPeerRef> members), \
       QCoro::Task<TelegramCreated>) \
    OP(fails, telegramRemoveMember, (QString chatId, TelegramPeerRef peer, bool ban, \
        std::optional<QString> account), \
       QCoro::Task<void>) \
    /* rights none: dismisses the admin. */ \
    OP(fails, telegramSetAdmin, (QString chatId, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights, \
        std::optional<QString> rank, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramSetPermissions, (QString chatId, TelegramMemberRights rights, \
        std::optional<std::chrono::seconds> slowMode, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramRestrictMember, (QString chatId, TelegramPeerRef peer, TelegramMemberRights rights, \
        std::optional<QDateTime> until, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramEditChat, (QString chatId, std::optional<QString> about, std::optional<QString> username, \
        std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(empty, telegramChatLink, (QString chatId), QCoro::Task<std::optional<QString>>) \
    /* The old link stops working; the new one. */ \
    OP(fails, telegramRevokeLink, (QString chatId), QCoro::Task<QString>) \
    /* Telegram's own mute of a Telegram chat (until: its end; none: for */ \
    /* ever); nothing for any other chat. */ \
    OP(fails, telegramMuteChat, (QString chatId, bool muted, std::optional<QDateTime> until), QCoro::Task<void>) \
    /* The counters of a channel's posts, asked for no more than the first */ \
    /* 50 ids under the portal's login; none when the chat is no portal or */ \
    /* the bridge has no such route. */ \
    OP(empty, telegramPostCounters, (QString chatId, std::vector<QString> eventIds), \
       QCoro::Task<std::optional<std::vector<PostCounters>>>) \
    /* A channel post's discussion, as the portal's login; a chat that is no */ \
    /* portal fails with commentsGone. Its comments after or before a */ \
    /* comment id (neither: the newest page). */ \
    OP(fails, telegramComments, (QString chatId, QString postId, std::optional<std::int64_t> after, \
        std::optional<std::int64_t> before), \
       QCoro::Task<CommentsPage>) \
    OP(fails, telegramJoinComments, (QString chatId, QString postId), QCoro::Task<void>) \
    /* Marks the comments up to maxId read; never waits, and what it fails */ \
    /* with is dropped (a read mark is best effort). */ \
    OP(empty, telegramReadComments, (QString chatId, QString postId, std::int64_t maxId), void) \
    /* The comment made (answering replyTo when given). */ \
    OP(fails, telegramSendComment, (QString chatId, QString postId, QString text, \
        std::optional<CommentUpload> media, std::optional<std::int64_t> replyTo), \
       QCoro::Task<TelegramComment>) \
    /* key none takes the own reaction back; the comment's reactions now. A */ \
    /* bridge without the route fails with telegramNoRoute. */ \
    OP(fails, telegramReactComment, (QString chatId, QString postId, std::int64_t commentId, \
        std::optional<QString> key), \
       QCoro::Task<std::vector<Reaction>>) \
    /* What a bridge (telegram, whatsapp, instagram) knows of the user: its */ \
    /* whoami. Fails with ChatException when the bridge cannot be asked. */ \
    OP(fails, bridgeStatus, (ChatNetwork network), QCoro::Task<BridgeStatus>) \
    /* A new topic of a Telegram forum: the topic's room, none when the */ \
    /* bridge names none. */ \
    OP(fails, telegramCreateTopic, (QString chatId, QString title), QCoro::Task<std::optional<QString>>) \
    /* Renames (title) or closes and reopens (closed) a forum topic's room. */ \
    OP(fails, telegramEditTopic, (QString topicRoomId, std::optional<QString> account, std::optional<bool> closed, \
        std::optional<QString> title), \
       QCoro::Task<void>) \
    /* What a Telegram link leads to; none when the bridge has no link */ \
    /* routes; a dead link fails with telegramLinkGone. */ \
    OP(empty, telegramCheckLink, (QString link, std::optional<QString> account), \
       QCoro::Task<std::optional<TelegramLinkInfo>>) \
    /* Joins the chat of an invite or public link, or asks to join it. */ \
    OP(fails, telegramJoinLink, (QString link, std::optional<QString> account), QCoro::Task<TelegramJoin>) \
    /* The results of a portal's polls, asked for no more than the first 20 */ \
    /* ids under the portal's login; none when the chat is no portal or the */ \
    /* bridge has no poll routes. */ \
    OP(empty, telegramPollResults, (QString chatId, std::vector<QString> eventIds), \
       QCoro::Task<std::optional<std::vector<PollResults>>>) \
    /* A vote in a portal's poll (no options take the vote back); the poll's */ \
    /* new results. */ \
    OP(fails, telegramVote, (QString chatId, QString eventId, std::vector<QString> options), \
       QCoro::Task<PollResults>) \
    /* One page of the voters of a poll's answer; none when the chat is no */ \
    /* portal or the bridge has no voters route. */ \
    OP(empty, telegramPollVoters, (QString chatId, QString eventId, QString option, int limit, \
        std::optional<QString> offset), \
       QCoro::Task<std::optional<TelegramVoters>>)

TOLM_CHAT_GROUP_INTERFACE(TelegramGroup, TOLM_TELEGRAM_GROUP_OPS)

} // namespace tolm
