/*
 * Works out which chats stand on the main list, in the folders and in the archive, in what order,
 * and how many are unread. Rows become entries with sort keys, are put in date order, tested
 * against the folder rule and split into pins and others. allTabs does this for the whole set in
 * one pass; TabContents keeps that result and patches it when few rows changed, going back to a
 * whole pass otherwise. A patch must place rows just as the whole pass would, so a change to
 * order, pins or the rule belongs in both.
 */
#include "data/folder_rules.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <utility>
#include <unordered_map>

namespace tolm {

namespace {

// A row with its sort keys, worked out once per pass.
struct Entry {
    // Points at the caller's element, so the list the entry was made from must outlive it and must
    // not reallocate.
    const ChatSummaryPtr* row;
    qint64 date;
    // Tells a missing date from a real one: date is 0 in both a row without a date and a row dated
    // at the epoch.
    bool hasDate;
    int index;  // place in the feed: the last tie-break
};

// Rows with a date come first, newest on top, then the rows without one. The feed place settles
// ties, so two rows of one feed never compare equal and std::sort, which is not stable, still
// gives one fixed result.
bool byDate(const Entry& a, const Entry& b) {
    if (a.hasDate != b.hasDate) return a.hasDate;
    if (a.hasDate && a.date != b.date) return a.date > b.date;
    return a.index < b.index;
}

// The smaller pin order comes first and pins without an order follow those with one; equal or
// missing orders go by date. Orders 2, none, 1 become 1, 2, none.
bool byPinOrder(const Entry& a, const Entry& b) {
    const auto& pa = (*a.row)->pinOrder;
    const auto& pb = (*b.row)->pinOrder;
    if (pa && pb && *pa != *pb) return *pa < *pb;
    if (pa.has_value() != pb.has_value()) return pa.has_value();
    return byDate(a, b);
}

// Keeps the address of row, so pass an element of a living list, never a temporary.
Entry entryOf(const ChatSummaryPtr& row, int index) {
    const auto date = row->sortDate();
    return {&row, date ? date->toMSecsSinceEpoch() : 0, date.has_value(), index};
}

std::vector<ChatSummaryPtr> rowsOf(const std::vector<const Entry*>& entries) {
    std::vector<ChatSummaryPtr> out;
    out.reserve(entries.size());
    for (const Entry* e : entries) out.push_back(*e->row);
    return out;
}

// Pinned candidates (any order) and the others (date order) into a tab: the
// first 100 pins by pin order; pins beyond them join the others by date.
TabChats splitPins(std::vector<const Entry*> pinned, std::vector<const Entry*> others) {
    std::sort(pinned.begin(), pinned.end(), [](const Entry* a, const Entry* b) { return byPinOrder(*a, *b); });
    // Say there are 103 pins: the first 100 by pin order stay, and the last 3 are sorted by date
    // and merged into the others. They are not lost from the tab.
    if (pinned.size() > static_cast<std::size_t>(kMaxFolderPins)) {
        std::vector<const Entry*> over(pinned.begin() + kMaxFolderPins, pinned.end());
        pinned.resize(kMaxFolderPins);
        std::sort(over.begin(), over.end(), [](const Entry* a, const Entry* b) { return byDate(*a, *b); });
        std::vector<const Entry*> merged;
        merged.reserve(over.size() + others.size());
        // A merge needs both sides sorted the same way, which is why others must arrive in date
        // order.
        std::merge(others.begin(), others.end(), over.begin(), over.end(), std::back_inserter(merged),
                   [](const Entry* a, const Entry* b) { return byDate(*a, *b); });
        others = std::move(merged);
    }
    return {rowsOf(pinned), rowsOf(others)};
}

// The rows that take part in lists, by date.
std::vector<Entry> dated(const std::vector<ChatSummaryPtr>& chats, const std::function<bool(const ChatSummary&)>& keep) {
    std::vector<Entry> out;
    out.reserve(chats.size());
    for (std::size_t i = 0; i < chats.size(); ++i)
        if (chats[i] && !isTopicRow(*chats[i]) && (!keep || keep(*chats[i]))) out.push_back(entryOf(chats[i], static_cast<int>(i)));
    // With no pinned rows the feed is usually in this order already, and a linear check is cheaper
    // than a sort.
    if (std::is_sorted(out.begin(), out.end(), byDate)) return out;
    // The feed puts pinned chats first and the rest newest first: sort the
    // few pinned ones and merge, rather than sort everything.
    std::vector<Entry> pinned, rest;
    rest.reserve(out.size());
    for (const auto& e : out) ((*e.row)->isPinned ? pinned : rest).push_back(e);
    // The feed's order is an expectation, not a guarantee: if the unpinned rows are out of order,
    // a merge would give a wrong result, so everything is sorted.
    if (!std::is_sorted(rest.begin(), rest.end(), byDate)) {
        std::sort(out.begin(), out.end(), byDate);
        return out;
    }
    std::sort(pinned.begin(), pinned.end(), byDate);
    out.clear();
    std::merge(pinned.begin(), pinned.end(), rest.begin(), rest.end(), std::back_inserter(out), byDate);
    return out;
}

// The list must be sorted by QString's own order, as FolderRule's constructor leaves its two
// copies.
bool sortedHas(const std::vector<QString>& sorted, const QString& id) {
    return !sorted.empty() && std::binary_search(sorted.begin(), sorted.end(), id);
}

FolderExclusion exclusionOf(ChatNetwork network) { return networkExclusion(network); }

} // namespace

// The first match wins. Saved chats are tested before isDirect, so they are contacts even when not
// marked direct; bots are tested before the network, so a bridged bot is in bots and not in
// nonContacts.
FolderChatType kindOf(const ChatSummary& chat, const ServiceAccountIds& ids) {
    if (chat.isSaved || chat.isTelegramSaved) return FolderChatType::contacts;
    if (!chat.isDirect) return FolderChatType::groups;
    if (chat.isOfficial(ids) || chat.isAgent(ids)) return FolderChatType::bots;
    return chat.network == ChatNetwork::vantor ? FolderChatType::contacts : FolderChatType::nonContacts;
}

ChatKindOf kindsFor(ServiceAccountIds ids) {
    // The returned function owns its copy of the ids, so it may outlive the caller's.
    return [ids = std::move(ids)](const ChatSummary& chat) { return kindOf(chat, ids); };
}

// ---- folder rule

FolderRule::FolderRule(const ChatFolder& folder, ChatKindOf kind)
    : folder_(folder), kind_(std::move(kind)), chats_(folder.chats), excluded_(folder.excludedChats),
      network_(folderNetwork(folder)), isPreset_(folder.preset().has_value()) {
    // The rule's own copies are sorted for the binary search; folder_ keeps its lists in the given
    // order.
    std::sort(chats_.begin(), chats_.end());
    std::sort(excluded_.begin(), excluded_.end());
}

namespace {

// What the rule reads of a chat, packed so that testing many folders against
// thousands of chats stays in the cache.
struct Facts {
    // Borrowed from the chat, null when it has no receiver; the facts must not outlive the chat.
    const QString* receiver;
    ChatNetwork network;
    FolderChatType kind;
    bool archived;
    bool muted;
    bool unread;
};

Facts factsOf(const ChatSummary& chat, FolderChatType kind) {
    return {chat.receiver ? &*chat.receiver : nullptr, chat.network, kind, chat.isArchived, chat.isMuted, isUnread(chat)};
}

// The rule once the chat's place in the folder's two lists is known.
bool ruleIncludes(const ChatFolder& folder, bool listed, bool excluded, const std::optional<ChatNetwork>& network,
                  bool isPreset, const Facts& chat, bool archive) {
    // The order of the tests is the rule. Exclusion beats everything, the account beats a listing,
    // and a listing beats the archived, muted, read and network exclusions below it. A muted chat
    // listed by hand therefore stays in a folder that leaves out muted chats.
    if (excluded) return false;
    if (folder.account && network) {
        if (chat.network != *network) return false;
        // A row that names another account is out. A row that names none passes in a preset alone,
        // since there is nothing to compare: for account "a", receiver "b" fails and a missing
        // receiver depends on isPreset.
        if (chat.receiver ? *chat.receiver != *folder.account : !isPreset) return false;
    }
    if (listed) return true;
    // archive lifts this one exclusion, so the archive page can ask which archived chats the
    // folder would otherwise take.
    if (!archive && chat.archived && folder.exclude.has(FolderExclusion::archived)) return false;
    if (chat.muted && folder.exclude.has(FolderExclusion::muted)) return false;
    if (!chat.unread && folder.exclude.has(FolderExclusion::read)) return false;
    if (folder.exclude.has(exclusionOf(chat.network))) return false;
    // Either is enough: the chat's kind or its network's type. A folder that includes neither
    // holds just its listed chats.
    return folder.include.has(chat.kind) || folder.include.has(networkChatType(chat.network));
}

} // namespace

bool FolderRule::includes(const ChatSummary& chat, bool archive) const {
    // The kind is asked only when the lists and exclusions leave it open.
    if (sortedHas(excluded_, chat.id)) return false;
    // Without a kind function the chat is judged with no service account ids.
    const FolderChatType kind = kind_ ? kind_(chat) : kindOf(chat, {});
    // Excluded is passed as false because excluded chats have already returned above.
    return ruleIncludes(folder_, sortedHas(chats_, chat.id), false, network_, isPreset_, factsOf(chat, kind), archive);
}

// Builds and sorts a rule for a single question; to test many chats, make one FolderRule and reuse
// it.
bool folderIncludes(const ChatFolder& folder, const ChatSummary& chat, const ChatKindOf& kind) {
    return FolderRule(folder, kind).includes(chat);
}

// ---- tabs

std::vector<ChatSummaryPtr> TabChats::all() const {
    std::vector<ChatSummaryPtr> out = pinned;
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

bool pinnedOnMain(const ChatSummary& chat) { return chat.isPinned && chat.network == ChatNetwork::vantor; }

// Archived chats stay out even when named in mainChats. That list brings in single chats of a
// network the main list does not show.
bool onMainList(const ChatSummary& chat, const ChatFolders& folders) {
    if (chat.isArchived) return false;
    if (folders.showsNetworkOnMain(chat.network)) return true;
    return std::find(folders.mainChats.begin(), folders.mainChats.end(), chat.id) != folders.mainChats.end();
}

// Skips null rows but keeps topic rows, unlike dated, so callers that want them out filter first.
// With no isPinned function the row's own pin counts.
TabChats withOwnPins(const std::vector<ChatSummaryPtr>& chats, const std::function<bool(const ChatSummary&)>& isPinned) {
    std::vector<Entry> entries;
    entries.reserve(chats.size());
    for (std::size_t i = 0; i < chats.size(); ++i)
        if (chats[i]) entries.push_back(entryOf(chats[i], static_cast<int>(i)));
    // Sorted before the split, so that the others reach splitPins in date order.
    std::sort(entries.begin(), entries.end(), byDate);
    std::vector<const Entry*> pinned, others;
    for (const auto& e : entries)
        ((isPinned ? isPinned(**e.row) : (*e.row)->isPinned) ? pinned : others).push_back(&e);
    return splitPins(std::move(pinned), std::move(others));
}

TabChats mainTab(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders) {
    const auto entries = dated(chats, [&](const ChatSummary& c) { return onMainList(c, folders); });
    std::vector<const Entry*> pinned, others;
    // A pinned bridged chat goes among the others here: pinnedOnMain takes pins of the own network
    // alone.
    for (const auto& e : entries) (pinnedOnMain(**e.row) ? pinned : others).push_back(&e);
    return splitPins(std::move(pinned), std::move(others));
}

// Chats that could be added to the main list one by one: those of a network already shown there
// need no picking.
bool mainPickable(const ChatSummary& chat, const ChatFolders& folders) {
    return !isTopicRow(chat) && chat.network != ChatNetwork::vantor && !folders.showsNetworkOnMain(chat.network);
}

namespace {

// A folder's tab from its rows in date order.
TabChats folderTabOf(const std::vector<const Entry*>& included, const ChatFolder& folder) {
    // A network's folder takes its pins from the rows themselves; other folders take them from
    // folder.pinned, in that order.
    if (folderNetwork(folder)) {
        std::vector<const Entry*> pinned, others;
        for (const Entry* e : included) ((*e->row)->isPinned ? pinned : others).push_back(e);
        return splitPins(std::move(pinned), std::move(others));
    }
    const std::size_t pinCount = std::min(folder.pinned.size(), static_cast<std::size_t>(kMaxFolderPins));
    if (pinCount == 0) return {{}, rowsOf(included)};
    std::unordered_map<QString, std::size_t> place;
    // emplace keeps the first place of an id that is pinned twice. Ids past the limit get no
    // place, so their chats fall among the others by date.
    for (std::size_t i = 0; i < pinCount; ++i) place.emplace(folder.pinned[i], i);
    // One slot for each pin, filled as rows are met, so the folder's order holds whatever the date
    // order. With pins A, B, C and B not in the folder, the slots are A, null, C, and erasing the
    // null leaves A, C.
    std::vector<const Entry*> pinned(pinCount, nullptr), others;
    for (const Entry* e : included) {
        auto it = place.find((*e->row)->id);
        if (it != place.end()) pinned[it->second] = e;
        else others.push_back(e);
    }
    std::erase(pinned, nullptr);
    return {rowsOf(pinned), rowsOf(others)};
}

} // namespace

TabChats folderTab(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind) {
    const FolderRule rule(folder, kind);
    const auto entries = dated(chats, [&](const ChatSummary& c) { return rule.includes(c); });
    std::vector<const Entry*> included;
    included.reserve(entries.size());
    for (const auto& e : entries) included.push_back(&e);
    return folderTabOf(included, folder);
}

TabChats archiveTab(const std::vector<ChatSummaryPtr>& chats, bool all, const ChatFolder* folder, const ChatKindOf& kind) {
    // A folder that does not exclude archived chats already shows them in its own tab, so it has
    // no separate archive.
    if (!all && folder && !folder->exclude.has(FolderExclusion::archived)) return {};
    std::optional<FolderRule> rule;
    if (!all && folder) rule.emplace(*folder, kind);
    std::vector<ChatSummaryPtr> candidates;
    for (const auto& c : chats) {
        if (!c || isTopicRow(*c) || !c->isArchived) continue;
        // With all, every archived chat is taken; with a folder, those its rule takes; with
        // neither, those of the own network.
        if (all || (rule ? rule->includes(*c, true) : c->network == ChatNetwork::vantor)) candidates.push_back(c);
    }
    return withOwnPins(candidates);
}

// ---- counters

int unreadForBar(const std::vector<ChatSummaryPtr>& chats) {
    // Counts chats, not messages, over all networks, whether or not the main list shows them.
    return static_cast<int>(std::count_if(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) {
        return c && !isTopicRow(*c) && !c->isArchived && isUnread(*c) && !c->isMuted;
    }));
}

int unreadOnMain(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders) {
    return static_cast<int>(std::count_if(chats.begin(), chats.end(), [&](const ChatSummaryPtr& c) {
        // Topic rows stand beside their forum's row: they would count twice.
        return c && !isTopicRow(*c) && onMainList(*c, folders) && isUnread(*c) && !c->isMuted;
    }));
}

// Muted chats count here too, unlike in unreadOnMain; unreadOnlyMuted tells whether they are the
// whole count.
int unreadInFolder(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind) {
    const FolderRule rule(folder, kind);
    return static_cast<int>(std::count_if(chats.begin(), chats.end(), [&](const ChatSummaryPtr& c) {
        return c && !isTopicRow(*c) && isUnread(*c) && rule.includes(*c);
    }));
}

bool unreadOnlyMuted(const std::vector<ChatSummaryPtr>& chats, const ChatFolder& folder, const ChatKindOf& kind) {
    const FolderRule rule(folder, kind);
    bool any = false;
    for (const auto& c : chats) {
        if (!c || isTopicRow(*c) || !isUnread(*c) || !rule.includes(*c)) continue;
        // One unread chat that is not muted settles it. With no unread chat at all the answer is
        // false, not true.
        if (!c->isMuted) return false;
        any = true;
    }
    return any;
}

AllTabs allTabs(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders, const ChatKindOf& kind) {
    AllTabs out;
    // No filter but the topic rows and nulls: the same dated entries serve the main list and all
    // folders, so sorting is done once.
    const auto entries = dated(chats, {});
    std::vector<Facts> facts;
    facts.reserve(entries.size());
    // facts[i] belongs to entries[i]; the folder loop reads both by one index. The kind is asked
    // here once per chat and not once per folder.
    for (const auto& e : entries) facts.push_back(factsOf(**e.row, kind ? kind(**e.row) : kindOf(**e.row, {})));

    std::vector<const Entry*> pinned, others;
    for (const auto& e : entries)
        if (onMainList(**e.row, folders)) (pinnedOnMain(**e.row) ? pinned : others).push_back(&e);
    out.main = splitPins(std::move(pinned), std::move(others));
    out.mainUnread = unreadOnMain(chats, folders);

    out.folders.reserve(folders.folders.size());
    std::vector<const Entry*> included;
    included.reserve(entries.size());
    // Each folder's listed chats are found by id once, not tested per chat.
    QHash<QString, std::size_t> place;
    place.reserve(static_cast<qsizetype>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) place.insert((*entries[i].row)->id, i);
    enum : std::uint8_t { kNone, kListed, kExcluded };
    std::vector<std::uint8_t> marks(entries.size(), kNone);
    std::vector<std::size_t> marked;
    for (const auto& folder : folders.folders) {
        // Resets just the marks the previous folder set, so the cost follows the length of its
        // lists and not the number of chats.
        for (std::size_t i : marked) marks[i] = kNone;
        marked.clear();
        const auto mark = [&](const std::vector<QString>& list, std::uint8_t value) {
            for (const auto& chatId : list)
                if (auto it = place.constFind(chatId); it != place.cend()) {
                    marks[*it] = value;
                    marked.push_back(*it);
                }
        };
        mark(folder.chats, kListed);
        // Marked after the listed chats, so an id in both lists ends as kExcluded, in keeping with
        // exclusion winning in the rule.
        mark(folder.excludedChats, kExcluded);
        const auto network = folderNetwork(folder);
        const bool isPreset = folder.preset().has_value();
        AllTabs::Folder tab;
        tab.id = folder.id;
        included.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Facts& chat = facts[i];
            if (!ruleIncludes(folder, marks[i] == kListed, marks[i] == kExcluded, network, isPreset, chat, false)) continue;
            // Entries are walked in date order, so included is in date order as folderTabOf needs.
            // The pointers stay good because entries no longer grows.
            included.push_back(&entries[i]);
            if (chat.unread) {
                ++tab.unread;
                if (!chat.muted) ++tab.unreadUnmuted;
            }
        }
        // Three muted unread chats give unread 3 and unreadUnmuted 0, so true; an empty tab is
        // false.
        tab.onlyMuted = tab.unread > 0 && tab.unreadUnmuted == 0;
        tab.chats = folderTabOf(included, folder);
        out.folders.push_back(std::move(tab));
    }
    return out;
}

