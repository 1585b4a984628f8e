#pragma once
// The one interface through which the screens reach the chat back end. Its
// operations are the public operations of the chat service's feature parts,
// grouped by part below; one object (the Matrix chat service) answers all of
// them. Every operation that talks to a server completes with its result or
// fails with a ChatException; chat-scoped operations take the chat's room id
// first.
//
// Streams: operations named watch... hand out a fresh feed that gives its
// listener the current value first (once there is one) and then each change;
// the caller keeps the feed alive while it listens. goneChats and
// incomingMessages are broadcast streams that replay nothing.
//
// The bridge parts (Telegram, WhatsApp and Instagram operations) add their
// groups to the service through their own interfaces.

#include "base/feed.h"
#include "content/model_enums.h"
#include "content/stickers.h"
#include "data/admin.h"
#include "data/agent_command.h"
#include "data/chat_folders.h"
#include "data/chat_service_types.h"
#include "data/directory.h"
#include "data/models.h"
#include "data/rates.h"
#include "data/scheduled.h"
#include "data/telegram/sponsored.h"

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

using ChatList = std::vector<ChatSummaryPtr>;
using MessageList = std::vector<ChatMessagePtr>;  // newest first
using FoldersChange = std::function<std::optional<ChatFolders>(const std::optional<ChatFolders>&)>;

class ChatService {
public:
    virtual ~ChatService() = default;

    // ---- session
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

