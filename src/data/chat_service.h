#pragma once
// The one object through which the screens reach the chat back end. Its
// operations come in groups, one interface per feature (SessionOps,
// TimelineOps, ...), each operation declared once; ChatService hands out each
// group (service.mutes().setMuted(...)). The back end's part that is built for
// a group answers it directly; a group whose part is not built yet answers
// with its not-built default (data/not_built.h), which fails with NotBuiltYet
// or answers an empty value. Every operation that talks to a server
// completes with its result or fails with a ChatException; chat-scoped
// operations take the chat's room id first.
//
// Streams: operations named watch... hand out a fresh feed that gives its
// listener the current value first (once there is one) and then each change;
// the caller keeps the feed alive while it listens. goneChats and
// incomingMessages are broadcast streams that replay nothing.
//
// The bridge parts (Telegram, WhatsApp and Instagram operations) add their
// groups to the service through their own interfaces.

#include "base/feed.h"
#include "base/row_changes.h"
#include "content/model_enums.h"
#include "content/stickers.h"
#include "data/admin.h"
#include "data/agent_command.h"
#include "data/bridge_logins.h"
#include "data/chat_folders.h"
#include "data/chat_service_types.h"
#include "data/directory.h"
#include "data/models.h"
#include "data/mute_choice.h"
#include "data/rates.h"
#include "data/scheduled.h"
#include "data/telegram/sponsored.h"
#include "data/telegram/telegram_chat_info.h"
#include "data/telegram/telegram_folders.h"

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
using MessageList = std::vector<ChatMessagePtr>;  // newest first

// The lists also say what changed with each new value (inserted, removed,
// moved, updated), so that a painted list redraws only those rows. A chat row
// is known by its chat id, a message by its local id while it has one (an
// echo and the server's event are the same row), else by its event id.
using ChatRowsFeed = ListFeed<ChatSummaryPtr, QString>;
using MessageListFeed = ListFeed<ChatMessagePtr, QString>;
QString chatRowKey(const ChatSummaryPtr& row);
QString messageKey(const ChatMessagePtr& message);
using FoldersChange = std::function<std::optional<ChatFolders>(const std::optional<ChatFolders>&)>;

// The session: start, sign-in, sign-out and the connection.
class SessionOps {
public:
    virtual ~SessionOps() = default;

    // Starts the service on the stored login; does not wait for the first sync.
    virtual QCoro::Task<void> init() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // Fails with signInRejected when the server refuses the token.
    virtual QCoro::Task<void> loginWithToken(QString token) = 0;
    // Never fail.
    virtual QCoro::Task<void> logout() = 0;
    virtual QCoro::Task<void> logoutEverywhere() = 0;
    // Whether a user is signed in: the current state first, then every change.
    virtual Feed<bool>& loggedIn() = 0;
    // The connection state: the current one first, then every change.
    virtual Feed<ConnectionStatus>& connectionStatus() = 0;
    // The device's network reachability, as the root view sees it.
    virtual void setNetworkAvailable(bool available) = 0;
    // The local chat data turned out damaged while running: null while it
    // reads fine, then the store's error. Nothing syncs into it any more;
    // only signing in again mends it.
    virtual Feed<std::exception_ptr>& storeDamage() = 0;
};

// The pusher through which the home server pushes to this device.
class PusherOps {
public:
    virtual ~PusherOps() = default;

    virtual QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) = 0;
    virtual QCoro::Task<void> unregisterPusher(QString pushkey) = 0;
};

// The chat list, the saved-messages chat, direct chats and people search.
class ChatListOps {
public:
    virtual ~ChatListOps() = default;

    virtual std::shared_ptr<ChatRowsFeed> watchChats() = 0;
    // The saved-messages room id, made when missing.
    virtual QCoro::Task<QString> openSavedMessages() = 0;
    // The room id of the direct chat with the user of that directory name.
    virtual QCoro::Task<QString> startDirectChat(QString username) = 0;
    virtual QCoro::Task<std::vector<Person>> searchPeople(QString query) = 0;
};

// Folders, pinned chats and the archive.
class FolderOps {
public:
    virtual ~FolderOps() = default;

