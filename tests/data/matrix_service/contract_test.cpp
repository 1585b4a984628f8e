// The contract of the Matrix chat service: every operation with the part
// that answers it. A built part must be reachable through ChatService (a
// signed-in user never meets a not-built answer from it), and an operation
// without a part answers with its not-built default, which never claims
// that the user is signed out.

#include "service_fixture.h"

#include "base/task_scope.h"

#include "data/matrix/blocking.h"
#include "data/matrix/chat_list.h"
#include "data/matrix/contacts.h"
#include "data/matrix/drafts.h"
#include "data/matrix/folders.h"
#include "data/matrix/forwarders.h"
#include "data/matrix/groups.h"
#include "data/matrix/history_marks.h"
#include "data/matrix/incoming.h"
#include "data/matrix/leaving.h"
#include "data/matrix/media_cache.h"
#include "data/matrix/media_sending.h"
#include "data/matrix/mutes.h"
#include "data/matrix/own_groups.h"
#include "data/matrix/pinned.h"
#include "data/matrix/profile.h"
#include "data/matrix/push.h"
#include "data/matrix/scheduled.h"
#include "data/matrix/search.h"
#include "data/matrix/session.h"
#include "data/matrix/shared_media.h"
#include "data/matrix/stickers.h"
#include "data/matrix/timeline.h"
#include "data/matrix/widgets.h"
#include "data/not_built.h"

#include <QCoreApplication>

#include <set>

