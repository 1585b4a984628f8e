/*
 * Answers chat service calls without a server or an account, from fixed results. Methods that
 * return a task either throw the exception built by signedOut() or finish at once with an empty
 * result, and the task hands that outcome to whoever awaits it. Methods that return a feed pointer
 * build a new feed for each call, while loggedIn(), connectionStatus(), goneChats() and
 * incomingMessages() hand out references to members. No method here writes to those members after
 * construction, so calls may come in any order and be repeated with the same outcome.
 */
#include "data/null_chat_service.h"

namespace tolm {

// Both feeds get a value here, so a reader finds "signed out" and "connecting" at once instead of
// a feed with nothing in it. No method of this class moves either value later; that is left to
// subclasses. goneChats_ and incoming_ need no starting value and are default constructed.
NullChatService::NullChatService() : loggedIn_(false), status_(ConnectionStatus::connecting) {}

// Builds the exception but leaves the throw to the calling method. Because code and text are set
// in one place, the refusals are identical and a caller can handle them with one catch of
// ChatException.
ChatException NullChatService::signedOut() {
    return ChatException(ChatError::signInRejected, QStringLiteral("not signed in"));
}

// Start-up has no work left, since the constructor has already filled the feeds. The co_return
// makes this a coroutine, which is what produces the Task; an empty body would return nothing from
// a function that must return one.
QCoro::Task<void> NullChatService::init() {
    co_return;
}

// Nothing is held that needs an orderly shutdown, so this may run without init() or more than
// once. The member feeds stay valid afterwards, until the object itself is destroyed.
QCoro::Task<void> NullChatService::dispose() {
    co_return;
}

// Refuses whatever the token is, without reading it. loggedIn_ stays false and publishes nothing,
// so the caller learns of the refusal from the awaited task alone.
QCoro::Task<void> NullChatService::loginWithToken(QString) {
    // The throw happens inside a coroutine, so it does not leave the call itself: the task stores
    // the exception and co_await rethrows it. A try block therefore has to surround the co_await,
    // and a task that is dropped without being awaited loses the error.
    throw signedOut();
    // Control does not get here, yet the line must stay: the keyword is what makes the function a
    // coroutine. Without it the exception would escape straight from the call, before a Task
    // exists to carry it. The same goes for the co_return after each throw below.
    co_return;
}

// Succeeds instead of throwing, because being signed out is already the state the caller asks for.
// loggedIn_ was false before and gets no new event.
QCoro::Task<void> NullChatService::logout() {
    co_return;
}

QCoro::Task<void> NullChatService::logoutEverywhere() {
    co_return;
}

// Returns the member itself, so all callers share one feed. The reference is good only as long as
// this service lives; code that holds it across a change of service must fetch it again.
Feed<bool>& NullChatService::loggedIn() {
    return loggedIn_;
}

Feed<ConnectionStatus>& NullChatService::connectionStatus() {
    return status_;
}

// An ordinary function, not a coroutine, so it has finished when it returns. The argument does not
// reach status_: after setNetworkAvailable(false), connectionStatus() still gives connecting.
void NullChatService::setNetworkAvailable(bool) {
    return;
}

// Fails before any argument is used, so there is no registration to undo afterwards.
// unregisterPusher() refuses in the same way and does not report success for a pusher that was not
// there.
QCoro::Task<void> NullChatService::registerPusher(QString, bool, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::unregisterPusher(QString) {
    throw signedOut();
    co_return;
}

// The feed has no value, which differs from holding an empty ChatList: code that waits for the
// first list goes on waiting and does not show "no chats". The service keeps no pointer to it, so
// two calls give two unrelated feeds and this class cannot publish into either later.
FeedPtr<ChatList> NullChatService::watchChats() {
    return std::make_shared<Feed<ChatList>>();
}

QCoro::Task<QString> NullChatService::openSavedMessages() {
    throw signedOut();
    // Only gives the coroutine a result of the right type; the caller does not receive it. If the
    // throw above were removed, this would turn into a success with an empty id.
    co_return QString{};
}

QCoro::Task<QString> NullChatService::startDirectChat(QString) {
    throw signedOut();
    co_return QString{};
}

// Throws where an empty list would also fit the type, so a caller can tell "no match" from "not
// signed in".
QCoro::Task<std::vector<Person>> NullChatService::searchPeople(QString) {
    throw signedOut();
    co_return std::vector<Person>{};
}

FeedPtr<std::optional<ChatFolders>> NullChatService::watchFolders() {
    // Passing std::nullopt gives the feed a value, namely "no folders". With the argument left out
    // the feed would have no value at all, and a watcher waiting for the first one would not get
    // it.
    return std::make_shared<Feed<std::optional<ChatFolders>>>(std::nullopt);
}

QCoro::Task<void> NullChatService::updateFolders(FoldersChange) {
    throw signedOut();
    co_return;
}

// No pin is remembered locally. A caller that has already shown the change has to take it back
// when the awaited task throws; reorderPinned() and setArchived() work the same way.
QCoro::Task<void> NullChatService::setPinned(QString, bool) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::reorderPinned(std::vector<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::setArchived(QString, bool) {
    throw signedOut();
    co_return;
}

FeedPtr<PinnedMessages> NullChatService::watchPinnedMessages(QString) {
    return std::make_shared<Feed<PinnedMessages>>();
}

QCoro::Task<void> NullChatService::setMessagePinned(QString, QString, bool) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::unpinAllMessages(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::markUnread(QString, bool) {
    throw signedOut();
    co_return;
}

// The caller gets an exception and not false, so false must not be read as the sign of being
// signed out.
QCoro::Task<bool> NullChatService::clearHistory(QString, bool) {
    throw signedOut();
    co_return bool{};
}

// Finishes normally with no preview, so a message with a link can be handled without a catch, just
// like a link that has none to offer.
QCoro::Task<std::optional<LinkPreview>> NullChatService::linkPreview(QString) {
    co_return std::optional<LinkPreview>{};
}

FeedPtr<std::optional<TelegramSponsored>> NullChatService::watchSponsored(QString) {
    return std::make_shared<Feed<std::optional<TelegramSponsored>>>(std::nullopt);
}

// Accepts the notice and drops it, as telegramSponsoredClick() does. Callers need no error
// handling for these two.
QCoro::Task<void> NullChatService::telegramSponsoredSeen(QString, QString) {
    co_return;
}

QCoro::Task<void> NullChatService::telegramSponsoredClick(QString, QString) {
    co_return;
}

// Throws, unlike the seen and click notices. An empty optional is therefore not what a signed-out
// caller gets to see.
QCoro::Task<std::optional<SponsoredReport>> NullChatService::telegramSponsoredReport(QString, QString, std::optional<QString>) {
    throw signedOut();
    co_return std::optional<SponsoredReport>{};
}

// Left without a value, not filled with an empty map, so "drafts not known" stays distinct from
// "no drafts".
FeedPtr<std::map<QString, ChatDraft>> NullChatService::watchDrafts() {
    return std::make_shared<Feed<std::map<QString, ChatDraft>>>();
}

QCoro::Task<void> NullChatService::deleteChat(QString) {
    throw signedOut();
    co_return;
}

// A shared member like loggedIn(). deleteChat() and leaveChat() throw without putting anything on
// it, so subscribers hear nothing unless a subclass emits.
EventStream<QString>& NullChatService::goneChats() {
    return goneChats_;
}

FeedPtr<std::optional<ChatDetails>> NullChatService::watchChatDetails(QString) {
    return std::make_shared<Feed<std::optional<ChatDetails>>>(std::nullopt);
}

QCoro::Task<UserProfile> NullChatService::getProfile(QString) {
    throw signedOut();
    co_return UserProfile{};
}

// The same state shows up in two ways: getProfile() fails at once, while a watcher of the own
// profile gets a feed that stays without a value. Code that waits here for a first value needs
// another way out.
FeedPtr<UserProfile> NullChatService::watchOwnProfile() {
    return std::make_shared<Feed<UserProfile>>();
}

QCoro::Task<void> NullChatService::setDisplayName(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::setAbout(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::setAvatar(std::optional<OutgoingFile>) {
    throw signedOut();
    co_return;
}

QCoro::Task<std::vector<QString>> NullChatService::profilePhotos(QString) {
    throw signedOut();
    co_return std::vector<QString>{};
}

QCoro::Task<void> NullChatService::setMainProfilePhoto(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::deleteProfilePhoto(QString) {
    throw signedOut();
    co_return;
}

// The choice is dropped, not stored for later. Whoever needs it applied has to call again on the
// service that takes over; the same holds for setActive().
QCoro::Task<void> NullChatService::setPresenceSharing(bool) {
    co_return;
}

QCoro::Task<void> NullChatService::setActive(bool) {
    co_return;
}

FeedPtr<std::optional<UserPresence>> NullChatService::watchPresence(QString) {
    return std::make_shared<Feed<std::optional<UserPresence>>>(std::nullopt);
}

QCoro::Task<std::vector<DeviceSession>> NullChatService::getDevices() {
    throw signedOut();
    co_return std::vector<DeviceSession>{};
}

QCoro::Task<void> NullChatService::renameDevice(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<bool> NullChatService::endDevice(QString) {
    throw signedOut();
    co_return bool{};
}

// Name, members and picture are taken by value and are released with the coroutine. Nothing is
// created, so there is no half-made group to clean up.
QCoro::Task<QString> NullChatService::createGroup(QString, std::vector<QString>, std::optional<OutgoingFile>) {
    throw signedOut();
    co_return QString{};
}

QCoro::Task<void> NullChatService::renameChat(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::setChatAvatar(QString, std::optional<OutgoingFile>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::addMember(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::removeMember(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::leaveChat(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::setMuted(QString, bool) {
    throw signedOut();
    co_return;
}

// The duration is not looked at, so zero or a negative value meets the same refusal as a valid
// one.
QCoro::Task<void> NullChatService::muteFor(QString, std::chrono::milliseconds) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::deleteTelegramChat(QString, bool) {
    throw signedOut();
    co_return;
}

// The braces value-initialise the result, so the caller gets an empty ServiceMemory and no
// exception. It is a plain const call that needs no co_await.
ServiceMemory NullChatService::memory() const {
    return {};
}

QCoro::Task<void> NullChatService::trimMemory() {
    co_return;
}

QCoro::Task<GroupLinkInfo> NullChatService::checkGroupLink(QString) {
    throw signedOut();
    co_return GroupLinkInfo{};
}

QCoro::Task<void> NullChatService::closeGroupLink(QString) {
    throw signedOut();
    co_return;
}

// Takes the type that checkGroupLink() produces, but that step already throws, so the usual path
// ends there. An info obtained elsewhere is refused here too.
QCoro::Task<QString> NullChatService::joinGroup(GroupLinkInfo) {
    throw signedOut();
    co_return QString{};
}

QCoro::Task<void> NullChatService::setContactName(QString, std::optional<ContactName>) {
    throw signedOut();
    co_return;
}

FeedPtr<std::map<QString, ContactName>> NullChatService::watchContactNames() {
    return std::make_shared<Feed<std::map<QString, ContactName>>>();
}

QCoro::Task<void> NullChatService::setBlocked(QString, bool) {
    throw signedOut();
    co_return;
}

// No value means the blocked set is not known. An empty set would claim that nobody is blocked.
FeedPtr<std::set<QString>> NullChatService::watchBlockedUsers() {
    return std::make_shared<Feed<std::set<QString>>>();
}

QCoro::Task<void> NullChatService::setGroupInvites(GroupInvites) {
    throw signedOut();
    co_return;
}

// Without a value, watchers are not told a default GroupInvites as if the user had chosen it.
FeedPtr<GroupInvites> NullChatService::watchGroupInvites() {
    return std::make_shared<Feed<GroupInvites>>();
}

FeedPtr<std::optional<RatesWidget>> NullChatService::watchRatesWidget(QString) {
    return std::make_shared<Feed<std::optional<RatesWidget>>>(std::nullopt);
}

// Throws without touching feeds handed out by watchRatesWidget(), which go on holding
// std::nullopt.
QCoro::Task<void> NullChatService::refreshRatesWidget(QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<RateHistory> NullChatService::rateHistory(QString, QString, RateRange) {
    throw signedOut();
    co_return RateHistory{};
}

QCoro::Task<UsernameAvailability> NullChatService::checkUsername(QString) {
    throw signedOut();
    co_return UsernameAvailability{};
}

QCoro::Task<UserIdentity> NullChatService::setUsername(QString) {
    throw signedOut();
    co_return UserIdentity{};
}

QCoro::Task<std::vector<UserIdentity>> NullChatService::searchUsernames(QString) {
    throw signedOut();
    co_return std::vector<UserIdentity>{};
}

// Keeps two cases apart: std::nullopt is left to mean that no user was found, while being signed
// out arrives as an exception.
QCoro::Task<std::optional<UserIdentity>> NullChatService::resolveUser(QString) {
    throw signedOut();
    co_return std::optional<UserIdentity>{};
}

// There is no shortcut for empty input: an empty list of ids throws as well.
QCoro::Task<std::map<QString, UserIdentity>> NullChatService::getIdentities(std::vector<QString>) {
    throw signedOut();
    co_return std::map<QString, UserIdentity>{};
}

QCoro::Task<UserIdentity> NullChatService::getOwnIdentity() {
    throw signedOut();
    co_return UserIdentity{};
}

QCoro::Task<std::vector<Person>> NullChatService::everybody() {
    throw signedOut();
    co_return std::vector<Person>{};
}

QCoro::Task<std::set<QString>> NullChatService::verifiedPeople() {
    throw signedOut();
    co_return std::set<QString>{};
}

// Throws and does not answer false. Code that shows or hides admin tools by this result must
// handle the exception as well as the value.
QCoro::Task<bool> NullChatService::isAdmin() {
    throw signedOut();
    co_return bool{};
}

QCoro::Task<AdminSummary> NullChatService::adminSummary() {
    throw signedOut();
    co_return AdminSummary{};
}

// The first page fails already, so a paging loop has to stop on the exception; it gets no page and
// no cursor to go on with.
QCoro::Task<AdminPeoplePage> NullChatService::adminPeople(std::optional<QString>, QString, AdminSort) {
    throw signedOut();
    co_return AdminPeoplePage{};
}

QCoro::Task<AdminPerson> NullChatService::adminPerson(std::int64_t) {
    throw signedOut();
    co_return AdminPerson{};
}

QCoro::Task<AdminPerson> NullChatService::adminAct(std::int64_t, AdminAction) {
    throw signedOut();
    co_return AdminPerson{};
}

QCoro::Task<AdminJournal> NullChatService::adminJournal(std::int64_t) {
    throw signedOut();
    co_return AdminJournal{};
}

QCoro::Task<AdminLogPage> NullChatService::adminLog(std::optional<QString>) {
    throw signedOut();
    co_return AdminLogPage{};
}

QCoro::Task<std::vector<AdminServiceAccount>> NullChatService::adminServiceAccounts() {
    throw signedOut();
    co_return std::vector<AdminServiceAccount>{};
}

QCoro::Task<AdminServiceAccount> NullChatService::adminSetServiceHidden(QString, bool) {
    throw signedOut();
    co_return AdminServiceAccount{};
}

QCoro::Task<AdminServiceAccount> NullChatService::adminSetServiceAvatar(QString, std::optional<OutgoingFile>) {
    throw signedOut();
    co_return AdminServiceAccount{};
}

// The feed stays without a value whatever the chat id. loadOlder() throws, so it does not fill
// this feed either.
FeedPtr<MessageList> NullChatService::watchMessages(QString) {
    return std::make_shared<Feed<MessageList>>();
}

QCoro::Task<OlderMessages> NullChatService::loadOlder(QString) {
    throw signedOut();
    co_return OlderMessages{};
}

// The text is not queued or kept. A caller that wants to save it must hold its own copy, and
// retrySend() throws too.
QCoro::Task<void> NullChatService::sendText(QString, QString, SendTextOptions) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::editText(QString, QString, QString, StyleRanges) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::forwardMessage(QString, QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::retrySend(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendAgentCommand(QString, AgentCommand) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::toggleReaction(QString, QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::deleteMessage(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::hideMessage(QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::markRead(QString) {
    throw signedOut();
    co_return;
}

// Finishes quietly, whereas markRead() throws, so the two are not interchangeable for a caller
// without a catch.
QCoro::Task<void> NullChatService::markReadUpTo(QString, QString) {
    co_return;
}

// Reports no unread start, so a chat view can open without handling an error.
QCoro::Task<std::optional<UnreadStart>> NullChatService::unreadStart(QString) {
    co_return std::optional<UnreadStart>{};
}

QCoro::Task<std::vector<Person>> NullChatService::readers(QString, QString) {
    throw signedOut();
    co_return std::vector<Person>{};
}

// Succeeds without effect, so it can be called on each change of the input field without a catch.
QCoro::Task<void> NullChatService::setTyping(QString, bool) {
    co_return;
}

QCoro::Task<std::optional<QByteArray>> NullChatService::loadAvatar(QString) {
    throw signedOut();
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<QByteArray>> NullChatService::loadPicture(QString) {
    throw signedOut();
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<QByteArray>> NullChatService::loadMedia(QString) {
    throw signedOut();
    co_return std::optional<QByteArray>{};
}

QCoro::Task<QString> NullChatService::downloadMedia(QString) {
    throw signedOut();
    co_return QString{};
}

// The progress callback is not called, not even once with zero. Code that closes a progress
// display has to do so on the exception.
QCoro::Task<QString> NullChatService::downloadAttachment(QString, QString, ProgressCallback) {
    throw signedOut();
    co_return QString{};
}

// No download is started by this class, so any id, known or not, is accepted and ignored.
void NullChatService::cancelDownload(QString) {
    return;
}

QCoro::Task<std::optional<QString>> NullChatService::cachedAttachment(QString, QString) {
    throw signedOut();
    co_return std::optional<QString>{};
}

QCoro::Task<std::optional<QByteArray>> NullChatService::loadImage(QString, QString, bool, bool) {
    throw signedOut();
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<VideoStream>> NullChatService::videoStream(QString, QString) {
    throw signedOut();
    co_return std::optional<VideoStream>{};
}

QCoro::Task<Transcription> NullChatService::transcribeMedia(QString) {
    throw signedOut();
    co_return Transcription{};
}

QCoro::Task<Transcription> NullChatService::transcribe(QString, QString) {
    throw signedOut();
    co_return Transcription{};
}

// The empty braces make this 0, so the cache is reported as empty and not as an error.
QCoro::Task<std::int64_t> NullChatService::mediaCacheSize() {
    co_return std::int64_t{};
}

// Gives 0 for any pair of limits, including two empty ones, in line with mediaCacheSize() also
// being 0.
QCoro::Task<std::int64_t> NullChatService::trimMediaCache(std::optional<std::chrono::milliseconds>, std::optional<std::int64_t>) {
    co_return std::int64_t{};
}

QCoro::Task<void> NullChatService::clearMediaCache() {
    co_return;
}

QCoro::Task<void> NullChatService::sendImage(QString, OutgoingFile, std::optional<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendFile(QString, OutgoingFile, std::optional<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendVoice(QString, OutgoingFile, std::chrono::milliseconds, std::optional<QString>, std::vector<int>) {
    throw signedOut();
    co_return;
}

// Stays silent here; a subclass delivers messages by emitting into incoming_.
EventStream<IncomingMessage>& NullChatService::incomingMessages() {
    return incoming_;
}

QCoro::Task<void> NullChatService::scheduleText(QString, QString, ScheduleAt, CustomEmojiMap, std::vector<Mention>, std::optional<QString>, StyleRanges) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::scheduleFile(QString, OutgoingFile, ScheduleAt, std::optional<QString>) {
    throw signedOut();
    co_return;
}

// The type allows a list, an empty list and none, but the signed-out case is none of these: it
// throws.
QCoro::Task<std::optional<std::vector<ScheduledMessage>>> NullChatService::scheduledMessages(QString) {
    throw signedOut();
    co_return std::optional<std::vector<ScheduledMessage>>{};
}

QCoro::Task<void> NullChatService::editScheduledText(QString, QString, QString) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::rescheduleMessage(QString, QString, QDateTime) {
    throw signedOut();
    co_return;
}

// An empty list of ids is refused too, not treated as a job already done. deleteScheduled() does
// the same.
QCoro::Task<void> NullChatService::sendScheduledNow(QString, std::vector<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::deleteScheduled(QString, std::vector<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendContact(QString, SharedContact, std::optional<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendLocation(QString, GeoPoint, std::optional<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<FoundMessages> NullChatService::searchMessages(QString, QString, std::optional<QString>, std::optional<QString>) {
    throw signedOut();
    co_return FoundMessages{};
}

// With no first result there is no next marker, so a caller that loads page by page ends at the
// first await.
QCoro::Task<FoundInChats> NullChatService::searchAllMessages(QString, std::optional<QString>) {
    throw signedOut();
    co_return FoundInChats{};
}

QCoro::Task<std::optional<QString>> NullChatService::messageSince(QString, QDateTime) {
    throw signedOut();
    co_return std::optional<QString>{};
}

QCoro::Task<SharedPage> NullChatService::loadShared(QString, std::optional<QString>, bool) {
    throw signedOut();
    co_return SharedPage{};
}

QCoro::Task<StickerShelf> NullChatService::stickerShelf() {
    throw signedOut();
    co_return StickerShelf{};
}

QCoro::Task<void> NullChatService::saveStickerShelf(StickerShelf) {
    throw signedOut();
    co_return;
}

QCoro::Task<StickerCatalog> NullChatService::stickerCatalog() {
    throw signedOut();
    co_return StickerCatalog{};
}

QCoro::Task<StickerPackState> NullChatService::stickerPack(QString) {
    throw signedOut();
    co_return StickerPackState{};
}

QCoro::Task<StickerPackState> NullChatService::addStickerPack(QString) {
    throw signedOut();
    co_return StickerPackState{};
}

QCoro::Task<std::map<QString, Sticker>> NullChatService::animatedEmojiStickers() {
    throw signedOut();
    co_return std::map<QString, Sticker>{};
}

QCoro::Task<void> NullChatService::sendSticker(QString, Sticker, std::optional<QString>) {
    throw signedOut();
    co_return;
}

QCoro::Task<void> NullChatService::sendGif(QString, WebGif, std::optional<QString>) {
    throw signedOut();
    co_return;
}

// The refresh flag changes nothing: both values throw, and no earlier config is served instead.
QCoro::Task<GifConfig> NullChatService::gifConfig(bool) {
    throw signedOut();
    co_return GifConfig{};
}

QCoro::Task<Translation> NullChatService::translate(QString, QString) {
    throw signedOut();
    co_return Translation{};
}

} // namespace tolm
