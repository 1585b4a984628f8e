/*
 * Works out what the chat list shows and offers from plain chats, folders and settings, without
 * touching widgets or the service. A tab id leads to its chats through tabChatsOf and to its place
 * through placeOf; withoutLeaving and withPinOrder adjust those chats, and pageRows or pageRow
 * turns them into row entries with their swipes. Further functions decide the selection's
 * commands, the archive line, the slide between tabs and the keyboard actions. No chat state is
 * kept between calls, and withoutLeaving is the one function that writes to an argument.
 */
#include "features/chat_list/chat_list_model.h"

#include "data/folder_texts.h"
#include "data/settings.h"
#include "features/chat_list/chat_rows_view.h"
#include "widgets/texts/chat_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace tolm::chatlist {

// The main tab stands first, and its counter is never drawn as muted. A given tabOrder replaces
// the folders' own order for this list only; the set passed in stays as it is.
std::vector<FolderTab> tabList(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                               const ChatFolders& folders, const ChatKindOf& kind,
                               const std::optional<std::vector<QString>>& tabOrder) {
    std::vector<FolderTab> tabs;
    tabs.push_back({kAllTab, l10n.text("chatListTabAll"), unreadOnMain(chats, folders), false});
    const ChatFolders ordered = tabOrder ? folders.reordered(*tabOrder) : folders;
    for (const ChatFolder& folder : ordered.folders)
        tabs.push_back({folder.id, folderName(l10n, folder), unreadInFolder(chats, folder, kind),
                        unreadOnlyMuted(chats, folder, kind)});
    return tabs;
}