namespace tolm::test {
namespace {

const QString id = QStringLiteral("!nowhere:hs.test");

struct Outcome {
    enum Kind { pending, done, notBuilt, failed } kind = pending;
    std::optional<ChatError> error;
    TaskScope watching;  // the wait that fills it in
};
using OutcomePtr = std::shared_ptr<Outcome>;

template <class T>
QCoro::Task<void> observe(QCoro::Task<T> task, OutcomePtr out) {
    try {
        co_await std::move(task);
        out->kind = Outcome::done;
    } catch (const NotBuiltYet&) {
        out->kind = Outcome::notBuilt;
    } catch (const ChatException& e) {
        out->kind = Outcome::failed;
        out->error = e.error();
    } catch (...) {
        out->kind = Outcome::failed;
    }
}

template <class T>
OutcomePtr probe(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome>();
    out->watching.spawn(observe(std::move(task), out));
    return out;
}

struct Operation {
    const char* name;
    const char* group;
    // The Matrix part that answers it; empty when none is built yet.
    const char* answeredBy;
    // Calls it through the contract; null for feeds, streams and the session.
    OutcomePtr (*call)(ChatService&);
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> table = {
        {"init", "session", "Session", nullptr},
        {"dispose", "session", "Session", nullptr},
        {"loginWithToken", "session", "Session", nullptr},
        {"logout", "session", "Session", nullptr},
        {"logoutEverywhere", "session", "Session", nullptr},
        {"loggedIn", "session", "Session", nullptr},
        {"connectionStatus", "session", "Session", nullptr},
        {"setNetworkAvailable", "session", "Session", nullptr},
        {"storeDamage", "session", "Session", nullptr},
        {"registerPusher", "pushers", "Push", [](ChatService& s) { return probe(s.pushers().registerPusher(id, {}, id)); }},
        {"unregisterPusher", "pushers", "Push", [](ChatService& s) { return probe(s.pushers().unregisterPusher(id)); }},
        {"watchChats", "chatList", "ChatList", nullptr},
        {"openSavedMessages", "chatList", "ChatList", [](ChatService& s) { return probe(s.chatList().openSavedMessages()); }},
        {"startDirectChat", "chatList", "ChatList", [](ChatService& s) { return probe(s.chatList().startDirectChat(id)); }},
        {"searchPeople", "chatList", "ChatList", [](ChatService& s) { return probe(s.chatList().searchPeople(id)); }},
        {"watchFolders", "folders", "Folders", nullptr},
        {"updateFolders", "folders", "Folders", [](ChatService& s) { return probe(s.folders().updateFolders({})); }},
        {"setPinned", "folders", "Folders", [](ChatService& s) { return probe(s.folders().setPinned(id, {})); }},
        {"reorderPinned", "folders", "Folders", [](ChatService& s) { return probe(s.folders().reorderPinned({})); }},
        {"setArchived", "folders", "Folders", [](ChatService& s) { return probe(s.folders().setArchived(id, {})); }},
        {"watchPinnedMessages", "pinnedMessages", "Pinned", nullptr},
        {"setMessagePinned", "pinnedMessages", "Pinned", [](ChatService& s) { return probe(s.pinnedMessages().setMessagePinned(id, id, {})); }},
        {"unpinAllMessages", "pinnedMessages", "Pinned", [](ChatService& s) { return probe(s.pinnedMessages().unpinAllMessages(id)); }},
        {"markUnread", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().markUnread(id, {})); }},
        {"clearHistory", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().clearHistory(id, {})); }},
        {"linkPreview", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().linkPreview(id)); }},
        {"watchSponsored", "historyMarks", "HistoryMarks", nullptr},
        {"telegramSponsoredSeen", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().telegramSponsoredSeen(id, id)); }},
        {"telegramSponsoredClick", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().telegramSponsoredClick(id, id)); }},
        {"telegramSponsoredReport", "historyMarks", "HistoryMarks", [](ChatService& s) { return probe(s.historyMarks().telegramSponsoredReport(id, id, {})); }},
        {"watchDrafts", "drafts", "Drafts", nullptr},
        {"setDraft", "drafts", "Drafts", [](ChatService& s) { return probe(s.drafts().setDraft(id, {})); }},
        {"deleteChat", "leaving", "Leaving", [](ChatService& s) { return probe(s.leaving().deleteChat(id)); }},
        {"goneChats", "leaving", "Leaving", nullptr},
        {"getProfile", "profile", "Profile", [](ChatService& s) { return probe(s.profile().getProfile(id)); }},
        {"watchOwnProfile", "profile", "Profile", nullptr},
        {"setDisplayName", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setDisplayName(id)); }},
        {"setAbout", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setAbout(id)); }},
        {"setAvatar", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setAvatar({})); }},
        {"profilePhotos", "profile", "Profile", [](ChatService& s) { return probe(s.profile().profilePhotos(id)); }},
        {"setMainProfilePhoto", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setMainProfilePhoto(id)); }},
        {"deleteProfilePhoto", "profile", "Profile", [](ChatService& s) { return probe(s.profile().deleteProfilePhoto(id)); }},
        {"setPresenceSharing", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setPresenceSharing({})); }},
        {"setActive", "profile", "Profile", [](ChatService& s) { return probe(s.profile().setActive({})); }},
        {"watchPresence", "profile", "Profile", nullptr},
        {"getDevices", "profile", "Profile", [](ChatService& s) { return probe(s.profile().getDevices()); }},
        {"renameDevice", "profile", "Profile", [](ChatService& s) { return probe(s.profile().renameDevice(id, id)); }},
        {"endDevice", "profile", "Profile", [](ChatService& s) { return probe(s.profile().endDevice(id)); }},
        {"watchChatDetails", "groups", "Groups", nullptr},
        {"createGroup", "groups", "Groups", [](ChatService& s) { return probe(s.groups().createGroup(id, {}, {})); }},
        {"renameChat", "groups", "Groups", [](ChatService& s) { return probe(s.groups().renameChat(id, id)); }},
        {"setChatAvatar", "groups", "Groups", [](ChatService& s) { return probe(s.groups().setChatAvatar(id, {})); }},
        {"addMember", "groups", "Groups", [](ChatService& s) { return probe(s.groups().addMember(id, id)); }},
        {"removeMember", "groups", "Groups", [](ChatService& s) { return probe(s.groups().removeMember(id, id)); }},
        {"leaveChat", "groups", "Groups", [](ChatService& s) { return probe(s.groups().leaveChat(id)); }},
        {"deleteTelegramChat", "groups", "Groups", [](ChatService& s) { return probe(s.groups().deleteTelegramChat(id, {})); }},
        {"memory", "groups", "Groups", nullptr},
        {"trimMemory", "groups", "Groups", [](ChatService& s) { return probe(s.groups().trimMemory()); }},
        {"setMuted", "mutes", "Mutes", [](ChatService& s) { return probe(s.mutes().setMuted(id, {})); }},
        {"muteFor", "mutes", "Mutes", [](ChatService& s) { return probe(s.mutes().muteFor(id, {})); }},
        {"muteChat", "mutes", "Mutes", [](ChatService& s) { return probe(s.mutes().muteChat(id, {}, {})); }},
        {"checkGroupLink", "ownGroups", "OwnGroups", [](ChatService& s) { return probe(s.ownGroups().checkGroupLink(id)); }},
        {"closeGroupLink", "ownGroups", "OwnGroups", [](ChatService& s) { return probe(s.ownGroups().closeGroupLink(id)); }},
        {"joinGroup", "ownGroups", "OwnGroups", [](ChatService& s) { return probe(s.ownGroups().joinGroup({})); }},
        {"telegramChatInfo", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramChatInfo(id, {})); }},
        {"telegramChatMembers", "telegramGroups", "OwnGroups",
         [](ChatService& s) { return probe(s.telegramGroups().telegramChatMembers(id, 50, TelegramMemberFilter::all, 0, {}, {})); }},
        {"telegramMember", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramMember(id, {id, {}, {}})); }},
        {"telegramAddMembers", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramAddMembers(id, {}, {})); }},
        {"telegramRemoveMember", "telegramGroups", "OwnGroups",
         [](ChatService& s) { return probe(s.telegramGroups().telegramRemoveMember(id, {id, {}, {}}, false, {})); }},
        {"telegramSetAdmin", "telegramGroups", "OwnGroups",
         [](ChatService& s) { return probe(s.telegramGroups().telegramSetAdmin(id, {id, {}, {}}, {}, {}, {})); }},
        {"telegramSetPermissions", "telegramGroups", "OwnGroups",
         [](ChatService& s) { return probe(s.telegramGroups().telegramSetPermissions(id, {}, {}, {})); }},
        {"telegramRestrictMember", "telegramGroups", "OwnGroups",
         [](ChatService& s) { return probe(s.telegramGroups().telegramRestrictMember(id, {id, {}, {}}, {}, {}, {})); }},
        {"telegramEditChat", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramEditChat(id, {}, {}, {})); }},
        {"telegramChatLink", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramChatLink(id)); }},
        {"telegramRevokeLink", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramRevokeLink(id)); }},
        {"telegramMuteChat", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().telegramMuteChat(id, true, {})); }},
        {"bridgeStatus", "telegramGroups", "OwnGroups", [](ChatService& s) { return probe(s.telegramGroups().bridgeStatus(ChatNetwork::whatsapp)); }},
        {"setContactName", "contacts", "Contacts", [](ChatService& s) { return probe(s.contacts().setContactName(id, {})); }},
        {"watchContactNames", "contacts", "Contacts", nullptr},
        {"refreshTelegramContacts", "contacts", "Contacts", [](ChatService& s) { return probe(s.contacts().refreshTelegramContacts()); }},
        {"telegramFolders", "telegramGroups", "", [](ChatService& s) { return probe(s.telegramGroups().telegramFolders(id)); }},
        {"telegramPullFolder", "telegramGroups", "", [](ChatService& s) { return probe(s.telegramGroups().telegramPullFolder(id, id)); }},
        {"setBlocked", "blocking", "Blocking", [](ChatService& s) { return probe(s.blocking().setBlocked(id, {})); }},
        {"watchBlockedUsers", "blocking", "Blocking", nullptr},
        {"setGroupInvites", "privacy", "Privacy", [](ChatService& s) { return probe(s.privacy().setGroupInvites({})); }},
        {"watchGroupInvites", "privacy", "Privacy", nullptr},
        {"watchRatesWidget", "widgets", "Widgets", nullptr},
        {"refreshRatesWidget", "widgets", "Widgets", [](ChatService& s) { return probe(s.widgets().refreshRatesWidget(id)); }},
        {"rateHistory", "widgets", "Widgets", [](ChatService& s) { return probe(s.widgets().rateHistory(id, id, {})); }},
        {"checkUsername", "directory", "Directory", [](ChatService& s) { return probe(s.directory().checkUsername(id)); }},
        {"setUsername", "directory", "Directory", [](ChatService& s) { return probe(s.directory().setUsername(id)); }},
        {"searchUsernames", "directory", "Directory", [](ChatService& s) { return probe(s.directory().searchUsernames(id)); }},
        {"resolveUser", "directory", "Directory", [](ChatService& s) { return probe(s.directory().resolveUser(id)); }},
        {"getIdentities", "directory", "Directory", [](ChatService& s) { return probe(s.directory().getIdentities({})); }},
        {"getOwnIdentity", "directory", "Directory", [](ChatService& s) { return probe(s.directory().getOwnIdentity()); }},
        {"everybody", "directory", "Directory", [](ChatService& s) { return probe(s.directory().everybody()); }},
        {"verifiedPeople", "directory", "Directory", [](ChatService& s) { return probe(s.directory().verifiedPeople()); }},
        {"isAdmin", "admin", "Admin", [](ChatService& s) { return probe(s.admin().isAdmin()); }},
        {"adminSummary", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminSummary()); }},
        {"adminPeople", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminPeople({}, id, {})); }},
        {"adminPerson", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminPerson({})); }},
        {"adminAct", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminAct({}, {})); }},
        {"adminJournal", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminJournal({})); }},
        {"adminLog", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminLog({})); }},
        {"adminServiceAccounts", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminServiceAccounts()); }},
        {"adminSetServiceHidden", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminSetServiceHidden(id, {})); }},
        {"adminSetServiceAvatar", "admin", "Admin", [](ChatService& s) { return probe(s.admin().adminSetServiceAvatar(id, {})); }},
        {"watchMessages", "timeline", "Timeline", nullptr},
        {"loadOlder", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().loadOlder(id)); }},
        {"sendText", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().sendText(id, id, {})); }},
        {"editText", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().editText(id, id, id, {})); }},
        {"forwardMessage", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().forwardMessage(id, id, id)); }},
        {"retrySend", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().retrySend(id, id)); }},
        {"sendAgentCommand", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().sendAgentCommand(id, {})); }},
        {"toggleReaction", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().toggleReaction(id, id, id)); }},
        {"deleteMessage", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().deleteMessage(id, id)); }},
        {"hideMessage", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().hideMessage(id, id)); }},
        {"markRead", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().markRead(id)); }},
        {"markReadUpTo", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().markReadUpTo(id, id)); }},
        {"unreadStart", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().unreadStart(id)); }},
        {"readers", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().readers(id, id)); }},
        {"setTyping", "timeline", "Timeline", [](ChatService& s) { return probe(s.timeline().setTyping(id, {})); }},
        {"loadAvatar", "media", "Media", [](ChatService& s) { return probe(s.media().loadAvatar(id)); }},
        {"loadPicture", "media", "Media", [](ChatService& s) { return probe(s.media().loadPicture(id)); }},
        {"loadMedia", "media", "Media", [](ChatService& s) { return probe(s.media().loadMedia(id)); }},
        {"downloadMedia", "media", "Media", [](ChatService& s) { return probe(s.media().downloadMedia(id)); }},
        {"downloadAttachment", "media", "Media", [](ChatService& s) { return probe(s.media().downloadAttachment(id, id, {})); }},
        {"cancelDownload", "media", "Media", nullptr},
        {"cachedAttachment", "media", "Media", [](ChatService& s) { return probe(s.media().cachedAttachment(id, id)); }},
        {"loadImage", "media", "Media", [](ChatService& s) { return probe(s.media().loadImage(id, id, {}, {})); }},
        {"videoStream", "media", "", [](ChatService& s) { return probe(s.media().videoStream(id, id)); }},
        {"transcribeMedia", "media", "", [](ChatService& s) { return probe(s.media().transcribeMedia(id)); }},
        {"transcribe", "media", "", [](ChatService& s) { return probe(s.media().transcribe(id, id)); }},
        {"mediaCacheSize", "media", "Media", [](ChatService& s) { return probe(s.media().mediaCacheSize()); }},
        {"trimMediaCache", "media", "Media", [](ChatService& s) { return probe(s.media().trimMediaCache({}, {})); }},
        {"clearMediaCache", "media", "Media", [](ChatService& s) { return probe(s.media().clearMediaCache()); }},
        {"sendImage", "media", "Media", [](ChatService& s) { return probe(s.media().sendImage(id, {}, {})); }},
        {"sendFile", "media", "Media", [](ChatService& s) { return probe(s.media().sendFile(id, {}, {})); }},
        {"sendVoice", "media", "Media", [](ChatService& s) { return probe(s.media().sendVoice(id, {}, {}, {}, {})); }},
        {"incomingMessages", "incoming", "Incoming", nullptr},
        {"scheduleText", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().scheduleText(id, id, {}, {}, {}, {}, {})); }},
        {"scheduleFile", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().scheduleFile(id, {}, {}, {})); }},
        {"scheduledMessages", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().scheduledMessages(id)); }},
        {"editScheduledText", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().editScheduledText(id, id, id)); }},
        {"rescheduleMessage", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().rescheduleMessage(id, id, {})); }},
        {"sendScheduledNow", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().sendScheduledNow(id, {})); }},
        {"deleteScheduled", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().deleteScheduled(id, {})); }},
        {"sendContact", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().sendContact(id, {}, {})); }},
        {"sendLocation", "scheduled", "Scheduled", [](ChatService& s) { return probe(s.scheduled().sendLocation(id, {}, {})); }},
        {"searchMessages", "search", "Search", [](ChatService& s) { return probe(s.search().searchMessages(id, id, {}, {})); }},
        {"searchAllMessages", "search", "Search", [](ChatService& s) { return probe(s.search().searchAllMessages(id, {})); }},
        {"messageSince", "search", "Search", [](ChatService& s) { return probe(s.search().messageSince(id, {})); }},
        {"loadShared", "sharedMedia", "SharedMedia", [](ChatService& s) { return probe(s.sharedMedia().loadShared(id, {}, {})); }},
        {"stickerShelf", "stickers", "Stickers", [](ChatService& s) { return probe(s.stickers().stickerShelf()); }},
        {"saveStickerShelf", "stickers", "Stickers", [](ChatService& s) { return probe(s.stickers().saveStickerShelf({})); }},
        {"stickerCatalog", "stickers", "", [](ChatService& s) { return probe(s.stickers().stickerCatalog()); }},
        {"stickerPack", "stickers", "", [](ChatService& s) { return probe(s.stickers().stickerPack(id)); }},
        {"addStickerPack", "stickers", "", [](ChatService& s) { return probe(s.stickers().addStickerPack(id)); }},
        {"animatedEmojiStickers", "stickers", "", [](ChatService& s) { return probe(s.stickers().animatedEmojiStickers()); }},
        {"sendSticker", "stickers", "Stickers", [](ChatService& s) { return probe(s.stickers().sendSticker(id, {}, {})); }},
        {"sendGif", "stickers", "Stickers", [](ChatService& s) { return probe(s.stickers().sendGif(id, {}, {})); }},
        {"gifConfig", "stickers", "", [](ChatService& s) { return probe(s.stickers().gifConfig({})); }},
        {"translate", "stickers", "", [](ChatService& s) { return probe(s.stickers().translate(id, id)); }},
    };
    return table;
}

