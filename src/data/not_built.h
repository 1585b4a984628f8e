/*
 * Gives the operation groups of the chat service a concrete class each, so that a service can be
 * put together and called while real parts are still absent. One-off work comes back as a
 * coroutine task, watched values come back as feeds held by pointer, and long-lived streams come
 * back as references to members. Of the group classes, only those for the session, for leaving and
 * for incoming messages keep such members. The others declare no data of their own, so a single
 * instance can serve several services through notBuiltGroups.
 */
#pragma once
// The not-built default of every group of the chat service: what a group
// answers while no part of the back end is built for it. Operations that
// would change something or need an answer from a server fail with
// NotBuiltYet; queries that may be empty answer empty, feeds of an optional
// value start with none and the others stay without a value, and local
// chores (read marks, typing, presence, cache upkeep) do nothing. None of
// them claims that the user is signed out.
//
// A part that is built for only some operations of its group derives from
// the group's default and overrides what it answers.

#include "data/chat_exception.h"
#include "data/chat_service.h"

namespace tolm {

// The failure of an operation whose part is not built yet; its kind is
// unknown and its message names the operation.
class NotBuiltYet final : public ChatException {
public:
    // The ChatException base is constructed before operation_, so the message has to be built from
    // the argument and not from the member. The constructor is explicit so that a plain string
    // literal never turns into this exception by implicit conversion.
    explicit NotBuiltYet(const char* operation);

    // The reference points into the exception object, so copy the text if it must outlive the
    // handler that caught it.
    const QString& operation() const { return operation_; }

private:
    QString operation_;
};

// The feeds are members because the interface hands them out by reference. The object must
// therefore outlive everyone who holds such a reference, and two services using one instance would
// also share its login and connection state.
class NotBuiltSession : public SessionOps {
public:
    QCoro::Task<void> init() override;
    QCoro::Task<void> dispose() override;
    QCoro::Task<void> loginWithToken(QString token) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutEverywhere() override;
    // The feed behind this is private. A derived session either publishes through the returned
    // reference or overrides the method with a feed of its own; in the second case code that took
    // the reference from the override never looks at loggedIn_.
    Feed<bool>& loggedIn() override;
    Feed<ConnectionStatus>& connectionStatus() override;
    // Returns plain void, so a caller has nothing to await and cannot see a later failure. A
    // derived session that needs slow work on a network change has to start and watch that work
    // itself.
    void setNetworkAvailable(bool available) override;
    Feed<std::exception_ptr>& storeDamage() override;

private:
    Feed<bool> loggedIn_{false};
    Feed<ConnectionStatus> status_{ConnectionStatus::connecting};
    // A null exception_ptr stands for no damage. Test the value before use, because passing a null
    // pointer to std::rethrow_exception is undefined behaviour.
    Feed<std::exception_ptr> damage_{nullptr};
};

class NotBuiltPusher : public PusherOps {
public:
    // Strings are taken by value here and in the other tasks because a coroutine copies its
    // parameters into its frame. A reference parameter could dangle once the task suspends and the
    // caller's temporary is gone.
    QCoro::Task<void> registerPusher(QString pushkey, bool replace, QString lang) override;
    QCoro::Task<void> unregisterPusher(QString pushkey) override;
};

class NotBuiltChatList : public ChatListOps {
public:
    // A shared pointer lets the watcher keep the feed alive by itself, so this class needs no
    // member for it.
    std::shared_ptr<ChatRowsFeed> watchChats() override;
    QCoro::Task<QString> openSavedMessages() override;
    QCoro::Task<QString> startDirectChat(QString username) override;
    QCoro::Task<std::vector<Person>> searchPeople(QString query) override;
};

class NotBuiltFolder : public FolderOps {
public:
    // The optional separates folders that are not known from a known value with nothing in it, so
    // a watcher must check for a value before it reads one.
    FeedPtr<std::optional<ChatFolders>> watchFolders() override;
    QCoro::Task<void> updateFolders(FoldersChange change) override;
    QCoro::Task<void> setPinned(QString chatId, bool pinned) override;
    QCoro::Task<void> reorderPinned(std::vector<QString> chatIds) override;
    QCoro::Task<void> setArchived(QString chatId, bool archived) override;
};

class NotBuiltPinnedMessage : public PinnedMessageOps {
public:
    // PinnedMessages is not optional, so this is one of the feeds that stay without a value. Code
    // that waits for the first value must cope with none arriving and should not take the silence
    // for a chat without pins.
    FeedPtr<PinnedMessages> watchPinnedMessages(QString chatId) override;
    // Both ids are QString, so exchanging them compiles without complaint. The chat id comes
    // first, as in the other methods that address a message.
    QCoro::Task<void> setMessagePinned(QString chatId, QString eventId, bool pinned) override;
    QCoro::Task<void> unpinAllMessages(QString chatId) override;
};

class NotBuiltHistoryMark : public HistoryMarkOps {
public:
    QCoro::Task<void> markUnread(QString chatId, bool unread) override;
    QCoro::Task<bool> clearHistory(QString chatId, bool forEveryone) override;
    // None is an ordinary answer meaning there is no preview to show, and is distinct from a
    // failure, which arrives as an exception.
    QCoro::Task<std::optional<LinkPreview>> linkPreview(QString url) override;
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString chatId) override;
    QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) override;
    QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport( QString chatId, QString eventId, std::optional<QString> option) override;
};