    // ---- push
    virtual QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) = 0;
    virtual QCoro::Task<void> unregisterPusher(QString pushkey) = 0;

    // ---- chat list, saved messages and direct chats
    virtual FeedPtr<ChatList> watchChats() = 0;
    // The saved-messages room id, made when missing.
    virtual QCoro::Task<QString> openSavedMessages() = 0;
    // The room id of the direct chat with the user of that directory name.
    virtual QCoro::Task<QString> startDirectChat(QString username) = 0;
    virtual QCoro::Task<std::vector<Person>> searchPeople(QString query) = 0;

    // ---- folders, pins and archive
    virtual FeedPtr<std::optional<ChatFolders>> watchFolders() = 0;
    virtual QCoro::Task<void> updateFolders(FoldersChange change) = 0;
    virtual QCoro::Task<void> setPinned(QString chatId, bool pinned) = 0;
    virtual QCoro::Task<void> reorderPinned(std::vector<QString> chatIds) = 0;
    virtual QCoro::Task<void> setArchived(QString chatId, bool archived) = 0;

    // ---- pinned messages
    virtual FeedPtr<PinnedMessages> watchPinnedMessages(QString chatId) = 0;
    virtual QCoro::Task<void> setMessagePinned(QString chatId, QString eventId, bool pinned) = 0;
    virtual QCoro::Task<void> unpinAllMessages(QString chatId) = 0;

    // ---- history marks, link previews and sponsored messages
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

    // ---- server drafts: room id -> draft of every joined room that has one
    virtual FeedPtr<std::map<QString, ChatDraft>> watchDrafts() = 0;

    // ---- leaving and gone chats
    // Leaves and forgets a chat.
    virtual QCoro::Task<void> deleteChat(QString chatId) = 0;
    // Room ids that left the account.
    virtual EventStream<QString>& goneChats() = 0;

    // ---- chat details: none when signed out, unknown or not joined
    virtual FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) = 0;

    // ---- profile, photos, devices and presence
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

    // ---- groups, mutes and memory
    // The new room id.
    virtual QCoro::Task<QString> createGroup(QString name, std::vector<QString> members,
                                             std::optional<OutgoingFile> picture) = 0;
    virtual QCoro::Task<void> renameChat(QString chatId, QString name) = 0;
    virtual QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) = 0;
    virtual QCoro::Task<void> addMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<void> removeMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<void> leaveChat(QString chatId) = 0;
    virtual QCoro::Task<void> setMuted(QString chatId, bool muted) = 0;
    virtual QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) = 0;
    virtual QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) = 0;
    virtual ServiceMemory memory() const = 0;
    // Releases every room no watcher holds, at once (memory pressure).
    virtual QCoro::Task<void> trimMemory() = 0;

    // ---- own-network groups
    virtual QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) = 0;
    virtual QCoro::Task<void> closeGroupLink(QString chatId) = 0;
    // The joined room id.
    virtual QCoro::Task<QString> joinGroup(GroupLinkInfo info) = 0;

    // ---- contact names: none removes the name
    virtual QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) = 0;
    virtual FeedPtr<std::map<QString, ContactName>> watchContactNames() = 0;

    // ---- blocking and privacy
    virtual QCoro::Task<void> setBlocked(QString userId, bool blocked) = 0;
    virtual FeedPtr<std::set<QString>> watchBlockedUsers() = 0;
    virtual QCoro::Task<void> setGroupInvites(GroupInvites value) = 0;
    virtual FeedPtr<GroupInvites> watchGroupInvites() = 0;

    // ---- rates widget
    virtual FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString chatId) = 0;
    virtual QCoro::Task<void> refreshRatesWidget(QString chatId) = 0;
    virtual QCoro::Task<RateHistory> rateHistory(QString chatId, QString coin, RateRange range) = 0;

    // ---- directory
    virtual QCoro::Task<UsernameAvailability> checkUsername(QString name) = 0;
    virtual QCoro::Task<UserIdentity> setUsername(QString name) = 0;
    virtual QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) = 0;
    virtual QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) = 0;
    virtual QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> userIds) = 0;
    virtual QCoro::Task<UserIdentity> getOwnIdentity() = 0;
    virtual QCoro::Task<std::vector<Person>> everybody() = 0;
    virtual QCoro::Task<std::set<QString>> verifiedPeople() = 0;

    // ---- admin console (person ids are the directory's integer ids)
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

    // ---- timeline: messages, sending and changes
    virtual FeedPtr<MessageList> watchMessages(QString chatId) = 0;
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

    // ---- reading
    virtual QCoro::Task<void> markRead(QString chatId) = 0;
    // Never fails.
    virtual QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) = 0;
    // Never fails.
    virtual QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) = 0;
    virtual QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) = 0;
    // Never fails.
    virtual QCoro::Task<void> setTyping(QString chatId, bool typing) = 0;

    // ---- media: receiving (bytes or none for an unusable or missing mxc address)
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

    // ---- media: sending
    virtual QCoro::Task<void> sendImage(QString chatId, OutgoingFile file,
                                        std::optional<QString> replyToId = std::nullopt) = 0;
    virtual QCoro::Task<void> sendFile(QString chatId, OutgoingFile file,
                                       std::optional<QString> replyToId = std::nullopt) = 0;
    virtual QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file,
                                        std::chrono::milliseconds duration,
                                        std::optional<QString> replyToId,
                                        std::vector<int> waveform) = 0;

    // ---- incoming messages for notifications
    virtual EventStream<IncomingMessage>& incomingMessages() = 0;

    // ---- scheduled messages, contacts and locations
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

    // ---- search and shared media
    virtual QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query,
                                                      std::optional<QString> senderId,
                                                      std::optional<QString> next) = 0;
    virtual QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) = 0;
    // The event id of the first message at or after the time.
    virtual QCoro::Task<std::optional<QString>> messageSince(QString chatId, QDateTime time) = 0;
    // links: the links tab; else photos, videos and files together.
    virtual QCoro::Task<SharedPage> loadShared(QString chatId, std::optional<QString> from,
                                               bool links) = 0;

    // ---- stickers, GIFs and translation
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

// Told when the head of a chat's sending queue waited too long and was let
// go; the process entry points it at the error log.
using SendQueueStallHook = std::function<void(std::exception_ptr error, const QString& stack)>;
SendQueueStallHook& sendQueueStallHook();

} // namespace tolm