// Takes counters worked out beforehand instead of going through the chats. They are matched by
// folder id, not by position, so reordering cannot mix them up; a folder without a count shows 0.
std::vector<FolderTab> tabList(const AppLocalizations& l10n, const AllTabs& all, const ChatFolders& folders,
                               const std::optional<std::vector<QString>>& tabOrder) {
    std::vector<FolderTab> tabs;
    tabs.push_back({kAllTab, l10n.text("chatListTabAll"), all.mainUnread, false});
    const ChatFolders ordered = tabOrder ? folders.reordered(*tabOrder) : folders;
    for (const ChatFolder& folder : ordered.folders) {
        FolderTab tab{folder.id, folderName(l10n, folder), 0, false};
        for (const AllTabs::Folder& counted : all.folders)
            if (counted.id == folder.id) {
                tab.counter = counted.unread;
                tab.counterMuted = counted.onlyMuted;
            }
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

// A selected folder may have been deleted since, so an id the set does not know falls back to the
// main tab.
QString shownTab(const QString& selected, const ChatFolders& folders) {
    if (selected == kAllTab || !folders.folder(selected)) return kAllTab;
    return selected;
}

// An unknown tab id is treated as the main list, just as in tabChatsOf, so the place and the chats
// of one id always belong together. sections is filled only for a main list divided by network; a
// folder never gets it.
ChatListPlace placeOf(const QString& tab, const ChatFolders& folders) {
    ChatListPlace place;
    if (const ChatFolder* folder = tab == kAllTab ? nullptr : folders.folder(tab)) {
        place.folder = *folder;
    } else if (folders.divideMainByNetwork) {
        place.sections = folders;
    }
    return place;
}

TabChats tabChatsOf(const QString& tab, const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                    const ChatKindOf& kind) {
    if (const ChatFolder* folder = tab == kAllTab ? nullptr : folders.folder(tab))
        return folderTab(chats, *folder, kind);
    return mainTab(chats, folders);
}

// Shows a pin order that is still pending, but only if it is an exact rearrangement of the present
// pins. Pins A, B, C with pending C, A, B come out as C, A, B. Pending A, B fails on the size, and
// A, A, B passes the size and lookup tests but has only two distinct ids. In both cases the chats
// come back unchanged.
TabChats withPinOrder(TabChats chats, const std::optional<std::vector<QString>>& pending) {
    if (!pending || pending->size() != chats.pinned.size()) return chats;
    std::vector<ChatSummaryPtr> ordered;
    ordered.reserve(pending->size());
    for (const QString& id : *pending) {
        const auto it = std::find_if(chats.pinned.begin(), chats.pinned.end(),
                                     [&](const ChatSummaryPtr& c) { return c->id == id; });
        // The order names a chat that is no longer pinned, so it is out of date as a whole.
        // chats.pinned has not been touched yet and can be returned as it is.
        if (it == chats.pinned.end()) return chats;
        ordered.push_back(*it);
    }
    // A repeated id would drop a chat.
    std::set<QString> seen(pending->begin(), pending->end());
    if (seen.size() != pending->size()) return chats;
    chats.pinned = std::move(ordered);
    return chats;
}

std::vector<RowEntry> pageRows(const TabChats& chats, const ChatListPlace& place, bool selecting, bool menus) {
    // Dragging needs a selection and at least two pins to swap, and is off in a Telegram folder.
    // Pinned rows that can be dragged give up their menu, so the two gestures never meet on one
    // row.
    const bool drag = selecting && chats.pinned.size() >= 2 && !place.telegramFolder;
    std::vector<RowEntry> rows;
    rows.reserve(chats.length());
    int index = 0;
    for (const ChatSummaryPtr& chat : chats.pinned)
        rows.push_back(RowEntry{chat, true, drag, menus && !drag, index++});
    // Rows below the pins carry index -1, while pinned rows count up from 0, so the index doubles
    // as the position in the pin order.
    for (const ChatSummaryPtr& chat : chats.others) rows.push_back(RowEntry{chat, false, false, menus, -1});
    return rows;
}

std::vector<RowEntry> pageRows(const TabChats& chats, const ChatListPlace& place, bool selecting, ChatSwipe setting,
                               const std::function<bool(const ChatSummary&)>& canArchive) {
    std::vector<RowEntry> rows = pageRows(chats, place, selecting);
    // During a selection the rows keep their default swipe, so the swipe setting has no effect
    // there.
    if (!selecting)
        for (RowEntry& r : rows) {
            r.swipe = rowSwipe(setting, place, *r.chat, canArchive);
            r.inArchive = place.archive;
        }
    return rows;
}

// Builds one row by its position without making the whole list. Positions run through the pins
// first: with 2 pins, at 1 is the second pin and at 3 is others[1]. at must be smaller than the
// two lists together; it is not checked here.
RowEntry pageRow(const TabChats& chats, const ChatListPlace& place, ChatSwipe setting,
                 const std::function<bool(const ChatSummary&)>& canArchive, std::size_t at) {
    const bool pinned = at < chats.pinned.size();
    RowEntry row{pinned ? chats.pinned[at] : chats.others[at - chats.pinned.size()], pinned, false, true,
                 pinned ? static_cast<int>(at) : -1};
    row.swipe = rowSwipe(setting, place, *row.chat, canArchive);
    row.inArchive = place.archive;
    return row;
}

RowSwipe rowSwipe(ChatSwipe setting, const ChatListPlace& place, const ChatSummary& chat,
                  const std::function<bool(const ChatSummary&)>& canArchive) {
    // In the archive the swipe setting is ignored, and each row can only be brought back.
    if (place.archive) return RowSwipe::unarchive;
    switch (setting) {
    case ChatSwipe::pin: return place.pins(chat) ? RowSwipe::unpin : RowSwipe::pin;
    case ChatSwipe::read:
        if (isUnread(chat)) return RowSwipe::read;
        // A read chat offers the opposite action, except for a topic row, which cannot be marked
        // unread and so has no swipe.
        return isTopicRow(chat) ? RowSwipe::none : RowSwipe::unread;
    case ChatSwipe::archive:
        // Archiving by swipe is offered outside folders only, which leaves the gesture free for
        // slideBound there. An empty canArchive counts as a yes for every chat.
        return !place.folder && (!canArchive || canArchive(chat)) ? RowSwipe::archive : RowSwipe::none;
    case ChatSwipe::mute: return chat.isMuted ? RowSwipe::unmute : RowSwipe::mute;
    case ChatSwipe::delete_: return canDeleteChat(chat) ? RowSwipe::delete_ : RowSwipe::none;
    // With this setting a sideways drag moves between tabs, so the rows themselves must not take
    // it.
    case ChatSwipe::folders: return RowSwipe::none;
    }
    return RowSwipe::none;
}

// Hides chats that are on their way out and tidies the caller's set along the way. With leaving A
// and B, and A and C in the list, the set shrinks to A and the result holds only C.
TabChats withoutLeaving(TabChats chats, std::set<QString>& leaving) {
    if (leaving.empty()) return chats;
    std::set<QString> present;
    for (const auto& c : chats.pinned) present.insert(c->id);
    for (const auto& c : chats.others) present.insert(c->id);
    // An id whose chat has gone from the list is forgotten, so the same chat is not hidden if it
    // comes back later. erase returns the next iterator, which keeps the loop valid.
    for (auto it = leaving.begin(); it != leaving.end();) it = present.count(*it) ? std::next(it) : leaving.erase(it);
    // True for the chats that are still leaving; erase_if removes exactly these.
    const auto keep = [&](const ChatSummaryPtr& c) { return leaving.count(c->id) > 0; };
    std::erase_if(chats.pinned, keep);
    std::erase_if(chats.others, keep);
    return chats;
}

// Finds the query anywhere in the shown title, ignoring case, so "an" finds "Dana". An empty query
// gives every chat but the topic rows, in the order received.
std::vector<ChatSummaryPtr> searchChats(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& chats,
                                        const QString& query) {
    const QString folded = query.toLower();
    std::vector<ChatSummaryPtr> out;
    for (const ChatSummaryPtr& chat : chats) {
        if (isTopicRow(*chat)) continue;
        if (folded.isEmpty() || chatTitle(l10n, *chat).toLower().contains(folded)) out.push_back(chat);
    }
    return out;
}

// Tells whether a sideways drag moves between tabs. Besides the folders setting this holds for the
// archive setting inside a folder, where rowSwipe gives the rows no swipe and the drag would
// otherwise do nothing.
bool slideBound(bool searchOpen, bool selecting, bool ordering, std::size_t tabCount, ChatSwipe swipe,
                const QString& selectedTab) {
    if (searchOpen || selecting || ordering || tabCount < 2) return false;
    return swipe == ChatSwipe::folders || (swipe == ChatSwipe::archive && selectedTab != kAllTab);
}

// Runs from 0 to 1, fast at first and slow at the end: at t = 0.5, u is -0.5 and the result 1 -
// 0.03125 = 0.96875. Values of t outside 0 to 1 are clamped to the ends.
double quinticOut(double t) {
    const double u = std::clamp(t, 0.0, 1.0) - 1;
    return 1 + u * u * u * u * u;
}

// Decides whether a released slide goes on to the neighbour or back, and how long that takes. x is
// the offset at release and v its velocity, both signed. ratio scales the speed for the decision
// only, not for the duration.
SlideRelease slideRelease(double width, double x, double v, double ratio, bool caught) {
    const double speed = std::abs(v) * ratio;
    bool back;
    // A slide that was not caught goes on from a third of the width, or at high speed in either
    // direction. A caught one follows its direction when fast, so x = -100 with v above 0 goes
    // back; when slow, half the width decides.
    if (!caught) back = !(std::abs(x) >= width / 3 || speed >= 3500);
    else if (speed > 1500) back = x < 0 ? v > 0 : v < 0;
    else back = std::abs(x) < width / 2;
    const double d = back ? std::abs(x) : width - std::abs(x);
    int duration;
    // The test also keeps the division by v away from zero. With width 400, x = -200 and v =
    // -2000, d is 200, f is 0.5 and the sine 0, so distance is 200 and the duration 4 * 100 = 400
    // ms.
    if (std::abs(v) > 0) {
        const double half = width / 2;
        const double f = std::min(1.0, width > 0 ? d / width : 1.0);
        const double distance = half + half * std::sin((f - 0.5) * 0.3 * std::numbers::pi / 2);
        duration = 4 * static_cast<int>(std::lround(1000 * distance / std::abs(v)));
    } else {
        // Without velocity the time grows with the distance left, from 100 ms for none to 200 ms
        // for a full width; the clamp below lifts the short ones to 150.
        duration = static_cast<int>(std::lround(((width > 0 ? d / width : 0) + 1) * 100));
    }
    SlideRelease out;
    out.complete = !back;
    out.durationMs = std::clamp(duration, 150, 600);
    out.target = back ? 0 : (x < 0 ? -width : width);
    return out;
}

// A negative value moves towards the next tab, a positive one towards the previous. With tabs all,
// a, b and a selected, -0.2 gives b and 0.2 gives all. At rest, past either end or with an unknown
// selected tab there is no neighbour.
std::optional<QString> slideNeighbour(const std::vector<QString>& tabIds, const QString& selected, double value) {
    if (value == 0) return std::nullopt;
    const auto it = std::find(tabIds.begin(), tabIds.end(), selected);
    if (it == tabIds.end()) return std::nullopt;
    const auto index = (it - tabIds.begin()) + (value < 0 ? 1 : -1);
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(tabIds.size())) return std::nullopt;
    return tabIds[static_cast<std::size_t>(index)];
}

// Returns the chats in the order they were selected, not in list order, and ChatCommands::pinChats
// keeps that order. Ids that have left the list are dropped, so the result can be shorter than the
// selection.
std::vector<ChatSummaryPtr> chosenOf(const std::vector<ChatSummaryPtr>& chats, const std::vector<QString>& selected) {
    std::unordered_map<QString, ChatSummaryPtr> byId;
    byId.reserve(chats.size());
    for (const ChatSummaryPtr& c : chats) byId.emplace(c->id, c);
    std::vector<ChatSummaryPtr> out;
    for (const QString& id : selected)
        if (const auto it = byId.find(id); it != byId.end()) out.push_back(it->second);
    return out;
}


SelectionOffers selectionOffers(const std::vector<ChatSummaryPtr>& chosen, const SelectionInputs& in) {
    const auto any = [&](auto rule) { return std::any_of(chosen.begin(), chosen.end(), [&](const auto& c) { return rule(*c); }); };
    // Gives false for an empty choice, where all_of would give true, so that no command is offered
    // on nothing.
    const auto every = [&](auto rule) {
        return !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [&](const auto& c) { return rule(*c); });
    };
    const ChatFolders noFolders;
    const ChatFolders& folders = in.folders ? *in.folders : noFolders;
    ChatListPlace place = in.place;
    // The archive screen replaces the place it was given by a plain archive place, so the pin and
    // archive states below do not depend on a tab.
    if (in.archiveScreen) place = ChatListPlace{std::nullopt, std::nullopt, true, std::nullopt};
    SelectionOffers o;
    o.anyMuted = any([](const ChatSummary& c) { return c.isMuted; });
    o.unarchiveMode = place.archive || any([](const ChatSummary& c) { return c.isArchived; });
    // One chat that can be archived is enough, since ChatCommands::archiveChats leaves the others
    // out by itself.
    const bool archiveOffered =
        o.unarchiveMode || any([&](const ChatSummary& c) { return in.canArchive ? in.canArchive(c) : true; });
    o.allPinned = every([&](const ChatSummary& c) { return place.pins(c); });
    const bool allDeletable = every(canDeleteChat);
    const bool anyUnread = any([](const ChatSummary& c) { return isUnread(c); });
    // Read and unread are never offered together: a single unread chat gives "menu-read", and only
    // a choice without any can be marked unread.
    const bool unreadOffered = !anyUnread && any([](const ChatSummary& c) { return !isTopicRow(c); });
    const bool allClearable = every(canClearHistory);
    const bool addOffered = in.archiveScreen || !place.folder;
    // Offered only while some of the shown chats stay unchosen: 4 of 5 can be taken out of the
    // folder, 5 of 5 cannot.
    const bool removeOffered = !in.archiveScreen && place.folder && chosen.size() < in.shownCount;
    const bool mainOffered = every([&](const ChatSummary& c) { return mainPickable(c, folders); });
    // One chat missing from the main list makes this false, and "menu-to-main" then adds instead
    // of removing.
    o.allOnMain = mainOffered && every([&](const ChatSummary& c) {
                      return std::find(folders.mainChats.begin(), folders.mainChats.end(), c.id) != folders.mainChats.end();
                  });
    const QString pin = QStringLiteral("menu-pin"), archive = QStringLiteral("menu-archive");
    // Pin and archive trade places. With tabs shown archive is a button and pin goes under more;
    // without tabs, or on the archive screen, it is the other way round. The conditions exclude
    // each other, so neither key can appear twice. The keys are those that ChatCommands::run
    // understands.
    if (in.archiveScreen || !in.tabsShown) o.buttons.push_back(pin);
    o.buttons.push_back(QStringLiteral("menu-mute"));
    if (!in.archiveScreen && in.tabsShown && archiveOffered) o.buttons.push_back(archive);
    if (allDeletable) o.buttons.push_back(QStringLiteral("menu-delete"));
    if (in.archiveScreen || (!in.tabsShown && archiveOffered)) o.more.push_back(archive);
    if (!in.archiveScreen && in.tabsShown) o.more.push_back(pin);
    if (addOffered) o.more.push_back(QStringLiteral("menu-add-to-folder"));
    if (removeOffered) o.more.push_back(QStringLiteral("menu-remove-from-folder"));
    if (mainOffered) o.more.push_back(QStringLiteral("menu-to-main"));
    if (anyUnread) o.more.push_back(QStringLiteral("menu-read"));
    if (unreadOffered) o.more.push_back(QStringLiteral("menu-unread"));
    if (allClearable) o.more.push_back(QStringLiteral("menu-clear"));
    return o;
}