// ---- tabs kept up to date

namespace {

bool listedIn(const std::vector<QString>& list, const QString& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Answers as allTabs does for one chat, without sorting the lists first. patch asks it about old
// and new versions of a row, so a different answer here would leave rows behind or make the
// counters drift.
bool takes(const ChatFolder& folder, const ChatSummary& chat, const ChatKindOf& kind) {
    return ruleIncludes(folder, listedIn(folder.chats, chat.id), listedIn(folder.excludedChats, chat.id), folderNetwork(folder),
                        folder.preset().has_value(), factsOf(chat, kind ? kind(chat) : kindOf(chat, {})), false);
}

bool erasePtr(std::vector<ChatSummaryPtr>& list, const ChatSummary* row) {
    // Compares the object, not the id: the old version of a chat has to go even when a new version
    // has the same id.
    auto it = std::find_if(list.begin(), list.end(), [row](const ChatSummaryPtr& p) { return p.get() == row; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// byDate without the feed place: rows of one date are neither before nor after each other and form
// a run that callers search by other means.
bool strictlyBefore(const Entry& a, const Entry& b) {
    if (a.hasDate != b.hasDate) return a.hasDate;
    return a.hasDate && a.date > b.date;
}

// Out of a list in date order: found by its date, not by a walk.
bool eraseDated(std::vector<ChatSummaryPtr>& list, const ChatSummaryPtr& row) {
    // The index is not read by strictlyBefore, so 0 will do. The row must be the old version, as
    // its date is what leads to its place.
    const Entry e = entryOf(row, 0);
    auto lo = std::partition_point(list.begin(), list.end(), [&](const ChatSummaryPtr& p) { return strictlyBefore(entryOf(p, 0), e); });
    // Walks the run of rows with the same date and stops at the first later place. With dates 9,
    // 7, 7, 5 and a row of date 7 it looks at places 1 and 2.
    for (auto it = lo; it != list.end() && !strictlyBefore(e, entryOf(*it, 0)); ++it)
        if (it->get() == row.get()) {
            list.erase(it);
            return true;
        }
    return false;
}

// Places in the feed, looked up only for the rare rows that tie.
struct FeedPlaces {
    const std::vector<ChatSummaryPtr>& chats;
    int of(const ChatSummary* row) const {
        // A walk through the whole feed, so ask it for ties and pins and not for each row of a
        // list.
        for (std::size_t i = 0; i < chats.size(); ++i)
            if (chats[i].get() == row) return static_cast<int>(i);
        return -1;
    }
    Entry entry(const ChatSummaryPtr& row) const { return entryOf(row, of(row.get())); }
};

// Into a list in date order, where allTabs would put it.
void insertByDate(std::vector<ChatSummaryPtr>& list, const ChatSummaryPtr& row, const FeedPlaces& places) {
    const Entry e = entryOf(row, 0);
    auto lo = std::partition_point(list.begin(), list.end(), [&](const ChatSummaryPtr& p) { return strictlyBefore(entryOf(p, 0), e); });
    // lo to hi is the run of rows with the same date as the new one. Dates 9, 7, 7, 5 and a new 7
    // give lo 1 and hi 3; a new 8 gives 1 and 1, and the feed is not searched.
    auto hi = std::partition_point(lo, list.end(), [&](const ChatSummaryPtr& p) { return !strictlyBefore(e, entryOf(p, 0)); });
    if (lo != hi) {
        const int mine = places.of(row.get());
        // Inside the run the feed place decides, as in byDate. If the two 7s stand at feed places
        // 4 and 9 and the new row at 6, it goes in at place 2.
        lo = std::partition_point(lo, hi, [&](const ChatSummaryPtr& p) { return places.of(p.get()) < mine; });
    }
    list.insert(lo, row);
}

void sortPins(std::vector<ChatSummaryPtr>& pinned, const FeedPlaces& places) {
    std::vector<Entry> entries;
    for (const auto& p : pinned) entries.push_back(places.entry(p));
    std::sort(entries.begin(), entries.end(), byPinOrder);
    // The entries point into pinned, so the sorted rows are gathered in a second list before
    // pinned is replaced.
    std::vector<ChatSummaryPtr> out;
    for (const auto& e : entries) out.push_back(*e.row);
    pinned = std::move(out);
}


// Where a row stands on a tab's page (pinned rows, then the others by
// date), or none when the tab does not hold it.
std::optional<std::size_t> pagePlace(const TabChats& tab, const ChatSummaryPtr& row) {
    for (std::size_t i = 0; i < tab.pinned.size(); ++i)
        if (tab.pinned[i].get() == row.get()) return i;
    // Not pinned, so it is looked for by its date; the place found counts on from the pinned rows.
    const Entry e = entryOf(row, 0);
    const auto& list = tab.others;
    auto it = std::partition_point(list.begin(), list.end(), [&](const ChatSummaryPtr& p) { return strictlyBefore(entryOf(p, 0), e); });
    for (; it != list.end() && !strictlyBefore(e, entryOf(*it, 0)); ++it)
        if (it->get() == row.get()) return tab.pinned.size() + static_cast<std::size_t>(it - list.begin());
    return std::nullopt;
}

// A row a change took out of a page or put into it.
struct Touched {
    QString id;
    // In the page before the change for a row that left, in the page after it for one that came.
    std::size_t at = 0;
    const ChatSummary* row = nullptr;
};

// The page's changes from the places of the rows that left and came; every
// other row kept its order. A row that left and came again stays: it moved
// when it changed its place among the untouched rows or among the others
// that stayed.
RowChanges pageChanges(std::vector<Touched> left, std::vector<Touched> came) {
    const auto byPlace = [](const Touched& a, const Touched& b) { return a.at < b.at; };
    // Sorted, an index into either list says how many touched rows stand above, which the place
    // arithmetic below depends on.
    std::sort(left.begin(), left.end(), byPlace);
    std::sort(came.begin(), came.end(), byPlace);
    RowChanges out;
    std::unordered_map<QString, std::size_t> leftAt;
    for (std::size_t k = 0; k < left.size(); ++k) leftAt.emplace(left[k].id, k);
    std::vector<char> stays(left.size(), 0);
    std::vector<RowChanges::Move> moved;
    std::vector<std::pair<std::size_t, std::size_t>> inRank;
    for (std::size_t k = 0; k < came.size(); ++k) {
        const auto it = leftAt.find(came[k].id);
        if (it == leftAt.end()) {
            out.inserted.push_back(came[k].at);
            continue;
        }
        // at minus index is the number of untouched rows above. A chat alone in its change that
        // goes from place 5 to 0 has 5 above before and 0 after, so it moved; one that stays at 5
        // has 5 both times.
        const std::size_t i = it->second;
        stays[i] = 1;
        // The same id under another object is a new version of the chat; the same object moved
        // needs no update.
        if (left[i].row != came[k].row) out.updated.push_back(came[k].at);
        // Untouched rows before it, in the old page and in the new one.
        if (left[i].at - i != came[k].at - k) moved.push_back({left[i].at, came[k].at});
        else inRank.emplace_back(left[i].at, came[k].at);
    }
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!stays[i]) out.removed.push_back(left[i].at);
    // Rows with as many untouched rows above as before may still have swapped with each other:
    // neighbours at 3 and 4 that change places both keep 3 untouched rows above. movedAmong finds
    // such moves.
    for (const auto& m : movedAmong(inRank)) moved.push_back(m);
    std::sort(moved.begin(), moved.end(), [](const RowChanges::Move& a, const RowChanges::Move& b) { return a.to < b.to; });
    out.moved = std::move(moved);
    return out;
}

} // namespace

TabContents::TabContents(ChatKindOf kind) : kind_(std::move(kind)) {}

// Expects folders_ to be set. It works out no row changes, so folderChanges answers null until the
// next successful patch.
void TabContents::whole(const std::vector<ChatSummaryPtr>& chats) {
    ++wholePasses_;
    changesKnown_ = false;
    tabs_ = allTabs(chats, *folders_, kind_);
    // A full list of pins may have let pins over into the others, and patch does not shift rows
    // across that limit. From 100 pins on in any tab, updates are whole passes.
    patchable_ = tabs_.main.pinned.size() < static_cast<std::size_t>(kMaxFolderPins);
    for (const auto& f : tabs_.folders)
        if (f.chats.pinned.size() >= static_cast<std::size_t>(kMaxFolderPins)) patchable_ = false;
    known_.clear();
    // The rows are remembered by address for the comparing update alone, which keeps them alive
    // through chats_; the other update has cleared chats_, so known_ stays empty.
    if (chats_)
        for (const auto& row : chats) known_.insert(row.get());
}

const RowChanges* TabContents::folderChanges(const QString& id) const {
    if (!changesKnown_) return nullptr;
    // changes_[0] is the main list, so folder i has its changes at i + 1. Null means a whole pass
    // or an id not in the set, not an unchanged page.
    for (std::size_t i = 0; i < tabs_.folders.size(); ++i)
        if (tabs_.folders[i].id == id) return &changes_[i + 1];
    return nullptr;
}

const AllTabs& TabContents::update(std::shared_ptr<const std::vector<ChatSummaryPtr>> chats, const ChatFolders& folders) {
    // The old list stays alive until the end, so its rows can still be read.
    auto previous = std::exchange(chats_, std::move(chats));
    if (!chats_) chats_ = std::make_shared<const std::vector<ChatSummaryPtr>>();
    // Nothing to compare with, another folder set, or pins at the limit: a patch would have no
    // right state to start from.
    if (!previous || !folders_ || *folders_ != folders || !patchable_) {
        folders_ = folders;
        whole(*chats_);
        return tabs_;
    }
    std::vector<ChatSummaryPtr> added, removed;
    // Walk both lists: a row that is the same object is unchanged. Rows of
    // the old list that fall out of step must be the old versions of new rows.
    const auto& now = *chats_;
    const auto& before = *previous;
    std::size_t i = 0, j = 0;
    bool inStep = true;
    while (inStep && (i < now.size() || j < before.size())) {
        // Before A, B, C and now B2, A, C: B2 is not known, so it is added; A matches; C is known
        // but stands against B, so B is removed; C matches.
        if (i < now.size() && j < before.size() && now[i] == before[j]) {
            ++i, ++j;
        } else if (i < now.size() && !known_.count(now[i].get())) {
            added.push_back(now[i++]);
        } else if (j < before.size()) {
            removed.push_back(before[j++]);
        } else {
            // A known row is left over while the old list is used up: unchanged rows changed their
            // order, which this walk cannot express.
            inStep = false;
        }
        // Many differences mean the lists are far apart, and a whole pass is the simpler way from
        // there.
        if (added.size() > 16 || removed.size() > 16) inStep = false;
    }
    if (inStep)
        for (const auto& gone : removed) {
            // Each removed row needs a new version with its id. A chat that is gone altogether
            // leads to a whole pass; an added row without an old version is still patched in.
            auto again = std::find_if(added.begin(), added.end(), [&](const ChatSummaryPtr& a) { return a->id == gone->id; });
            if (again == added.end()) inStep = false;
        }
    // A failed patch may have changed tabs_ halfway; whole builds them anew, so nothing of that
    // remains.
    if (!inStep || !patch(now, added, removed)) {
        whole(now);
        return tabs_;
    }
    // The old rows may be freed once this returns, and a later row could get the same address.
    // Left in known_, that address would pass a new row off as an old one.
    for (const auto& row : removed) known_.erase(row.get());
    for (const auto& row : added) known_.insert(row.get());
    return tabs_;
}

const AllTabs& TabContents::update(const std::vector<ChatSummaryPtr>& chats, const std::vector<ChatSummaryPtr>& added,
                                   const std::vector<ChatSummaryPtr>& removed, const ChatFolders& folders) {
    // The comparing update no longer knows the rows.
    chats_.reset();
    // Many changed rows (a first list, a new folder set) are worked out at once.
    constexpr std::size_t kFewRows = 64;
    // Here the caller names the changed rows, so they are not checked against the list: removed
    // must hold the very objects the tabs hold.
    if (!folders_ || *folders_ != folders || !patchable_ || added.size() > kFewRows || removed.size() > kFewRows
        || !patch(chats, added, removed)) {
        folders_ = folders;
        whole(chats);
    }
    return tabs_;
}

// Takes out the old versions, puts in the new ones and notes their places before and after for
// changes_. On false the tabs are not fit for use and the caller must run whole.
bool TabContents::patch(const std::vector<ChatSummaryPtr>& chats, const std::vector<ChatSummaryPtr>& added,
                        const std::vector<ChatSummaryPtr>& removed) {
    const ChatFolders& set = *folders_;
    const FeedPlaces places{chats};
    const auto countable = [](const ChatSummary& c) { return isUnread(c) && !c.isMuted; };
    // Each page's rows that leave, by their places before anything moves.
    std::vector<std::vector<Touched>> left(set.folders.size() + 1), came(set.folders.size() + 1);
    // Index 0 of left and came is the main list and i + 1 is folder i, the layout changes_ has
    // too.
    const auto note = [](std::vector<Touched>& into, const TabChats& tab, const ChatSummaryPtr& row) {
        if (auto at = pagePlace(tab, row)) into.push_back({row->id, *at, row.get()});
    };
    for (const auto& row : removed) {
        if (isTopicRow(*row)) continue;
        if (onMainList(*row, set)) note(left[0], tabs_.main, row);
        for (std::size_t i = 0; i < set.folders.size(); ++i)
            if (takes(set.folders[i], *row, kind_)) note(left[i + 1], tabs_.folders[i].chats, row);
    }
    for (const auto& row : removed) {
        if (isTopicRow(*row)) continue;
        if (onMainList(*row, set)) {
            // Pins are searched first; a row not found there stands among the others.
            if (!erasePtr(tabs_.main.pinned, row.get())) eraseDated(tabs_.main.others, row);
            // The old version takes away what it had added, and the new one adds its own share
            // below. A chat that was unread and stays so gives one less and one more, so the count
            // holds.
            if (countable(*row)) --tabs_.mainUnread;
        }
        for (std::size_t i = 0; i < set.folders.size(); ++i) {
            if (!takes(set.folders[i], *row, kind_)) continue;
            auto& tab = tabs_.folders[i];
            if (!erasePtr(tab.chats.pinned, row.get())) eraseDated(tab.chats.others, row);
            if (isUnread(*row)) --tab.unread;
            if (countable(*row)) --tab.unreadUnmuted;
        }
    }
    for (const auto& row : added) {
        if (isTopicRow(*row)) continue;
        if (onMainList(*row, set)) {
            if (pinnedOnMain(*row)) {
                tabs_.main.pinned.push_back(row);
                sortPins(tabs_.main.pinned, places);
            } else {
                insertByDate(tabs_.main.others, row, places);
            }
            if (countable(*row)) ++tabs_.mainUnread;
        }
        for (std::size_t i = 0; i < set.folders.size(); ++i) {
            const ChatFolder& folder = set.folders[i];
            if (!takes(folder, *row, kind_)) continue;
            auto& tab = tabs_.folders[i];
            // Follows folderTabOf: a network's folder goes by the row's pin, others by the
            // folder's own list.
            if (folderNetwork(folder)) {
                if (row->isPinned) {
                    tab.chats.pinned.push_back(row);
                    sortPins(tab.chats.pinned, places);
                } else {
                    insertByDate(tab.chats.others, row, places);
                }
            } else {
                const auto pinCount = std::min(folder.pinned.size(), static_cast<std::size_t>(kMaxFolderPins));
                // Searches just the pins within the limit and takes the first of two equal ids, as
                // the whole pass does.
                const auto at = std::find(folder.pinned.begin(), folder.pinned.begin() + static_cast<std::ptrdiff_t>(pinCount), row->id);
                if (at != folder.pinned.begin() + static_cast<std::ptrdiff_t>(pinCount)) {
                    // Pinned rows stand in the folder's own order.
                    auto& pinned = tab.chats.pinned;
                    const auto rank = [&](const ChatSummaryPtr& p) {
                        return std::find(folder.pinned.begin(), folder.pinned.end(), p->id) - folder.pinned.begin();
                    };
                    const auto mine = at - folder.pinned.begin();
                    // The rows already there are in order of rank. With the folder's pins A, B, C,
                    // D and A and D shown, C has rank 2 between 0 and 3 and goes in between them.
                    pinned.insert(std::partition_point(pinned.begin(), pinned.end(), [&](const ChatSummaryPtr& p) { return rank(p) < mine; }), row);
                } else {
                    insertByDate(tab.chats.others, row, places);
                }
            }
            if (isUnread(*row)) ++tab.unread;
            if (countable(*row)) ++tab.unreadUnmuted;
        }
    }
    // The limit is reached, so the whole pass must decide which pins stay. This is tested after
    // all rows are in, as one may leave while another comes.
    if (tabs_.main.pinned.size() >= static_cast<std::size_t>(kMaxFolderPins)) return false;
    for (auto& tab : tabs_.folders) {
        if (tab.chats.pinned.size() >= static_cast<std::size_t>(kMaxFolderPins)) return false;
        tab.onlyMuted = tab.unread > 0 && tab.unreadUnmuted == 0;
    }
    // Where the rows that came stand now, once all are in.
    for (const auto& row : added) {
        if (isTopicRow(*row)) continue;
        // Noted in a second loop because a row put in later can push down one put in earlier.
        if (onMainList(*row, set)) note(came[0], tabs_.main, row);
        for (std::size_t i = 0; i < set.folders.size(); ++i)
            if (takes(set.folders[i], *row, kind_)) note(came[i + 1], tabs_.folders[i].chats, row);
    }
    changes_.resize(set.folders.size() + 1);
    for (std::size_t i = 0; i < changes_.size(); ++i) changes_[i] = pageChanges(std::move(left[i]), std::move(came[i]));
    // Set last, so folderChanges never gives out changes of a patch that failed.
    changesKnown_ = true;
    return true;
}

// ---- list place

bool ChatListPlace::pins(const ChatSummary& chat) const {
    // The narrowest place answers first: a Telegram folder, then a folder with pins of its own. A
    // network's folder falls through to the row's own pin.
    if (telegramFolder) return telegramFolder->isPinned(chat.id);
    if (folder && !folderNetwork(*folder)) return folder->isPinned(chat.id);
    // The plain main list leaves out bridged pins, as mainTab does; with sections they count.
    if (!folder && !archive && !sections) return pinnedOnMain(chat);
    return chat.isPinned;
}

// False just for a folder without a network, whose pins are in the folder and not on the rows.
bool ChatListPlace::ownPins() const { return !(folder && !folderNetwork(*folder)); }

// ---- main list sections

QString networkSectionId(ChatNetwork network) {
    // These ids are the group keys in mainSections and are matched with mainSectionsOrder, so a
    // changed one would lose its kept place.
    switch (network) {
    case ChatNetwork::telegram: return QStringLiteral("telegram");
    case ChatNetwork::whatsapp: return QStringLiteral("whatsapp");
    case ChatNetwork::instagram: return QStringLiteral("instagram");
    case ChatNetwork::vantor: break;
    }
    return QStringLiteral("vantor");
}

QString networkTitle(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram: return QStringLiteral("Telegram");
    case ChatNetwork::whatsapp: return QStringLiteral("WhatsApp");
    case ChatNetwork::instagram: return QStringLiteral("Instagram");
    case ChatNetwork::vantor: break;
    }
    return QStringLiteral("Tolm");
}

std::vector<ChatSummaryPtr> MainSection::others() const {
    // Relies on chats starting with the pinned rows, as mainSections builds it; otherwise the
    // wrong rows are cut off.
    return {chats.begin() + static_cast<std::ptrdiff_t>(pinned.size()), chats.end()};
}

int MainSection::unread() const {
    return static_cast<int>(std::count_if(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) { return isUnread(*c); }));
}

bool MainSection::hasMention() const {
    return std::any_of(chats.begin(), chats.end(), [](const ChatSummaryPtr& c) { return c->mentionCount > 0; });
}

bool MainSection::unreadOnlyMuted() const {
    // Tells "no unread chats" from "all unread ones are muted": both pass the loop, but the first
    // must be false.
    bool any = false;
    for (const auto& c : chats) {
        if (!isUnread(*c)) continue;
        if (!c->isMuted) return false;
        any = true;
    }
    return any;
}

std::vector<QString> mainSectionOrder(const std::vector<QString>& ids, const std::vector<QString>& kept) {
    return inKeptOrder(ids, kept);
}

std::vector<MainSection> mainSections(const TabChats& tab, const ChatFolders& folders) {
    // Points into folders.folders, which stays unchanged during the call.
    std::vector<const ChatFolder*> accountFolders;
    for (const auto& f : folders.folders)
        if (f.account && accountFolderNetwork(f.id)) accountFolders.push_back(&f);
    std::map<QString, std::vector<ChatSummaryPtr>> groups;
    for (const auto& chat : tab.all()) {
        // A chat belongs to its network's section unless a folder exists for its very account.
        // With two accounts and a folder for one of them, the other's chats stay in the network's
        // section.
        QString group = networkSectionId(chat->network);
        if (chat->receiver) {
            const QString id = accountFolderId(chat->network, *chat->receiver);
            if (chat->network != ChatNetwork::vantor &&
                std::any_of(accountFolders.begin(), accountFolders.end(), [&](const ChatFolder* f) { return f->id == id; }))
                group = id;
        }
        groups[group].push_back(chat);
    }
    std::vector<MainSection> built;
    const auto add = [&](const QString& id, ChatNetwork network, const QString& title) {
        auto it = groups.find(id);
        if (it == groups.end() || it->second.empty()) return;
        // Pins are split afresh, since the main tab puts bridged pins among the others while a
        // section shows them pinned.
        TabChats split = withOwnPins(it->second);
        MainSection s{id, network, title, split.all(), split.pinned};
        built.push_back(std::move(s));
    };
    // The order without a kept one: the own network first, and after each network its accounts in
    // folder order.
    for (ChatNetwork network : {ChatNetwork::vantor, ChatNetwork::telegram, ChatNetwork::whatsapp, ChatNetwork::instagram}) {
        add(networkSectionId(network), network, networkTitle(network));
        for (const ChatFolder* f : accountFolders)
            if (accountFolderNetwork(f->id) == network) add(f->id, network, f->name.isEmpty() ? networkTitle(network) : f->name);
    }
    std::vector<QString> ids;
    for (const auto& s : built) ids.push_back(s.id);
    std::vector<MainSection> out;
    // The kept order is applied to sections that were built, so a kept id without chats makes no
    // empty section.
    for (const auto& id : mainSectionOrder(ids, folders.mainSectionsOrder))
        for (auto& s : built)
            if (s.id == id) out.push_back(std::move(s));
    return out;
}

} // namespace tolm
