// Which chats each tab shows and in what order, the tab counters, where a pin
// counts, and the main list's sections by network.

#include "data/folder_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tolm {
namespace {

using Ids = std::vector<QString>;
using Rows = std::vector<ChatSummaryPtr>;

// Checks the functions that turn chat rows and a folder set into tabs, archives, counters and
// sections. The early tests state the rules on small hand-made rows: the kind of a chat, then
// whether a folder includes it, then whole tabs with pins and order. The later ones compare ways
// of getting the same result: allTabs must equal the functions for single tabs, and TabContents,
// which keeps its tabs between updates, must equal allTabs after every step of a random feed. Row
// builds the chats throughout and turns into a shared ChatSummary where one is needed.
QString q(const char* s) { return QString::fromUtf8(s); }

const ServiceAccountIds kIds{q("@vantor=bot:hs"), q("@vantor=agent:hs")};
// Carries the two account ids, so the folder functions can ask for a chat's kind without knowing
// them. It must come after kIds, since globals in one file are initialised in order.
const ChatKindOf kKind = kindsFor(kIds);

// A chat row: a direct own-network chat, read, unmuted, with no date.
struct Row {
    ChatSummary s;
    explicit Row(const char* id) { s.id = q(id), s.isDirect = true; }
    // The comma sets the field and then gives back the row, so calls can be chained.
    Row& group() { return s.isDirect = false, *this; }
    Row& on(ChatNetwork n, const char* account = nullptr) {
        s.network = n;
        // Without an account the receiver stays unset, a case the account rules treat on their
        // own.
        if (account) s.receiver = q(account);
        return *this;
    }
    Row& unread(int n = 1) { return s.unreadCount = n, *this; }
    Row& marked() { return s.markedUnread = true, *this; }
    Row& muted() { return s.isMuted = true, *this; }
    Row& archived() { return s.isArchived = true, *this; }
    // A pin may have no order: pinned() leaves pinOrder empty, and such pins sort after the
    // ordered ones.
    Row& pinned(std::optional<double> order = std::nullopt) { return s.isPinned = true, s.pinOrder = order, *this; }
    Row& at(int minute) {
        // Minutes since the epoch, so a larger number is a more recent chat; at(5) is 300000 ms.
        s.lastActivity = QDateTime::fromMSecsSinceEpoch(qint64(minute) * 60000, Qt::UTC);
        return *this;
    }
    Row& saved() { return s.isSaved = true, *this; }
    Row& telegramSaved() { return s.isTelegramSaved = true, *this; }
    Row& partner(const QString& id) { return s.partnerId = id, *this; }
    Row& topic() { return s.forumId = q("!forum"), *this; }
    Row& mention() { return s.mentionCount = 1, *this; }
    // Each conversion makes a new object with a copy of the fields. Later changes to the Row do
    // not reach it, and two conversions never share a pointer, which the update tests count on to
    // see a changed row.
    operator ChatSummaryPtr() const { return std::make_shared<const ChatSummary>(s); }
};

Ids ids(const Rows& rows) {
    Ids out;
    for (const auto& r : rows) out.push_back(r->id);
    return out;
}

ChatFolder folder(const char* id, FolderChatTypes include, FolderExclusions exclude = {}) {
    ChatFolder f;
    f.id = q(id);
    f.include = include;
    f.exclude = exclude;
    return f;
}

// Saved messages are contacts whatever their network and even when the chat is not direct. A bot's
// id as partner counts in a direct chat but not in a group. Other direct chats are contacts on the
// own network and nonContacts elsewhere.
TEST(FolderRules, KindsOfChats) {
    struct Case {
        const char* name;
        ChatSummaryPtr chat;
        FolderChatType kind;
    };
    const std::vector<Case> cases = {
        {"own direct", Row("a"), FolderChatType::contacts},
        {"whatsapp direct", Row("a").on(ChatNetwork::whatsapp), FolderChatType::nonContacts},
        {"telegram group", Row("a").group().on(ChatNetwork::telegram), FolderChatType::groups},
        {"own saved messages", Row("a").group().saved(), FolderChatType::contacts},
        {"whatsapp saved messages", Row("a").on(ChatNetwork::whatsapp).telegramSaved(), FolderChatType::contacts},
        {"official account", Row("a").partner(kIds.officialBot), FolderChatType::bots},
        {"assistant", Row("a").partner(kIds.agent), FolderChatType::bots},
        {"a group with the assistant", Row("a").group().partner(kIds.agent), FolderChatType::groups},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(*c.chat, kIds), c.kind) << c.name;
}

// The rule decides in steps: the excluded list first, then the folder's listed chats, then the
// exclusions, and last the included kinds. A chat listed by hand therefore passes the muted, read
// and archived exclusions, but not the excluded list.
TEST(FolderRules, InclusionRuleInItsOrder) {
    ChatFolder listed = folder("f", {FolderChatType::groups}, {FolderExclusion::muted, FolderExclusion::read, FolderExclusion::archived});
    listed.chats = {q("in"), q("both")};
    listed.excludedChats = {q("out"), q("both")};
    // The preset and the account folder below are both bound to account A but differ for a
    // Telegram chat without an account: the preset takes it in, the account folder leaves it out.
    ChatFolder boundPreset = presetFolder(FolderPreset::telegram);
    boundPreset.account = q("A");
    ChatFolder accountFolder = folder("telegram:A", {FolderChatType::telegram}, {FolderExclusion::archived});
    accountFolder.account = q("A");
    const ChatFolder noTelegram = folder("f", {FolderChatType::contacts, FolderChatType::nonContacts}, {FolderExclusion::telegram});
    // Network kinds look at the network alone, so a WhatsApp group passes although the groups kind
    // is not included.
    const ChatFolder allNetworks = folder("f", {FolderChatType::vantor, FolderChatType::whatsapp});

    struct Case {
        const char* name;
        // Holds a reference, so the folders above must outlive the table.
        const ChatFolder& folder;
        ChatSummaryPtr chat;
        bool included;
        // Set for one case: when the archive itself is being filled, the archived exclusion is
        // lifted, while the other exclusions still apply.
        bool inArchive = false;
    };
    const std::vector<Case> cases = {
        {"listed and excluded: excluded wins", listed, Row("both").group().unread(), false},
        {"excluded chat", listed, Row("out").group().unread(), false},
        {"listed beats muted, read and archived", listed, Row("in").muted().archived(), true},
        {"kind included, unread", listed, Row("g").group().unread(), true},
        {"kind included but read", listed, Row("g").group(), false},
        {"marked unread counts as unread", listed, Row("g").group().marked(), true},
        {"kind included but muted", listed, Row("g").group().unread().muted(), false},
        {"kind included but archived", listed, Row("g").group().unread().archived(), false},
        {"archived passes in the archive", listed, Row("g").group().unread().archived(), true, true},
        {"kind not included", listed, Row("d").unread(), false},
        {"network excluded", noTelegram, Row("t").on(ChatNetwork::telegram), false},
        {"network kept", noTelegram, Row("w").on(ChatNetwork::whatsapp), true},
        {"network kind included", allNetworks, Row("w").group().on(ChatNetwork::whatsapp), true},
        {"network kind not included", allNetworks, Row("t").group().on(ChatNetwork::telegram), false},
        {"bound preset: same account", boundPreset, Row("t").on(ChatNetwork::telegram, "A"), true},
        {"bound preset: other account", boundPreset, Row("t").on(ChatNetwork::telegram, "B"), false},
        {"bound preset: no account", boundPreset, Row("t").on(ChatNetwork::telegram), true},
        {"bound preset: other network", boundPreset, Row("t").on(ChatNetwork::whatsapp, "A"), false},
        {"account folder: no account", accountFolder, Row("t").on(ChatNetwork::telegram), false},
        {"account folder: same account", accountFolder, Row("t").on(ChatNetwork::telegram, "A"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderRule(c.folder, kKind).includes(*c.chat, c.inArchive), c.included) << c.name;
    }
}

// The main list takes own-network chats, all of Telegram when the set says so, and chats picked
// one by one. Chats of other networks, archived chats and topic rows stay out.
TEST(FolderRules, MainListAndItsPins) {
    ChatFolders set;
    set.showTelegramOnMain = true;
    set.mainChats = {q("w-picked")};
    // Own pins go by order, 0.25 before 0.5. The rest go by date: own at 5, w-picked at 4, tg-pin
    // at 3. The chat w has the latest date of all but is on WhatsApp and not picked, so it is
    // missing.
    const Rows chats = {
        Row("own").at(5),
        Row("own-pin-b").pinned(0.5).at(1),
        Row("own-pin-a").pinned(0.25).at(2),
        Row("tg-pin").on(ChatNetwork::telegram).pinned(0.1).at(3),
        Row("w").on(ChatNetwork::whatsapp).at(9),
        Row("w-picked").on(ChatNetwork::whatsapp).at(4),
        Row("own-archived").archived().at(8),
        Row("topic").topic().at(7),
    };
    const TabChats tab = mainTab(chats, set);
    EXPECT_EQ(ids(tab.pinned), (Ids{q("own-pin-a"), q("own-pin-b")}));
    EXPECT_EQ(ids(tab.others), (Ids{q("own"), q("w-picked"), q("tg-pin")})) << "a pinned Telegram chat is an ordinary row here";

    // Pickable means that adding the chat by hand would change something: w is not on the list
    // yet, while tg-pin and own are there already.
    EXPECT_TRUE(mainPickable(*chats[4], set));
    EXPECT_FALSE(mainPickable(*chats[3], set)) << "all of Telegram is on the main list";
    EXPECT_FALSE(mainPickable(*chats[0], set));

    const TabChats archive = archiveTab(Rows{chats[6], Row("tg-arch").on(ChatNetwork::telegram).archived()});
    EXPECT_EQ(ids(archive.all()), (Ids{q("own-archived")})) << "the main list's archive holds own-network chats";
}

TEST(FolderRules, PinsBeyondAHundredAndTies) {
    Rows chats;
    // Orders run from 0.001 for p0 to 0.101 for p100, one pin more than the hundred that fit. Only
    // p100 gets minute 50, so its place among the others, between 60 and 40, shows that it is
    // sorted by date there.
    for (int i = 0; i < 101; ++i)
        chats.push_back(Row(("p" + std::to_string(i)).c_str()).pinned(0.001 * (i + 1)).at(i < 100 ? 1 : 50));
    chats.push_back(Row("newer").at(60));
    chats.push_back(Row("older").at(40));
    const TabChats tab = withOwnPins(chats);
    EXPECT_EQ(tab.pinned.size(), 100u);
    EXPECT_EQ(ids(tab.others), (Ids{q("newer"), q("p100"), q("older")})) << "the highest order goes to the others by date";

    // Rows with equal or missing orders and dates must keep the order of the feed, or they would
    // jump about between updates.
    const TabChats ties = withOwnPins(Rows{Row("x"), Row("y"), Row("z").pinned(), Row("w").pinned()});
    EXPECT_EQ(ids(ties.pinned), (Ids{q("z"), q("w")})) << "no orders, no dates: feed order";
    EXPECT_EQ(ids(ties.others), (Ids{q("x"), q("y")}));
    // The pin without an order has the later date, 9 against 1, and still comes second, so the
    // order is compared before the date.
    const TabChats mixed = withOwnPins(Rows{Row("none").pinned().at(9), Row("ordered").pinned(0.9).at(1), Row("nodate")});
    EXPECT_EQ(ids(mixed.pinned), (Ids{q("ordered"), q("none")})) << "an order before none";
}

TEST(FolderRules, FolderTabsAndArchives) {
    ChatFolder user = folder("f1", {FolderChatType::groups}, {FolderExclusion::archived});
    // The list has g-old before g-mid although g-mid is newer and has a pin order of its own.
    // Neither counts in a folder with its own pins, and "missing" matches no row.
    user.pinned = {q("g-old"), q("missing"), q("g-mid")};
    user.chats = user.pinned;
    const Rows chats = {
        Row("g-new").group().at(9),
        Row("g-mid").group().pinned(0.1).at(5),
        Row("g-old").group().at(1),
        Row("g-arch").group().archived().at(7),
        Row("g-topic").group().topic().at(8),
        Row("direct").at(6),
    };
    const TabChats tab = folderTab(chats, user, kKind);
    EXPECT_EQ(ids(tab.pinned), (Ids{q("g-old"), q("g-mid")})) << "the folder's own order; missing chats skipped";
    EXPECT_EQ(ids(tab.others), (Ids{q("g-new")}));

    const ChatFolder telegram = presetFolder(FolderPreset::telegram);
    // t2 has the oldest date, so it is its pin that lifts it out of the others.
    const Rows tg = {Row("t1").on(ChatNetwork::telegram).at(1), Row("t2").on(ChatNetwork::telegram).pinned(0.3).at(0),
                     Row("t3").on(ChatNetwork::telegram).archived().at(4)};
    const TabChats network = folderTab(tg, telegram, kKind);
    EXPECT_EQ(ids(network.pinned), (Ids{q("t2")})) << "a network folder uses the chats' own pins";
    // With a folder given, the archive holds the archived chats that folder would include, here
    // t3.
    EXPECT_EQ(ids(archiveTab(tg, false, &telegram, kKind).all()), (Ids{q("t3")}));
    EXPECT_TRUE(archiveTab(tg).isEmpty()) << "archived Telegram chats stay out of the main list's archive";
    EXPECT_EQ(ids(archiveTab(chats, false, &user, kKind).all()), (Ids{q("g-arch")}));

    // No archived exclusion here, so archived groups belong in the tab and would show twice if the
    // archive listed them too.
    const ChatFolder keepsArchived = folder("f2", {FolderChatType::groups});
    EXPECT_TRUE(archiveTab(chats, false, &keepsArchived, kKind).isEmpty()) << "the folder shows its archived chats itself";
    // With the flag set to true and no folder, the archive takes chats of both networks, unlike
    // the main list's archive above.
    EXPECT_EQ(ids(archiveTab(Rows{chats[3], tg[2]}, true).all()), (Ids{q("g-arch"), q("t3")}));
}

TEST(FolderRules, Counters) {
    ChatFolders set;
    const ChatFolder groups = folder("g", {FolderChatType::groups});
    const Rows chats = {
        Row("a").unread(),                                  // counts everywhere
        Row("b").marked().muted(),                          // muted: not on the bar or main counter
        Row("c").group().unread(2).muted(),                 // muted group
        Row("d").group().unread().archived(),               // archived
        Row("e").group().topic().unread(),                  // topic row
        Row("f").on(ChatNetwork::telegram).unread(),        // not on the main list
        Row("g").group(),                                   // read
    };
    EXPECT_EQ(unreadForBar(chats), 2);  // a, f
    // Only a is left: f is on Telegram, which the default set does not put on the main list.
    EXPECT_EQ(unreadOnMain(chats, set), 1);
    // The counter counts chats, not messages: c has two unread messages and adds one. d adds the
    // other, as this folder does not exclude archived chats; e is a topic row and is left out.
    EXPECT_EQ(unreadInFolder(chats, groups, kKind), 2) << "muted chats count in a folder";
    // The read chat g is not muted but has no say, because the question is asked of unread chats
    // alone.
    EXPECT_TRUE(unreadOnlyMuted(Rows{chats[2], chats[6]}, groups, kKind));
    EXPECT_FALSE(unreadOnlyMuted(chats, groups, kKind)) << "d is unread and not muted";
    EXPECT_FALSE(unreadOnlyMuted(Rows{chats[6]}, groups, kKind)) << "nothing unread";
}

// allTabs works out every tab together, so its result is checked against the functions that work
// out one tab each.
TEST(FolderRules, AllTabsAgreeWithEachTab) {
    ChatFolders set = withPresets(std::nullopt, PresetInputs{{true, {}}, {true, {}}, {}});
    ChatFolder mine = folder("f1", {FolderChatType::contacts}, {FolderExclusion::read});
    // c3 is a read group in a folder for unread contacts, so it gets in because it is listed by
    // hand and not by its kind.
    mine.pinned = {q("c7"), q("c3")};
    mine.chats = {q("c7"), q("c3"), q("c11")};
    set = set.withFolder(mine);
    Rows chats;
    // The divisors overlap, so the rows mix many traits. Row 0 gets all of them, with WhatsApp
    // replacing Telegram because it is set later, a pin without an order and no date.
    for (int i = 0; i < 60; ++i) {
        Row r(("c" + std::to_string(i)).c_str());
        if (i % 3 == 0) r.group();
        if (i % 4 == 0) r.on(ChatNetwork::telegram);
        if (i % 5 == 0) r.on(ChatNetwork::whatsapp);
        if (i % 7 == 0) r.unread();
        if (i % 11 == 0) r.muted();
        if (i % 13 == 0) r.archived();
        // Odd numbers get an order and even ones none: c9 is pinned with 0.09, c18 without an
        // order.
        if (i % 9 == 0) r.pinned(i % 2 ? std::optional<double>(0.01 * i) : std::nullopt);
        // The remainder repeats every 23 rows, which makes ties on purpose: c1 and c24 both get
        // minute 14.
        if (i % 17 != 0) r.at((i * 37) % 23);
        chats.push_back(r);
    }
    const AllTabs all = allTabs(chats, set, kKind);
    EXPECT_EQ(all.main, mainTab(chats, set));
    EXPECT_EQ(all.mainUnread, unreadOnMain(chats, set));
    // Must stop the test on a mismatch, since the loop below indexes all.folders by the set's
    // size.
    ASSERT_EQ(all.folders.size(), set.folders.size());
    for (std::size_t i = 0; i < set.folders.size(); ++i) {
        SCOPED_TRACE(set.folders[i].id.toStdString());
        EXPECT_EQ(all.folders[i].chats, folderTab(chats, set.folders[i], kKind));
        EXPECT_EQ(all.folders[i].unread, unreadInFolder(chats, set.folders[i], kKind));
        EXPECT_EQ(all.folders[i].onlyMuted, unreadOnlyMuted(chats, set.folders[i], kKind));
    }
}

// A feed that changes at random, the same way for a seed: rows change in
// place or move, come and leave, with ties and missing dates on purpose.
struct RandomFeed {
    std::uint32_t seed;
    // The number for the next new chat. It only grows, so the id of a chat that left does not come
    // back.
    int next = 60;

    std::uint32_t rnd(std::uint32_t n) {
        // Unsigned arithmetic wraps around at 32 bits, which this kind of generator needs. Every
        // call moves the seed on, so an added or removed draw changes all rows and steps that
        // follow.
        seed = seed * 1103515245u + 12345u;
        // Uses the upper 16 bits, because the low bits of such a generator repeat after short
        // periods. n must not be zero.
        return (seed >> 16) % n;
    }
    ChatSummaryPtr make(int i) {
        Row r(("c" + std::to_string(i)).c_str());
        if (rnd(3) == 0) r.group();
        // Zero keeps the own network. The values 1 to 3 are cast to a ChatNetwork, so they must be
        // valid values of that enum.
        const auto network = rnd(4);
        if (network) r.on(static_cast<ChatNetwork>(network), rnd(2) ? "A" : nullptr);
        if (rnd(3) == 0) r.unread();
        if (rnd(6) == 0) r.muted();
        if (rnd(8) == 0) r.archived();
        // A third of the pins get no order, and the others draw from fifty values, so equal orders
        // do turn up.
        if (rnd(5) == 0) r.pinned(rnd(3) ? std::optional<double>(0.01 * rnd(50)) : std::nullopt);
        if (rnd(10) == 0) r.topic();
        if (rnd(7)) r.at(static_cast<int>(rnd(40)));
        return r;
    }
    std::vector<ChatSummaryPtr> first() {
        std::vector<ChatSummaryPtr> rows;
        for (int i = 0; i < next; ++i) rows.push_back(make(i));
        return rows;
    }
    void step(std::vector<ChatSummaryPtr>& rows) {
        // Ten equal chances: 0 to 5 move a chat, 6 and 7 change one in place, 8 adds one and 9
        // removes one.
        const auto what = rnd(10);
        if (what < 6) {  // a chat changes and moves
            const auto from = rnd(static_cast<std::uint32_t>(rows.size()));
            // Reads the number back from the id, "c12" giving 12, so the remade row is the same
            // chat with new traits.
            const int id = rows[from]->id.mid(1).toInt();
            rows.erase(rows.begin() + from);
            // The size is taken after the erase, and one is added because the end is a valid place
            // too.
            rows.insert(rows.begin() + rnd(static_cast<std::uint32_t>(rows.size() + 1)), make(id));
        } else if (what < 8) {  // a chat changes in place
            const auto at = rnd(static_cast<std::uint32_t>(rows.size()));
            rows[at] = make(rows[at]->id.mid(1).toInt());
        } else if (what == 8) {  // a new chat
            rows.insert(rows.begin() + rnd(static_cast<std::uint32_t>(rows.size() + 1)), make(next++));
        } else if (rows.size() > 1) {  // a chat leaves
            // The last row is not removed, so the feed does not run empty and the draws by
            // rows.size() above do not divide by zero.
            rows.erase(rows.begin() + rnd(static_cast<std::uint32_t>(rows.size())));
        }
    }
};

// A feed that changes one step at a time, as syncs change it: kept tabs must
// equal tabs worked out whole after every step.
TEST(FolderRules, KeptTabsFollowEveryChangeOfTheFeed) {
    ChatFolders set = withPresets(std::nullopt, PresetInputs{{true, {}}, {true, {}}, {}});
    // The folder mixes the ways a chat can get in or stay out: by kind, by hand, by pin, by the
    // muted exclusion and by the excluded list.
    ChatFolder mine = folder("f1", {FolderChatType::contacts, FolderChatType::groups}, {FolderExclusion::muted});
    mine.pinned = {q("c4"), q("c9"), q("c21")};
    mine.chats = {q("c4"), q("c9"), q("c21"), q("c30")};
    mine.excludedChats = {q("c5")};
    set = set.withFolder(mine);
    set.showTelegramOnMain = true;
    set.mainChats = {q("c7")};

    RandomFeed steps{12345u};
    std::vector<ChatSummaryPtr> rows = steps.first();
    TabContents kept(kKind);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        steps.step(rows);
        // A new list each step, but rows the step did not touch keep their old pointers in it; a
        // changed row is a new object.
        const auto feed = std::make_shared<const std::vector<ChatSummaryPtr>>(rows);
        // Stops at the first mismatch, since each update builds on the tabs kept from the one
        // before.
        ASSERT_EQ(kept.update(feed, set), allTabs(rows, set, kKind));
    }
    // Working out everything on each step would pass the check above as well. This bound makes
    // sure that at least 301 of the 400 steps were patched.
    EXPECT_LT(kept.wholePasses(), 100) << "most steps only patch the tabs";
    set.showTelegramOnMain = false;
    // The rows are the same as in the last step, so it is the changed set alone that must make the
    // tabs new.
    EXPECT_EQ(kept.update(std::make_shared<const std::vector<ChatSummaryPtr>>(rows), set), allTabs(rows, set, kKind))
        << "a new folder set";
}

// The rows of a page after its changes: moved and inserted rows at their
// places, the others in their old order, inserted and updated rows taken
// from after. Empty when the changes do not fit.
std::vector<ChatSummaryPtr> appliedPage(const std::vector<ChatSummaryPtr>& before, const RowChanges& changes,
                                        const std::vector<ChatSummaryPtr>& after) {
    // The counts have to balance: 5 old rows with 1 inserted and 2 removed must leave 4, as 5 + 1
    // = 4 + 2.
    if (before.size() + changes.inserted.size() != after.size() + changes.removed.size()) return {};
    std::vector<ChatSummaryPtr> out(after.size());
    // fixed marks new places that are already filled, taken marks old rows that must not be copied
    // in order. Removed and moved-from places count in the old page, inserted and moved-to places
    // in the new one.
    std::vector<char> fixed(after.size(), 0), taken(before.size(), 0);
    // The at calls throw on a place outside the page, so a bad index fails the test instead of
    // writing past the end.
    for (std::size_t j : changes.inserted) fixed.at(j) = 1, out[j] = after[j];
    for (std::size_t i : changes.removed) taken.at(i) = 1;
    for (const auto& m : changes.moved) fixed.at(m.to) = 1, taken.at(m.from) = 1, out[m.to] = before[m.from];
    // Fills the free places with the old rows left over, in order. With a, b, c and a move from 2
    // to 0, c is already at place 0 and taken; a and b then go to places 1 and 2.
    for (std::size_t i = 0, j = 0; j < out.size(); ++j) {
        if (fixed[j]) continue;
        while (i < before.size() && taken[i]) ++i;
        if (i < before.size()) out[j] = before[i++];
    }
    // Done last, because the places are those of the new page. A row that both moved and changed
    // is in both lists: the move puts the old object there and this replaces it.
    for (std::size_t j : changes.updated) out.at(j) = after[j];
    return out;
}

// The same steps told by their producer: the tabs equal tabs worked out
// whole, and each page's changes turn its old rows into its new ones.
TEST(FolderRules, ToldChangesKeepTheTabsAndTellEachPage) {
    ChatFolders set = withPresets(std::nullopt, PresetInputs{{true, {}}, {true, {}}, {}});
    ChatFolder mine = folder("f1", {FolderChatType::contacts, FolderChatType::groups}, {FolderExclusion::muted});
    mine.pinned = {q("c4"), q("c9"), q("c21")};
    mine.chats = {q("c4"), q("c9"), q("c21"), q("c30")};
    set = set.withFolder(mine);
    set.showTelegramOnMain = true;

    RandomFeed steps{777u};
    // Places in the changes count through the whole tab, so pinned and other rows are compared as
    // one list.
    const auto page = [](const TabChats& tab) { return tab.all(); };
    std::vector<ChatSummaryPtr> rows = steps.first();
    TabContents kept(kKind);
    // The first update tells every row as added, since nothing was kept before it.
    kept.update(rows, rows, {}, set);
    int told = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const std::vector<ChatSummaryPtr> before = rows;
        // A copy, because the update below replaces the kept tabs and the old pages are needed
        // afterwards.
        const AllTabs tabsBefore = kept.tabs();
        steps.step(rows);
        std::vector<ChatSummaryPtr> added, removed;
        std::map<QString, ChatSummaryPtr> old;
        for (const auto& r : before) old[r->id] = r;
        std::set<QString> now;
        for (const auto& r : rows) {
            now.insert(r->id);
            auto was = old.find(r->id);
            // Compares pointers: the same object means the row did not change. A remade row counts
            // as changed even if its fields came out equal.
            if (was != old.end() && was->second == r) continue;
            // A changed chat is told twice, its old object as removed and its new one as added. A
            // new chat is told as added alone.
            if (was != old.end()) removed.push_back(was->second);
            added.push_back(r);
        }
        // Chats that left the feed are told as removed, with the object they last had.
        for (const auto& r : before)
            if (!now.count(r->id)) removed.push_back(r);
        ASSERT_EQ(kept.update(rows, added, removed, set), allTabs(rows, set, kKind));
        // After a whole pass there are no changes to replay. The count at the end makes sure this
        // does not skip too many steps.
        if (!kept.mainChanges()) continue;
        ++told;
        // Replaying the told changes on the old page must give exactly the new page, object for
        // object.
        EXPECT_EQ(appliedPage(page(tabsBefore.main), *kept.mainChanges(), page(kept.tabs().main)), page(kept.tabs().main));
        // The set is the same in all steps, so index f means the same folder before and after.
        for (std::size_t f = 0; f < kept.tabs().folders.size(); ++f) {
            const auto& tab = kept.tabs().folders[f];
            SCOPED_TRACE(tab.id.toStdString());
            ASSERT_TRUE(kept.folderChanges(tab.id));
            EXPECT_EQ(appliedPage(page(tabsBefore.folders[f].chats), *kept.folderChanges(tab.id), page(tab.chats)),
                      page(tab.chats));
        }
    }
    EXPECT_GT(told, 200) << "most steps tell their pages' changes";
    EXPECT_FALSE(kept.folderChanges(q("no-such-folder")));
    set.showTelegramOnMain = false;
    // Nothing is told as added or removed, so the new set has to be noticed without help from the
    // caller.
    EXPECT_EQ(kept.update(rows, {}, {}, set), allTabs(rows, set, kKind)) << "a new folder set";
    EXPECT_FALSE(kept.mainChanges()) << "a whole pass tells no changes";
}