    virtual FeedPtr<std::optional<ChatFolders>> watchFolders() = 0;
    virtual QCoro::Task<void> updateFolders(FoldersChange change) = 0;
    virtual QCoro::Task<void> setPinned(QString chatId, bool pinned) = 0;
    virtual QCoro::Task<void> reorderPinned(std::vector<QString> chatIds) = 0;
    virtual QCoro::Task<void> setArchived(QString chatId, bool archived) = 0;
};

// Pinned messages of a chat.
class PinnedMessageOps {
public:
    virtual ~PinnedMessageOps() = default;

    virtual FeedPtr<PinnedMessages> watchPinnedMessages(QString chatId) = 0;
    virtual QCoro::Task<void> setMessagePinned(QString chatId, QString eventId, bool pinned) = 0;
    virtual QCoro::Task<void> unpinAllMessages(QString chatId) = 0;
};

// History marks, link previews and sponsored messages.
class HistoryMarkOps {
public:
    virtual ~HistoryMarkOps() = default;

    virtual QCoro::Task<void> markUnread(QString chatId, bool unread) = 0;
    // False when it was not done.
    virtual QCoro::Task<bool> clearHistory(QString chatId, bool forEveryone) = 0;
    virtual QCoro::Task<std::optional<LinkPreview>> linkPreview(QString url) = 0;
    virtual FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString chatId) = 0;
    // Never fail.
    virtual QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport(
        QString chatId, QString eventId, std::optional<QString> option) = 0;
};

// Server drafts: room id -> draft of every joined room that has one.
class DraftOps {
public:
    virtual ~DraftOps() = default;

    virtual FeedPtr<std::map<QString, ChatDraft>> watchDrafts() = 0;
    // Keeps the chat's draft on the server; an empty draft clears it there.
    virtual QCoro::Task<void> setDraft(QString chatId, ChatDraft draft) = 0;
};

// Leaving chats, and chats that left the account.
class LeavingOps {
public:
    virtual ~LeavingOps() = default;

    // Leaves and forgets a chat.
    virtual QCoro::Task<void> deleteChat(QString chatId) = 0;
    // Room ids that left the account.
    virtual EventStream<QString>& goneChats() = 0;
};

// Profiles, photos, devices and presence.
class ProfileOps {
public:
    virtual ~ProfileOps() = default;

    virtual QCoro::Task<UserProfile> getProfile(QString userId) = 0;
    virtual FeedPtr<UserProfile> watchOwnProfile() = 0;
    virtual QCoro::Task<void> setDisplayName(QString name) = 0;
    virtual QCoro::Task<void> setAbout(QString text) = 0;
    virtual QCoro::Task<void> setAvatar(std::optional<OutgoingFile> picture) = 0;
    // The user's photos as mxc addresses, the current one first.
    virtual QCoro::Task<std::vector<QString>> profilePhotos(QString userId) = 0;
    virtual QCoro::Task<void> setMainProfilePhoto(QString mxc) = 0;
    virtual QCoro::Task<void> deleteProfilePhoto(QString mxc) = 0;
    // Whether the own online state is shared with others.
    virtual QCoro::Task<void> setPresenceSharing(bool share) = 0;
    // Whether the app is in front.
    virtual QCoro::Task<void> setActive(bool inFront) = 0;
    virtual FeedPtr<std::optional<UserPresence>> watchPresence(QString userId) = 0;
    virtual QCoro::Task<std::vector<DeviceSession>> getDevices() = 0;
    virtual QCoro::Task<void> renameDevice(QString deviceId, QString name) = 0;
    // False when the device or the route is absent.
    virtual QCoro::Task<bool> endDevice(QString deviceId) = 0;
};

// Room-level operations every kind of chat shares: details, members, names, pictures, leaving, and
// the memory the rooms take.
class GroupOps {
public:
    virtual ~GroupOps() = default;

    // None when signed out, unknown or not joined.
    virtual FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) = 0;
    // The new room id.
    virtual QCoro::Task<QString> createGroup(QString name, std::vector<QString> members,
                                             std::optional<OutgoingFile> picture) = 0;
    virtual QCoro::Task<void> renameChat(QString chatId, QString name) = 0;
    virtual QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) = 0;
    virtual QCoro::Task<void> addMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<void> removeMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<void> leaveChat(QString chatId) = 0;
    virtual QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) = 0;
    virtual ServiceMemory memory() const = 0;
    // Releases every room no watcher holds, at once (memory pressure).
    virtual QCoro::Task<void> trimMemory() = 0;
};

