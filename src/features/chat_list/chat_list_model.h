#pragma once
// The chat list screen's rules that need no widget: the tab list with its
// counters, the place of the selected tab, the shown chats with a pending
// pin order, the rows of a page, the search over all chats, where a released
// tab slide goes and how long it takes, and the desktop shortcuts.

#include "base/row_changes.h"
#include "data/folder_rules.h"
#include "data/settings.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tolm::chatlist {

struct RowEntry;

// One tab of a strip.
struct FolderTab {
    QString id;
    QString title;
    int counter = 0;
    bool counterMuted = false;

    bool operator==(const FolderTab&) const = default;
};

inline const QString kAllTab = QStringLiteral("all");

// "All" with the main list's loud unread chats, then one tab per folder (in
// the edited order while tabs are reordered).
std::vector<FolderTab> tabList(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                               const ChatFolders& folders, const ChatKindOf& kind,
                               const std::optional<std::vector<QString>>& tabOrder = std::nullopt);

// The same from the counters the tab contents keep (no pass over the chats).
std::vector<FolderTab> tabList(const AppLocalizations& l10n, const AllTabs& tabs, const ChatFolders& folders,
                               const std::optional<std::vector<QString>>& tabOrder = std::nullopt);

// The selected tab, or "all" when its folder is gone.
QString shownTab(const QString& selected, const ChatFolders& folders);
ChatListPlace placeOf(const QString& tab, const ChatFolders& folders);
TabChats tabChatsOf(const QString& tab, const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                    const ChatKindOf& kind);
// The pinned chats in the pending order when it names exactly them.
TabChats withPinOrder(TabChats chats, const std::optional<std::vector<QString>>& pending);

// The rows of a flat page: pinned then the others. While selecting, pinned
// rows drag when there are at least two of them and the place is no
// Telegram sub-folder; no row has a menu when menus is false.
std::vector<RowEntry> pageRows(const TabChats& chats, const ChatListPlace& place, bool selecting, bool menus = true);
// The same with each row's swipe from the setting (none while selecting).
std::vector<RowEntry> pageRows(const TabChats& chats, const ChatListPlace& place, bool selecting, ChatSwipe setting,
                               const std::function<bool(const ChatSummary&)>& canArchive);

using tolm::placesBefore;

// The row at one place of a flat page while nothing is selected: the one
// pageRows gives there.
RowEntry pageRow(const TabChats& chats, const ChatListPlace& place, ChatSwipe setting,
                 const std::function<bool(const ChatSummary&)>& canArchive, std::size_t at);

// Every chat that is no forum topic whose shown title holds the query
// (case folded); an empty query lists them all.
std::vector<ChatSummaryPtr> searchChats(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                        const QString& query);

// Whether the pages slide with a horizontal drag.
bool slideBound(bool searchOpen, bool selecting, bool ordering, std::size_t tabCount, ChatSwipe swipe,
                const QString& selectedTab);

// A released slide: whether it completes, where the slider goes and in how
// many milliseconds. x: the slider's value; v: the release velocity in
// logical px/s; ratio: device pixels per logical pixel.
struct SlideRelease {
    bool complete = false;
    double target = 0;
    int durationMs = 0;

    bool operator==(const SlideRelease&) const = default;
};
SlideRelease slideRelease(double width, double x, double v, double ratio, bool caught);
// The ease-out quintic curve of a released slide.
double quinticOut(double t);

// The neighbour a drag moves toward, or none at the ends (value: the
// slider's value after the move; negative brings the next tab in).
std::optional<QString> slideNeighbour(const std::vector<QString>& tabIds, const QString& selected, double value);

// The chats chosen for the selection bar: the selected ids in selection
// order that still have a chat in the feed.
std::vector<ChatSummaryPtr> chosenOf(const std::vector<ChatSummaryPtr>& chats, const std::vector<QString>& selected);

using tolm::canClearHistory;
using tolm::canDeleteChat;

// What the selection bar offers for the chosen chats: its buttons and the
// entries of its More menu, by element key, in order.
struct SelectionOffers {
    bool anyMuted = false;
    bool unarchiveMode = false;
    bool allPinned = false;
    bool allOnMain = false;
    std::vector<QString> buttons;  // "menu-pin", "menu-mute", "menu-archive", "menu-delete"
    std::vector<QString> more;     // "menu-archive", "menu-pin", "menu-add-to-folder", ...

    bool operator==(const SelectionOffers&) const = default;
};
struct SelectionInputs {
    ChatListPlace place;
    const ChatFolders* folders = nullptr;
    bool tabsShown = false;       // the list has folder tabs
    std::size_t shownCount = 0;   // rows of the shown tab
    bool archiveScreen = false;
    std::function<bool(const ChatSummary&)> canArchive;
};
SelectionOffers selectionOffers(const std::vector<ChatSummaryPtr>& chosen, const SelectionInputs& inputs);

// A row's one swipe action.
enum class RowSwipe { none, archive, unarchive, pin, unpin, read, unread, mute, unmute, delete_ };
RowSwipe rowSwipe(ChatSwipe setting, const ChatListPlace& place, const ChatSummary& chat,
                  const std::function<bool(const ChatSummary&)>& canArchive);
// The tab without the chats leaving it by a swipe; ids of chats the tab no
// longer holds leave the set.
TabChats withoutLeaving(TabChats chats, std::set<QString>& leaving);

// The names line of the archive row: titles in archive order (line breaks
// as spaces) until the running length passes 150; unread chats marked.
struct ArchiveName {
    QString text;
    bool unread = false;
    bool operator==(const ArchiveName&) const = default;
};
std::vector<ArchiveName> archiveNames(const AppLocalizations& l10n, const TabChats& archive);
// The desktop row's names: newest first (undated last, ties in archive
// order), at most 8, never leaving a rest of exactly one; the rest count.
struct DesktopArchiveNames {
    int rest = 0;
    std::vector<ChatSummaryPtr> chats;
};
DesktopArchiveNames desktopArchiveNames(const std::vector<ChatSummaryPtr>& archive);
// The desktop names line as pieces: the names, set into "… and N more
// chats" when some are left out.
std::vector<ArchiveName> desktopArchiveLine(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& archive);
// Unread archived chats (chats, not messages).
int archiveUnread(const TabChats& archive);

// The entries of a tab's menu, by key: "tab-menu-reorder" (two folders or
// more), "tab-menu-edit" (not the assistant's), "tab-menu-mute" (a folder
// with chats), "tab-menu-read" (something unread), "tab-menu-delete" (a
// folder).
std::vector<QString> tabMenuEntries(const QString& tab, const ChatFolders& folders, const TabChats& chats);
// Mute all when some chat of the tab is loud, else unmute all.
bool tabSomeLoud(const TabChats& chats);

// What a desktop key asks for.
struct KeyAction {
    enum class Kind { none, step, tab, read, contacts, lock, saved, tabAt, archive };
    Kind kind = Kind::none;
    // The step, the tab step, or the position from 1 (8: the last tab; with
    // one tab, the pinned chat at that position).
    int value = 0;

    bool operator==(const KeyAction&) const = default;
};
struct KeyPress {
    int key = 0;  // Qt::Key
    bool command = false;
    bool option = false;
    bool shift = false;
    bool repeat = false;
};
KeyAction keyAction(const KeyPress& press);

// The chat that a step from the open chat opens, or none (no wrapping).
std::optional<QString> steppedChat(const TabChats& shown, const std::optional<QString>& open, int step);

} // namespace tolm::chatlist
