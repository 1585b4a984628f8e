#pragma once
// Which chats each tab of the chat list shows and in what order: the main
// list ("all"), a folder, and the archive of either; the unread counters of
// the tabs and the bottom bar; where a pin counts (the list place); the main
// list's sections by network. Pure functions of the chat-list rows and the
// shown folder set, recomputed on every change of either.

#include "data/chat_folders.h"
#include "base/row_changes.h"
#include "data/models.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <optional>
#include <vector>

namespace tolm {

using ChatKindOf = std::function<FolderChatType(const ChatSummary&)>;

// A chat's kind: saved messages are contacts, non-direct chats groups, the
// official account and the assistant bots, other direct chats contacts on
// the own network and non-contacts on the bridged ones.
FolderChatType kindOf(const ChatSummary& chat, const ServiceAccountIds& ids);
ChatKindOf kindsFor(ServiceAccountIds ids);

// Rows that stand for one topic of a forum take part in no list.
inline bool isTopicRow(const ChatSummary& chat) { return chat.forumId.has_value(); }
inline bool isUnread(const ChatSummary& chat) { return chat.unreadCount >= 1 || chat.markedUnread; }
// Saved messages cannot be deleted; a forum and a topic row have no one history to clear.
inline bool canDeleteChat(const ChatSummary& chat) { return !chat.isSaved && !chat.isTelegramSaved; }
inline bool canClearHistory(const ChatSummary& chat) { return !chat.isForum && !isTopicRow(chat); }

// The inclusion rule of one folder, made once per pass.
class FolderRule {
public:
    FolderRule(const ChatFolder& folder, ChatKindOf kind);
    bool includes(const ChatSummary& chat, bool archive = false) const;
    const ChatFolder& folder() const { return folder_; }

private:
    const ChatFolder& folder_;
    ChatKindOf kind_;
    std::vector<QString> chats_;     // sorted
    std::vector<QString> excluded_;  // sorted
    std::optional<ChatNetwork> network_;
    bool isPreset_ = false;
};

bool folderIncludes(const ChatFolder& folder, const ChatSummary& chat, const ChatKindOf& kind);

// The chats of one tab: pinned (pin order) and the others (newest first).
struct TabChats {
    std::vector<ChatSummaryPtr> pinned;
    std::vector<ChatSummaryPtr> others;

    std::vector<ChatSummaryPtr> all() const;
    std::size_t length() const { return pinned.size() + others.size(); }
    bool isEmpty() const { return pinned.empty() && others.empty(); }
    bool operator==(const TabChats&) const = default;
};

bool pinnedOnMain(const ChatSummary& chat);
bool onMainList(const ChatSummary& chat, const ChatFolders& folders);
TabChats mainTab(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders);
// A bridged chat whose network is not shown on the main list as a whole.
bool mainPickable(const ChatSummary& chat, const ChatFolders& folders);
TabChats folderTab(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind);
// The archive: every archived chat with all, those the folder takes with a
// folder (none when it keeps its archived chats itself), else the own
// network's archived chats.
TabChats archiveTab(const std::vector<ChatSummaryPtr>& chats, bool all = false, const ChatFolder* folder = nullptr,
                    const ChatKindOf& kind = {});

// The pinned rows (first 100 by pin order) and the rest by date.
TabChats withOwnPins(const std::vector<ChatSummaryPtr>& chats,
                     const std::function<bool(const ChatSummary&)>& isPinned = {});

// Counters: unread chats that are not muted (bar, main list); unread chats of
// a folder, muted ones included.
int unreadForBar(const std::vector<ChatSummaryPtr>& chats);
int unreadOnMain(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders);
int unreadInFolder(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind);
bool unreadOnlyMuted(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind);

// Every tab at once: the main list and each folder, with their counters.
// Sorts by date once for all tabs, so a change of one chat costs one pass.
struct AllTabs {
    TabChats main;
    int mainUnread = 0;
    struct Folder {
        QString id;
        TabChats chats;
        int unread = 0;
        int unreadUnmuted = 0;
        bool onlyMuted = false;
        bool operator==(const Folder&) const = default;
    };
    std::vector<Folder> folders;  // in folder order
    bool operator==(const AllTabs&) const = default;
};
AllTabs allTabs(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders, const ChatKindOf& kind);

// Every tab kept up to date across new lists of chats: when the folder set
// is the same and only a few rows changed (new row objects, rows gone), only
// those rows are taken out of and put into each tab, and each tab's page
// tells where they left and came; anything else is worked out whole. The
// result always equals allTabs of the same input.
class TabContents {
public:
    explicit TabContents(ChatKindOf kind);
    // A new list, compared with the one before it.
    const AllTabs& update(std::shared_ptr<const std::vector<ChatSummaryPtr>> chats, const ChatFolders& folders);
    // A new list whose producer told what changed: the rows that left it
    // (with the old objects of changed rows) and the rows that came (with
    // their new objects). Only those rows are looked at.
    const AllTabs& update(const std::vector<ChatSummaryPtr>& chats, const std::vector<ChatSummaryPtr>& added,
                          const std::vector<ChatSummaryPtr>& removed, const ChatFolders& folders);
    const AllTabs& tabs() const { return tabs_; }
    // What the last update changed on the main list's page and on a
    // folder's page (pinned rows, then the others); none after a pass that
    // worked everything out.
    const RowChanges* mainChanges() const { return changesKnown_ ? &changes_.front() : nullptr; }
    const RowChanges* folderChanges(const QString& id) const;
    // Passes that worked everything out (for tests and benchmarks).
    int wholePasses() const { return wholePasses_; }

private:
    void whole(const std::vector<ChatSummaryPtr>& chats);
    bool patch(const std::vector<ChatSummaryPtr>& chats, const std::vector<ChatSummaryPtr>& added,
               const std::vector<ChatSummaryPtr>& removed);

    ChatKindOf kind_;
    // The list the comparing update saw last (none after a told change).
    std::shared_ptr<const std::vector<ChatSummaryPtr>> chats_;
    std::optional<ChatFolders> folders_;
    AllTabs tabs_;
    bool patchable_ = false;  // no tab is near its pin limit
    std::unordered_set<const ChatSummary*> known_;
    // main, then each folder in folder order
    std::vector<RowChanges> changes_;
    bool changesKnown_ = false;
    int wholePasses_ = 0;
};

// The place one chat list shows, and which pins count there.
struct ChatListPlace {
    std::optional<ChatFolder> folder;          // a folder tab
    std::optional<ChatFolders> sections;       // the main list divided by network
    bool archive = false;
    std::optional<ChatFolder> telegramFolder;  // a Telegram folder sub-tab

    bool pins(const ChatSummary& chat) const;
    // The chats' own tags order the pins (else the folder's list does).
    bool ownPins() const;
    bool isUndividedMain() const { return !folder && !archive && !sections && !telegramFolder; }
};

// One section of the main list divided by network.
struct MainSection {
    QString id;  // "vantor", "telegram", ... or an account folder's id
    ChatNetwork network = ChatNetwork::vantor;
    QString title;
    std::vector<ChatSummaryPtr> chats;  // pinned, then the others
    std::vector<ChatSummaryPtr> pinned;

    std::vector<ChatSummaryPtr> others() const;
    int unread() const;
    bool hasMention() const;
    bool unreadOnlyMuted() const;
};

QString networkSectionId(ChatNetwork network);
QString networkTitle(ChatNetwork network);
std::vector<MainSection> mainSections(const TabChats& tab, const ChatFolders& folders);
std::vector<QString> mainSectionOrder(const std::vector<QString>& ids, const std::vector<QString>& kept);

} // namespace tolm