// A group as the contract hands it out, and the Matrix part behind it
// (empty for a not-built default).
struct GroupView {
    const void* address = nullptr;
    QString part;
};

template <class G>
GroupView viewOf(G& group) {
    QString part;
    if (dynamic_cast<matrix_service::Session*>(&group)) part = QStringLiteral("Session");
    else if (dynamic_cast<matrix_service::Push*>(&group)) part = QStringLiteral("Push");
    else if (dynamic_cast<matrix_service::Mutes*>(&group)) part = QStringLiteral("Mutes");
    else if (dynamic_cast<matrix_service::ChatList*>(&group)) part = QStringLiteral("ChatList");
    else if (dynamic_cast<matrix_service::Leaving*>(&group)) part = QStringLiteral("Leaving");
    else if (dynamic_cast<matrix_service::Contacts*>(&group)) part = QStringLiteral("Contacts");
    else if (dynamic_cast<matrix_service::Timeline*>(&group)) part = QStringLiteral("Timeline");
    else if (dynamic_cast<matrix_service::Profile*>(&group)) part = QStringLiteral("Profile");
    else if (dynamic_cast<matrix_service::Groups*>(&group)) part = QStringLiteral("Groups");
    else if (dynamic_cast<matrix_service::OwnGroups*>(&group)) part = QStringLiteral("OwnGroups");
    else if (dynamic_cast<matrix_service::Folders*>(&group)) part = QStringLiteral("Folders");
    else if (dynamic_cast<matrix_service::Pinned*>(&group)) part = QStringLiteral("Pinned");
    else if (dynamic_cast<matrix_service::Media*>(&group)) part = QStringLiteral("Media");
    else if (dynamic_cast<matrix_service::Incoming*>(&group)) part = QStringLiteral("Incoming");
    else if (dynamic_cast<matrix_service::Stickers*>(&group)) part = QStringLiteral("Stickers");
    else if (dynamic_cast<matrix_service::SharedMedia*>(&group)) part = QStringLiteral("SharedMedia");
    else if (dynamic_cast<matrix_service::Widgets*>(&group)) part = QStringLiteral("Widgets");
    else if (dynamic_cast<matrix_service::Directory*>(&group)) part = QStringLiteral("Directory");
    else if (dynamic_cast<matrix_service::Admin*>(&group)) part = QStringLiteral("Admin");
    else if (dynamic_cast<matrix_service::HistoryMarks*>(&group)) part = QStringLiteral("HistoryMarks");
    else if (dynamic_cast<matrix_service::Drafts*>(&group)) part = QStringLiteral("Drafts");
    else if (dynamic_cast<matrix_service::Blocking*>(&group)) part = QStringLiteral("Blocking");
    else if (dynamic_cast<matrix_service::Privacy*>(&group)) part = QStringLiteral("Privacy");
    else if (dynamic_cast<matrix_service::Scheduled*>(&group)) part = QStringLiteral("Scheduled");
    else if (dynamic_cast<matrix_service::Search*>(&group)) part = QStringLiteral("Search");
    return {&group, part};
}