namespace {

QString oneLine(QString title) {
    // The pair \r\n stands first so that it becomes one space; with \r first it would turn into
    // two.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
    return title.replace(breaks, QStringLiteral(" "));
}

} // namespace

std::vector<ArchiveName> archiveNames(const AppLocalizations& l10n, const TabChats& archive) {
    std::vector<ArchiveName> out;
    qsizetype total = 0;
    for (const ChatSummaryPtr& chat : archive.all()) {
        // The length is tested before a title is added, so the one that crosses the limit is still
        // taken whole. Titles of 100, 60 and 20 characters bring total to 102 and then 164, and
        // the third is left out.
        if (total > 150) break;
        const QString title = oneLine(chatTitle(l10n, *chat));
        // The separator belongs to the piece that follows it, so joining the pieces gives the
        // whole line and the first has no leading comma.
        out.push_back({out.empty() ? title : QStringLiteral(", ") + title, isUnread(*chat)});
        total += title.size() + 2;
    }
    return out;
}

DesktopArchiveNames desktopArchiveNames(const std::vector<ChatSummaryPtr>& archive) {
    std::vector<ChatSummaryPtr> sorted = archive;
    // Newest first, with undated chats at the end. The sort is stable, so chats with equal dates,
    // or with none, keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChatSummaryPtr& a, const ChatSummaryPtr& b) {
        const auto da = a->sortDate(), db = b->sortDate();
        if (da && db) return *da > *db;
        return da.has_value() && !db.has_value();
    });
    DesktopArchiveNames out;
    const std::size_t taken = std::min<std::size_t>(8, sorted.size());
    out.chats.assign(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(taken));
    // Avoids a remainder of one. With 9 chats, 8 are taken and 1 would be left, so one more is
    // dropped and 7 names stand beside a rest of 2. With 8 chats there is no rest, and with 10 it
    // is 2 already.
    if (out.chats.size() > 1 && archive.size() == out.chats.size() + 1) out.chats.pop_back();
    out.rest = static_cast<int>(archive.size() - out.chats.size());
    return out;
}