TEST(ChatListPlaces, WhichPinsCount) {
    const ChatSummaryPtr tgPinned = Row("t").on(ChatNetwork::telegram).pinned(0.5);
    const ChatSummaryPtr ownPinned = Row("o").pinned(0.5);
    ChatFolder user = folder("f1", {FolderChatType::contacts});
    // Pins neither of the two chats tested, so their own pins must not count in this folder.
    user.pinned = {q("x")};
    ChatFolder tgFolder = folder("tg-3", {});
    tgFolder.pinned = {q("t")};
    struct Case {
        const char* name;
        ChatListPlace place;
        bool tgPins;
        bool ownPins;
        bool ownOrder;
    };
    // The fields of a place are, in order, the open folder, the folder set of a divided main list,
    // whether it is the archive, and the Telegram sub-folder. The sub-folder goes by its own list,
    // which has t and not o, so o's pin does not count although it would in the network folder
    // alone.
    const std::vector<Case> cases = {
        {"undivided main list", {}, false, true, true},
        {"divided main list", {std::nullopt, ChatFolders{}, false, std::nullopt}, true, true, true},
        {"archive", {std::nullopt, std::nullopt, true, std::nullopt}, true, true, true},
        {"network folder", {presetFolder(FolderPreset::telegram), std::nullopt, false, std::nullopt}, true, true, true},
        {"user folder", {user, std::nullopt, false, std::nullopt}, false, false, false},
        {"telegram sub-folder", {presetFolder(FolderPreset::telegram), std::nullopt, false, tgFolder}, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.place.pins(*tgPinned), c.tgPins);
        EXPECT_EQ(c.place.pins(*ownPinned), c.ownPins);
        EXPECT_EQ(c.place.ownPins(), c.ownOrder);
    }
}