// The group handed out under that accessor's name; none for an unknown name.
std::optional<GroupView> groupNamed(ChatService& service, const char* name) {
    static const std::map<QString, GroupView (*)(ChatService&)> groups = {
        {QStringLiteral("session"), [](ChatService& c) { return viewOf(c.session()); }},
        {QStringLiteral("pushers"), [](ChatService& c) { return viewOf(c.pushers()); }},
        {QStringLiteral("chatList"), [](ChatService& c) { return viewOf(c.chatList()); }},
        {QStringLiteral("folders"), [](ChatService& c) { return viewOf(c.folders()); }},
        {QStringLiteral("pinnedMessages"), [](ChatService& c) { return viewOf(c.pinnedMessages()); }},
        {QStringLiteral("historyMarks"), [](ChatService& c) { return viewOf(c.historyMarks()); }},
        {QStringLiteral("drafts"), [](ChatService& c) { return viewOf(c.drafts()); }},
        {QStringLiteral("leaving"), [](ChatService& c) { return viewOf(c.leaving()); }},
        {QStringLiteral("profile"), [](ChatService& c) { return viewOf(c.profile()); }},
        {QStringLiteral("groups"), [](ChatService& c) { return viewOf(c.groups()); }},
        {QStringLiteral("mutes"), [](ChatService& c) { return viewOf(c.mutes()); }},
        {QStringLiteral("ownGroups"), [](ChatService& c) { return viewOf(c.ownGroups()); }},
        {QStringLiteral("telegramGroups"), [](ChatService& c) { return viewOf(c.telegramGroups()); }},
        {QStringLiteral("contacts"), [](ChatService& c) { return viewOf(c.contacts()); }},
        {QStringLiteral("blocking"), [](ChatService& c) { return viewOf(c.blocking()); }},
        {QStringLiteral("privacy"), [](ChatService& c) { return viewOf(c.privacy()); }},
        {QStringLiteral("widgets"), [](ChatService& c) { return viewOf(c.widgets()); }},
        {QStringLiteral("directory"), [](ChatService& c) { return viewOf(c.directory()); }},
        {QStringLiteral("admin"), [](ChatService& c) { return viewOf(c.admin()); }},
        {QStringLiteral("timeline"), [](ChatService& c) { return viewOf(c.timeline()); }},
        {QStringLiteral("media"), [](ChatService& c) { return viewOf(c.media()); }},
        {QStringLiteral("incoming"), [](ChatService& c) { return viewOf(c.incoming()); }},
        {QStringLiteral("scheduled"), [](ChatService& c) { return viewOf(c.scheduled()); }},
        {QStringLiteral("search"), [](ChatService& c) { return viewOf(c.search()); }},
        {QStringLiteral("sharedMedia"), [](ChatService& c) { return viewOf(c.sharedMedia()); }},
        {QStringLiteral("stickers"), [](ChatService& c) { return viewOf(c.stickers()); }},
    };
    const auto it = groups.find(QString::fromLatin1(name));
    if (it == groups.end()) return std::nullopt;
    return it->second(service);
}