// Muting chats, for good or for a while.
class MuteOps {
public:
    virtual ~MuteOps() = default;

    // The server's mute alone.
    virtual QCoro::Task<void> setMuted(QString chatId, bool muted) = 0;
    virtual QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) = 0;
    // The mute the user chose for a chat, whole (data/chat_muting.h); every
    // screen mutes through it. direct: a one-to-one chat. By default only
    // the server's mute above.
    virtual QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct);
};

// Links of the own network's groups.
class OwnGroupOps {
public:
    virtual ~OwnGroupOps() = default;

    virtual QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) = 0;
    virtual QCoro::Task<void> closeGroupLink(QString chatId) = 0;
    // The joined room id.
    virtual QCoro::Task<QString> joinGroup(GroupLinkInfo info) = 0;
};

// Groups managed Telegram style: the own network's groups through their
// power levels, Telegram chats through the bridge. account names the linked
// Telegram account to act as (Telegram chats only; none: the chat's own).
// A chat that is neither, or a bridge without the route, answers none where
// the answer may be empty and fails with telegramNoRoute otherwise.
class TelegramGroupOps {
public:
    virtual ~TelegramGroupOps() = default;

    virtual QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId,
                                                                          std::optional<QString> account) = 0;
    virtual QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(
        QString chatId, int limit, TelegramMemberFilter filter, int offset, std::optional<QString> query,
        std::optional<QString> account) = 0;
    virtual QCoro::Task<std::optional<TelegramMemberProfile>> telegramMember(QString chatId, TelegramPeerRef peer) = 0;
    // The people who were not added, and why.
    virtual QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString chatId,
                                                                        std::vector<TelegramPeerRef> peers,
                                                                        std::optional<QString> account) = 0;
    virtual QCoro::Task<void> telegramRemoveMember(QString chatId, TelegramPeerRef peer, bool ban,
                                                   std::optional<QString> account) = 0;
    // rights none: dismisses the admin.
    virtual QCoro::Task<void> telegramSetAdmin(QString chatId, TelegramPeerRef peer,
                                               std::optional<TelegramAdminRights> rights,
                                               std::optional<QString> rank, std::optional<QString> account) = 0;
    virtual QCoro::Task<void> telegramSetPermissions(QString chatId, TelegramMemberRights rights,
                                                     std::optional<std::chrono::seconds> slowMode,
                                                     std::optional<QString> account) = 0;
    virtual QCoro::Task<void> telegramRestrictMember(QString chatId, TelegramPeerRef peer,
                                                     TelegramMemberRights rights, std::optional<QDateTime> until,
                                                     std::optional<QString> account) = 0;
    virtual QCoro::Task<void> telegramEditChat(QString chatId, std::optional<QString> about,
                                               std::optional<QString> username,
                                               std::optional<QString> account) = 0;
    virtual QCoro::Task<std::optional<QString>> telegramChatLink(QString chatId) = 0;
    // The old link stops working; the new one.
    virtual QCoro::Task<QString> telegramRevokeLink(QString chatId) = 0;
    // Telegram's own mute of a Telegram chat (until: its end; none: for
    // ever); nothing for any other chat.
    virtual QCoro::Task<void> telegramMuteChat(QString chatId, bool muted, std::optional<QDateTime> until) = 0;
    // What a bridge (telegram, whatsapp, instagram) knows of the user: its
    // whoami. Fails with ChatException when the bridge cannot be asked.
    virtual QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork network) = 0;
    // The Telegram folders of one account ("" the bridge's default login),
    // and asking the bridge to bring over the chats a folder lacks (the id
    // must be "tg-" and a number). Not built by default.
    virtual QCoro::Task<TelegramFolders> telegramFolders(QString account);
    virtual QCoro::Task<TelegramFolderPull> telegramPullFolder(QString folderId, QString account);
};

// The names the user gave people; none removes the name.
class ContactOps {
public:
    virtual ~ContactOps() = default;

    virtual QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) = 0;
    virtual FeedPtr<std::map<QString, ContactName>> watchContactNames() = 0;
    // Asks the bridge for every Telegram account's contacts when the
    // accounts changed or the last answer is 10 minutes old; failures are
    // swallowed. Does nothing by default.
    virtual QCoro::Task<void> refreshTelegramContacts();
};