std::vector<ArchiveName> desktopArchiveLine(const AppLocalizations& l10n, const std::vector<ChatSummaryPtr>& archive) {
    const DesktopArchiveNames names = desktopArchiveNames(archive);
    std::vector<ArchiveName> pieces;
    for (const ChatSummaryPtr& chat : names.chats) {
        const QString title = oneLine(chatTitle(l10n, *chat));
        pieces.push_back({pieces.empty() ? title : QStringLiteral(", ") + title, isUnread(*chat)});
    }
    if (names.rest <= 0 || pieces.empty()) return pieces;
    // The mark holds the place of the names in the translated sentence, which is then split into
    // the text before and after them. Each language can so put the names where it needs them, and
    // the pieces keep their own unread flags.
    const QString mark(QChar(0xFFFC));
    const QStringList parts = l10n.archiveDesktopMore(mark, names.rest).split(mark);
    std::vector<ArchiveName> out;
    if (!parts.value(0).isEmpty()) out.push_back({parts.value(0), false});
    out.insert(out.end(), pieces.begin(), pieces.end());
    // A sentence that ends with the names has nothing after the mark, and no empty piece is added
    // for it.
    if (parts.size() > 1 && !parts.value(1).isEmpty()) out.push_back({parts.value(1), false});
    return out;
}