class ServiceContract : public ServiceFixture {};

TEST_F(ServiceContract, EveryOperationIsListedOnce) {
    ChatService defaults;
    std::set<QString> names;
    for (const auto& op : operations()) {
        EXPECT_TRUE(names.insert(QString::fromLatin1(op.name)).second) << op.name;
        EXPECT_TRUE(groupNamed(defaults, op.group).has_value()) << op.name;
    }
    EXPECT_EQ(names.size(), 163u);
}

TEST_F(ServiceContract, BuiltPartsAnswerThroughTheContract) {
    start();
    login();
    sync(syncAnswer());  // the chats are known, so nothing waits for them
    ChatService& contract = *service;
    ChatService defaults;
    for (const auto& op : operations()) {
        const auto group = groupNamed(contract, op.group);
        ASSERT_TRUE(group.has_value()) << op.name;
        const QString expected = QString::fromLatin1(op.answeredBy);
        if (!expected.isEmpty()) {
            EXPECT_EQ(group->part.toStdString(), expected.toStdString()) << op.name << ": its part is not handed out";
        } else {
            const bool shared = group->address == groupNamed(defaults, op.group)->address;
            EXPECT_TRUE(shared || !group->part.isEmpty()) << op.name << ": answered by something unknown";
        }
        if (!op.call) continue;
        const auto outcome = op.call(contract);
        // Generous: a loaded machine can take seconds; an answer ends the wait at once.
        spinUntil([&] { return outcome->kind != Outcome::pending; }, 10000);
        EXPECT_NE(outcome->kind, Outcome::pending) << op.name << " never ended";
        if (!expected.isEmpty()) {
            EXPECT_NE(outcome->kind, Outcome::notBuilt) << op.name << " is built but not reachable";
        } else {
            EXPECT_TRUE(outcome->kind == Outcome::notBuilt || outcome->kind == Outcome::done)
                << op.name << " answers as if a part were built";
        }
        EXPECT_NE(outcome->error, std::optional<ChatError>(ChatError::signInRejected))
            << op.name << " claims that the signed-in user is signed out";
    }
}

} // namespace
} // namespace tolm::test
