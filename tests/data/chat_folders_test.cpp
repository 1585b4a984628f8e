// The folder set: reading its document (wrong types, unknown words and keys,
// repeats, newer versions), writing it back without losing anything, the
// edits with their limits, and the preset and account folders of the shown
// set.

#include "data/chat_folders.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using nlohmann::json;
using Ids = std::vector<QString>;

QString q(const char* s) { return QString::fromUtf8(s); }

// Builds n ids counting up from `from`: numbered("p", 3) gives p0, p1, p2. The limit tests rely on
// this to know which id is the last one to fit.
Ids numbered(const char* prefix, int n, int from = 0) {
    Ids out;
    for (int i = from; i < from + n; ++i) out.push_back(q(prefix) + QString::number(i));
    return out;
}

// A folder with just its id set; everything else keeps its default, so two folders made from the
// same id compare equal.
ChatFolder folderOf(const char* id) {
    ChatFolder f;
    f.id = q(id);
    return f;
}

// Each row is one folder entry. `read` says whether tryParse must give a folder at all, and
// `check` is left empty for the rows that are refused. An id is the one required field: it must be
// a non-empty text and not the reserved "all".
TEST(ChatFolderEntry, ReadsEachFieldByItsRules) {
    struct Case {
        const char* name;
        json entry;
        bool read;
        std::function<void(const ChatFolder&)> check;
    };
    const std::vector<Case> cases = {
        {"not an object", json::array({1}), false, {}},
        {"no id", json{{"name", "x"}}, false, {}},
        {"id all", json{{"id", "all"}}, false, {}},
        {"id empty", json{{"id", ""}}, false, {}},
        {"id a number", json{{"id", 7}}, false, {}},
        {"bare id", json{{"id", "f1"}}, true,
         [](const ChatFolder& f) {
             EXPECT_EQ(f.name, QString());
             EXPECT_TRUE(f.include.empty());
             EXPECT_FALSE(f.account);
         }},
        {"wrong types fall back", json{{"id", "f1"}, {"name", 5}, {"include", "groups"}, {"chats", {{"a", 1}}}, {"account", ""}}, true,
         [](const ChatFolder& f) {
             // A field of the wrong type costs just that field, not the whole folder: the number
             // as name and the text and object given as lists become empty values.
             EXPECT_EQ(f.name, QString());
             EXPECT_TRUE(f.include.empty());
             EXPECT_TRUE(f.chats.empty());
             EXPECT_FALSE(f.account) << "an empty account is none";
         }},
        {"unknown words kept in order", json{{"id", "f1"}, {"include", {"zebra", "groups", 3, "", "apes"}}, {"exclude", {"read", "loud"}}}, true,
         [](const ChatFolder& f) {
             // From zebra, groups, 3, "", apes the known word goes to `include`, the two unknown
             // words are set aside in their given order, and the number and the empty text are
             // dropped.
             EXPECT_EQ(f.include, (FolderChatTypes{FolderChatType::groups}));
             EXPECT_EQ(f.unknownInclude, (Ids{q("zebra"), q("apes")}));
             EXPECT_EQ(f.exclude, (FolderExclusions{FolderExclusion::read}));
             EXPECT_EQ(f.unknownExclude, (Ids{q("loud")}));
         }},
        {"lists deduplicated, pins join the chats", json{{"id", "f1"}, {"chats", {"a", "b", "a", 4, ""}}, {"pinned", {"c", "a", "c"}}, {"excluded_chats", {"x", "x"}}}, true,
         [](const ChatFolder& f) {
             // The chats a, b, a, 4, "" reduce to a, b. Then the pins c, a are merged in: c is
             // missing and goes to the end, a is already there. The pins keep their own order, c
             // before a.
             EXPECT_EQ(f.chats, (Ids{q("a"), q("b"), q("c")}));
             EXPECT_EQ(f.pinned, (Ids{q("c"), q("a")}));
             EXPECT_EQ(f.excludedChats, (Ids{q("x")}));
         }},
        {"unknown keys kept", json{{"id", "tg-4"}, {"emoticon", "*"}, {"color", {1, 2}}, {"account", "acc"}}, true,
         [](const ChatFolder& f) {
             // Keys that match no field are collected with their values, whatever their type;
             // `account` is a field and so does not appear among them.
             EXPECT_EQ(f.extra, (json{{"emoticon", "*"}, {"color", {1, 2}}}));
             EXPECT_EQ(f.account, q("acc"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = ChatFolder::tryParse(c.entry);
        // A mismatch here leaves the whole test, so the rows after it do not run; it also keeps
        // `check` from being called on a folder that was not read.
        ASSERT_EQ(f.has_value(), c.read);
        if (f && c.check) c.check(*f);
    }
}

// Writing normalises the order: known words come out in a fixed order whatever the input order
// was, then the unknown ones. So archived, muted, loud becomes muted, archived, loud.
TEST(ChatFolderEntry, WritesKnownWordsInOrderThenTheUnknownOnes) {
    const json entry = {{"id", "f1"}, {"include", {"zebra", "bots", "groups"}}, {"exclude", {"archived", "muted", "loud"}},
                        {"pinned", {"p"}}, {"emoticon", "*"}};
    const json written = ChatFolder::tryParse(entry)->toJson();
    EXPECT_EQ(written["include"], json({"groups", "bots", "zebra"}));
    EXPECT_EQ(written["exclude"], json({"muted", "archived", "loud"}));
    EXPECT_EQ(written["chats"], json({"p"})) << "the pinned id joined the chats";
    EXPECT_EQ(written["name"], "");
    EXPECT_EQ(written["emoticon"], "*");
    EXPECT_FALSE(written.contains("account"));
    // The two documents differ, since the written one lists p under chats and has an empty name,
    // yet both must read to equal folders. Normalising a second time may change nothing.
    EXPECT_EQ(ChatFolder::tryParse(written), ChatFolder::tryParse(entry)) << "reading it again gives the same folder";
}

TEST(ChatFoldersDocument, ReadsTolerantly) {
    struct Case {
        const char* name;
        json document;
        std::function<void(const ChatFolders&)> check;
    };
    // A version that is missing, a text or a fraction reads as 1; 2.5 is not cut down to 2. The
    // huge one only has to stay above 1, so a value that wrapped round to zero or below would
    // fail, while the exact number stored is left open.
    const std::vector<Case> cases = {
        {"not an object", json::array({1, 2}), [](const ChatFolders& s) { EXPECT_EQ(s, ChatFolders{}); }},
        {"no version", json::object(), [](const ChatFolders& s) { EXPECT_EQ(s.version, 1); }},
        {"version a text", json{{"v", "2"}}, [](const ChatFolders& s) { EXPECT_EQ(s.version, 1); }},
        {"version a real", json{{"v", 2.5}}, [](const ChatFolders& s) { EXPECT_EQ(s.version, 1); }},
        {"newer version", json{{"v", 2}}, [](const ChatFolders& s) { EXPECT_EQ(s.version, 2); }},
        {"huge version", json{{"v", 1ull << 62}}, [](const ChatFolders& s) { EXPECT_GT(s.version, 1); }},
        {"folders not a list", json{{"folders", {{"id", "f1"}}}}, [](const ChatFolders& s) {
             // An object in place of the list is ignored altogether: the entry inside it is
             // neither read as a folder nor put among the kept entries.
             EXPECT_TRUE(s.folders.empty());
             EXPECT_TRUE(s.keptEntries.empty());
         }},
        {"flags true only for true", json{{"show_telegram_on_main", "true"}, {"keep_archived_unmuted", 1}, {"keep_archived_in_folders", true}},
         [](const ChatFolders& s) {
             // There is no conversion to a flag: the text "true" and the number 1 both leave it
             // off, and only the JSON value true turns it on.
             EXPECT_FALSE(s.showTelegramOnMain);
             EXPECT_FALSE(s.keepArchivedUnmuted);
             EXPECT_TRUE(s.keepArchivedInFolders);
         }},
        {"presets texts only", json{{"presets", {"personal", 1, "", "personal", "groups"}}},
         [](const ChatFolders& s) { EXPECT_EQ(s.presets, (Ids{q("personal"), q("groups")})); }},
        {"presets not a list", json{{"presets", "personal"}}, [](const ChatFolders& s) { EXPECT_TRUE(s.presets.empty()); }},
        {"sections capped at 32", json{{"main_sections_folded", json::array()}}, [](const ChatFolders& s) { EXPECT_TRUE(s.mainSectionsFolded.empty()); }},
        {"main chats deduplicated", json{{"main_chats", {"a", "a", "b", false}}},
         [](const ChatFolders& s) { EXPECT_EQ(s.mainChats, (Ids{q("a"), q("b")})); }},
        {"unknown top-level keys kept", json{{"telegram_order", {{"", {"tg-1"}}}}, {"future", 3}},
         [](const ChatFolders& s) { EXPECT_EQ(s.extra, (json{{"telegram_order", {{"", {"tg-1"}}}}, {"future", 3}})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ChatFolders::fromJson(c.document));
    }

    // The cap itself is tested here: of s0 to s39 the first 32 are kept, so the last one left is
    // s31.
    json order = json::array();
    for (int i = 0; i < 40; ++i) order.push_back("s" + std::to_string(i));
    const ChatFolders capped = ChatFolders::fromJson({{"main_sections_order", order}, {"main_sections_folded", order}});
    EXPECT_EQ(capped.mainSectionsOrder.size(), 32u);
    EXPECT_EQ(capped.mainSectionsFolded.back(), q("s31"));
}

TEST(ChatFoldersDocument, KeepsWhatItCannotReadAndWritesItBack) {
    // Six folder entries: f1 and f2 can be read, while the repeated f1, the reserved id, the entry
    // without an id and the bare text cannot, which makes four kept entries.
    const json document = {
        {"v", 1},
        {"folders", {{{"id", "f1"}, {"name", "One"}}, {{"id", "f1"}, {"name", "Again"}}, {{"id", "all"}}, {{"name", "no id"}}, "text",
                     {{"id", "f2"}, {"include", {"groups", "zebra"}}, {"pinned", {"p"}}}}},
        {"presets", {"personal"}},
        {"telegram_order", {{"acc", {"tg-2", "tg-1"}}}},
    };
    const ChatFolders set = ChatFolders::fromJson(document);
    ASSERT_EQ(set.folders.size(), 2u);
    EXPECT_EQ(set.folders[0].name, q("One")) << "the first of two with the same id";
    EXPECT_EQ(set.keptEntries.size(), 4u);
    EXPECT_EQ(set.folders[1].chats, (Ids{q("p")}));

    const json written = set.toJson();
    // Two folders come first and the four kept entries after them, so f2 moves up from the last
    // place to index 1 and the repeated f1 lands at index 2.
    ASSERT_EQ(written["folders"].size(), 6u);
    EXPECT_EQ(written["folders"][2], (json{{"id", "f1"}, {"name", "Again"}})) << "kept entries follow, unchanged";
    EXPECT_EQ(written["folders"][5], "text");
    EXPECT_EQ(written["folders"][1]["include"], json({"groups", "zebra"}));
    // This key is no field of the set; it travels through `extra` and must come back with the same
    // value.
    EXPECT_EQ(written["telegram_order"], document["telegram_order"]);
    EXPECT_EQ(written["v"], 1);
    EXPECT_FALSE(written.contains("main_chats")) << "written only when not empty";
    EXPECT_FALSE(written.contains("divide_main_by_network")) << "written only when on";
    EXPECT_EQ(written["show_whatsapp_on_main"], false) << "the five flags always";
    // This holds because folders are written ahead of the kept entries: the real f1 is met first
    // again, and its repeat is set aside again. With the kept entries in front, "Again" would win
    // over "One".
    EXPECT_EQ(ChatFolders::fromJson(written), set) << "a second reading loses nothing";
}

// The limits bind the edits, not the reading. Both 40 folders and 250 chats are beyond what an
// edit would allow, yet they must survive a read and a write, or opening an oversized set would
// lose data.
TEST(ChatFoldersDocument, ManyFoldersAndChatsAreReadAndKept) {
    json folders = json::array();
    for (int i = 0; i < 40; ++i) {
        json chats = json::array();
        for (int c = 0; c < 250; ++c) chats.push_back("!c" + std::to_string(c));
        folders.push_back({{"id", "f" + std::to_string(i)}, {"chats", chats}});
    }
    const ChatFolders set = ChatFolders::fromJson({{"folders", folders}});
    EXPECT_EQ(set.folders.size(), 40u) << "reading never drops folders beyond the limit";
    EXPECT_EQ(set.folders[0].chats.size(), 250u);
    EXPECT_FALSE(set.canAddFolder());
    // An edit that finds no room gives back an equal set; there is no error to catch.
    EXPECT_EQ(set.withFolder(folderOf("new")), set) << "no room for a new folder";
    ChatFolder renamed = set.folders[3];
    renamed.name = q("Renamed");
    // withFolder matches by id, so f3 is replaced where it stands, at index 3. The limit applies
    // only to an id that is not in the set yet.
    EXPECT_EQ(set.withFolder(renamed).folders[3].name, q("Renamed")) << "replacing still works";
    EXPECT_EQ(set.toJson()["folders"].size(), 40u);
}

// The edits return a changed copy, so their calls can be chained and compared with the folder they
// started from. When a limit is reached they skip what does not fit and keep the rest.
TEST(ChatFolderEdits, PinsAndChatListsKeepTheirLimits) {
    ChatFolder full = folderOf("f1");
    full.pinned = numbered("p", 100);
    // Pins are a subset of the chats, so the hundred pinned ids are put there as well.
    full.chats = full.pinned;
    EXPECT_FALSE(full.canPin(q("new"))) << "100 pins";
    EXPECT_TRUE(full.canPin(q("p5"))) << "already pinned";
    EXPECT_EQ(full.pin(q("new")), full);

    // A pin also needs a place among the chats. With c0 to c199 the 200 places are taken, so a
    // chat from outside cannot be pinned although no pin is set yet, while c7 already has its
    // place.
    ChatFolder crowded = folderOf("f2");
    crowded.chats = numbered("c", 200);
    EXPECT_FALSE(crowded.canPin(q("new"))) << "no room among the chats";
    EXPECT_TRUE(crowded.canPin(q("c7"))) << "already among the chats";
    const ChatFolder pinned = crowded.pin(q("c7"));
    EXPECT_EQ(pinned.pinned, (Ids{q("c7")}));
    EXPECT_EQ(pinned.chats.size(), 200u);

    ChatFolder f = folderOf("f3");
    f.excludedChats = {q("a")};
    // Pinning b gives pins b and chats b. Pinning a then puts it at the front of the pins but at
    // the end of the chats, hence the two opposite orders below.
    f = f.pin(q("b")).pin(q("a"));
    EXPECT_EQ(f.pinned, (Ids{q("a"), q("b")})) << "a new pin goes first";
    EXPECT_EQ(f.chats, (Ids{q("b"), q("a")}));
    EXPECT_TRUE(f.excludedChats.empty()) << "pinning takes it off the excluded chats";
    EXPECT_EQ(f.pin(q("a")), f) << "pinning twice changes nothing";
    EXPECT_EQ(f.unpin(q("a")).chats, f.chats) << "unpinning keeps the chat";
    // x is not pinned and the second b is a repeat, so both are ignored; a was not mentioned and
    // follows at the end. Ordering can neither add nor lose a pin.
    EXPECT_EQ(f.withPinnedOrder({q("b"), q("x"), q("b")}).pinned, (Ids{q("b"), q("a")}));

    ChatFolder near = folderOf("f4");
    // Two places are free after c0 to c197. c3 is already there and uses none, n1 and n2 fill
    // them, and n3 is skipped. n1 also leaves the excluded chats, as a chat may not stay on both
    // lists.
    near.chats = numbered("c", 198);
    near.excludedChats = {q("n1")};
    const ChatFolder added = near.addChats({q("c3"), q("n1"), q("n2"), q("n3")});
    EXPECT_EQ(added.chats.size(), 200u);
    EXPECT_EQ(added.chats.back(), q("n2")) << "ids beyond the limit are skipped";
    EXPECT_TRUE(added.excludedChats.empty());

    ChatFolder exclude = folderOf("f5");
    // One place is free among the excluded chats, and a takes it as the 200th. b finds no room
    // there but still has to leave the chats and the pins.
    exclude.excludedChats = numbered("x", 199);
    exclude.chats = {q("a"), q("b")};
    exclude.pinned = {q("a")};
    const ChatFolder removed = exclude.removeChats({q("a"), q("b")});
    EXPECT_EQ(removed.excludedChats.size(), 200u);
    EXPECT_EQ(removed.excludedChats.back(), q("a"));
    EXPECT_TRUE(removed.chats.empty()) << "all given ids leave the chats, over the limit too";
    EXPECT_TRUE(removed.pinned.empty());
}

TEST(ChatFoldersEdits, SetOperations) {
    ChatFolders set;
    set.folders = {folderOf("a"), folderOf("b"), folderOf("c")};
    auto ids = [](const ChatFolders& s) {
        Ids out;
        for (const auto& f : s.folders) out.push_back(f.id);
        return out;
    };
    // c is taken first, x is unknown, the second c is a repeat and a comes next; b was not
    // mentioned and keeps its place behind them. A partial or outdated order therefore never
    // removes a folder.
    EXPECT_EQ(ids(set.reordered({q("c"), q("x"), q("c"), q("a")})), (Ids{q("c"), q("a"), q("b")}));
    EXPECT_EQ(ids(set.without(q("b"))), (Ids{q("a"), q("c")}));
    EXPECT_EQ(ids(set.withFolder(folderOf("d"))), (Ids{q("a"), q("b"), q("c"), q("d")}));

    set.mainChats = {q("m1"), q("m2"), q("m3")};
    // Adding moves as well: m1 is taken from the front and placed at the end ahead of the new m4,
    // in the order given.
    EXPECT_EQ(set.withMainChats({q("m1"), q("m4")}, true).mainChats, (Ids{q("m2"), q("m3"), q("m1"), q("m4")}));
    EXPECT_EQ(set.withMainChats({q("m2")}, false).mainChats, (Ids{q("m1"), q("m3")}));
    ChatFolders many;
    many.mainChats = numbered("m", 199);
    // 199 chats leave one place, so just one of the two new ids fits.
    EXPECT_EQ(many.withMainChats({q("x"), q("y")}, true).mainChats.size(), 200u);

    ChatFolders folded;
    folded.mainSectionsFolded = numbered("s", 32);
    // With 32 folded sections a new one is refused instead of pushing out an old one. Unfolding
    // s4, and folding it again while it is folded, are not affected by the limit.
    EXPECT_EQ(folded.withMainSectionFolded(q("new"), true), folded) << "keeps the first 32";
    EXPECT_FALSE(folded.withMainSectionFolded(q("s4"), false).isMainSectionFolded(q("s4")));
    EXPECT_EQ(folded.withMainSectionFolded(q("s4"), true), folded);

    ChatFolders ordered;
    ordered.mainSectionsOrder = {q("vantor"), q("telegram"), q("whatsapp")};
    // Unlike the folder order, an id that was not stored before is accepted here. The given ids
    // come first without their repeat, then the stored ones that were not mentioned, in their
    // former order.
    EXPECT_EQ(ordered.withMainSectionsOrder({q("whatsapp"), q("instagram"), q("whatsapp")}).mainSectionsOrder,
              (Ids{q("whatsapp"), q("instagram"), q("vantor"), q("telegram")}));

    // The items decide what is in the result, the kept order only where: z is no item and is
    // dropped, b has no kept place and goes last. Without a kept order the items come back as they
    // are.
    EXPECT_EQ(inKeptOrder({q("a"), q("b"), q("c")}, Ids{q("c"), q("z"), q("a")}), (Ids{q("c"), q("a"), q("b")}));
    EXPECT_EQ(inKeptOrder({q("a"), q("b")}, std::nullopt), (Ids{q("a"), q("b")}));
}

// The order is stored per account inside `extra` under "telegram_order", not in a field, so
// anything may be found there. Reading takes a value that is no list as no order, and writing
// replaces it.
TEST(ChatFoldersEdits, TelegramOrderAndNewIds) {
    ChatFolders set;
    EXPECT_FALSE(set.telegramOrder(q("acc")));
    set.extra["telegram_order"] = {{"other", {"tg-9"}}, {"acc", "broken"}};
    EXPECT_FALSE(set.telegramOrder(q("acc"))) << "not an array";
    // The broken value of acc is replaced by the new list without its repeat, and the entry of the
    // other account in the same object is left alone.
    const ChatFolders ordered = set.withTelegramOrder(q("acc"), {q("tg-2"), q("tg-1"), q("tg-2")});
    EXPECT_EQ(ordered.telegramOrder(q("acc")), (Ids{q("tg-2"), q("tg-1")}));
    EXPECT_EQ(ordered.telegramOrder(q("other")), (Ids{q("tg-9")})) << "other accounts stay";
    // An empty account id is a valid key of its own, and of 130 ids 120 are stored.
    EXPECT_EQ(ordered.withTelegramOrder(q(""), numbered("tg-", 130)).telegramOrder(q(""))->size(), 120u);
    set.extra["telegram_order"] = "broken";
    // Here the whole value is a text and not an object, so writing has to start a new object
    // instead of adding to it.
    EXPECT_EQ(set.withTelegramOrder(q("acc"), {q("tg-1")}).telegramOrder(q("acc")), (Ids{q("tg-1")}));

    ChatFolders taken;
    taken.folders = {folderOf("f0")};
    taken.presets = {q("f1")};
    // An id is "f" and the draw in base 36. 0 gives f0, which a folder has; 1 gives f1, which is
    // listed among the presets and so counts as taken too; 1331 is 1·1296 + 0·36 + 35, which gives
    // f10z.
    std::vector<std::uint32_t> draws = {0, 1, 36 * 36 + 35};
    std::size_t next = 0;
    EXPECT_EQ(taken.newFolderId([&] { return draws[next++]; }), q("f10z")) << "draws again while the id is taken";
    // The largest 32-bit draw must convert without overflow or sign.
    EXPECT_EQ(ChatFolders{}.newFolderId([] { return 0xffffffffu; }), q("f1z141z3"));
}

TEST(ShownFolders, PresetsAreOfferedOnceInNetworkOrder) {
    auto ids = [](const ChatFolders& s) {
        Ids out;
        for (const auto& f : s.folders) out.push_back(f.id);
        return out;
    };
    // No stored set at all is the first run: the three general folders are made, and their ids are
    // noted in `presets` as already offered.
    const ChatFolders defaults = withPresets(std::nullopt, {});
    EXPECT_EQ(ids(defaults), (Ids{q("personal"), q("groups"), q("unread")}));
    EXPECT_EQ(defaults.presets, (Ids{q("personal"), q("groups"), q("unread")}));
    EXPECT_EQ(defaults.version, 1);

    PresetInputs inputs;
    inputs.instagram.hasChats = true;
    // t1 is repeated on purpose: the pins given for a network become the pins and the chats of its
    // new folder, each id once.
    inputs.telegram = {true, {q("t1"), q("t2"), q("t1")}};
    const ChatFolders shown = withPresets(std::nullopt, inputs);
    // Folders of networks that have chats go in front of the general ones, and Telegram stands
    // before Instagram although Instagram was set first above.
    EXPECT_EQ(ids(shown), (Ids{q("telegram"), q("instagram"), q("personal"), q("groups"), q("unread")}));
    EXPECT_EQ(shown.folders[0].pinned, (Ids{q("t1"), q("t2")}));
    EXPECT_EQ(shown.folders[0].chats, (Ids{q("t1"), q("t2")}));

    inputs.whatsapp.hasChats = true;
    // WhatsApp gets chats later, and its folder is inserted between the two existing ones, not
    // added at the end. The folders already offered are not made a second time.
    EXPECT_EQ(ids(withPresets(shown, inputs)), (Ids{q("telegram"), q("whatsapp"), q("instagram"), q("personal"), q("groups"), q("unread")}));

    // A deleted preset folder stays deleted.
    const ChatFolders deleted = shown.without(q("telegram"));
    // without() removes the folder but leaves "telegram" among the offered presets, and that entry
    // keeps it from coming back although the network still has chats. WhatsApp is new to this set
    // and so comes first.
    EXPECT_EQ(ids(withPresets(deleted, inputs)).front(), q("whatsapp"));
    // A full set still marks the preset as offered.
    ChatFolders full;
    for (int i = 0; i < 30; ++i) full.folders.push_back(folderOf(("f" + std::to_string(i)).c_str()));
    const ChatFolders fullShown = withPresets(full, inputs);
    EXPECT_EQ(fullShown.folders.size(), 30u);
    // The three networks are noted although no folder could be made for them. The general presets
    // are missing here because they come only with a set that was not stored before, not with an
    // existing one.
    EXPECT_EQ(fullShown.presets, (Ids{q("telegram"), q("whatsapp"), q("instagram")}));
}

// With several accounts the network's own folder is bound to one of them and each other account
// gets a folder with the id "network:account". withAccounts brings a set into line with the
// account list and must change nothing when run again.
TEST(ShownFolders, AccountFoldersFollowTheAccounts) {
    ChatFolders set;
    ChatFolder telegram = presetFolder(FolderPreset::telegram);
    telegram.account = q("A");
    set.folders = {telegram, presetFolder(FolderPreset::personal)};
    const std::vector<NetworkAccount> two = {{q("A"), q("Alice")}, {q("B"), q("Bob the builder of things")}};

    // A gets no folder of its own, since the telegram folder is already bound to it; only B is
    // lacking one.
    const ChatFolders withB = withAccounts(set, ChatNetwork::telegram, two);
    ASSERT_EQ(withB.folders.size(), 3u);
    EXPECT_EQ(withB.folders[1].id, q("telegram:B")) << "right after the telegram folder";
    EXPECT_EQ(withB.folders[1].name, q("Bob the buil")) << "12 characters at most";
    EXPECT_EQ(withB.folders[1].account, q("B"));
    EXPECT_EQ(withB.folders[1].include, (FolderChatTypes{FolderChatType::telegram}));
    EXPECT_EQ(withB.folders[0].account, q("A"));
    EXPECT_EQ(withB.presets, (Ids{q("telegram:B")}));
    EXPECT_EQ(withAccounts(withB, ChatNetwork::telegram, two), withB) << "nothing more to do";

    // The user deletes B's folder: it is not made again, and the telegram folder is unbound.
    const ChatFolders deleted = withAccounts(withB.without(q("telegram:B")), ChatNetwork::telegram, two);
    EXPECT_FALSE(deleted.folder(q("telegram:B")));
    EXPECT_FALSE(deleted.folders[0].account);

    // One account left: account folders go, and so does the binding.
    const ChatFolders single = withAccounts(withB, ChatNetwork::telegram, std::vector<NetworkAccount>{{q("A"), q("Alice")}});
    EXPECT_EQ(single.folders.size(), 2u);
    EXPECT_FALSE(single.folders[0].account);
    // The offered mark for B goes together with its folder, so nothing of the account is left in
    // the set.
    EXPECT_TRUE(single.presets.empty());
    EXPECT_EQ(withAccounts(withB, ChatNetwork::telegram, std::vector<NetworkAccount>{{q("A"), q("Alice")}}, true).folders[0].account, q("A"))
        << "with the note on, a single account binds";

    // Unknown accounts change nothing; unnamed accounts are numbered.
    EXPECT_EQ(withAccounts(set, ChatNetwork::telegram, std::nullopt), set);
    const ChatFolders unnamed = withAccounts(set, ChatNetwork::telegram,
                                             std::vector<NetworkAccount>{{q("A"), {}}, {q("C"), {}}, {q("D"), {}}});
    // The number is the position in the account list counted from 1. A is first and has the
    // telegram folder, so C becomes 2 and D becomes 3.
    EXPECT_EQ(unnamed.folders[1].name, q("Telegram 2"));
    EXPECT_EQ(unnamed.folders[2].name, q("Telegram 3"));
    EXPECT_EQ(unnamed.folders[2].id, q("telegram:D"));
}

// Two questions about one id: accountFolderNetwork answers only for "network:account",
// folderNetwork also for the plain network folder. An account may itself contain a colon, as in
// "whatsapp:a:b", but may not be empty, so "instagram:" belongs to no network in either sense.
TEST(ShownFolders, NetworksOfFolderIds) {
    struct Case {
        const char* id;
        std::optional<ChatNetwork> account;
        std::optional<ChatNetwork> folder;
    };
    const std::vector<Case> cases = {
        {"telegram", std::nullopt, ChatNetwork::telegram},
        {"telegram:acc", ChatNetwork::telegram, ChatNetwork::telegram},
        {"whatsapp:a:b", ChatNetwork::whatsapp, ChatNetwork::whatsapp},
        {"instagram:", std::nullopt, std::nullopt},
        {"vantor:acc", std::nullopt, std::nullopt},
        {"personal", std::nullopt, std::nullopt},
        {"f12", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accountFolderNetwork(q(c.id)), c.account) << c.id;
        EXPECT_EQ(folderNetwork(folderOf(c.id)), c.folder) << c.id;
    }
    const ChatFolder agent = presetFolder(FolderPreset::agent);
    EXPECT_TRUE(isAgentFolder(&agent));
    // A null pointer is allowed and means no folder, so the result of a failed lookup can be
    // passed on directly.
    EXPECT_FALSE(isAgentFolder(nullptr));
}

} // namespace
} // namespace tolm