class NotBuiltDraft : public DraftOps {
public:
    FeedPtr<std::map<QString, ChatDraft>> watchDrafts() override;
    QCoro::Task<void> setDraft(QString chatId, ChatDraft draft) override;
};

class NotBuiltLeaving : public LeavingOps {
public:
    QCoro::Task<void> deleteChat(QString chatId) override;
    // The reference is to a member and stays the same for the life of the object. If a derived
    // class overrides this with another stream, events sent there do not reach goneChats_.
    EventStream<QString>& goneChats() override;

private:
    EventStream<QString> goneChats_;
};

class NotBuiltProfile : public ProfileOps {
public:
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
};

class NotBuiltGroup : public GroupOps {
public:
    FeedPtr<std::optional<ChatDetails>> watchChatDetails(QString chatId) override;
    QCoro::Task<QString> createGroup(QString name, std::vector<QString> members, std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> renameChat(QString chatId, QString name) override;
    QCoro::Task<void> setChatAvatar(QString chatId, std::optional<OutgoingFile> picture) override;
    QCoro::Task<void> addMember(QString chatId, QString userId) override;
    QCoro::Task<void> removeMember(QString chatId, QString userId) override;
    QCoro::Task<void> leaveChat(QString chatId) override;
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool forEveryone) override;
    // Answers directly instead of through a task, so code that is not a coroutine can call it. An
    // override must have its figures at hand, since it cannot suspend to fetch them.
    ServiceMemory memory() const override;
    QCoro::Task<void> trimMemory() override;
};

class NotBuiltMute : public MuteOps {
public:
    QCoro::Task<void> setMuted(QString chatId, bool muted) override;
    // The chrono type carries the unit: std::chrono::hours(8) converts implicitly and arrives as
    // 28,800,000 milliseconds, while a bare integer is rejected by the compiler.
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds duration) override;
};

class NotBuiltOwnGroup : public OwnGroupOps {
public:
    QCoro::Task<GroupLinkInfo> checkGroupLink(QString token) override;
    QCoro::Task<void> closeGroupLink(QString chatId) override;
    // Takes the same GroupLinkInfo type that checkGroupLink returns, so a link is checked first
    // and its result is then passed on to join.
    QCoro::Task<QString> joinGroup(GroupLinkInfo info) override;
};