TEST(MainSections, ByNetworkAndAccountInTheUsersOrder) {
    ChatFolders set;
    ChatFolder second = folder("telegram:B", {FolderChatType::telegram});
    // Binds the folder to account B, so B's chats get a section of their own and A's stay in the
    // general Telegram one.
    second.account = q("B");
    second.name = q("Work TG");
    set.folders = {presetFolder(FolderPreset::telegram), second};
    set.mainSectionsOrder = {q("instagram"), q("telegram:B"), q("vantor")};
    const Rows rows = {
        Row("o1").at(9), Row("a1").on(ChatNetwork::telegram, "A").at(8), Row("b1").on(ChatNetwork::telegram, "B").unread().muted().at(7),
        Row("b2").on(ChatNetwork::telegram, "B").pinned(0.2).at(1), Row("w1").on(ChatNetwork::whatsapp).unread().mention().at(6),
    };
    TabChats tab;
    // All rows go in as others, even the pinned b2, so the sections have to find their pins
    // themselves.
    tab.others = rows;
    const auto sections = mainSections(tab, set);
    Ids order;
    for (const auto& s : sections) order.push_back(s.id);
    EXPECT_EQ(order, (Ids{q("telegram:B"), q("vantor"), q("telegram"), q("whatsapp")}))
        << "ordered ones first; instagram has no chats; new ones after in built order";
    EXPECT_EQ(sections[0].title, q("Work TG"));
    EXPECT_EQ(ids(sections[0].pinned), (Ids{q("b2")}));
    // A section's chats include its pins at the front: b2 at minute 1 comes before b1 at minute 7.
    EXPECT_EQ(ids(sections[0].chats), (Ids{q("b2"), q("b1")}));
    // One unread chat, b1, and it is muted, so the section's unread count is a muted one.
    EXPECT_EQ(sections[0].unread(), 1);
    EXPECT_TRUE(sections[0].unreadOnlyMuted());
    EXPECT_EQ(sections[2].title, q("Telegram"));
    EXPECT_EQ(ids(sections[2].chats), (Ids{q("a1")}));
    EXPECT_TRUE(sections[3].hasMention());
    EXPECT_FALSE(sections[3].unreadOnlyMuted());

    // Removes the folder of account B, while the saved order still names its section. That entry
    // now matches nothing and is skipped.
    set.folders.pop_back();
    const auto shared = mainSections(tab, set);
    ASSERT_EQ(shared.size(), 3u);
    // b2 leads as the pin, then a1 at 8 and b1 at 7 follow by date, whichever account they belong
    // to.
    EXPECT_EQ(ids(shared[1].chats), (Ids{q("b2"), q("a1"), q("b1")})) << "without the account folder both accounts share one section";
}

} // namespace
} // namespace tolm
