/*
 * Answers the operations of a chat service without doing their work. notBuiltGroups() hands out
 * one shared table of pointers to static objects, one object for each group, with the first slot
 * left null. A method here answers in one of three ways: it fails with NotBuiltYet carrying the
 * operation's name, it finishes at once with nothing or an empty value, or it returns a feed or
 * stream that no code here writes to. Callers therefore have to expect NotBuiltYet from the tasks
 * they await, and must not use the first slot before putting their own object there.
 */
#include "data/not_built.h"

namespace tolm {

// The name goes in twice: into the message, so that "setDraft" gives "not built yet: setDraft",
// and into operation_ on its own, so the operation can be told without parsing the text. Code that
// looks at the ChatError alone sees just unknown.
NotBuiltYet::NotBuiltYet(const char* operation)
    : ChatException(ChatError::unknown, QStringLiteral("not built yet: ") + QLatin1String(operation)),
      operation_(QLatin1String(operation)) {}

// The objects and the table are function statics: they are built on the first call, under the
// language's own lock, and every later call returns the same ones. Whatever state a group holds is
// therefore shared by all users of the table.
const ChatService::Answers& notBuiltGroups() {
    static NotBuiltPusher pushers;
    static NotBuiltChatList chatList;
    static NotBuiltFolder folders;
    static NotBuiltPinnedMessage pinnedMessages;
    static NotBuiltHistoryMark historyMarks;
    static NotBuiltDraft drafts;
    static NotBuiltLeaving leaving;
    static NotBuiltProfile profile;
    static NotBuiltGroup groups;
    static NotBuiltMute mutes;
    static NotBuiltOwnGroup ownGroups;
    static NotBuiltTelegramGroup telegramGroups;
    static NotBuiltContact contacts;
    static NotBuiltBlocking blocking;
    static NotBuiltPrivacy privacy;
    static NotBuiltWidget widgets;
    static NotBuiltDirectory directory;
    static NotBuiltAdmin admin;
    static NotBuiltTimeline timeline;
    static NotBuiltMedia media;
    static NotBuiltIncoming incoming;
    static NotBuiltScheduled scheduled;
    static NotBuiltSearch search;
    static NotBuiltSharedMedia sharedMedia;
    static NotBuiltSticker stickers;
    // The entries go by position, so a new group needs its static above and its pointer at the
    // matching place in Answers. The table is declared last because it takes the addresses of the
    // others; it is also the first to be destroyed. Being const, it has to be copied before the
    // null slot can be filled.
    static const ChatService::Answers table{
        nullptr,  // holds feeds: each service makes its own
        &pushers,
        &chatList,
        &folders,
        &pinnedMessages,
        &historyMarks,
        &drafts,
        &leaving,
        &profile,
        &groups,
        &mutes,
        &ownGroups,
        &telegramGroups,
        &contacts,
        &blocking,
        &privacy,
        &widgets,
        &directory,
        &admin,
        &timeline,
        &media,
        &incoming,
        &scheduled,
        &search,
        &sharedMedia,
        &stickers,
    };
    return table;
}

// Completes without doing anything, as dispose() does, so bringing a session up and taking it down
// never fails here.
QCoro::Task<void> NotBuiltSession::init() {
    co_return;
}

QCoro::Task<void> NotBuiltSession::dispose() {
    co_return;
}

// The one session operation that fails. Since init() succeeds, a caller gets as far as the login
// before it meets NotBuiltYet.
QCoro::Task<void> NotBuiltSession::loginWithToken(QString) {
    throw NotBuiltYet("loginWithToken");
    // Never reached, yet needed: without a co_return the function would be no coroutine, and the
    // throw would leave the call itself. As a coroutine it stores the exception in the task, and
    // the caller gets it at co_await. The same pair of lines is repeated in the failing methods
    // below.
    co_return;
}

// Succeeds without touching loggedIn_, so code that waits for the feed to change after a logout
// gets no signal from here.
QCoro::Task<void> NotBuiltSession::logout() {
    co_return;
}

QCoro::Task<void> NotBuiltSession::logoutEverywhere() {
    co_return;
}

// Returns the session's own member, so repeated calls give the same feed, and the reference is
// good only while the session lives. The watch methods below differ: they make a new feed for each
// call and share its ownership.
Feed<bool>& NotBuiltSession::loggedIn() {
    return loggedIn_;
}

Feed<ConnectionStatus>& NotBuiltSession::connectionStatus() {
    return status_;
}

// The value is dropped and status_ stays as it was, so connectionStatus() does not follow the
// network.
void NotBuiltSession::setNetworkAvailable(bool) {
    return;
}

// An exception_ptr travels as a value in this feed, so a subscriber has to test it for null before
// it rethrows it.
Feed<std::exception_ptr>& NotBuiltSession::storeDamage() {
    return damage_;
}

// A plain failure, as in unregisterPusher(): registering is not quietly skipped, so a caller that
// registers at startup has to catch it.
QCoro::Task<void> NotBuiltPusher::registerPusher(QString, bool, QString) {
    throw NotBuiltYet("registerPusher");
    co_return;
}

QCoro::Task<void> NotBuiltPusher::unregisterPusher(QString) {
    throw NotBuiltYet("unregisterPusher");
    co_return;
}

// Each call makes a separate feed and keeps no pointer to it, so two watchers share nothing and no
// row is ever added from here. chatRowKey is what the feed is given to tell its rows apart.
std::shared_ptr<ChatRowsFeed> NotBuiltChatList::watchChats() {
    return std::make_shared<ChatRowsFeed>(chatRowKey);
}

QCoro::Task<QString> NotBuiltChatList::openSavedMessages() {
    throw NotBuiltYet("openSavedMessages");
    // The value has to suit the task's type, hence an empty QString here in place of the bare
    // co_return of the void tasks. No caller ever receives it.
    co_return QString{};
}

QCoro::Task<QString> NotBuiltChatList::startDirectChat(QString) {
    throw NotBuiltYet("startDirectChat");
    co_return QString{};
}

// Fails rather than returning an empty list, so a caller can tell a search that did not run from
// one that found nobody.
QCoro::Task<std::vector<Person>> NotBuiltChatList::searchPeople(QString) {
    throw NotBuiltYet("searchPeople");
    co_return std::vector<Person>{};
}

// The feed starts from nullopt, so a watcher has to cope with having no folders at all, which is
// not the same as a ChatFolders that is empty.
FeedPtr<std::optional<ChatFolders>> NotBuiltFolder::watchFolders() {
    return std::make_shared<Feed<std::optional<ChatFolders>>>(std::nullopt);
}

// Reading and changing differ in this group: watching works and stays at nullopt, while this and
// the other three changes fail. A caller that shows a change before the task ends has to take it
// back on the exception.
QCoro::Task<void> NotBuiltFolder::updateFolders(FoldersChange) {
    throw NotBuiltYet("updateFolders");
    co_return;
}

QCoro::Task<void> NotBuiltFolder::setPinned(QString, bool) {
    throw NotBuiltYet("setPinned");
    co_return;
}

QCoro::Task<void> NotBuiltFolder::reorderPinned(std::vector<QString>) {
    throw NotBuiltYet("reorderPinned");
    co_return;
}

QCoro::Task<void> NotBuiltFolder::setArchived(QString, bool) {
    throw NotBuiltYet("setArchived");
    co_return;
}

// The chat id is ignored, so the feeds for two chats start out alike. PinnedMessages is no
// optional, and the feed is made without a starting value.
FeedPtr<PinnedMessages> NotBuiltPinnedMessage::watchPinnedMessages(QString) {
    return std::make_shared<Feed<PinnedMessages>>();
}

QCoro::Task<void> NotBuiltPinnedMessage::setMessagePinned(QString, QString, bool) {
    throw NotBuiltYet("setMessagePinned");
    co_return;
}

QCoro::Task<void> NotBuiltPinnedMessage::unpinAllMessages(QString) {
    throw NotBuiltYet("unpinAllMessages");
    co_return;
}

QCoro::Task<void> NotBuiltHistoryMark::markUnread(QString, bool) {
    throw NotBuiltYet("markUnread");
    co_return;
}

// The bool is an answer that arrives only on success; here the exception takes its place, so it
// must not be read as false.
QCoro::Task<bool> NotBuiltHistoryMark::clearHistory(QString, bool) {
    throw NotBuiltYet("clearHistory");
    co_return bool{};
}

// Ends with an empty optional and not with an exception, so a caller takes it as a link without a
// preview and needs no error path.
QCoro::Task<std::optional<LinkPreview>> NotBuiltHistoryMark::linkPreview(QString) {
    co_return std::optional<LinkPreview>{};
}

// Starts at nullopt and stays there, so no sponsored message comes from this group, and the seen
// and click calls below have nothing real to report.
FeedPtr<std::optional<TelegramSponsored>> NotBuiltHistoryMark::watchSponsored(QString) {
    return std::make_shared<Feed<std::optional<TelegramSponsored>>>(std::nullopt);
}

// Seen and click reports are accepted and dropped, so a caller that sends them without looking at
// the result is not disturbed.
QCoro::Task<void> NotBuiltHistoryMark::telegramSponsoredSeen(QString, QString) {
    co_return;
}

QCoro::Task<void> NotBuiltHistoryMark::telegramSponsoredClick(QString, QString) {
    co_return;
}

// Unlike the two calls above, this one fails: its caller waits for a SponsoredReport to go on
// with, and an empty optional would already be an answer.
QCoro::Task<std::optional<SponsoredReport>> NotBuiltHistoryMark::telegramSponsoredReport(QString, QString, std::optional<QString>) {
    throw NotBuiltYet("telegramSponsoredReport");
    co_return std::optional<SponsoredReport>{};
}

// Watching gives a feed of the drafts by key, but setDraft() fails and never writes to it, so a
// draft set here does not come back through the feed.
FeedPtr<std::map<QString, ChatDraft>> NotBuiltDraft::watchDrafts() {
    return std::make_shared<Feed<std::map<QString, ChatDraft>>>();
}

QCoro::Task<void> NotBuiltDraft::setDraft(QString, ChatDraft) {
    throw NotBuiltYet("setDraft");
    co_return;
}

QCoro::Task<void> NotBuiltLeaving::deleteChat(QString) {
    throw NotBuiltYet("deleteChat");
    co_return;
}

// The stream belongs to the static object in the table, so everyone who uses that table subscribes
// to the same one. Since deleteChat() fails before it announces anything, no event comes from
// here.
EventStream<QString>& NotBuiltLeaving::goneChats() {
    return goneChats_;
}

QCoro::Task<UserProfile> NotBuiltProfile::getProfile(QString) {
    throw NotBuiltYet("getProfile");
    co_return UserProfile{};
}

// Here the own profile can be watched without an error, while getProfile() fails for any id, so
// the two must not be taken as interchangeable sources.
FeedPtr<UserProfile> NotBuiltProfile::watchOwnProfile() {
    return std::make_shared<Feed<UserProfile>>();
}

QCoro::Task<void> NotBuiltProfile::setDisplayName(QString) {
    throw NotBuiltYet("setDisplayName");
    co_return;
}

QCoro::Task<void> NotBuiltProfile::setAbout(QString) {
    throw NotBuiltYet("setAbout");
    co_return;
}

QCoro::Task<void> NotBuiltProfile::setAvatar(std::optional<OutgoingFile>) {
    throw NotBuiltYet("setAvatar");
    co_return;
}

// An empty vector would mean a user without photos; the exception keeps that apart from a list
// that could not be fetched.
QCoro::Task<std::vector<QString>> NotBuiltProfile::profilePhotos(QString) {
    throw NotBuiltYet("profilePhotos");
    co_return std::vector<QString>{};
}

QCoro::Task<void> NotBuiltProfile::setMainProfilePhoto(QString) {
    throw NotBuiltYet("setMainProfilePhoto");
    co_return;
}

QCoro::Task<void> NotBuiltProfile::deleteProfilePhoto(QString) {
    throw NotBuiltYet("deleteProfilePhoto");
    co_return;
}

// This and setActive() succeed and store nothing, so presence can be switched at any time without
// an error, and watchPresence() does not reflect it.
QCoro::Task<void> NotBuiltProfile::setPresenceSharing(bool) {
    co_return;
}

QCoro::Task<void> NotBuiltProfile::setActive(bool) {
    co_return;
}

// nullopt stands for a presence that is not known, so a watcher must not read it as the person
// being offline.
FeedPtr<std::optional<UserPresence>> NotBuiltProfile::watchPresence(QString) {
    return std::make_shared<Feed<std::optional<UserPresence>>>(std::nullopt);
}

QCoro::Task<std::vector<DeviceSession>> NotBuiltProfile::getDevices() {
    throw NotBuiltYet("getDevices");
    co_return std::vector<DeviceSession>{};
}

QCoro::Task<void> NotBuiltProfile::renameDevice(QString, QString) {
    throw NotBuiltYet("renameDevice");
    co_return;
}

// Success with false and failure are different outcomes: the bool is never delivered here, only
// the exception.
QCoro::Task<bool> NotBuiltProfile::endDevice(QString) {
    throw NotBuiltYet("endDevice");
    co_return bool{};
}

// No id is looked up, so an unknown chat and a real one both give a feed that stays at nullopt. A
// screen waiting for details has to manage without them.
FeedPtr<std::optional<ChatDetails>> NotBuiltGroup::watchChatDetails(QString) {
    return std::make_shared<Feed<std::optional<ChatDetails>>>(std::nullopt);
}

// Fails before any chat id exists, so the caller has no group to open or to clean up afterwards.
QCoro::Task<QString> NotBuiltGroup::createGroup(QString, std::vector<QString>, std::optional<OutgoingFile>) {
    throw NotBuiltYet("createGroup");
    co_return QString{};
}

QCoro::Task<void> NotBuiltGroup::renameChat(QString, QString) {
    throw NotBuiltYet("renameChat");
    co_return;
}

QCoro::Task<void> NotBuiltGroup::setChatAvatar(QString, std::optional<OutgoingFile>) {
    throw NotBuiltYet("setChatAvatar");
    co_return;
}

QCoro::Task<void> NotBuiltGroup::addMember(QString, QString) {
    throw NotBuiltYet("addMember");
    co_return;
}

QCoro::Task<void> NotBuiltGroup::removeMember(QString, QString) {
    throw NotBuiltYet("removeMember");
    co_return;
}

QCoro::Task<void> NotBuiltGroup::leaveChat(QString) {
    throw NotBuiltYet("leaveChat");
    co_return;
}

QCoro::Task<void> NotBuiltGroup::deleteTelegramChat(QString, bool) {
    throw NotBuiltYet("deleteTelegramChat");
    co_return;
}

// Answers at once with a value-initialised ServiceMemory, outside any task, so it can be polled
// without error handling. trimMemory() fits it by finishing with nothing freed.
ServiceMemory NotBuiltGroup::memory() const {
    return {};
}

QCoro::Task<void> NotBuiltGroup::trimMemory() {
    co_return;
}

// Both ways of muting fail, the plain switch and the timed one, so a MuteChoice of any kind ends
// in NotBuiltYet when it is carried out through this group.
QCoro::Task<void> NotBuiltMute::setMuted(QString, bool) {
    throw NotBuiltYet("setMuted");
    co_return;
}

QCoro::Task<void> NotBuiltMute::muteFor(QString, std::chrono::milliseconds) {
    throw NotBuiltYet("muteFor");
    co_return;
}

QCoro::Task<GroupLinkInfo> NotBuiltOwnGroup::checkGroupLink(QString) {
    throw NotBuiltYet("checkGroupLink");
    co_return GroupLinkInfo{};
}

QCoro::Task<void> NotBuiltOwnGroup::closeGroupLink(QString) {
    throw NotBuiltYet("closeGroupLink");
    co_return;
}

// Takes the GroupLinkInfo that checkGroupLink() yields; as that call already fails, a caller going
// through the two in order stops there.
QCoro::Task<QString> NotBuiltOwnGroup::joinGroup(GroupLinkInfo) {
    throw NotBuiltYet("joinGroup");
    co_return QString{};
}

// The three lookups from here on return nullopt instead of failing, so callers have to treat
// missing information as a normal result. The changes after them do throw.
QCoro::Task<std::optional<TelegramChatInfo>> NotBuiltTelegramGroup::telegramChatInfo(QString, std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<TelegramMembers>> NotBuiltTelegramGroup::telegramChatMembers(
    QString, int, TelegramMemberFilter, int, std::optional<QString>, std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<TelegramMemberProfile>> NotBuiltTelegramGroup::telegramMember(QString, TelegramPeerRef) {
    co_return std::nullopt;
}

QCoro::Task<std::vector<TelegramMissed>> NotBuiltTelegramGroup::telegramAddMembers(QString, std::vector<TelegramPeerRef>,
                                                                                   std::optional<QString>) {
    throw NotBuiltYet("telegramAddMembers");
    co_return std::vector<TelegramMissed>{};
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramRemoveMember(QString, TelegramPeerRef, bool, std::optional<QString>) {
    throw NotBuiltYet("telegramRemoveMember");
    co_return;
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramSetAdmin(QString, TelegramPeerRef, std::optional<TelegramAdminRights>,
                                                          std::optional<QString>, std::optional<QString>) {
    throw NotBuiltYet("telegramSetAdmin");
    co_return;
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramSetPermissions(QString, TelegramMemberRights,
                                                                std::optional<std::chrono::seconds>,
                                                                std::optional<QString>) {
    throw NotBuiltYet("telegramSetPermissions");
    co_return;
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramRestrictMember(QString, TelegramPeerRef, TelegramMemberRights,
                                                                std::optional<QDateTime>, std::optional<QString>) {
    throw NotBuiltYet("telegramRestrictMember");
    co_return;
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramEditChat(QString, std::optional<QString>, std::optional<QString>,
                                                          std::optional<QString>) {
    throw NotBuiltYet("telegramEditChat");
    co_return;
}

// Reading the link gives nullopt, meaning none is known, while telegramRevokeLink() fails because
// it would have to return a new one.
QCoro::Task<std::optional<QString>> NotBuiltTelegramGroup::telegramChatLink(QString) {
    co_return std::nullopt;
}

QCoro::Task<QString> NotBuiltTelegramGroup::telegramRevokeLink(QString) {
    throw NotBuiltYet("telegramRevokeLink");
    co_return QString{};
}

QCoro::Task<void> NotBuiltTelegramGroup::telegramMuteChat(QString, bool, std::optional<QDateTime>) {
    throw NotBuiltYet("telegramMuteChat");
    co_return;
}

// Throws for every network passed in, so the state of a bridge stays unknown here and is not
// reported as down.
QCoro::Task<BridgeStatus> NotBuiltTelegramGroup::bridgeStatus(ChatNetwork) {
    throw NotBuiltYet("bridgeStatus");
    co_return BridgeStatus{};
}

// Defined on TelegramGroupOps itself and not on the NotBuilt class: a derived class without its
// own version inherits this failure. The same holds for telegramPullFolder(), so a class that
// offers folders has to supply both.
QCoro::Task<TelegramFolders> TelegramGroupOps::telegramFolders(QString) {
    throw NotBuiltYet("telegramFolders");
    co_return TelegramFolders{};
}

QCoro::Task<TelegramFolderPull> TelegramGroupOps::telegramPullFolder(QString, QString) {
    throw NotBuiltYet("telegramPullFolder");
    co_return TelegramFolderPull{};
}

// Also a body on the base class, but one that succeeds: a derived class that has nothing to
// refresh can leave it out, and its callers see a finished task.
QCoro::Task<void> ContactOps::refreshTelegramContacts() { co_return; }

QCoro::Task<void> NotBuiltContact::setContactName(QString, std::optional<ContactName>) {
    throw NotBuiltYet("setContactName");
    co_return;
}

// The map is never filled from here, and setContactName() fails, so lookups in it have to allow
// for a missing name.
FeedPtr<std::map<QString, ContactName>> NotBuiltContact::watchContactNames() {
    return std::make_shared<Feed<std::map<QString, ContactName>>>();
}

QCoro::Task<void> NotBuiltBlocking::setBlocked(QString, bool) {
    throw NotBuiltYet("setBlocked");
    co_return;
}

// Stays without entries because setBlocked() fails, so a failed block must not be shown as done on
// the strength of this feed.
FeedPtr<std::set<QString>> NotBuiltBlocking::watchBlockedUsers() {
    return std::make_shared<Feed<std::set<QString>>>();
}

QCoro::Task<void> NotBuiltPrivacy::setGroupInvites(GroupInvites) {
    throw NotBuiltYet("setGroupInvites");
    co_return;
}

// The feed is made without a starting value given, so what a watcher sees first depends on Feed
// and GroupInvites and not on a stored setting.
FeedPtr<GroupInvites> NotBuiltPrivacy::watchGroupInvites() {
    return std::make_shared<Feed<GroupInvites>>();
}

// nullopt means the chat has no widget to show. The refresh below fails rather than doing nothing,
// so it should be called only where that is handled.
FeedPtr<std::optional<RatesWidget>> NotBuiltWidget::watchRatesWidget(QString) {
    return std::make_shared<Feed<std::optional<RatesWidget>>>(std::nullopt);
}

QCoro::Task<void> NotBuiltWidget::refreshRatesWidget(QString) {
    throw NotBuiltYet("refreshRatesWidget");
    co_return;
}

QCoro::Task<RateHistory> NotBuiltWidget::rateHistory(QString, QString, RateRange) {
    throw NotBuiltYet("rateHistory");
    co_return RateHistory{};
}

// Every directory operation fails, so no name is ever reported as free or taken from here, and an
// exception must not be read as either.
QCoro::Task<UsernameAvailability> NotBuiltDirectory::checkUsername(QString) {
    throw NotBuiltYet("checkUsername");
    co_return UsernameAvailability{};
}

QCoro::Task<UserIdentity> NotBuiltDirectory::setUsername(QString) {
    throw NotBuiltYet("setUsername");
    co_return UserIdentity{};
}

QCoro::Task<std::vector<UserIdentity>> NotBuiltDirectory::searchUsernames(QString) {
    throw NotBuiltYet("searchUsernames");
    co_return std::vector<UserIdentity>{};
}

QCoro::Task<std::optional<UserIdentity>> NotBuiltDirectory::resolveUser(QString) {
    throw NotBuiltYet("resolveUser");
    co_return std::optional<UserIdentity>{};
}

QCoro::Task<std::map<QString, UserIdentity>> NotBuiltDirectory::getIdentities(std::vector<QString>) {
    throw NotBuiltYet("getIdentities");
    co_return std::map<QString, UserIdentity>{};
}

QCoro::Task<UserIdentity> NotBuiltDirectory::getOwnIdentity() {
    throw NotBuiltYet("getOwnIdentity");
    co_return UserIdentity{};
}

QCoro::Task<std::vector<Person>> NotBuiltDirectory::everybody() {
    throw NotBuiltYet("everybody");
    co_return std::vector<Person>{};
}

QCoro::Task<std::set<QString>> NotBuiltDirectory::verifiedPeople() {
    throw NotBuiltYet("verifiedPeople");
    co_return std::set<QString>{};
}

// Throws and does not answer false, so a caller that only wants to hide the admin screens has to
// catch the exception and decide for itself.
QCoro::Task<bool> NotBuiltAdmin::isAdmin() {
    throw NotBuiltYet("isAdmin");
    co_return bool{};
}

QCoro::Task<AdminSummary> NotBuiltAdmin::adminSummary() {
    throw NotBuiltYet("adminSummary");
    co_return AdminSummary{};
}

QCoro::Task<AdminPeoplePage> NotBuiltAdmin::adminPeople(std::optional<QString>, QString, AdminSort) {
    throw NotBuiltYet("adminPeople");
    co_return AdminPeoplePage{};
}

QCoro::Task<AdminPerson> NotBuiltAdmin::adminPerson(std::int64_t) {
    throw NotBuiltYet("adminPerson");
    co_return AdminPerson{};
}

// Returns the person after the action when it works. Here nothing is changed and no AdminPerson
// comes back, so a view has to keep what it showed before.
QCoro::Task<AdminPerson> NotBuiltAdmin::adminAct(std::int64_t, AdminAction) {
    throw NotBuiltYet("adminAct");
    co_return AdminPerson{};
}

QCoro::Task<AdminJournal> NotBuiltAdmin::adminJournal(std::int64_t) {
    throw NotBuiltYet("adminJournal");
    co_return AdminJournal{};
}

QCoro::Task<AdminLogPage> NotBuiltAdmin::adminLog(std::optional<QString>) {
    throw NotBuiltYet("adminLog");
    co_return AdminLogPage{};
}

QCoro::Task<std::vector<AdminServiceAccount>> NotBuiltAdmin::adminServiceAccounts() {
    throw NotBuiltYet("adminServiceAccounts");
    co_return std::vector<AdminServiceAccount>{};
}

QCoro::Task<AdminServiceAccount> NotBuiltAdmin::adminSetServiceHidden(QString, bool) {
    throw NotBuiltYet("adminSetServiceHidden");
    co_return AdminServiceAccount{};
}

QCoro::Task<AdminServiceAccount> NotBuiltAdmin::adminSetServiceAvatar(QString, std::optional<OutgoingFile>) {
    throw NotBuiltYet("adminSetServiceAvatar");
    co_return AdminServiceAccount{};
}

// As with the chat rows, each call gives its own feed, here keyed by messageKey. A sent text never
// shows up in it, because sendText() fails without adding a message.
std::shared_ptr<MessageListFeed> NotBuiltTimeline::watchMessages(QString) {
    return std::make_shared<MessageListFeed>(messageKey);
}

QCoro::Task<OlderMessages> NotBuiltTimeline::loadOlder(QString) {
    throw NotBuiltYet("loadOlder");
    co_return OlderMessages{};
}

QCoro::Task<void> NotBuiltTimeline::sendText(QString, QString, SendTextOptions) {
    throw NotBuiltYet("sendText");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::editText(QString, QString, QString, StyleRanges) {
    throw NotBuiltYet("editText");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::forwardMessage(QString, QString, QString) {
    throw NotBuiltYet("forwardMessage");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::retrySend(QString, QString) {
    throw NotBuiltYet("retrySend");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::sendAgentCommand(QString, AgentCommand) {
    throw NotBuiltYet("sendAgentCommand");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::toggleReaction(QString, QString, QString) {
    throw NotBuiltYet("toggleReaction");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::deleteMessage(QString, QString) {
    throw NotBuiltYet("deleteMessage");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::hideMessage(QString, QString) {
    throw NotBuiltYet("hideMessage");
    co_return;
}

QCoro::Task<void> NotBuiltTimeline::markRead(QString) {
    throw NotBuiltYet("markRead");
    co_return;
}

// Finishes quietly although markRead() fails, so success here does not prove that anything was
// marked.
QCoro::Task<void> NotBuiltTimeline::markReadUpTo(QString, QString) {
    co_return;
}

// An empty optional says there is no unread position, so a caller opens the chat without one and
// needs no error path.
QCoro::Task<std::optional<UnreadStart>> NotBuiltTimeline::unreadStart(QString) {
    co_return std::optional<UnreadStart>{};
}

QCoro::Task<std::vector<Person>> NotBuiltTimeline::readers(QString, QString) {
    throw NotBuiltYet("readers");
    co_return std::vector<Person>{};
}

// Typing signals are dropped without an error, so they can be sent on each change of the input.
QCoro::Task<void> NotBuiltTimeline::setTyping(QString, bool) {
    co_return;
}

QCoro::Task<std::optional<QByteArray>> NotBuiltMedia::loadAvatar(QString) {
    throw NotBuiltYet("loadAvatar");
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<QByteArray>> NotBuiltMedia::loadPicture(QString) {
    throw NotBuiltYet("loadPicture");
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<QByteArray>> NotBuiltMedia::loadMedia(QString) {
    throw NotBuiltYet("loadMedia");
    co_return std::optional<QByteArray>{};
}

QCoro::Task<QString> NotBuiltMedia::downloadMedia(QString) {
    throw NotBuiltYet("downloadMedia");
    co_return QString{};
}

QCoro::Task<QString> NotBuiltMedia::downloadAttachment(QString, QString, ProgressCallback) {
    throw NotBuiltYet("downloadAttachment");
    co_return QString{};
}

// Has no task to report through and nothing to stop: both download methods fail before a transfer
// could begin.
void NotBuiltMedia::cancelDownload(QString) {
    return;
}

// Throws even though an empty optional could say "not cached", so a caller that checks the cache
// before downloading meets the failure already here.
QCoro::Task<std::optional<QString>> NotBuiltMedia::cachedAttachment(QString, QString) {
    throw NotBuiltYet("cachedAttachment");
    co_return std::optional<QString>{};
}

QCoro::Task<std::optional<QByteArray>> NotBuiltMedia::loadImage(QString, QString, bool, bool) {
    throw NotBuiltYet("loadImage");
    co_return std::optional<QByteArray>{};
}

QCoro::Task<std::optional<VideoStream>> NotBuiltMedia::videoStream(QString, QString) {
    throw NotBuiltYet("videoStream");
    co_return std::optional<VideoStream>{};
}

QCoro::Task<Transcription> NotBuiltMedia::transcribeMedia(QString) {
    throw NotBuiltYet("transcribeMedia");
    co_return Transcription{};
}

QCoro::Task<Transcription> NotBuiltMedia::transcribe(QString, QString) {
    throw NotBuiltYet("transcribe");
    co_return Transcription{};
}

// std::int64_t{} is 0, which agrees with a cache that holds nothing. The three cache operations
// all succeed, so a storage screen can call them freely.
QCoro::Task<std::int64_t> NotBuiltMedia::mediaCacheSize() {
    co_return std::int64_t{};
}

// Returns 0 whatever age or size limit is passed, an empty optional included.
QCoro::Task<std::int64_t> NotBuiltMedia::trimMediaCache(std::optional<std::chrono::milliseconds>, std::optional<std::int64_t>) {
    co_return std::int64_t{};
}

QCoro::Task<void> NotBuiltMedia::clearMediaCache() {
    co_return;
}

QCoro::Task<void> NotBuiltMedia::sendImage(QString, OutgoingFile, std::optional<QString>) {
    throw NotBuiltYet("sendImage");
    co_return;
}

QCoro::Task<void> NotBuiltMedia::sendFile(QString, OutgoingFile, std::optional<QString>) {
    throw NotBuiltYet("sendFile");
    co_return;
}

QCoro::Task<void> NotBuiltMedia::sendVoice(QString, OutgoingFile, std::chrono::milliseconds, std::optional<QString>, std::vector<int>) {
    throw NotBuiltYet("sendVoice");
    co_return;
}

// The member of one shared object again: all holders of the table listen to the same stream, and
// nothing here ever emits into it.
EventStream<IncomingMessage>& NotBuiltIncoming::incomingMessages() {
    return incoming_;
}

QCoro::Task<void> NotBuiltScheduled::scheduleText(QString, QString, ScheduleAt, CustomEmojiMap, std::vector<Mention>, std::optional<QString>, StyleRanges) {
    throw NotBuiltYet("scheduleText");
    co_return;
}

QCoro::Task<void> NotBuiltScheduled::scheduleFile(QString, OutgoingFile, ScheduleAt, std::optional<QString>) {
    throw NotBuiltYet("scheduleFile");
    co_return;
}

// An empty optional and an empty vector are two different answers of this type, and the exception
// is a third outcome that a caller has to keep apart from both.
QCoro::Task<std::optional<std::vector<ScheduledMessage>>> NotBuiltScheduled::scheduledMessages(QString) {
    throw NotBuiltYet("scheduledMessages");
    co_return std::optional<std::vector<ScheduledMessage>>{};
}

QCoro::Task<void> NotBuiltScheduled::editScheduledText(QString, QString, QString) {
    throw NotBuiltYet("editScheduledText");
    co_return;
}

QCoro::Task<void> NotBuiltScheduled::rescheduleMessage(QString, QString, QDateTime) {
    throw NotBuiltYet("rescheduleMessage");
    co_return;
}

// Takes several ids in one task, so there is one exception for the whole list and no word on
// single messages.
QCoro::Task<void> NotBuiltScheduled::sendScheduledNow(QString, std::vector<QString>) {
    throw NotBuiltYet("sendScheduledNow");
    co_return;
}

QCoro::Task<void> NotBuiltScheduled::deleteScheduled(QString, std::vector<QString>) {
    throw NotBuiltYet("deleteScheduled");
    co_return;
}

QCoro::Task<void> NotBuiltScheduled::sendContact(QString, SharedContact, std::optional<QString>) {
    throw NotBuiltYet("sendContact");
    co_return;
}

QCoro::Task<void> NotBuiltScheduled::sendLocation(QString, GeoPoint, std::optional<QString>) {
    throw NotBuiltYet("sendLocation");
    co_return;
}

QCoro::Task<FoundMessages> NotBuiltSearch::searchMessages(QString, QString, std::optional<QString>, std::optional<QString>) {
    throw NotBuiltYet("searchMessages");
    co_return FoundMessages{};
}

QCoro::Task<FoundInChats> NotBuiltSearch::searchAllMessages(QString, std::optional<QString>) {
    throw NotBuiltYet("searchAllMessages");
    co_return FoundInChats{};
}

// The empty optional is left to mean that no message matches the date; here the search does not
// run, so the task fails instead.
QCoro::Task<std::optional<QString>> NotBuiltSearch::messageSince(QString, QDateTime) {
    throw NotBuiltYet("messageSince");
    co_return std::optional<QString>{};
}

// Fails on the first page as on later ones, since the optional position is not looked at.
QCoro::Task<SharedPage> NotBuiltSharedMedia::loadShared(QString, std::optional<QString>, bool) {
    throw NotBuiltYet("loadShared");
    co_return SharedPage{};
}

QCoro::Task<StickerShelf> NotBuiltSticker::stickerShelf() {
    throw NotBuiltYet("stickerShelf");
    co_return StickerShelf{};
}

// Nothing is stored, so a changed shelf lives only with the caller. stickerShelf() fails as well,
// so it cannot be read back either.
QCoro::Task<void> NotBuiltSticker::saveStickerShelf(StickerShelf) {
    throw NotBuiltYet("saveStickerShelf");
    co_return;
}

QCoro::Task<StickerCatalog> NotBuiltSticker::stickerCatalog() {
    throw NotBuiltYet("stickerCatalog");
    co_return StickerCatalog{};
}

QCoro::Task<StickerPackState> NotBuiltSticker::stickerPack(QString) {
    throw NotBuiltYet("stickerPack");
    co_return StickerPackState{};
}

QCoro::Task<StickerPackState> NotBuiltSticker::addStickerPack(QString) {
    throw NotBuiltYet("addStickerPack");
    co_return StickerPackState{};
}

// Fails where an empty map would mean that no emoji is animated, so a caller that wants plain
// emoji as a fallback has to catch the exception.
QCoro::Task<std::map<QString, Sticker>> NotBuiltSticker::animatedEmojiStickers() {
    throw NotBuiltYet("animatedEmojiStickers");
    co_return std::map<QString, Sticker>{};
}

QCoro::Task<void> NotBuiltSticker::sendSticker(QString, Sticker, std::optional<QString>) {
    throw NotBuiltYet("sendSticker");
    co_return;
}

QCoro::Task<void> NotBuiltSticker::sendGif(QString, WebGif, std::optional<QString>) {
    throw NotBuiltYet("sendGif");
    co_return;
}

QCoro::Task<GifConfig> NotBuiltSticker::gifConfig(bool) {
    throw NotBuiltYet("gifConfig");
    co_return GifConfig{};
}

QCoro::Task<Translation> NotBuiltSticker::translate(QString, QString) {
    throw NotBuiltYet("translate");
    co_return Translation{};
}

} // namespace tolm