class NotBuiltTelegramGroup : public TelegramGroupOps {
public:
    QCoro::Task<std::optional<TelegramChatInfo>> telegramChatInfo(QString chatId, std::optional<QString> account) override;
    // The limit comes before the offset and both are int, so swapping them compiles. Passing 50, a
    // filter and then 100 means a limit of 50 and an offset of 100.
    QCoro::Task<std::optional<TelegramMembers>> telegramChatMembers(QString chatId, int limit, TelegramMemberFilter filter, int offset, std::optional<QString> query, std::optional<QString> account) override;
    QCoro::Task<std::optional<TelegramMemberProfile>> telegramMember(QString chatId, TelegramPeerRef peer) override;
    QCoro::Task<std::vector<TelegramMissed>> telegramAddMembers(QString chatId, std::vector<TelegramPeerRef> peers, std::optional<QString> account) override;
    QCoro::Task<void> telegramRemoveMember(QString chatId, TelegramPeerRef peer, bool ban, std::optional<QString> account) override;
    QCoro::Task<void> telegramSetAdmin(QString chatId, TelegramPeerRef peer, std::optional<TelegramAdminRights> rights, std::optional<QString> rank, std::optional<QString> account) override;
    // Whole seconds are expected for slowMode. std::chrono::minutes(5) converts to 300 by itself,
    // but 1500 milliseconds would lose half a second and needs an explicit duration_cast.
    QCoro::Task<void> telegramSetPermissions(QString chatId, TelegramMemberRights rights, std::optional<std::chrono::seconds> slowMode, std::optional<QString> account) override;
    QCoro::Task<void> telegramRestrictMember(QString chatId, TelegramPeerRef peer, TelegramMemberRights rights, std::optional<QDateTime> until, std::optional<QString> account) override;
    QCoro::Task<void> telegramEditChat(QString chatId, std::optional<QString> about, std::optional<QString> username, std::optional<QString> account) override;
    QCoro::Task<std::optional<QString>> telegramChatLink(QString chatId) override;
    QCoro::Task<QString> telegramRevokeLink(QString chatId) override;
    QCoro::Task<void> telegramMuteChat(QString chatId, bool muted, std::optional<QDateTime> until) override;
    QCoro::Task<BridgeStatus> bridgeStatus(ChatNetwork network) override;
};

// The setter and the watched map belong together. A derived class that overrides only
// setContactName leaves watchers on the default feed, where a changed name does not show up.
class NotBuiltContact : public ContactOps {
public:
    QCoro::Task<void> setContactName(QString userId, std::optional<ContactName> name) override;
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override;
};

class NotBuiltBlocking : public BlockingOps {
public:
    QCoro::Task<void> setBlocked(QString userId, bool blocked) override;
    // A feed without a value is not an empty set: until a value arrives the blocked users are
    // unknown, which is different from nobody being blocked.
    FeedPtr<std::set<QString>> watchBlockedUsers() override;
};

class NotBuiltPrivacy : public PrivacyOps {
public:
    QCoro::Task<void> setGroupInvites(GroupInvites value) override;
    FeedPtr<GroupInvites> watchGroupInvites() override;
};

class NotBuiltWidget : public WidgetOps {
public:
    FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString chatId) override;
    QCoro::Task<void> refreshRatesWidget(QString chatId) override;
    QCoro::Task<RateHistory> rateHistory(QString chatId, QString coin, RateRange range) override;
};

class NotBuiltDirectory : public DirectoryOps {
public:
    QCoro::Task<UsernameAvailability> checkUsername(QString name) override;
    QCoro::Task<UserIdentity> setUsername(QString name) override;
    QCoro::Task<std::vector<UserIdentity>> searchUsernames(QString query) override;
    QCoro::Task<std::optional<UserIdentity>> resolveUser(QString username) override;
    // An id may have no entry in the returned map, so look ids up with find. Calling at would
    // throw for a missing id, and operator[] would insert a blank identity.
    QCoro::Task<std::map<QString, UserIdentity>> getIdentities(std::vector<QString> userIds) override;
    QCoro::Task<UserIdentity> getOwnIdentity() override;
    QCoro::Task<std::vector<Person>> everybody() override;
    QCoro::Task<std::set<QString>> verifiedPeople() override;
};