// Blocked people.
class BlockingOps {
public:
    virtual ~BlockingOps() = default;

    virtual QCoro::Task<void> setBlocked(QString userId, bool blocked) = 0;
    virtual FeedPtr<std::set<QString>> watchBlockedUsers() = 0;
};

// Who may add the user to groups.
class PrivacyOps {
public:
    virtual ~PrivacyOps() = default;

    virtual QCoro::Task<void> setGroupInvites(GroupInvites value) = 0;
    virtual FeedPtr<GroupInvites> watchGroupInvites() = 0;
};

// The rates widget of a chat.
class WidgetOps {
public:
    virtual ~WidgetOps() = default;

    virtual FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString chatId) = 0;
    virtual QCoro::Task<void> refreshRatesWidget(QString chatId) = 0;
    virtual QCoro::Task<RateHistory> rateHistory(QString chatId, QString coin, RateRange range) = 0;
};

// The own network's directory of user names.
class DirectoryOps {
public:
    virtual ~DirectoryOps() = default;

    virtual QCoro::Task<UsernameAvailability> checkUsername(QString name) = 0;
    virtual QCoro::Task<UserIdentity> setUsername(QString name) = 0;
    virtual QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) = 0;
    virtual QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) = 0;
    virtual QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> userIds) = 0;
    virtual QCoro::Task<UserIdentity> getOwnIdentity() = 0;
    virtual QCoro::Task<std::vector<Person>> everybody() = 0;
    virtual QCoro::Task<std::set<QString>> verifiedPeople() = 0;
};

// The admin console (person ids are the directory's integer ids).
class AdminOps {
public:
    virtual ~AdminOps() = default;

    virtual QCoro::Task<bool> isAdmin() = 0;
    virtual QCoro::Task<AdminSummary> adminSummary() = 0;
    virtual QCoro::Task<AdminPeoplePage> adminPeople(std::optional<QString> cursor, QString query,
                                                     AdminSort sort) = 0;
    virtual QCoro::Task<AdminPerson> adminPerson(std::int64_t id) = 0;
    virtual QCoro::Task<AdminPerson> adminAct(std::int64_t id, AdminAction action) = 0;
    virtual QCoro::Task<AdminJournal> adminJournal(std::int64_t id) = 0;
    virtual QCoro::Task<AdminLogPage> adminLog(std::optional<QString> cursor) = 0;
    virtual QCoro::Task<std::vector<AdminServiceAccount>> adminServiceAccounts() = 0;
    virtual QCoro::Task<AdminServiceAccount> adminSetServiceHidden(QString accountKey, bool hidden) = 0;
    virtual QCoro::Task<AdminServiceAccount> adminSetServiceAvatar(QString accountKey,
                                                                   std::optional<OutgoingFile> picture) = 0;
};

// The messages of an open chat: the feed, sending, changes and reading.
class TimelineOps {
public:
    virtual ~TimelineOps() = default;

    virtual std::shared_ptr<MessageListFeed> watchMessages(QString chatId) = 0;
    virtual QCoro::Task<OlderMessages> loadOlder(QString chatId) = 0;
    // Completes when the send ended; a local echo shows at once.
    virtual QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options = {}) = 0;
    virtual QCoro::Task<void> editText(QString chatId, QString eventId, QString text,
                                       StyleRanges styles) = 0;
    virtual QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId) = 0;
    virtual QCoro::Task<void> retrySend(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command) = 0;
    virtual QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key) = 0;
    // eventId may be a server event id or a local (transaction) id.
    virtual QCoro::Task<void> deleteMessage(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<void> hideMessage(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<void> markRead(QString chatId) = 0;
    // Never fails.
    virtual QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) = 0;
    // Never fails.
    virtual QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) = 0;
    virtual QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) = 0;
    // Never fails.
    virtual QCoro::Task<void> setTyping(QString chatId, bool typing) = 0;
};

// Media: receiving (bytes or none for an unusable or missing mxc address) and sending.
class MediaOps {
public:
    virtual ~MediaOps() = default;

