/*
 * Declares a concrete chat service that stands in behind the ChatService interface, so callers
 * have an object to talk to before an account is available. Calls arrive through the virtual
 * methods, and the outcome travels back as a task, a feed or an event stream. Four protected
 * members hold the state that callers watch, and signedOut() supplies the one error shared by the
 * refusing operations. A subclass replaces methods one by one and publishes through the inherited
 * members; what it leaves alone keeps the answers given here.
 */
#pragma once
// A chat service where nobody is signed in and nothing connects: operations
// that need the server fail with ChatException(signInRejected), local ones do
// nothing, feeds of an optional value start with none and the others stay
// without a value. The default behind the provider registry until the Matrix
// chat service takes its place; subclasses override what they answer.

#include "data/chat_exception.h"
#include "data/chat_service.h"

namespace tolm {

// A subclass that does not override a method inherits its refusal or its empty answer, and the
// compiler gives no warning about that. When the interface gains an operation, check whether the
// default from here is acceptable in each subclass.
class NullChatService : public ChatService {
public:
    // Leaves the object ready for use: loggedIn_ holds false and status_ holds connecting before
    // init() is called.
    NullChatService();

    // The tasks of this class await nothing, and a QCoro::Task starts running at the call, so they
    // are already finished when the call returns. An override that really waits changes this: its
    // caller may then see the service in between, and the object must outlive the task.
    QCoro::Task<void> init() override;
    QCoro::Task<void> dispose() override;
    // Strings and other arguments are taken by value on purpose for coroutines: the copy lives in
    // the coroutine frame. With a reference parameter, an override that suspends could resume
    // after the caller's string is gone.
    QCoro::Task<void> loginWithToken(QString token) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutEverywhere() override;
    // References to members, in contrast to the FeedPtr methods. They are tied to the life of the
    // service, and a subclass that publishes into loggedIn_ or status_ reaches the callers without
    // overriding these two getters.
    Feed<bool>& loggedIn() override;
    Feed<ConnectionStatus>& connectionStatus() override;
    void setNetworkAvailable(bool available) override;
    QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) override;
    QCoro::Task<void> unregisterPusher(QString pushkey) override;
    // The watch methods return shared ownership, so the feed can outlive the call and even the
    // service. A subclass that wants to publish later has to keep its own pointer to the feed,
    // which the versions here do not do.
    FeedPtr<ChatList> watchChats() override;
    QCoro::Task<QString> openSavedMessages() override;
    QCoro::Task<QString> startDirectChat(QString username) override;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override;
    FeedPtr<std::optional<ChatFolders>> watchFolders() override;
    QCoro::Task<void> updateFolders(FoldersChange change) override;
    QCoro::Task<void> setPinned(QString chatId, bool pinned) override;
    QCoro::Task<void> reorderPinned(std::vector<QString> chatIds) override;
    QCoro::Task<void> setArchived(QString chatId, bool archived) override;
    FeedPtr<PinnedMessages> watchPinnedMessages(QString chatId) override;
    QCoro::Task<void> setMessagePinned(QString chatId, QString eventId, bool pinned) override;
    QCoro::Task<void> unpinAllMessages(QString chatId) override;
    QCoro::Task<void> markUnread(QString chatId, bool unread) override;
    // Two outcomes need care: the bool from a finished task and the exception from a failed one.
    // The version here gives only the second.
    QCoro::Task<bool> clearHistory(QString chatId, bool forEveryone) override;
    QCoro::Task<std::optional<LinkPreview>> linkPreview(QString url) override;
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString chatId) override;
    QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) override;
    QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport( QString chatId, QString eventId, std::optional<QString> option) override;
    FeedPtr<std::map<QString, ChatDraft>> watchDrafts() override;
    QCoro::Task<void> deleteChat(QString chatId) override;
    // Like incomingMessages(), this exposes one stream for the whole service, not one per caller.
    // Overriding is seldom needed, because a subclass can emit into goneChats_ directly.
    EventStream<QString>& goneChats() override;
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) override;
    QCoro::Task<UserProfile> getProfile(QString userId) override;
    FeedPtr<UserProfile> watchOwnProfile() override;
    QCoro::Task<void> setDisplayName(QString name) override;
    QCoro::Task<void> setAbout(QString text) override;
    QCoro::Task<void> setAvatar(std::optional<OutgoingFile> picture) override;
    QCoro::Task<std::vector<QString>> profilePhotos(QString userId) override;
    QCoro::Task<void> setMainProfilePhoto(QString mxc) override;
    QCoro::Task<void> deleteProfilePhoto(QString mxc) override;
    QCoro::Task<void> setPresenceSharing(bool share) override;
    QCoro::Task<void> setActive(bool inFront) override;
    FeedPtr<std::optional<UserPresence>> watchPresence(QString userId) override;
    QCoro::Task<std::vector<DeviceSession>> getDevices() override;
    QCoro::Task<void> renameDevice(QString deviceId, QString name) override;
    QCoro::Task<bool> endDevice(QString deviceId) override;
    QCoro::Task<QString> createGroup(QString name, std::vector<QString> members, std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> renameChat(QString chatId, QString name) override;
    QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> addMember(QString chatId, QString userId) override;
    QCoro::Task<void> removeMember(QString chatId, QString userId) override;
    QCoro::Task<void> leaveChat(QString chatId) override;
    QCoro::Task<void> setMuted(QString chatId, bool muted) override;
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) override;
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) override;
    // The only answer in the class that is const and returned directly by value, so it cannot
    // await anything; an override has to work from figures it already has.
    ServiceMemory memory() const override;
    QCoro::Task<void> trimMemory() override;
    QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) override;
    QCoro::Task<void> closeGroupLink(QString chatId) override;
    QCoro::Task<QString> joinGroup(GroupLinkInfo info) override;
    QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) override;
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override;
    QCoro::Task<void> setBlocked(QString userId, bool blocked) override;
    FeedPtr<std::set<QString>> watchBlockedUsers() override;
    QCoro::Task<void> setGroupInvites(GroupInvites value) override;
    FeedPtr<GroupInvites> watchGroupInvites() override;
    FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString chatId) override;
    QCoro::Task<void> refreshRatesWidget(QString chatId) override;
    QCoro::Task<RateHistory> rateHistory(QString chatId, QString coin, RateRange range) override;
    QCoro::Task<UsernameAvailability> checkUsername(QString name) override;
    QCoro::Task<UserIdentity> setUsername(QString name) override;
    QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) override;
    QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) override;
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> userIds) override;
    QCoro::Task<UserIdentity> getOwnIdentity() override;
    QCoro::Task<std::vector<Person>> everybody() override;
    QCoro::Task<std::set<QString>> verifiedPeople() override;
    // The ten admin methods from here to adminSetServiceAvatar() have the same names, parameters
    // and result types as the entries of TOLM_ADMIN_OPS. Keep both lists in step when one changes.
    QCoro::Task<bool> isAdmin() override;
    QCoro::Task<AdminSummary> adminSummary() override;
    QCoro::Task<AdminPeoplePage> adminPeople(std::optional<QString> cursor, QString query, AdminSort sort) override;
    QCoro::Task<AdminPerson> adminPerson(std::int64_t id) override;
    QCoro::Task<AdminPerson> adminAct(std::int64_t id, AdminAction action) override;
    QCoro::Task<AdminJournal> adminJournal(std::int64_t id) override;
    QCoro::Task<AdminLogPage> adminLog(std::optional<QString> cursor) override;
    QCoro::Task<std::vector<AdminServiceAccount>> adminServiceAccounts() override;
    QCoro::Task<AdminServiceAccount> adminSetServiceHidden(QString accountKey, bool hidden) override;
    QCoro::Task<AdminServiceAccount> adminSetServiceAvatar(QString accountKey, std::optional<OutgoingFile> picture) override;
    FeedPtr<MessageList> watchMessages(QString chatId) override;
    QCoro::Task<OlderMessages> loadOlder(QString chatId) override;
    // Default arguments are chosen by the static type of the object, not by virtual dispatch. A
    // call through a ChatService reference uses the default declared there, so the two must agree
    // or the same call would mean different things. This applies to the other defaults in this
    // class too.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options = {}) override;
    QCoro::Task<void> editText(QString chatId, QString eventId, QString text, StyleRanges styles) override;
    QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId) override;
    QCoro::Task<void> retrySend(QString chatId, QString eventId) override;
    QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command) override;
    QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key) override;
    QCoro::Task<void> deleteMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> hideMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> markRead(QString chatId) override;
    QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) override;
    QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) override;
    QCoro::Task<void> setTyping(QString chatId, bool typing) override;
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override;
    QCoro::Task<QString> downloadMedia(QString mxc) override;
    // The callback may be left out, in which case an empty ProgressCallback is passed. An override
    // has to cope with that before it reports progress.
    QCoro::Task<QString> downloadAttachment(QString chatId, QString eventId, ProgressCallback onProgress = {}) override;
    void cancelDownload(QString eventId) override;
    QCoro::Task<std::optional<QString>> cachedAttachment(QString chatId, QString eventId) override;
    // Two neighbouring bool parameters with defaults are easy to swap without an error:
    // loadImage(chat, event, true) sets full and leaves onlyCached false.
    QCoro::Task<std::optional<QByteArray>> loadImage(QString chatId, QString eventId, bool full = false, bool onlyCached = false) override;
    QCoro::Task<std::optional<VideoStream>> videoStream(QString chatId, QString eventId) override;
    QCoro::Task<Transcription> transcribeMedia(QString mxc) override;
    QCoro::Task<Transcription> transcribe(QString chatId, QString eventId) override;
    QCoro::Task<std::int64_t> mediaCacheSize() override;
    // Each limit can be absent on its own, so an override has four cases to cover: both limits,
    // only an age, only a size, or neither.
    QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge, std::optional<std::int64_t> maxBytes) override;
    QCoro::Task<void> clearMediaCache() override;
    QCoro::Task<void> sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    QCoro::Task<void> sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    // Unlike sendImage() and sendFile(), this has no default for replyToId, since waveform follows
    // it without one. Callers pass std::nullopt when the message is not a reply.
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration, std::optional<QString> replyToId, std::vector<int> waveform) override;
    EventStream<IncomingMessage>& incomingMessages() override;
    QCoro::Task<void> scheduleText(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji, std::vector<Mention> mentions, std::optional<QString> replyToId, StyleRanges styles) override;
    QCoro::Task<void> scheduleFile(QString chatId, OutgoingFile file, ScheduleAt at, std::optional<QString> replyToId) override;
    // The optional around the vector keeps "no answer" apart from "nothing scheduled". Callers
    // should test the optional before they look at the size.
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString chatId) override;
    QCoro::Task<void> editScheduledText(QString chatId, QString id, QString text) override;
    QCoro::Task<void> rescheduleMessage(QString chatId, QString id, QDateTime time) override;
    QCoro::Task<void> sendScheduledNow(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> deleteScheduled(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> sendContact(QString chatId, SharedContact contact, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendLocation(QString chatId, GeoPoint point, std::optional<QString> replyToId) override;
    QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query, std::optional<QString> senderId, std::optional<QString> next) override;
    QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) override;
    QCoro::Task<std::optional<QString>> messageSince(QString chatId, QDateTime time) override;
    QCoro::Task<SharedPage> loadShared(QString chatId, std::optional<QString> from, bool links) override;
    QCoro::Task<StickerShelf> stickerShelf() override;
    QCoro::Task<void> saveStickerShelf(StickerShelf shelf) override;
    QCoro::Task<StickerCatalog> stickerCatalog() override;
    QCoro::Task<StickerPackState> stickerPack(QString name) override;
    QCoro::Task<StickerPackState> addStickerPack(QString linkOrName) override;
    QCoro::Task<std::map<QString, Sticker>> animatedEmojiStickers() override;
    QCoro::Task<void> sendSticker(QString chatId, Sticker sticker, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendGif(QString chatId, WebGif gif, std::optional<QString> replyToId) override;
    QCoro::Task<GifConfig> gifConfig(bool refresh = false) override;
    QCoro::Task<Translation> translate(QString text, QString to) override;

protected:
    // Static, so it depends on no state of the object, and protected, so a subclass can refuse an
    // operation with exactly the same code and text.
    static ChatException signedOut();

    // Starts as false. A subclass publishes here when the sign-in state changes, and everyone who
    // called loggedIn() sees it, as they share this one feed.
    Feed<bool> loggedIn_;
    // Holds connecting from construction on. Since setNetworkAvailable() does not touch it here, a
    // subclass that follows the network has to override that method and publish the status itself.
    Feed<ConnectionStatus> status_;
    // Carries chat ids as QString. It belongs to the service, so its subscribers must not use it
    // after the service is destroyed.
    EventStream<QString> goneChats_;
    // The source behind incomingMessages(). It is separate from the feeds of watchMessages(), so a
    // subclass has to serve both if it wants both to show a new message.
    EventStream<IncomingMessage> incoming_;
};

} // namespace tolm
