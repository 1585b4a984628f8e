#pragma once
// The one object through which the screens reach the chat back end. Its
// operations come in groups, one interface per feature (SessionOps,
// TimelineOps, ...); ChatService hands out each group
// (service.mutes().setMuted(...)). Every operation that talks to a server
// completes with its result or fails with a ChatException; chat-scoped
// operations take the chat's room id first.
//
// Each operation is listed once, in its group's list below, as
//     OP(stand-in answer, name, (parameters), result)
// The list makes the group's interface (TOLM_CHAT_GROUPS at the end); the
// stand-ins that tests build on and the contract's check are made from the
// same list, and a part of the back end that answers a group overrides the
// interface's operations, so the compiler refuses a part whose operation is
// not listed. The stand-in answer says what an operation answers while no
// part answers it: "fails" with NotBuiltYet, "empty": an empty value,
// nothing done, a feed of none (optional values) or of no value yet, or
// "own": the interface answers it itself, through the group's other
// operations (its body is the group's own), and a part may answer it better.
//
// A group that no part of the back end answers is absent: offers() says so,
// and a screen asks it before offering a control that needs the group.
//
// Streams: operations named watch... hand out a fresh feed that gives its
// listener the current value first (once there is one) and then each change;
// the caller keeps the feed alive while it listens. goneChats and
// incomingMessages are broadcast streams that replay nothing.

#include "base/feed.h"
#include "base/row_changes.h"
#include "content/model_enums.h"
#include "content/stickers.h"
#include "data/admin.h"
#include "data/agent_command.h"
#include "data/bridge_logins.h"
#include "data/chat_exception.h"
#include "data/chat_folders.h"
#include "data/chat_service_types.h"
#include "data/directory.h"
#include "data/models.h"
#include "data/mute_choice.h"
#include "data/rates.h"
#include "data/scheduled.h"
#include "data/telegram/sponsored.h"
#include "data/telegram/telegram_chat_answers.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_comments.h"
#include "data/telegram/telegram_folders.h"
#include "data/telegram/telegram_sticker_sets.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tolm {

template <class T>
using FeedPtr = std::shared_ptr<Feed<T>>;

using ChatRows = std::vector<ChatSummaryPtr>;
// The lists also say what changed with each new value (inserted, removed,
// moved, updated), so that a painted list redraws only those rows. A chat row
// is known by its chat id, a message by its local id while it has one (an
// echo and the server's event are the same row), else by its event id.
using ChatRowsFeed = ListFeed<ChatSummaryPtr, QString>;
using MessageListFeed = ListFeed<ChatMessagePtr, QString, MessageList>;
QString chatRowKey(const ChatSummaryPtr& row);
QString messageKey(const ChatMessagePtr& message);
using FoldersChange = std::function<std::optional<ChatFolders>(const std::optional<ChatFolders>&)>;

// The session: start, sign-in, sign-out and the connection.
#define TOLM_SESSION_OPS(OP) \
    /* Starts the service on the stored login; does not wait for the first sync. */ \
    OP(empty, init, (), QCoro::Task<void>) \
    OP(empty, dispose, (), QCoro::Task<void>) \
    /* Fails with signInRejected when the server refuses the token. */ \
    OP(fails, loginWithToken, (QString token), QCoro::Task<void>) \
    /* Never fail. */ \
    OP(empty, logout, (), QCoro::Task<void>) \
    OP(empty, logoutEverywhere, (), QCoro::Task<void>) \
    /* Whether a user is signed in: the current state first, then every change. */ \
    OP(empty, loggedIn, (), Feed<bool>&) \
    /* The connection state: the current one first, then every change. */ \
    OP(empty, connectionStatus, (), Feed<ConnectionStatus>&) \
    /* The device's network reachability, as the root view sees it. */ \
    OP(empty, setNetworkAvailable, (bool available), void) \
    /* The local chat data turned out damaged while running: null while it */ \
    /* reads fine, then the store's error. Nothing syncs into it any more; */ \
    /* only signing in again mends it. */ \
    OP(empty, storeDamage, (), Feed<std::exception_ptr>&)