// Counts chats, not messages: a chat with 12 unread messages adds 1.
int archiveUnread(const TabChats& archive) {
    int n = 0;
    for (const auto& c : archive.pinned) n += isUnread(*c) ? 1 : 0;
    for (const auto& c : archive.others) n += isUnread(*c) ? 1 : 0;
    return n;
}

// False for an empty tab as well as for one where every chat is muted.
bool tabSomeLoud(const TabChats& chats) {
    const auto all = chats.all();
    return std::any_of(all.begin(), all.end(), [](const ChatSummaryPtr& c) { return !c->isMuted; });
}

// Entries appear in the order they are pushed. Reordering needs two folders, muting and deleting
// need a folder that still exists, and marking as read only needs an unread chat, so the main tab
// can have it too.
std::vector<QString> tabMenuEntries(const QString& tab, const ChatFolders& folders, const TabChats& chats) {
    const bool folder = tab != kAllTab && folders.folder(tab) != nullptr;
    const auto all = chats.all();
    std::vector<QString> out;
    if (folders.folders.size() >= 2) out.push_back(QStringLiteral("tab-menu-reorder"));
    if (tab != QLatin1String("agent")) out.push_back(QStringLiteral("tab-menu-edit"));
    if (folder && !all.empty()) out.push_back(QStringLiteral("tab-menu-mute"));
    if (std::any_of(all.begin(), all.end(), [](const ChatSummaryPtr& c) { return isUnread(*c); }))
        out.push_back(QStringLiteral("tab-menu-read"));
    if (folder) out.push_back(QStringLiteral("tab-menu-delete"));
    return out;
}