    virtual QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) = 0;
    // The local path of the media file.
    virtual QCoro::Task<QString> downloadMedia(QString mxc) = 0;
    // The local path of the message's full file.
    virtual QCoro::Task<QString> downloadAttachment(QString chatId, QString eventId,
                                                    ProgressCallback onProgress = {}) = 0;
    // Stops that event's streamed download; it fails with cancelled.
    virtual void cancelDownload(QString eventId) = 0;
    virtual QCoro::Task<std::optional<QString>> cachedAttachment(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> loadImage(QString chatId, QString eventId,
                                                             bool full = false,
                                                             bool onlyCached = false) = 0;
    virtual QCoro::Task<std::optional<VideoStream>> videoStream(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<Transcription> transcribeMedia(QString mxc) = 0;
    virtual QCoro::Task<Transcription> transcribe(QString chatId, QString eventId) = 0;
    virtual QCoro::Task<std::int64_t> mediaCacheSize() = 0;
    // The bytes removed.
    virtual QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge,
                                                     std::optional<std::int64_t> maxBytes) = 0;
    virtual QCoro::Task<void> clearMediaCache() = 0;
    virtual QCoro::Task<void> sendImage(QString chatId, OutgoingFile file,
                                        std::optional<QString> replyToId = std::nullopt) = 0;
    // A video file goes as a video (with the round mark when file.round), others as files.
    virtual QCoro::Task<void> sendFile(QString chatId, OutgoingFile file,
                                       std::optional<QString> replyToId = std::nullopt) = 0;
    virtual QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file,
                                        std::chrono::milliseconds duration,
                                        std::optional<QString> replyToId,
                                        std::vector<int> waveform) = 0;
};

// Incoming messages for notifications.
class IncomingOps {
public:
    virtual ~IncomingOps() = default;

    virtual EventStream<IncomingMessage>& incomingMessages() = 0;
};

// Scheduled messages, contacts and locations.
class ScheduledOps {
public:
    virtual ~ScheduledOps() = default;

    virtual QCoro::Task<void> scheduleText(QString chatId, QString text, ScheduleAt at,
                                           CustomEmojiMap emoji, std::vector<Mention> mentions,
                                           std::optional<QString> replyToId, StyleRanges styles) = 0;
    virtual QCoro::Task<void> scheduleFile(QString chatId, OutgoingFile file, ScheduleAt at,
                                           std::optional<QString> replyToId) = 0;
    // In send order; none when the chat cannot list them.
    virtual QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString chatId) = 0;
    virtual QCoro::Task<void> editScheduledText(QString chatId, QString id, QString text) = 0;
    virtual QCoro::Task<void> rescheduleMessage(QString chatId, QString id, QDateTime time) = 0;
    virtual QCoro::Task<void> sendScheduledNow(QString chatId, std::vector<QString> ids) = 0;
    virtual QCoro::Task<void> deleteScheduled(QString chatId, std::vector<QString> ids) = 0;
    virtual QCoro::Task<void> sendContact(QString chatId, SharedContact contact,
                                          std::optional<QString> replyToId) = 0;
    virtual QCoro::Task<void> sendLocation(QString chatId, GeoPoint point,
                                           std::optional<QString> replyToId) = 0;
};

// Search in one chat or in all of them.
class SearchOps {
public:
    virtual ~SearchOps() = default;

    virtual QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query,
                                                      std::optional<QString> senderId,
                                                      std::optional<QString> next) = 0;
    virtual QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) = 0;
    // The event id of the first message at or after the time.
    virtual QCoro::Task<std::optional<QString>> messageSince(QString chatId, QDateTime time) = 0;
};

// The shared media of a chat.
class SharedMediaOps {
public:
    virtual ~SharedMediaOps() = default;

    // links: the links tab; else photos, videos and files together.
    virtual QCoro::Task<SharedPage> loadShared(QString chatId, std::optional<QString> from,
                                               bool links) = 0;
};

// Stickers, GIFs and translation.
class StickerOps {
public:
    virtual ~StickerOps() = default;