// The pusher through which the home server pushes to this device.
#define TOLM_PUSHER_OPS(OP) \
    OP(fails, registerPusher, (QString pushkey, bool replace, QString lang), QCoro::Task<void>) \
    OP(fails, unregisterPusher, (QString pushkey), QCoro::Task<void>)

// The chat list, the saved-messages chat, direct chats and people search.
#define TOLM_CHAT_LIST_OPS(OP) \
    OP(empty, watchChats, (), std::shared_ptr<ChatRowsFeed>) \
    /* The saved-messages room id, made when missing. */ \
    OP(fails, openSavedMessages, (), QCoro::Task<QString>) \
    /* The room id of the direct chat with the user of that directory name. */ \
    OP(fails, startDirectChat, (QString username), QCoro::Task<QString>) \
    OP(fails, searchPeople, (QString query), QCoro::Task<std::vector<Person>>) \
    /* The chats whose rows the user sees now, in order; each call replaces */ \
    /* the last. Their last messages are kept at hand, so they open at once. */ \
    OP(empty, chatsInView, (std::vector<QString> chatIds), void)

// Folders, pinned chats and the archive.
#define TOLM_FOLDER_OPS(OP) \
    OP(empty, watchFolders, (), FeedPtr<std::optional<ChatFolders>>) \
    OP(fails, updateFolders, (FoldersChange change), QCoro::Task<void>) \
    OP(fails, setPinned, (QString chatId, bool pinned), QCoro::Task<void>) \
    OP(fails, reorderPinned, (std::vector<QString> chatIds), QCoro::Task<void>) \
    OP(fails, setArchived, (QString chatId, bool archived), QCoro::Task<void>)

// Pinned messages of a chat.
#define TOLM_PINNED_MESSAGE_OPS(OP) \
    OP(empty, watchPinnedMessages, (QString chatId), FeedPtr<PinnedMessages>) \
    OP(fails, setMessagePinned, (QString chatId, QString eventId, bool pinned), QCoro::Task<void>) \
    OP(fails, unpinAllMessages, (QString chatId), QCoro::Task<void>)