// The checks run from the most specific to the most general. Steps and tab changes come first
// because they may repeat while the key is held; everything after them must be a single press.
KeyAction keyAction(const KeyPress& p) {
    using K = KeyAction::Kind;
    const bool down = p.key == Qt::Key_Down, up = p.key == Qt::Key_Up;
    if ((p.option && !p.command && (down || up)) ||
        (p.command && !p.option && (p.key == Qt::Key_PageDown || p.key == Qt::Key_PageUp)))
        return {K::step, down || p.key == Qt::Key_PageDown ? 1 : -1};
    if (p.command && p.shift && !p.option && (down || up)) return {K::tab, down ? 1 : -1};
    // From here on Command must be held alone, and a press that repeats does nothing, so holding
    // the key down cannot fire the action again and again.
    if (!p.command || p.option || p.shift || p.repeat) return {};
    switch (p.key) {
    case Qt::Key_R: return {K::read, 0};
    case Qt::Key_J: return {K::contacts, 0};
    case Qt::Key_L: return {K::lock, 0};
    case Qt::Key_0: return {K::saved, 0};
    case Qt::Key_9: return {K::archive, 0};
    default: break;
    }
    // The digit keys have consecutive codes, so the difference gives the position: Command and 3
    // gives 3. 9 and 0 were taken by the switch above.
    if (p.key >= Qt::Key_1 && p.key <= Qt::Key_8) return {K::tabAt, p.key - Qt::Key_1 + 1};
    return {};
}

// Without an open chat, or with one that is not in this tab, any step leads to the first chat.
// Stepping does not wrap: in A, B, C with C open, 1 gives none and -1 gives B.
std::optional<QString> steppedChat(const TabChats& shown, const std::optional<QString>& open, int step) {
    const std::vector<ChatSummaryPtr> all = shown.all();
    if (all.empty()) return std::nullopt;
    std::ptrdiff_t next = 0;
    if (open) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const ChatSummaryPtr& c) { return c->id == *open; });
        if (it != all.end()) next = (it - all.begin()) + step;
    }
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(all.size())) return std::nullopt;
    return all[static_cast<std::size_t>(next)]->id;
}

} // namespace tolm::chatlist