class NotBuiltAdmin : public AdminOps {
public:
    QCoro::Task<bool> isAdmin() override;
    QCoro::Task<AdminSummary> adminSummary() override;
    // For no cursor pass std::nullopt. An empty QString makes an optional that holds a value,
    // which is a different argument.
    QCoro::Task<AdminPeoplePage> adminPeople(std::optional<QString> cursor, QString query, AdminSort sort) override;
    QCoro::Task<AdminPerson> adminPerson(std::int64_t id) override;
    QCoro::Task<AdminPerson> adminAct(std::int64_t id, AdminAction action) override;
    QCoro::Task<AdminJournal> adminJournal(std::int64_t id) override;
    QCoro::Task<AdminLogPage> adminLog(std::optional<QString> cursor) override;
    QCoro::Task<std::vector<AdminServiceAccount>> adminServiceAccounts() override;
    QCoro::Task<AdminServiceAccount> adminSetServiceHidden(QString accountKey, bool hidden) override;
    QCoro::Task<AdminServiceAccount> adminSetServiceAvatar(QString accountKey, std::optional<OutgoingFile> picture) override;
};

class NotBuiltTimeline : public TimelineOps {
public:
    std::shared_ptr<MessageListFeed> watchMessages(QString chatId) override;
    QCoro::Task<OlderMessages> loadOlder(QString chatId) override;
    // Default arguments follow the static type of the call, not the object: a call through
    // TimelineOps uses the default declared there, not this one. Keep the two equal, or the same
    // call would send with different options.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options = {}) override;
    QCoro::Task<void> editText(QString chatId, QString eventId, QString text, StyleRanges styles) override;
    // Three strings in a row with the message id in the middle: source chat, event, target chat.
    // The compiler cannot notice a wrong order.
    QCoro::Task<void> forwardMessage(QString fromChatId, QString eventId, QString toChatId) override;
    QCoro::Task<void> retrySend(QString chatId, QString eventId) override;
    QCoro::Task<void> sendAgentCommand(QString chatId, AgentCommand command) override;
    QCoro::Task<void> toggleReaction(QString chatId, QString eventId, QString key) override;
    QCoro::Task<void> deleteMessage(QString chatId, QString eventId) override;
    QCoro::Task<void> hideMessage(QString chatId, QString eventId) override;
    // Completes normally without doing anything, so a finished task is no proof that a server
    // knows about the read position.
    QCoro::Task<void> markRead(QString chatId) override;
    QCoro::Task<void> markReadUpTo(QString chatId, QString eventId) override;
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString chatId) override;
    QCoro::Task<std::vector<Person>> readers(QString chatId, QString eventId) override;
    QCoro::Task<void> setTyping(QString chatId, bool typing) override;
};