    virtual QCoro::Task<StickerShelf> stickerShelf() = 0;
    virtual QCoro::Task<void> saveStickerShelf(StickerShelf shelf) = 0;
    virtual QCoro::Task<StickerCatalog> stickerCatalog() = 0;
    virtual QCoro::Task<StickerPackState> stickerPack(QString name) = 0;
    virtual QCoro::Task<StickerPackState> addStickerPack(QString linkOrName) = 0;
    virtual QCoro::Task<std::map<QString, Sticker>> animatedEmojiStickers() = 0;
    virtual QCoro::Task<void> sendSticker(QString chatId, Sticker sticker,
                                          std::optional<QString> replyToId) = 0;
    virtual QCoro::Task<void> sendGif(QString chatId, WebGif gif, std::optional<QString> replyToId) = 0;
    virtual QCoro::Task<GifConfig> gifConfig(bool refresh = false) = 0;
    virtual QCoro::Task<Translation> translate(QString text, QString to) = 0;
};

// The one chat service object: it hands out every group. A derived service
// names the groups it answers with answerWith(); the others answer with their
// not-built defaults.
class ChatService {
public:
    // Who answers each group; null leaves the not-built default.
    struct Answers {
        SessionOps* session = nullptr;
        PusherOps* pushers = nullptr;
        ChatListOps* chatList = nullptr;
        FolderOps* folders = nullptr;
        PinnedMessageOps* pinnedMessages = nullptr;
        HistoryMarkOps* historyMarks = nullptr;
        DraftOps* drafts = nullptr;
        LeavingOps* leaving = nullptr;
        ProfileOps* profile = nullptr;
        GroupOps* groups = nullptr;
        MuteOps* mutes = nullptr;
        OwnGroupOps* ownGroups = nullptr;
        TelegramGroupOps* telegramGroups = nullptr;
        ContactOps* contacts = nullptr;
        BlockingOps* blocking = nullptr;
        PrivacyOps* privacy = nullptr;
        WidgetOps* widgets = nullptr;
        DirectoryOps* directory = nullptr;
        AdminOps* admin = nullptr;
        TimelineOps* timeline = nullptr;
        MediaOps* media = nullptr;
        IncomingOps* incoming = nullptr;
        ScheduledOps* scheduled = nullptr;
        SearchOps* search = nullptr;
        SharedMediaOps* sharedMedia = nullptr;
        StickerOps* stickers = nullptr;
    };

    // A service where every group answers with its not-built default.
    ChatService();
    virtual ~ChatService();
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    SessionOps& session() const { return *groups_.session; }
    PusherOps& pushers() const { return *groups_.pushers; }
    ChatListOps& chatList() const { return *groups_.chatList; }
    FolderOps& folders() const { return *groups_.folders; }
    PinnedMessageOps& pinnedMessages() const { return *groups_.pinnedMessages; }
    HistoryMarkOps& historyMarks() const { return *groups_.historyMarks; }
    DraftOps& drafts() const { return *groups_.drafts; }
    LeavingOps& leaving() const { return *groups_.leaving; }
    ProfileOps& profile() const { return *groups_.profile; }
    GroupOps& groups() const { return *groups_.groups; }
    MuteOps& mutes() const { return *groups_.mutes; }
    OwnGroupOps& ownGroups() const { return *groups_.ownGroups; }
    TelegramGroupOps& telegramGroups() const { return *groups_.telegramGroups; }
    ContactOps& contacts() const { return *groups_.contacts; }
    BlockingOps& blocking() const { return *groups_.blocking; }
    PrivacyOps& privacy() const { return *groups_.privacy; }
    WidgetOps& widgets() const { return *groups_.widgets; }
    DirectoryOps& directory() const { return *groups_.directory; }
    AdminOps& admin() const { return *groups_.admin; }
    TimelineOps& timeline() const { return *groups_.timeline; }
    MediaOps& media() const { return *groups_.media; }
    IncomingOps& incoming() const { return *groups_.incoming; }
    ScheduledOps& scheduled() const { return *groups_.scheduled; }
    SearchOps& search() const { return *groups_.search; }
    SharedMediaOps& sharedMedia() const { return *groups_.sharedMedia; }
    StickerOps& stickers() const { return *groups_.stickers; }

protected:
    // Puts the given groups in place; the others keep what they had.
    void answerWith(const Answers& answers);

private:
    Answers groups_;
    // The not-built session is the service's own: its sign-in and
    // connection feeds are never another service's.
    std::unique_ptr<SessionOps> ownSession_;
};

// Told when the head of a chat's sending queue waited too long and was let
// go. Each service is given its own where it is made; the process entry
// points it at the error log.
using SendQueueStallHook = std::function<void(std::exception_ptr error, const QString& stack)>;

} // namespace tolm