// History marks, link previews and sponsored messages.
#define TOLM_HISTORY_MARK_OPS(OP) \
    OP(fails, markUnread, (QString chatId, bool unread), QCoro::Task<void>) \
    /* False when it was not done. */ \
    OP(fails, clearHistory, (QString chatId, bool forEveryone), QCoro::Task<bool>) \
    OP(empty, linkPreview, (QString url), QCoro::Task<std::optional<LinkPreview>>) \
    OP(empty, watchSponsored, (QString chatId), FeedPtr<std::optional<TelegramSponsored>>) \
    /* Never fail. */ \
    OP(empty, telegramSponsoredSeen, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(empty, telegramSponsoredClick, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, telegramSponsoredReport, (QString chatId, QString eventId, std::optional<QString> option), \
       QCoro::Task<std::optional<SponsoredReport>>) \
    /* The export of a Telegram chat's history on the server, one at a time */ \
    /* per account (accountId: the chat's receiver; "" the bridge's default */ \
    /* login): start it for the chat, read it, stop it. */ \
    OP(fails, telegramExport, (QString chatId, QString accountId), QCoro::Task<TelegramExport>) \
    OP(fails, telegramExportState, (QString accountId), QCoro::Task<TelegramExport>) \
    OP(fails, telegramExportStop, (QString accountId), QCoro::Task<TelegramExport>)

// Server drafts: room id -> draft of every joined room that has one.
#define TOLM_DRAFT_OPS(OP) \
    OP(empty, watchDrafts, (), FeedPtr<std::map<QString, ChatDraft>>) \
    /* Keeps the chat's draft on the server; an empty draft clears it there. */ \
    OP(fails, setDraft, (QString chatId, ChatDraft draft), QCoro::Task<void>)

// Leaving chats, and chats that left the account.
#define TOLM_LEAVING_OPS(OP) \
    /* Leaves and forgets a chat. */ \
    OP(fails, deleteChat, (QString chatId), QCoro::Task<void>) \
    /* Room ids that left the account. */ \
    OP(empty, goneChats, (), EventStream<QString>&)

// Profiles, photos, devices and presence.
#define TOLM_PROFILE_OPS(OP) \
    OP(fails, getProfile, (QString userId), QCoro::Task<UserProfile>) \
    OP(empty, watchOwnProfile, (), FeedPtr<UserProfile>) \
    OP(fails, setDisplayName, (QString name), QCoro::Task<void>) \
    OP(fails, setAbout, (QString text), QCoro::Task<void>) \
    OP(fails, setAvatar, (std::optional<OutgoingFile> picture), QCoro::Task<void>) \
    /* The user's photos as mxc addresses, the current one first. */ \
    OP(fails, profilePhotos, (QString userId), QCoro::Task<std::vector<QString>>) \
    OP(fails, setMainProfilePhoto, (QString mxc), QCoro::Task<void>) \
    OP(fails, deleteProfilePhoto, (QString mxc), QCoro::Task<void>) \
    /* Whether the own online state is shared with others. */ \
    OP(empty, setPresenceSharing, (bool share), QCoro::Task<void>) \
    /* Whether the app is in front. */ \
    OP(empty, setActive, (bool inFront), QCoro::Task<void>) \
    OP(empty, watchPresence, (QString userId), FeedPtr<std::optional<UserPresence>>) \
    OP(fails, getDevices, (), QCoro::Task<std::vector<DeviceSession>>) \
    OP(fails, renameDevice, (QString deviceId, QString name), QCoro::Task<void>) \
    /* False when the device or the route is absent. */ \
    OP(fails, endDevice, (QString deviceId), QCoro::Task<bool>)

// Room-level operations every kind of chat shares: details, members, names, pictures, leaving, and
// the memory the rooms take.
#define TOLM_GROUP_OPS(OP) \
    /* None when signed out, unknown or not joined. */ \
    OP(empty, watchChatDetails, (QString chatId), FeedPtr<std::optional<ChatDetails>>) \
    /* The new room id. */ \
    OP(fails, createGroup, (QString name, std::vector<QString> members, std::optional<OutgoingFile> picture), \
       QCoro::Task<QString>) \
    OP(fails, renameChat, (QString chatId, QString name), QCoro::Task<void>) \
    OP(fails, setChatAvatar, (QString chatId, std::optional<OutgoingFile> picture), QCoro::Task<void>) \
    OP(fails, addMember, (QString chatId, QString userId), QCoro::Task<void>) \
    OP(fails, removeMember, (QString chatId, QString userId), QCoro::Task<void>) \
    OP(fails, leaveChat, (QString chatId), QCoro::Task<void>) \
    OP(fails, deleteTelegramChat, (QString chatId, bool forEveryone), QCoro::Task<void>) \
    OP(empty, memory, () const, ServiceMemory) \
    /* Releases every room no watcher holds, at once (memory pressure). */ \
    OP(empty, trimMemory, (), QCoro::Task<void>)

// Muting chats, for good or for a while.
#define TOLM_MUTE_OPS(OP) \
    /* The server's mute alone. */ \
    OP(fails, setMuted, (QString chatId, bool muted), QCoro::Task<void>) \
    OP(fails, muteFor, (QString chatId, std::chrono::milliseconds duration), QCoro::Task<void>) \
    /* The mute the user chose for a chat, whole (data/chat_muting.h); every */ \
    /* screen mutes through it. direct: a one-to-one chat. Its own answer */ \
    /* is only the server's mute above. */ \
    OP(own, muteChat, (QString chatId, MuteChoice choice, bool direct), QCoro::Task<void>)

// Links of the own network's groups.
#define TOLM_OWN_GROUP_OPS(OP) \
    OP(fails, checkGroupLink, (QString token), QCoro::Task<GroupLinkInfo>) \
    OP(fails, closeGroupLink, (QString chatId), QCoro::Task<void>) \
    /* The joined room id. */ \
    OP(fails, joinGroup, (GroupLinkInfo info), QCoro::Task<QString>)

// Groups managed Telegram style: the own network's groups through their
// power levels, Telegram chats through the bridge. account names the linked
// Telegram account to act as (Telegram chats only; none: the chat's own).
// A chat that is neither, or a bridge without the route, answers none where
// the answer may be empty and fails with telegramNoRoute otherwise.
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
    OP(fails, telegramJoinLink, (QString link, std::optional<QString> account), QCoro::Task<TelegramJoin>)

// The Telegram folders of one account ("" the bridge's default login),
// and asking the bridge to bring over the chats a folder lacks (the id
// must be "tg-" and a number).
#define TOLM_TELEGRAM_FOLDER_OPS(OP) \
    OP(fails, telegramFolders, (QString account), QCoro::Task<TelegramFolders>) \
    OP(fails, telegramPullFolder, (QString folderId, QString account), QCoro::Task<TelegramFolderPull>)

// Connecting an account of a bridged network and ending it. A login runs
// step by step: start (reconnect: the id of an ended login to take up
// again), then each step's answer, until a step of kind done; cancel drops
// a login under way. Refusals come as ChatException of the network's kinds.
#define TOLM_NETWORK_LOGIN_OPS(OP) \
    OP(fails, telegramStart, (std::optional<QString> reconnectId), QCoro::Task<TelegramStep>) \
    OP(fails, telegramSubmit, (TelegramStep step, QString value), QCoro::Task<TelegramStep>) \
    OP(fails, telegramCancel, (TelegramStep step), QCoro::Task<void>) \
    OP(fails, telegramDisconnect, (QString loginId), QCoro::Task<void>) \
    OP(fails, whatsappStart, (std::optional<QString> reconnectId), QCoro::Task<WhatsAppStep>) \
    OP(fails, whatsappSubmitPhone, (WhatsAppStep step, QString phone), QCoro::Task<WhatsAppStep>) \
    /* The next step once the code was entered on the phone; none: the */ \
    /* bridge is still waiting (ask again). */ \
    OP(fails, whatsappWaitForCode, (WhatsAppStep step), QCoro::Task<std::optional<WhatsAppStep>>) \
    OP(fails, whatsappCancel, (WhatsAppStep step), QCoro::Task<void>) \
    OP(fails, whatsappDisconnect, (QString loginId), QCoro::Task<void>) \
    OP(fails, instagramStart, (std::optional<QString> reconnectId), QCoro::Task<InstagramStep>) \
    OP(fails, instagramSubmit, (InstagramStep step, InstagramSession session), QCoro::Task<InstagramStep>) \
    OP(fails, instagramCancel, (InstagramStep step), QCoro::Task<void>) \
    OP(fails, instagramDisconnect, (QString loginId), QCoro::Task<void>) \
    /* The loopback proxy for the web login; the caller closes it. */ \
    OP(fails, instagramProxy, (), QCoro::Task<std::unique_ptr<InstagramProxy>>) \
    /* Hands the bridge a fresh login token, for a login made without double puppeting. */ \
    OP(fails, whatsappEnsureBridgeDevice, (), QCoro::Task<void>) \
    OP(fails, instagramEnsureBridgeDevice, (), QCoro::Task<void>) \
    /* The sticker sets of a linked Telegram account (none: the bridge's */ \
    /* default one); an account the bridge does not know: telegramNoAccount. */ \
    OP(fails, telegramStickerSets, (std::optional<QString> account), QCoro::Task<TelegramStickerSets>) \
    /* Telegram's emoji groups; empty where the bridge has no such route. */ \
    OP(fails, telegramEmojiGroups, (), QCoro::Task<std::vector<EmojiGroup>>)

// The names the user gave people; none removes the name.
#define TOLM_CONTACT_OPS(OP) \
    OP(fails, setContactName, (QString userId, std::optional<ContactName> name), QCoro::Task<void>) \
    OP(empty, watchContactNames, (), FeedPtr<std::map<QString, ContactName>>) \
    /* Asks the bridge for every Telegram account's contacts when the */ \
    /* accounts changed or the last answer is 10 minutes old; failures are */ \
    /* swallowed. */ \
    OP(empty, refreshTelegramContacts, (), QCoro::Task<void>)

// Blocked people.
#define TOLM_BLOCKING_OPS(OP) \
    OP(fails, setBlocked, (QString userId, bool blocked), QCoro::Task<void>) \
    OP(empty, watchBlockedUsers, (), FeedPtr<std::set<QString>>)

// Who may add the user to groups.
#define TOLM_PRIVACY_OPS(OP) \
    OP(fails, setGroupInvites, (GroupInvites value), QCoro::Task<void>) \
    OP(empty, watchGroupInvites, (), FeedPtr<GroupInvites>)

// The rates widget of a chat.
#define TOLM_WIDGET_OPS(OP) \
    OP(empty, watchRatesWidget, (QString chatId), FeedPtr<std::optional<RatesWidget>>) \
    OP(fails, refreshRatesWidget, (QString chatId), QCoro::Task<void>) \
    OP(fails, rateHistory, (QString chatId, QString coin, RateRange range), QCoro::Task<RateHistory>)

// The own network's directory of user names.
#define TOLM_DIRECTORY_OPS(OP) \
    OP(fails, checkUsername, (QString name), QCoro::Task<UsernameAvailability>) \
    OP(fails, setUsername, (QString name), QCoro::Task<UserIdentity>) \
    OP(fails, searchUsernames, (QString query), QCoro::Task<std::vector<UserIdentity>>) \
    OP(fails, resolveUser, (QString username), QCoro::Task<std::optional<UserIdentity>>) \
    OP(fails, getIdentities, (std::vector<QString> userIds), QCoro::Task<std::map<QString, UserIdentity>>) \
    OP(fails, getOwnIdentity, (), QCoro::Task<UserIdentity>) \
    OP(fails, everybody, (), QCoro::Task<std::vector<Person>>) \
    OP(fails, verifiedPeople, (), QCoro::Task<std::set<QString>>)

// The admin console (person ids are the directory's integer ids).
#define TOLM_ADMIN_OPS(OP) \
    OP(fails, isAdmin, (), QCoro::Task<bool>) \
    OP(fails, adminSummary, (), QCoro::Task<AdminSummary>) \
    OP(fails, adminPeople, (std::optional<QString> cursor, QString query, AdminSort sort), \
       QCoro::Task<AdminPeoplePage>) \
    OP(fails, adminPerson, (std::int64_t id), QCoro::Task<AdminPerson>) \
    OP(fails, adminAct, (std::int64_t id, AdminAction action), QCoro::Task<AdminPerson>) \
    OP(fails, adminJournal, (std::int64_t id), QCoro::Task<AdminJournal>) \
    OP(fails, adminLog, (std::optional<QString> cursor), QCoro::Task<AdminLogPage>) \
    OP(fails, adminServiceAccounts, (), QCoro::Task<std::vector<AdminServiceAccount>>) \
    OP(fails, adminSetServiceHidden, (QString accountKey, bool hidden), QCoro::Task<AdminServiceAccount>) \
    OP(fails, adminSetServiceAvatar, (QString accountKey, std::optional<OutgoingFile> picture), \
       QCoro::Task<AdminServiceAccount>)

// The messages of an open chat: the feed, sending, changes and reading.
#define TOLM_TIMELINE_OPS(OP) \
    OP(empty, watchMessages, (QString chatId), std::shared_ptr<MessageListFeed>) \
    OP(fails, loadOlder, (QString chatId), QCoro::Task<OlderMessages>) \
    /* Completes when the send ended; a local echo shows at once. */ \
    OP(fails, sendText, (QString chatId, QString text, SendTextOptions options = {}), QCoro::Task<void>) \
    OP(fails, editText, (QString chatId, QString eventId, QString text, StyleRanges styles), QCoro::Task<void>) \
    OP(fails, forwardMessage, (QString fromChatId, QString eventId, QString toChatId), QCoro::Task<void>) \
    OP(fails, retrySend, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, sendAgentCommand, (QString chatId, AgentCommand command), QCoro::Task<void>) \
    OP(fails, toggleReaction, (QString chatId, QString eventId, QString key), QCoro::Task<void>) \
    /* eventId may be a server event id or a local (transaction) id. */ \
    OP(fails, deleteMessage, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, hideMessage, (QString chatId, QString eventId), QCoro::Task<void>) \
    OP(fails, markRead, (QString chatId), QCoro::Task<void>) \
    /* Never fails. */ \
    OP(empty, markReadUpTo, (QString chatId, QString eventId), QCoro::Task<void>) \
    /* Never fails. */ \
    OP(empty, unreadStart, (QString chatId), QCoro::Task<std::optional<UnreadStart>>) \
    OP(fails, readers, (QString chatId, QString eventId), QCoro::Task<std::vector<Person>>) \
    /* Never fails. */ \
    OP(empty, setTyping, (QString chatId, bool typing), QCoro::Task<void>)

// Media: receiving (bytes or none for an unusable or missing mxc address) and sending.
#define TOLM_MEDIA_OPS(OP) \
    OP(fails, loadAvatar, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    OP(fails, loadPicture, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    OP(fails, loadMedia, (QString mxc), QCoro::Task<std::optional<QByteArray>>) \
    /* The local path of the media file. */ \
    OP(fails, downloadMedia, (QString mxc), QCoro::Task<QString>) \
    /* The local path of the message's full file. */ \
    OP(fails, downloadAttachment, (QString chatId, QString eventId, ProgressCallback onProgress = {}), \
       QCoro::Task<QString>) \
    /* Stops that event's streamed download; it fails with cancelled. */ \
    OP(empty, cancelDownload, (QString eventId), void) \
    OP(fails, cachedAttachment, (QString chatId, QString eventId), QCoro::Task<std::optional<QString>>) \
    OP(fails, loadImage, (QString chatId, QString eventId, bool full = false, bool onlyCached = false), \
       QCoro::Task<std::optional<QByteArray>>) \
    OP(empty, mediaCacheSize, (), QCoro::Task<std::int64_t>) \
    /* The bytes removed. */ \
    OP(empty, trimMediaCache, (std::optional<std::chrono::milliseconds> maxAge, \
        std::optional<std::int64_t> maxBytes), \
       QCoro::Task<std::int64_t>) \
    OP(empty, clearMediaCache, (), QCoro::Task<void>) \
    OP(fails, sendImage, (QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt), \
       QCoro::Task<void>) \
    /* A video file goes as a video (with the round mark when file.round), others as files. */ \
    OP(fails, sendFile, (QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt), \
       QCoro::Task<void>) \
    OP(fails, sendVoice, (QString chatId, OutgoingFile file, std::chrono::milliseconds duration, \
        std::optional<QString> replyToId, std::vector<int> waveform), \
       QCoro::Task<void>)

// Playing a video while it downloads.
#define TOLM_VIDEO_STREAM_OPS(OP) \
    OP(fails, videoStream, (QString chatId, QString eventId), QCoro::Task<std::optional<VideoStream>>)

// Speech to text of voice and video messages.
#define TOLM_TRANSCRIPTION_OPS(OP) \
    OP(fails, transcribeMedia, (QString mxc), QCoro::Task<Transcription>) \
    OP(fails, transcribe, (QString chatId, QString eventId), QCoro::Task<Transcription>)

// Incoming messages for notifications.
#define TOLM_INCOMING_OPS(OP) \
    OP(empty, incomingMessages, (), EventStream<IncomingMessage>&)

// Scheduled messages, contacts and locations.
#define TOLM_SCHEDULED_OPS(OP) \
    OP(fails, scheduleText, (QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji, \
        std::vector<Mention> mentions, std::optional<QString> replyToId, StyleRanges styles), \
       QCoro::Task<void>) \
    OP(fails, scheduleFile, (QString chatId, OutgoingFile file, ScheduleAt at, std::optional<QString> replyToId), \
       QCoro::Task<void>) \
    /* In send order; none when the chat cannot list them. */ \
    OP(fails, scheduledMessages, (QString chatId), QCoro::Task<std::optional<std::vector<ScheduledMessage>>>) \
    OP(fails, editScheduledText, (QString chatId, QString id, QString text), QCoro::Task<void>) \
    OP(fails, rescheduleMessage, (QString chatId, QString id, QDateTime time), QCoro::Task<void>) \
    OP(fails, sendScheduledNow, (QString chatId, std::vector<QString> ids), QCoro::Task<void>) \
    OP(fails, deleteScheduled, (QString chatId, std::vector<QString> ids), QCoro::Task<void>) \
    OP(fails, sendContact, (QString chatId, SharedContact contact, std::optional<QString> replyToId), \
       QCoro::Task<void>) \
    OP(fails, sendLocation, (QString chatId, GeoPoint point, std::optional<QString> replyToId), QCoro::Task<void>)

// Search in one chat or in all of them.
#define TOLM_SEARCH_OPS(OP) \
    OP(fails, searchMessages, (QString chatId, QString query, std::optional<QString> senderId, \
        std::optional<QString> next), \
       QCoro::Task<FoundMessages>) \
    OP(fails, searchAllMessages, (QString query, std::optional<QString> next), QCoro::Task<FoundInChats>) \
    /* The event id of the first message at or after the time. */ \
    OP(fails, messageSince, (QString chatId, QDateTime time), QCoro::Task<std::optional<QString>>)

// The shared media of a chat.
#define TOLM_SHARED_MEDIA_OPS(OP) \
    /* links: the links tab; else photos, videos and files together. */ \
    OP(fails, loadShared, (QString chatId, std::optional<QString> from, bool links), QCoro::Task<SharedPage>)

// Stickers, GIFs and translation.
#define TOLM_STICKER_OPS(OP) \
    OP(fails, stickerShelf, (), QCoro::Task<StickerShelf>) \
    OP(fails, saveStickerShelf, (StickerShelf shelf), QCoro::Task<void>) \
    OP(fails, sendSticker, (QString chatId, Sticker sticker, std::optional<QString> replyToId), QCoro::Task<void>) \
    OP(fails, sendGif, (QString chatId, WebGif gif, std::optional<QString> replyToId), QCoro::Task<void>)

// The sticker catalogue and its packs, the animated emoji and the GIF
// search's settings.
#define TOLM_STICKER_CATALOG_OPS(OP) \
    OP(fails, stickerCatalog, (), QCoro::Task<StickerCatalog>) \
    OP(fails, stickerPack, (QString name), QCoro::Task<StickerPackState>) \
    OP(fails, addStickerPack, (QString linkOrName), QCoro::Task<StickerPackState>) \
    OP(fails, animatedEmojiStickers, (), QCoro::Task<std::map<QString, Sticker>>) \
    OP(fails, gifConfig, (bool refresh = false), QCoro::Task<GifConfig>)

// Translating message text.
#define TOLM_TRANSLATION_OPS(OP) \
    OP(fails, translate, (QString text, QString to), QCoro::Task<Translation>)

// Every group: its interface (Stem##Ops: SessionOps, ...), the accessor of
// ChatService that hands it out, and its list of operations.
#define TOLM_CHAT_GROUPS(GROUP) \
    GROUP(Session, session, TOLM_SESSION_OPS) \
    GROUP(Pusher, pushers, TOLM_PUSHER_OPS) \
    GROUP(ChatList, chatList, TOLM_CHAT_LIST_OPS) \
    GROUP(Folder, folders, TOLM_FOLDER_OPS) \
    GROUP(PinnedMessage, pinnedMessages, TOLM_PINNED_MESSAGE_OPS) \
    GROUP(HistoryMark, historyMarks, TOLM_HISTORY_MARK_OPS) \
    GROUP(Draft, drafts, TOLM_DRAFT_OPS) \
    GROUP(Leaving, leaving, TOLM_LEAVING_OPS) \
    GROUP(Profile, profile, TOLM_PROFILE_OPS) \
    GROUP(Group, groups, TOLM_GROUP_OPS) \
    GROUP(Mute, mutes, TOLM_MUTE_OPS) \
    GROUP(OwnGroup, ownGroups, TOLM_OWN_GROUP_OPS) \
    GROUP(TelegramGroup, telegramGroups, TOLM_TELEGRAM_GROUP_OPS) \
    GROUP(TelegramFolder, telegramFolderLists, TOLM_TELEGRAM_FOLDER_OPS) \
    GROUP(NetworkLogin, networkLogins, TOLM_NETWORK_LOGIN_OPS) \
    GROUP(Contact, contacts, TOLM_CONTACT_OPS) \
    GROUP(Blocking, blocking, TOLM_BLOCKING_OPS) \
    GROUP(Privacy, privacy, TOLM_PRIVACY_OPS) \
    GROUP(Widget, widgets, TOLM_WIDGET_OPS) \
    GROUP(Directory, directory, TOLM_DIRECTORY_OPS) \
    GROUP(Admin, admin, TOLM_ADMIN_OPS) \
    GROUP(Timeline, timeline, TOLM_TIMELINE_OPS) \
    GROUP(Media, media, TOLM_MEDIA_OPS) \
    GROUP(VideoStream, videoStreams, TOLM_VIDEO_STREAM_OPS) \
    GROUP(Transcription, transcription, TOLM_TRANSCRIPTION_OPS) \
    GROUP(Incoming, incoming, TOLM_INCOMING_OPS) \
    GROUP(Scheduled, scheduled, TOLM_SCHEDULED_OPS) \
    GROUP(Search, search, TOLM_SEARCH_OPS) \
    GROUP(SharedMedia, sharedMedia, TOLM_SHARED_MEDIA_OPS) \
    GROUP(Sticker, stickers, TOLM_STICKER_OPS) \
    GROUP(StickerCatalog, stickerCatalogs, TOLM_STICKER_CATALOG_OPS) \
    GROUP(Translation, translation, TOLM_TRANSLATION_OPS)

#define TOLM_DECLARE_OPERATION(answer, name, params, ...) virtual auto name params -> __VA_ARGS__ TOLM_PURE_##answer;
#define TOLM_PURE_fails = 0
#define TOLM_PURE_empty = 0
#define TOLM_PURE_own
#define TOLM_DECLARE_GROUP(Stem, accessor, OPS) \
    class Stem##Ops { \
    public: \
        virtual ~Stem##Ops() = default; \
        OPS(TOLM_DECLARE_OPERATION) \
    };
TOLM_CHAT_GROUPS(TOLM_DECLARE_GROUP)
#undef TOLM_DECLARE_GROUP
#undef TOLM_DECLARE_OPERATION
#undef TOLM_PURE_fails
#undef TOLM_PURE_empty
#undef TOLM_PURE_own

// The groups by their accessors' names.
enum class ChatGroup {
#define TOLM_GROUP_NAME(Stem, accessor, OPS) accessor,
    TOLM_CHAT_GROUPS(TOLM_GROUP_NAME)
#undef TOLM_GROUP_NAME
};

// The failure of an operation whose part is not built, or of asking for a
// group that is absent; its kind is unknown and its message names the
// operation or the group.
class NotBuiltYet final : public ChatException {
public:
    explicit NotBuiltYet(const char* operation);

    const QString& operation() const { return operation_; }

private:
    QString operation_;
};

// The one chat service object: it hands out every group. A derived service
// names the groups it answers with answerWith(); the others are absent.
class ChatService {
public:
    // Who answers each group; null: the group is absent.
    struct Answers {
#define TOLM_ANSWER_SLOT(Stem, accessor, OPS) Stem##Ops* accessor = nullptr;
        TOLM_CHAT_GROUPS(TOLM_ANSWER_SLOT)
#undef TOLM_ANSWER_SLOT
    };

    // A service where every group is absent.
    ChatService();
    virtual ~ChatService();
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    // The group; an absent one fails with NotBuiltYet naming it.
#define TOLM_GROUP_ACCESSOR(Stem, accessor, OPS) \
    Stem##Ops& accessor() const { return present(groups_.accessor, #accessor); }
    TOLM_CHAT_GROUPS(TOLM_GROUP_ACCESSOR)
#undef TOLM_GROUP_ACCESSOR

    // Whether a part answers the group; a screen offers no control whose
    // group is absent.
    bool offers(ChatGroup group) const;

protected:
    // Puts the given groups in place; the others keep what they had.
    void answerWith(const Answers& answers);

private:
    template <class G>
    static G& present(G* group, const char* name) {
        if (!group) absent(name);
        return *group;
    }
    [[noreturn]] static void absent(const char* name);

    Answers groups_;
};

// Told when the head of a chat's sending queue waited too long and was let
// go. Each service is given its own where it is made; the process entry
// points it at the error log.
using SendQueueStallHook = std::function<void(std::exception_ptr error, const QString& stack)>;

} // namespace tolm