class NotBuiltMedia : public MediaOps {
public:
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadPicture(QString mxc) override;
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override;
    QCoro::Task<QString> downloadMedia(QString mxc) override;
    QCoro::Task<QString> downloadAttachment(QString chatId, QString eventId, ProgressCallback onProgress = {}) override;
    // Finds the transfer by event id alone, while downloadAttachment also takes the chat. An
    // override has to track running downloads by event id, and downloadMedia, which has no event
    // id, cannot be addressed here.
    void cancelDownload(QString eventId) override;
    QCoro::Task<std::optional<QString>> cachedAttachment(QString chatId, QString eventId) override;
    // The two flags are easy to confuse at the call. A single trailing true sets full; asking for
    // the cached image only takes both, as in false, true.
    QCoro::Task<std::optional<QByteArray>> loadImage(QString chatId, QString eventId, bool full = false, bool onlyCached = false) override;
    QCoro::Task<std::optional<VideoStream>> videoStream(QString chatId, QString eventId) override;
    QCoro::Task<Transcription> transcribeMedia(QString mxc) override;
    QCoro::Task<Transcription> transcribe(QString chatId, QString eventId) override;
    QCoro::Task<std::int64_t> mediaCacheSize() override;
    // The two limits are independent and either may be absent. Both are wide types for a reason:
    // 30 days is 2,592,000,000 milliseconds, which already exceeds a 32-bit int.
    QCoro::Task<std::int64_t> trimMediaCache(std::optional<std::chrono::milliseconds> maxAge, std::optional<std::int64_t> maxBytes) override;
    QCoro::Task<void> clearMediaCache() override;
    QCoro::Task<void> sendImage(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    QCoro::Task<void> sendFile(QString chatId, OutgoingFile file, std::optional<QString> replyToId = std::nullopt) override;
    // Unlike in sendImage and sendFile, replyToId has no default here, because waveform follows it
    // without one and C++ allows defaults only at the end of the list.
    QCoro::Task<void> sendVoice(QString chatId, OutgoingFile file, std::chrono::milliseconds duration, std::optional<QString> replyToId, std::vector<int> waveform) override;
};

class NotBuiltIncoming : public IncomingOps {
public:
    EventStream<IncomingMessage>& incomingMessages() override;

private:
    EventStream<IncomingMessage> incoming_;
};

class NotBuiltScheduled : public ScheduledOps {
public:
    QCoro::Task<void> scheduleText(QString chatId, QString text, ScheduleAt at, CustomEmojiMap emoji, std::vector<Mention> mentions, std::optional<QString> replyToId, StyleRanges styles) override;
    QCoro::Task<void> scheduleFile(QString chatId, OutgoingFile file, ScheduleAt at, std::optional<QString> replyToId) override;
    // There are two kinds of nothing here: no value at all, and a list with no messages. Check the
    // optional before testing whether the list is empty.
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString chatId) override;
    QCoro::Task<void> editScheduledText(QString chatId, QString id, QString text) override;
    QCoro::Task<void> rescheduleMessage(QString chatId, QString id, QDateTime time) override;
    QCoro::Task<void> sendScheduledNow(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> deleteScheduled(QString chatId, std::vector<QString> ids) override;
    QCoro::Task<void> sendContact(QString chatId, SharedContact contact, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendLocation(QString chatId, GeoPoint point, std::optional<QString> replyToId) override;
};

class NotBuiltSearch : public SearchOps {
public:
    // The sender and the page token have the same type. A token passed in third place compiles and
    // is taken as a sender, so pass std::nullopt there when no sender is wanted.
    QCoro::Task<FoundMessages> searchMessages(QString chatId, QString query, std::optional<QString> senderId, std::optional<QString> next) override;
    QCoro::Task<FoundInChats> searchAllMessages(QString query, std::optional<QString> next) override;
    QCoro::Task<std::optional<QString>> messageSince(QString chatId, QDateTime time) override;
};

class NotBuiltSharedMedia : public SharedMediaOps {
public:
    QCoro::Task<SharedPage> loadShared(QString chatId, std::optional<QString> from, bool links) override;
};

class NotBuiltSticker : public StickerOps {
public:
    QCoro::Task<StickerShelf> stickerShelf() override;
    // Takes a whole shelf, the type stickerShelf returns, so a change means reading the shelf,
    // editing that copy and handing all of it back.
    QCoro::Task<void> saveStickerShelf(StickerShelf shelf) override;
    QCoro::Task<StickerCatalog> stickerCatalog() override;
    QCoro::Task<StickerPackState> stickerPack(QString name) override;
    QCoro::Task<StickerPackState> addStickerPack(QString linkOrName) override;
    QCoro::Task<std::map<QString, Sticker>> animatedEmojiStickers() override;
    QCoro::Task<void> sendSticker(QString chatId, Sticker sticker, std::optional<QString> replyToId) override;
    QCoro::Task<void> sendGif(QString chatId, WebGif gif, std::optional<QString> replyToId) override;
    QCoro::Task<GifConfig> gifConfig(bool refresh = false) override;
    QCoro::Task<Translation> translate(QString text, QString to) override;
};

// One shared default of each group that holds no state; the session, which
// holds feeds, is left null: each service makes its own.
const ChatService::Answers& notBuiltGroups();

} // namespace tolm
