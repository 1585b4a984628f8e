// The chat list screen's rules: tabs and their counters, the selected tab
// falling back to "All", pending pin orders, which rows drag, the search
// over all chats, the tab slide's release and the desktop shortcuts.

#include "features/chat_list/chat_list_model.h"
#include "features/chat_list/chat_rows_view.h"

#include "data/settings.h"

#include <gtest/gtest.h>

namespace tolm::test::list_rules {

using namespace tolm::chatlist;

// The literals are read as UTF-8 because one expected title below, "Все", is not ASCII; read as
// Latin-1 its bytes would become other characters and the Russian check would fail.
QString q(const char* s) { return QString::fromUtf8(s); }
// kindsFor turns these into the `kind` argument that tabList and allTabs take. No chat built in
// this namespace sets a partnerId, so neither account turns up among the chats and the counters
// below rest on the plain rules.
const ServiceAccountIds kIds{q("@vantor=bot:hs"), q("@vantor=agent:hs")};
// The language is fixed here and not taken from the machine, since the tests compare English
// titles: "All" in the tab list, and the shown title that "saved mess" has to match in the search.
const AppLocalizations kEn = AppLocalizations::forLanguageTag(u"en");

// The defaults are filled in first and `set` runs last, so a test can override whatever it needs
// before the summary becomes a shared const object. An empty `set` has to be tested for, because
// calling an empty std::function throws. The title equals the id, so results can be compared by
// id, and the chats share one date, so nothing here is ordered by activity.
ChatSummaryPtr chat(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.lastActivity = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}

// Keeps the order of the chats, so a comparison with a list of ids checks the order as well as the
// members. Comparing the pointers themselves would demand the very same objects.
std::vector<QString> idsOf(const std::vector<ChatSummaryPtr>& chats) {
    std::vector<QString> out;
    for (const auto& c : chats) out.push_back(c->id);
    return out;
}

// `chats` holds plain ids that need not belong to a chat built by the test. With the default name,
// folderOf("f1", {}) is an empty folder titled "Work", which is why that title is expected for f1
// below.
ChatFolder folderOf(const char* id, std::vector<QString> chats, const char* name = "Work") {
    ChatFolder f;
    f.id = q(id);
    f.name = q(name);
    f.chats = std::move(chats);
    return f;
}

TEST(ChatListTabs, AllThenEachFolderWithCounters) {
    // One chat for each way of counting: a is loud with 2 unread, b is muted with 1, c has a count
    // of 0 but is marked unread, and d is read. "All" should therefore reach 2 through a and c,
    // counting chats and not their 3 messages.
    const std::vector<ChatSummaryPtr> chats = {
        chat("a", [](ChatSummary& s) { s.unreadCount = 2; }),
        chat("b", [](ChatSummary& s) { s.unreadCount = 1; s.isMuted = true; }),
        chat("c", [](ChatSummary& s) { s.markedUnread = true; }),
        chat("d"),
    };
    ChatFolders folders;
    folders.folders = {folderOf("f1", {q("a"), q("b")}), folderOf("f2", {q("b"), q("d")}, "Muted ones")};
    const auto kind = kindsFor(kIds);
    const auto tabs = tabList(kEn, chats, folders, kind);
    // This has to be an ASSERT: the checks below index up to tabs[2], which would run past the end
    // of a shorter list.
    ASSERT_EQ(tabs.size(), 3u);
    // All counts loud unread chats only; a folder counts muted ones too and
    // tells when every counted one is muted.
    EXPECT_EQ(tabs[0], (FolderTab{q("all"), q("All"), 2, false}));
    // Both a and b count here, giving 2, and the loud a keeps the last field false although b is
    // muted.
    EXPECT_EQ(tabs[1], (FolderTab{q("f1"), q("Work"), 2, false}));
    // Only b counts, as d is read. The last field is true although d is not muted, so it speaks of
    // the counted chats and not of the folder's whole content.
    EXPECT_EQ(tabs[2], (FolderTab{q("f2"), q("Muted ones"), 1, true}));

    // The counters kept by the tab contents give the same tabs.
    EXPECT_EQ(tabList(kEn, allTabs(chats, folders, kind), folders), tabs);

    // While reordering, the tabs follow the edited order.
    const auto edited = tabList(kEn, chats, folders, kind, std::vector<QString>{q("f2"), q("f1")});
    // The order passed in names folders only, so its first entry lands at index 1, behind "All",
    // which keeps index 0.
    EXPECT_EQ(edited[1].id, q("f2"));
    EXPECT_EQ(edited[2].id, q("f1"));
    // With no folders the list still has its first tab, so front() is valid; the title of "All"
    // comes from the language, while a folder's title is the name stored in it.
    EXPECT_EQ(tabList(AppLocalizations::forLanguageTag(u"ru"), chats, ChatFolders{}, kind).front().title, q("Все"));
}

TEST(ChatListTabs, GoneFolderFallsBackToAll) {
    ChatFolders folders;
    folders.folders = {folderOf("f1", {})};
    // Two different misses lead to "all": an id that no stored folder has, as after a deletion,
    // and an empty selection. Known ids come back unchanged.
    const struct {
        const char* selected;
        const char* shown;
    } cases[] = {{"all", "all"}, {"f1", "f1"}, {"f9", "all"}, {"", "all"}};
    for (const auto& c : cases) EXPECT_EQ(shownTab(q(c.selected), folders), q(c.shown)) << c.selected;

    EXPECT_TRUE(placeOf(q("all"), folders).isUndividedMain());
    // The flag changes on the same folder set between two calls of placeOf, so it alone decides
    // whether "All" is one undivided list or carries sections.
    folders.divideMainByNetwork = true;
    EXPECT_TRUE(placeOf(q("all"), folders).sections.has_value());
    // The division by network is still on at this point; it concerns "All", and a folder's tab
    // keeps pointing at its own folder.
    EXPECT_EQ(placeOf(q("f1"), folders).folder->id, q("f1"));
}

TEST(ChatListPins, PendingOrderAppliesOnlyWhenItNamesThePinnedChats) {
    TabChats tab;
    tab.pinned = {chat("a"), chat("b"), chat("c")};
    tab.others = {chat("x")};
    using Ids = std::vector<QString>;
    // A pending order counts only if it is a rearrangement of exactly the pinned ids; otherwise
    // the stored order stays. The repeated id is the subtle case: a, a, b has three entries and
    // the tab knows each of them, so comparing the length and looking up the ids would accept it,
    // show a twice and lose c.
    const struct {
        const char* name;
        std::optional<Ids> pending;
        Ids want;
    } cases[] = {
        {"no pending order", std::nullopt, {q("a"), q("b"), q("c")}},
        {"the same chats reordered", Ids{q("c"), q("a"), q("b")}, {q("c"), q("a"), q("b")}},
        {"a chat unpinned meanwhile", Ids{q("c"), q("a")}, {q("a"), q("b"), q("c")}},
        {"an id the tab lacks", Ids{q("c"), q("a"), q("z")}, {q("a"), q("b"), q("c")}},
        {"a repeated id", Ids{q("a"), q("a"), q("b")}, {q("a"), q("b"), q("c")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One `tab` serves all five cases, so withPinOrder must return a new value and leave its
        // argument alone. Were the second case to reorder `tab` itself, the third would start from
        // c, a, b and miss the wanted a, b, c.
        const TabChats shown = withPinOrder(tab, c.pending);
        EXPECT_EQ(idsOf(shown.pinned), c.want);
        EXPECT_EQ(idsOf(shown.others), Ids{q("x")});
    }
}

TEST(ChatListRows, WhichPinnedRowsDrag) {
    TabChats two;
    two.pinned = {chat("a"), chat("b")};
    two.others = {chat("x")};
    TabChats one;
    one.pinned = {chat("a")};
    ChatListPlace telegram;
    // Having this field set is what makes the place a Telegram sub-folder; the folder itself can
    // be empty, as the rows come from the TabChats handed to pageRows.
    telegram.telegramFolder = folderOf("tg-1", {});
    // Handles need three things together: a selection going on, at least two pinned rows, and a
    // place that is no Telegram sub-folder. Each of the last three cases takes away one of them
    // and expects the handles to go.
    const struct {
        const char* name;
        const TabChats& chats;
        ChatListPlace place;
        bool selecting;
        bool handles;
    } cases[] = {
        {"two pinned while selecting", two, {}, true, true},
        {"not selecting", two, {}, false, false},
        {"one pinned while selecting", one, {}, true, false},
        {"a Telegram sub-folder", two, telegram, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = pageRows(c.chats, c.place, c.selecting);
        for (const RowEntry& r : rows) {
            // The second half covers the unpinned x: in the first case a and b get handles, while
            // x must not get one although the page as a whole allows dragging.
            EXPECT_EQ(r.handle, c.handles && r.pinned);
            // A row that drags gives its long press to the drag.
            EXPECT_EQ(r.menu, !r.handle);
        }
        // Pinned rows lead the page and are numbered from 0 whether or not they can be dragged, so
        // this holds in the cases without handles too.
        EXPECT_TRUE(rows.front().pinned);
        EXPECT_EQ(rows.front().pinIndex, 0);
    }
}

TEST(ChatListSearch, MatchesShownTitlesOfAllChatsButTopics) {
    const std::vector<ChatSummaryPtr> chats = {
        chat("Anna Petrova"),
        chat("Boris"),
        chat("Topic", [](ChatSummary& s) { s.forumId = q("!forum"); }),
        chat("saved", [](ChatSummary& s) { s.isSaved = true; }),
    };
    using Ids = std::vector<QString>;
    // The match ignores case and may lie anywhere in the title: "petr" is found inside "Anna
    // Petrova" and "BOR" at the start of "Boris". An empty query matches everything except the
    // topic, which stays out even when the query is its exact title. Results keep the order of the
    // input.
    const struct {
        const char* query;
        Ids want;
    } cases[] = {
        {"", {q("Anna Petrova"), q("Boris"), q("saved")}},
        {"petr", {q("Anna Petrova")}},
        {"BOR", {q("Boris")}},
        {"saved mess", {q("saved")}},  // the shown title, not the stored one
        {"topic", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(searchChats(kEn, chats, q(c.query))), c.want) << c.query;
}

TEST(ChatListSlide, BoundOnlyWhenTheSwipeBelongsToThePages) {
    // The sideways gesture goes to the pages in two ways: with the folders setting on a tab, or
    // with the archive setting on a folder tab. The second fits rowSwipe, which gives the rows of
    // a folder tab no archive action, while on "All" the same setting belongs to the rows and the
    // pages must not take it.
    const struct {
        const char* name;
        // Each of these modes is switched on alone in one case, with everything else as in the
        // first case, so each is shown to stop the slide by itself.
        bool search, selecting, ordering;
        // The count includes "All", so 1 means there is no neighbour to slide to.
        std::size_t tabs;
        ChatSwipe swipe;
        const char* tab;
        bool bound;
    } cases[] = {
        {"folders setting", false, false, false, 3, ChatSwipe::folders, "all", true},
        {"archive setting on a folder tab", false, false, false, 3, ChatSwipe::archive, "f1", true},
        {"archive setting on All", false, false, false, 3, ChatSwipe::archive, "all", false},
        {"another setting", false, false, false, 3, ChatSwipe::mute, "f1", false},
        {"one tab", false, false, false, 1, ChatSwipe::folders, "all", false},
        {"searching", true, false, false, 3, ChatSwipe::folders, "all", false},
        {"selecting", false, true, false, 3, ChatSwipe::folders, "all", false},
        {"reordering tabs", false, false, true, 3, ChatSwipe::folders, "all", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slideBound(c.search, c.selecting, c.ordering, c.tabs, c.swipe, q(c.tab)), c.bound) << c.name;
}

TEST(ChatListSlide, ReleaseDecidesByDistanceSpeedAndCatch) {
    const double w = 400;
    const struct {
        const char* name;
        // x is how far the pages have been moved and v the speed at release; both are negative
        // toward the next tab. The target is where x should end: -400 for the next tab, 400 for
        // the previous one, 0 for springing back.
        double x, v;
        // A caught slide needs half the width and not about a third: without it -136 already
        // completes, with it -180 still springs back and -200 completes. A caught slide also
        // follows the direction of a fling over its distance: at -360, a speed of 2000 back toward
        // the start returns it to 0, and at -40 a speed of -2000 carries it on to -400.
        bool caught;
        bool complete;
        double target;
    } cases[] = {
        {"32% slow springs back", -0.32 * w, 0, false, false, 0},
        {"34% slow completes", -0.34 * w, 0, false, true, -w},
        {"toward the previous tab", 0.34 * w, 0, false, true, w},
        {"short fling completes", -20, -3500, false, true, -w},
        {"just under the fling speed", -20, -3499, false, false, 0},
        {"caught, slow, under half", -0.45 * w, 0, true, false, 0},
        {"caught, slow, from half", -0.5 * w, 0, true, true, -w},
        {"caught, fling back", -0.9 * w, 2000, true, false, 0},
        {"caught, fling on", -0.1 * w, -2000, true, true, -w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth argument scales the speed before it is compared with the fling limit. At 1 a
        // speed of -3500 is just enough and -3499 is not; the check after the loop passes 2, where
        // -1750 counts as -3500 and completes.
        const SlideRelease r = slideRelease(w, c.x, c.v, 1, c.caught);
        EXPECT_EQ(r.complete, c.complete);
        EXPECT_EQ(r.target, c.target);
        EXPECT_GE(r.durationMs, 150);
        EXPECT_LE(r.durationMs, 600);
    }
    // The speed counts in device pixels.
    EXPECT_TRUE(slideRelease(w, -20, -1750, 2, false).complete);
}

TEST(ChatListSlide, DurationFromDistanceLeftAndVelocity) {
    const double w = 400;
    // Without velocity the time is 100 ms times one plus the share of the width still to go. With
    // 10 of 400 px left that is 100 x 1.025 = 102.5, below the floor of 150. With two thirds left
    // it is 166.7, rounded to 167; this also shows that exactly a third completes, because
    // springing back over that third would give 133 and end at 150.
    const struct {
        const char* name;
        double x, v;
        // With velocity the time is four times what the remaining distance takes at that speed:
        // 200 px at 4000 px/s take 50 ms, giving 200, and at 1000 px/s they take 200 ms, giving
        // 800, which the ceiling cuts to 600.
        int ms;
    } cases[] = {
        {"10 px left, no velocity: 102.5 raised to 150", -390, 0, 150},
        {"two thirds left, no velocity", -w / 3, 0, 167},
        {"half left at 4000 px/s: 4 x 50", -200, -4000, 200},
        {"half left at 1000 px/s: 800 cut to 600", -200, -1000, 600},
    };
    for (const auto& c : cases) EXPECT_EQ(slideRelease(w, c.x, c.v, 1, false).durationMs, c.ms) << c.name;
}

TEST(ChatListSlide, NeighbourAndCurve) {
    // The ids stand in the order of the tab strip. A negative offset looks to the right in this
    // list and a positive one to the left, the same signs slideRelease uses; an offset of 0 has no
    // direction and so no neighbour.
    const std::vector<QString> ids{q("all"), q("f1"), q("f2")};
    EXPECT_EQ(slideNeighbour(ids, q("all"), -5), std::optional<QString>(q("f1")));
    EXPECT_EQ(slideNeighbour(ids, q("f1"), 5), std::optional<QString>(q("all")));
    EXPECT_EQ(slideNeighbour(ids, q("all"), 5), std::nullopt);  // nothing before the first tab
    EXPECT_EQ(slideNeighbour(ids, q("f2"), -5), std::nullopt);
    EXPECT_EQ(slideNeighbour(ids, q("f1"), 0), std::nullopt);
    EXPECT_DOUBLE_EQ(quinticOut(0), 0);
    EXPECT_DOUBLE_EQ(quinticOut(1), 1);
    // The curve agrees with 1 - (1 - t)^5: at half the time (1/2)^5 = 1/32 of the way is left, so
    // most of the movement happens early and the end is slow.
    EXPECT_DOUBLE_EQ(quinticOut(0.5), 1 - 1.0 / 32);
}

TEST(ChatListTabs, MenuEntriesByTab) {
    ChatFolders one;
    one.folders = {folderOf("f1", {q("a")})};
    ChatFolders two = one;
    // The id "agent" marks the assistant's tab, whose menu lacks the edit entry. The folder is
    // empty here, which also leaves it without mute and read.
    two.folders.push_back(folderOf("agent", {}));
    TabChats read;
    read.others = {chat("a")};
    TabChats unread;
    unread.others = {chat("u", [](ChatSummary& s) { s.unreadCount = 1; })};
    using Keys = std::vector<QString>;
    const struct {
        const char* name;
        const char* tab;
        const ChatFolders& folders;
        TabChats chats;
        // The order matters as well as the members: reorder, edit, mute, read, delete. Reordering
        // needs a second folder, since "All" itself does not move, and read needs an unread chat
        // in the tab.
        Keys want;
    } cases[] = {
        {"All with one folder: no reorder, mute or delete", "all", one, unread,
         {q("tab-menu-edit"), q("tab-menu-read")}},
        {"All, nothing unread", "all", one, read, {q("tab-menu-edit")}},
        {"a folder with chats", "f1", one, read, {q("tab-menu-edit"), q("tab-menu-mute"), q("tab-menu-delete")}},
        {"two folders offer reordering", "f1", two, unread,
         {q("tab-menu-reorder"), q("tab-menu-edit"), q("tab-menu-mute"), q("tab-menu-read"), q("tab-menu-delete")}},
        {"the assistant's tab has no edit", "agent", two, TabChats{}, {q("tab-menu-reorder"), q("tab-menu-delete")}},
    };
    for (const auto& c : cases) EXPECT_EQ(tabMenuEntries(q(c.tab), c.folders, c.chats), c.want) << c.name;
    TabChats allMuted;
    // A single muted chat is enough to make the tab silent; the read chat checked afterwards is
    // loud although it has nothing unread, so the answer depends on muting and not on counters.
    allMuted.others = {chat("m", [](ChatSummary& s) { s.isMuted = true; })};
    EXPECT_FALSE(tabSomeLoud(allMuted));  // "Unmute All"
    EXPECT_TRUE(tabSomeLoud(read));
}

TEST(ChatListKeys, ShortcutTable) {
    using K = KeyAction::Kind;
    const struct {
        const char* name;
        // The fields are filled by position: key, Command, Option, Shift, and last whether the key
        // is auto-repeating. Swapping two of the flags would still compile and quietly test
        // another shortcut.
        KeyPress press;
        // An empty action means the key is not a shortcut. The number is a direction of 1 or -1
        // for step and tab, the digit itself for tabAt, and 0 where it has no use. Holding a key
        // down goes on stepping through chats, but Command+R and Command+1 act on the first press
        // only, and an extra modifier makes another key of it: Command+Shift+R does nothing.
        KeyAction want;
    } cases[] = {
        {"Option+Down", {Qt::Key_Down, false, true, false, false}, {K::step, 1}},
        {"Option+Up, repeated", {Qt::Key_Up, false, true, false, true}, {K::step, -1}},
        {"Command+PageDown", {Qt::Key_PageDown, true, false, false, false}, {K::step, 1}},
        {"Command+Option+Down is no step", {Qt::Key_Down, true, true, false, false}, {}},
        {"Command+Shift+Down", {Qt::Key_Down, true, false, true, false}, {K::tab, 1}},
        {"Command+Shift+Up", {Qt::Key_Up, true, false, true, false}, {K::tab, -1}},
        {"Command+R", {Qt::Key_R, true, false, false, false}, {K::read, 0}},
        {"Command+R repeated", {Qt::Key_R, true, false, false, true}, {}},
        {"Command+Shift+R", {Qt::Key_R, true, false, true, false}, {}},
        {"R alone", {Qt::Key_R, false, false, false, false}, {}},
        {"Command+J", {Qt::Key_J, true, false, false, false}, {K::contacts, 0}},
        {"Command+L", {Qt::Key_L, true, false, false, false}, {K::lock, 0}},
        {"Command+0", {Qt::Key_0, true, false, false, false}, {K::saved, 0}},
        {"Command+1", {Qt::Key_1, true, false, false, false}, {K::tabAt, 1}},
        {"Command+1 repeated", {Qt::Key_1, true, false, false, true}, {}},
        {"Command+8", {Qt::Key_8, true, false, false, false}, {K::tabAt, 8}},
        {"Command+9", {Qt::Key_9, true, false, false, false}, {K::archive, 0}},
        {"Command+X", {Qt::Key_X, true, false, false, false}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyAction(c.press), c.want) << c.name;
}

TEST(ChatListKeys, SteppingThroughTheShownChats) {
    // Stepping runs through the pinned chats and then the others as one list: p, a, b.
    TabChats shown;
    shown.pinned = {chat("p")};
    shown.others = {chat("a"), chat("b")};
    // With nothing open, or with a chat open that this tab does not show, either direction starts
    // at the first chat. At the two ends there is no wrapping around: up from p and down from b
    // give nothing.
    const struct {
        const char* name;
        std::optional<QString> open;
        int step;
        std::optional<QString> want;
    } cases[] = {
        {"nothing open, down", std::nullopt, 1, q("p")},
        {"nothing open, up", std::nullopt, -1, q("p")},
        {"open elsewhere", q("zz"), 1, q("p")},
        {"from the pinned into the others", q("p"), 1, q("a")},
        {"up from the first", q("p"), -1, std::nullopt},
        {"down from the last", q("b"), 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(steppedChat(shown, c.open, c.step), c.want) << c.name;
    // In an empty tab the rule "start at the first chat" has no chat to give, so the result is
    // empty and not an access to a missing first element.
    EXPECT_EQ(steppedChat(TabChats{}, std::nullopt, 1), std::nullopt);
}

} // namespace tolm::test::list_rules

namespace tolm::test::selection_rules {

using namespace tolm::chatlist;
using Keys = std::vector<QString>;

QString k(const char* s) { return QString::fromUtf8(s); }

// Unlike the helper of the tests above this one leaves lastActivity unset, as the selection and
// swipe rules do not depend on dates. `set` again runs last and can replace the defaults; the
// forum uses that to turn isDirect off.
ChatSummaryPtr row(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = k(id);
    s.title = k(id);
    s.isDirect = true;
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}

TEST(ChatSelectionOffers, ButtonsAndMenuByTheRules) {
    const auto saved = row("saved", [](ChatSummary& s) { s.isSaved = true; });
    const auto plain = row("a");
    const auto muted = row("m", [](ChatSummary& s) { s.isMuted = true; });
    const auto unread = row("u", [](ChatSummary& s) { s.unreadCount = 2; });
    const auto telegram = row("t", [](ChatSummary& s) { s.network = ChatNetwork::telegram; });
    const auto forum = row("f", [](ChatSummary& s) { s.isForum = true; s.isDirect = false; });
    ChatFolders folders;
    ChatFolder work;
    work.id = k("f1");
    // The folder holds plain and muted but none of the other chats, so a selection of one or both
    // of them can stand for a part or the whole of the folder's tab.
    work.chats = {k("a"), k("m")};
    folders.folders = {work};
    ChatListPlace onFolder;
    onFolder.folder = work;
    // The rules take archiving as a question to be answered per chat. With this answer the saved
    // chat alone loses the Archive entry and the other chats keep it.
    const auto canArchive = [](const ChatSummary& c) { return !c.isSaved && !c.isTelegramSaved; };

    const struct {
        const char* name;
        std::vector<ChatSummaryPtr> chosen;
        ChatListPlace place;
        bool tabs;
        // The number of rows the tab shows, compared with the size of the selection. In the folder
        // cases it is 2: one chosen chat is a part, so removing it from the folder is offered,
        // while two chosen chats are the whole tab and the entry goes, since it would empty the
        // folder.
        std::size_t shown;
        // The two lists share out the same commands. Without folder tabs Pin is a button and
        // Archive waits in More; with tabs shown the two change places, so an ordinary chat has
        // three buttons either way.
        Keys buttons;
        Keys more;
    } cases[] = {
        {"no folders: Pin a button, Archive in More", {plain}, {}, false, 5,
         {k("menu-pin"), k("menu-mute"), k("menu-delete")},
         {k("menu-archive"), k("menu-add-to-folder"), k("menu-unread"), k("menu-clear")}},
        {"with folders: Archive a button, Pin in More", {plain}, {}, true, 5,
         {k("menu-mute"), k("menu-archive"), k("menu-delete")},
         {k("menu-pin"), k("menu-add-to-folder"), k("menu-unread"), k("menu-clear")}},
        {"saved messages alone: no delete, no archive", {saved}, {}, false, 5, {k("menu-pin"), k("menu-mute")},
         {k("menu-add-to-folder"), k("menu-unread"), k("menu-clear")}},
        {"an unread chat offers read, never unread", {plain, unread}, {}, false, 5,
         {k("menu-pin"), k("menu-mute"), k("menu-delete")},
         {k("menu-archive"), k("menu-add-to-folder"), k("menu-read"), k("menu-clear")}},
        {"a bridged chat may show in All", {telegram}, {}, false, 5, {k("menu-pin"), k("menu-mute"), k("menu-delete")},
         {k("menu-archive"), k("menu-add-to-folder"), k("menu-to-main"), k("menu-unread"), k("menu-clear")}},
        {"a forum cannot be cleared", {forum}, {}, false, 5, {k("menu-pin"), k("menu-mute"), k("menu-delete")},
         {k("menu-archive"), k("menu-add-to-folder"), k("menu-unread")}},
        {"part of a folder tab: remove offered, add not", {plain}, onFolder, true, 2,
         {k("menu-mute"), k("menu-archive"), k("menu-delete")},
         {k("menu-pin"), k("menu-remove-from-folder"), k("menu-unread"), k("menu-clear")}},
        {"all of a folder tab: no remove", {plain, muted}, onFolder, true, 2,
         {k("menu-mute"), k("menu-archive"), k("menu-delete")}, {k("menu-pin"), k("menu-unread"), k("menu-clear")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The inputs are built anew for each case, so a place or count from an earlier row of the
        // table cannot leak into the next one.
        SelectionInputs in;
        in.place = c.place;
        // A pointer to the local folder set, which therefore has to outlive the call of
        // selectionOffers below.
        in.folders = &folders;
        in.tabsShown = c.tabs;
        in.shownCount = c.shown;
        in.canArchive = canArchive;
        const SelectionOffers o = selectionOffers(c.chosen, in);
        EXPECT_EQ(o.buttons, c.buttons);
        EXPECT_EQ(o.more, c.more);
    }
}

TEST(ChatSelectionOffers, FlagsOfMixedSelections) {
    const auto muted = row("m", [](ChatSummary& s) { s.isMuted = true; });
    const auto pinned = row("p", [](ChatSummary& s) { s.isPinned = true; });
    const auto archived = row("z", [](ChatSummary& s) { s.isArchived = true; });
    // The folder set and canArchive stay unset here, so the flags have to come out of the chats
    // and the kind of screen alone.
    SelectionInputs in;
    EXPECT_TRUE(selectionOffers({muted, row("a")}, in).anyMuted);  // offers "Unmute"
    // The flags treat a mixed selection differently: one muted chat of two is enough for anyMuted,
    // and one archived chat for unarchiveMode, while allPinned needs both, so pinned together with
    // a loose chat still offers Pin.
    EXPECT_FALSE(selectionOffers({pinned, row("a")}, in).allPinned);
    EXPECT_TRUE(selectionOffers({pinned}, in).allPinned);
    EXPECT_TRUE(selectionOffers({archived, row("a")}, in).unarchiveMode);
    // The archive screen: Pin always a button, Archive always in More.
    in.archiveScreen = true;
    const SelectionOffers onArchive = selectionOffers({row("a")}, in);
    // The chat itself is not archived; the screen alone switches the command to unarchiving.
    EXPECT_TRUE(onArchive.unarchiveMode);
    EXPECT_EQ(onArchive.buttons.front(), k("menu-pin"));
    EXPECT_EQ(onArchive.more.front(), k("menu-archive"));
    // Counted, not just looked up, so an entry offered twice would fail as well as a missing one.
    EXPECT_EQ(std::count(onArchive.more.begin(), onArchive.more.end(), k("menu-add-to-folder")), 1);
}

TEST(ChatSelectionOffers, ChosenFollowSelectionOrderAndSkipGoneChats) {
    const std::vector<ChatSummaryPtr> chats{row("a"), row("b"), row("c")};
    // The result follows the ids and not the chats: the list has a before c, the selection c
    // before a, and c has to come first. The unknown id leaves no empty pointer behind, so the
    // three ids give two chats.
    const auto chosen = chosenOf(chats, {k("c"), k("gone"), k("a")});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->id, k("c"));
    EXPECT_EQ(chosen[1]->id, k("a"));
}

TEST(ChatRowSwipe, ActionBySettingPlaceAndChat) {
    const ServiceAccountIds ids{k("@vantor=bot:hs"), k("@vantor=agent:hs")};
    const auto plain = row("a");
    const auto unread = row("u", [](ChatSummary& s) { s.unreadCount = 1; });
    const auto topic = row("t", [](ChatSummary& s) { s.forumId = k("!forum"); });
    const auto saved = row("s", [](ChatSummary& s) { s.isSaved = true; });
    const auto official = row("o", [&](ChatSummary& s) { s.partnerId = ids.officialBot; });
    const auto muted = row("m", [](ChatSummary& s) { s.isMuted = true; });
    // The lambda holds `ids` by reference, which is fine as both live to the end of the test. It
    // refuses saved messages and the official account, and rowSwipe has to turn that refusal into
    // no swipe.
    const auto canArchive = [&](const ChatSummary& c) { return !c.isSaved && !c.isTelegramSaved && !c.isOfficial(ids); };
    ChatListPlace folder;
    // An empty folder is enough, because the rule depends on whether the place has a folder and
    // not on what is in it.
    folder.folder = ChatFolder{};
    ChatListPlace archive;
    archive.archive = true;
    // The place is looked at before the setting: in the archive a row unarchives even with the
    // mute setting. Elsewhere the setting picks the action and the chat picks its direction, so
    // read becomes unread for a chat without unread messages and mute becomes unmute for a muted
    // one. A topic without unread messages is an exception and gets no swipe at all.
    const struct {
        const char* name;
        ChatSwipe setting;
        ChatListPlace place;
        ChatSummaryPtr chat;
        RowSwipe want;
    } cases[] = {
        {"archive on the main tab", ChatSwipe::archive, {}, plain, RowSwipe::archive},
        {"archive in a folder tab: none", ChatSwipe::archive, folder, plain, RowSwipe::none},
        {"saved messages cannot be archived", ChatSwipe::archive, {}, saved, RowSwipe::none},
        {"nor the official account", ChatSwipe::archive, {}, official, RowSwipe::none},
        {"the archive unarchives whatever the setting", ChatSwipe::mute, archive, plain, RowSwipe::unarchive},
        {"read an unread chat", ChatSwipe::read, {}, unread, RowSwipe::read},
        {"unread a read chat", ChatSwipe::read, {}, plain, RowSwipe::unread},
        {"a read topic row has none", ChatSwipe::read, {}, topic, RowSwipe::none},
        {"mute", ChatSwipe::mute, {}, plain, RowSwipe::mute},
        {"unmute", ChatSwipe::mute, {}, muted, RowSwipe::unmute},
        {"delete", ChatSwipe::delete_, {}, plain, RowSwipe::delete_},
        {"saved messages cannot be deleted", ChatSwipe::delete_, {}, saved, RowSwipe::none},
        {"pin", ChatSwipe::pin, {}, plain, RowSwipe::pin},
        {"folders slide the pages instead", ChatSwipe::folders, {}, plain, RowSwipe::none},
    };
    for (const auto& c : cases) EXPECT_EQ(rowSwipe(c.setting, c.place, *c.chat, canArchive), c.want) << c.name;
}

TEST(ChatRowSwipe, LeavingChatsStayHiddenUntilTheTabDropsThem) {
    TabChats tab;
    tab.pinned = {row("p")};
    tab.others = {row("a"), row("b")};
    // withoutLeaving takes this set by reference and edits it, so it must be a named variable and
    // its content after the call is part of the result.
    std::set<QString> leaving;
    EXPECT_EQ(withoutLeaving(tab, leaving), tab);
    leaving = {k("a"), k("gone")};
    // Two things happen in one call: a is hidden from the rows, and ids the tab no longer has are
    // dropped from the set. An id kept for good would hide its chat again if the chat ever came
    // back to the tab.
    const TabChats shown = withoutLeaving(tab, leaving);
    ASSERT_EQ(shown.others.size(), 1u);
    EXPECT_EQ(shown.others[0]->id, k("b"));
    EXPECT_EQ(shown.pinned.size(), 1u);
    // "gone" is no longer in the tab: it needs no more hiding.
    EXPECT_EQ(leaving, std::set<QString>{k("a")});
}

} // namespace tolm::test::selection_rules

namespace tolm::test::archive_rules {

using namespace tolm::chatlist;

QString a(const char* s) { return QString::fromUtf8(s); }
const AppLocalizations kEnglish = AppLocalizations::forLanguageTag(u"en");

// A negative `minutesAgo` leaves the date unset, which stands for a chat without activity.
// Otherwise it is counted back from 12:00, so 90 gives 10:30.
ChatSummaryPtr archived(const QString& id, int minutesAgo, bool unread = false) {
    ChatSummary s;
    s.id = id;
    s.title = id;
    s.isDirect = true;
    s.isArchived = true;
    if (minutesAgo >= 0) s.lastActivity = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).addSecs(-60 * minutesAgo);
    s.unreadCount = unread ? 1 : 0;
    return std::make_shared<const ChatSummary>(s);
}

// Each chat is a minute older than the one before it, so newest first is the same as the order of
// the numbers and the expected lines can simply count up from c0.
std::vector<ChatSummaryPtr> numbered(int n) {
    std::vector<ChatSummaryPtr> out;
    for (int i = 0; i < n; ++i) out.push_back(archived(a("c") + QString::number(i), i));
    return out;
}

// The pieces carry their own separators, so joining them with nothing in between gives the line as
// the user reads it.
QString joined(const std::vector<ArchiveName>& pieces) {
    QString out;
    for (const auto& p : pieces) out += p.text;
    return out;
}

TEST(ArchiveNames, DesktopNamesNeverLeaveARestOfOne) {
    // Up to 8 chats are all named. With 9, naming 8 would leave "1 more", so one name is given up
    // and the line ends in 7 names and 2 more. From there on 8 names fit again: 12 chats give 8
    // names and 4 more. Named and rest add up to the number archived.
    const struct {
        int archived;
        std::size_t named;
        int rest;
        const char* line;
    } cases[] = {
        {1, 1, 0, "c0"},
        {8, 8, 0, "c0, c1, c2, c3, c4, c5, c6, c7"},
        {9, 7, 2, "c0, c1, c2, c3, c4, c5, c6 and 2 more chats"},
        {12, 8, 4, "c0, c1, c2, c3, c4, c5, c6, c7 and 4 more chats"},
        {2, 2, 0, "c0, c1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archived);
        const auto chats = numbered(c.archived);
        const DesktopArchiveNames names = desktopArchiveNames(chats);
        EXPECT_EQ(names.chats.size(), c.named);
        EXPECT_EQ(names.rest, c.rest);
        EXPECT_EQ(joined(desktopArchiveLine(kEnglish, chats)), a(c.line));
    }
}

TEST(ArchiveNames, DesktopOrderIsNewestFirstUndatedLast) {
    // The input is deliberately out of order. The two chats of equal age must keep their order
    // from the input, so the sort has to be stable, and the one without a date goes behind the
    // oldest dated one.
    const std::vector<ChatSummaryPtr> chats{archived(a("old"), 90), archived(a("none"), -1), archived(a("new"), 5),
                                            archived(a("tie1"), 30), archived(a("tie2"), 30)};
    const auto names = desktopArchiveNames(chats).chats;
    std::vector<QString> ids;
    for (const auto& c : names) ids.push_back(c->id);
    EXPECT_EQ(ids, (std::vector<QString>{a("new"), a("tie1"), a("tie2"), a("old"), a("none")}));
}

TEST(ArchiveNames, PhoneNamesStopPastOneHundredFiftyAndMarkUnread) {
    TabChats archive;
    // Twenty names of twenty letters each, already newest first, with the second one unread. Six
    // of them with their separators come to about 132 characters, still under the limit, so one
    // more is let in.
    for (int i = 0; i < 20; ++i) archive.others.push_back(archived(QString(20, QChar('a' + i)), i, i == 1));
    const auto names = archiveNames(kEnglish, archive);
    // 20 + 2 per name: the seventh starts past 150 (7 x 22 = 154 > 150 after it).
    ASSERT_EQ(names.size(), 7u);
    EXPECT_FALSE(names[0].unread);
    EXPECT_TRUE(names[1].unread);
    // The separator belongs to the text of the later piece, so the unread mark of a name covers
    // its separator too; the number checked last counts unread chats of the archive, here one.
    EXPECT_TRUE(names[1].text.startsWith(a(", ")));
    EXPECT_EQ(archiveUnread(archive), 1);
}

} // namespace tolm::test::archive_rules
