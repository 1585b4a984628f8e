// Chat commands on chosen chats: folder actions with their limits and
// notices, pins and the archive with their limits, dialogs and undo, mute,
// read marks, clearing and deleting one chat after the other.

#include "features/chat_list/chat_commands.h"

#include "data/settings_controller.h"
#include "support/borrowed_service.h"
#include "support/fake_folder_ops.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using Ids = std::vector<QString>;
using namespace std::chrono_literals;

QString q(const char* s) { return QString::fromUtf8(s); }
const ServiceAccountIds kIds{q("@vantor=bot:hs"), q("@vantor=agent:hs")};

// The id doubles as the title, so the notices under test show the id as the chat's name. A chat is
// one-to-one unless `set` says otherwise, and `set` runs last, before the summary is frozen behind
// a pointer to const, so it can override each default above it.
ChatSummaryPtr chat(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    // An empty std::function throws when called, and the default argument is an empty one, hence
    // the test.
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}
auto group = [](ChatSummary& s) { s.isDirect = false; };
auto telegram = [](ChatSummary& s) { s.network = ChatNetwork::telegram; };
auto pinned = [](ChatSummary& s) { s.isPinned = true; };
auto muted = [](ChatSummary& s) { s.isMuted = true; };

// Counts from zero: numbered("c", 198) gives c0 to c197, so "c0" is a member and "n1" is not. Zero
// gives an empty list.
Ids numbered(const char* prefix, int n) {
    Ids out;
    for (int i = 0; i < n; ++i) out.push_back(q(prefix) + QString::number(i));
    return out;
}

// Every call the service gets, in order, as "operation chat [value]".
struct Calls {
    std::vector<QString> list;
    // Chats whose calls are refused, whatever the operation. One entry is enough to stop a command
    // in the middle of its list.
    std::set<QString> failing;
    // Throws before it records, so `list` holds just the calls that went through. With "b"
    // failing, leaving a, b and c gives "leave a" alone if the command stops at the failure; a
    // command that went on would add "leave c".
    void note(const QString& call, const QString& chatId) {
        if (failing.count(chatId)) throw ChatException(ChatError::network);
        list.push_back(call + QLatin1Char(' ') + chatId);
    }
};

// The user's whole mute of a chat as each command asked for it.
struct WholeMute {
    QString chatId;
    MuteChoice choice;
    bool direct;
    bool operator==(const WholeMute&) const = default;
};

// Records a mute at two levels. `whole` keeps what the command asked for, `calls` what that turned
// into on the server. The base muteChat picks the server call and reaches setMuted or muteFor
// through virtual dispatch, so both levels stay in step without copying its rules here.
struct Mutes : NotBuiltMute {
    Calls& calls;
    std::vector<WholeMute> whole;
    explicit Mutes(Calls& c) : calls(c) {}
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override {
        // Written before the server call, so a refused mute still appears in `whole` while `calls`
        // stays without it.
        whole.push_back({chatId, choice, direct});
        // The qualified name skips virtual dispatch and runs the shared implementation. A plain
        // muteChat call would come back to this override and recurse without end.
        auto server = MuteOps::muteChat(chatId, choice, direct);
        co_await std::move(server);
    }
    QCoro::Task<void> setMuted(QString chatId, bool mute) override {
        calls.note(mute ? q("mute") : q("unmute"), chatId);
        co_return;
    }
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds d) override {
        // Whole hours by integer division: 8h arrives as 28800000 ms, and divided by 3600000 gives
        // "mute8h". A part of an hour is dropped, so 90 minutes would read "mute1h".
        calls.note(q("mute%1h").arg(d.count() / 3600000), chatId);
        co_return;
    }
};
struct Timeline : NotBuiltTimeline {
    Calls& calls;
    explicit Timeline(Calls& c) : calls(c) {}
    QCoro::Task<void> markRead(QString chatId) override {
        calls.note(q("read"), chatId);
        co_return;
    }
};
struct Marks : NotBuiltHistoryMark {
    Calls& calls;
    // Chats whose history counts as really cleared. Empty at first, so clearHistory answers false
    // until a test fills it, which lets a test tell "asked to clear" from "something was cleared".
    std::set<QString> clearable;
    explicit Marks(Calls& c) : calls(c) {}
    QCoro::Task<void> markUnread(QString chatId, bool) override {
        calls.note(q("unread"), chatId);
        co_return;
    }
    QCoro::Task<bool> clearHistory(QString chatId, bool both) override {
        calls.note(both ? q("clear-both") : q("clear"), chatId);
        co_return clearable.count(chatId) > 0;
    }
};
struct Leaving : NotBuiltLeaving {
    Calls& calls;
    explicit Leaving(Calls& c) : calls(c) {}
    QCoro::Task<void> deleteChat(QString chatId) override {
        calls.note(q("leave"), chatId);
        co_return;
    }
};
// The second way to delete a chat. It notes "delete" or "delete-both" where Leaving notes "leave",
// so the call list alone shows which route a command chose for each chat.
struct Groups : NotBuiltGroup {
    Calls& calls;
    explicit Groups(Calls& c) : calls(c) {}
    QCoro::Task<void> deleteTelegramChat(QString chatId, bool both) override {
        calls.note(both ? q("delete-both") : q("delete"), chatId);
        co_return;
    }
};

// Hands over plain pointers to the stubs and owns none of them, so the stubs have to outlive the
// service. The fixture ensures this by declaring them first.
struct Service : NotBuiltChatService {
    Service(FolderOps& f, Mutes& m, Timeline& t, Marks& h, Leaving& l, Groups& g) {
        Answers a;
        a.folders = &f;
        a.mutes = &m;
        a.timeline = &t;
        a.historyMarks = &h;
        a.leaving = &l;
        a.groups = &g;
        answerWith(a);
    }
};

// Plays the screen: the tests set the answers to its dialogs beforehand and read back what the
// commands showed. The coroutines finish without waiting for anything, so a command can run to its
// end in a single run() call.
struct Host : ChatCommandsHost {
    int selectionEnded = 0;
    std::vector<QString> dialogs;
    std::vector<ChatError> errors;
    std::vector<ChatNotice> notices;
    // Two levels of absence. An empty outer optional is a chooser closed without an answer; a
    // FolderChoice holding no folder asks for a new one, and the command then goes to
    // openNewFolder.
    std::optional<FolderChoice> choice;
    std::optional<ChatFolder> newFolder;
    std::optional<MuteChoice> mute;
    int muteSheets = 0;
    // Empty means cancelled, while false and true are both consent: the value tells whether the
    // chat goes for both sides. So false still yields "clear a", and true for a deletion yields
    // "delete-both t".
    std::optional<bool> clear, deleteOne;
    bool agree = true;
    std::vector<ConfirmRequest> confirms;

    void endSelection() override { ++selectionEnded; }
    bool isShown() const override { return true; }
    QCoro::Task<void> sayLimit(QString text) override {
        dialogs.push_back(text);
        co_return;
    }
    void showChatError(const ChatException& e) override { errors.push_back(e.error()); }
    void showNotice(ChatNotice n) override { notices.push_back(std::move(n)); }
    // Answers are copied first: co_return of a member would move it out.
    QCoro::Task<std::optional<FolderChoice>> chooseFolder(bool, ChatRowsList, ChatFolders) override {
        auto answer = choice;
        co_return answer;
    }
    void openNewFolder(ChatFolder draft) override { newFolder = draft; }
    QCoro::Task<std::optional<MuteChoice>> askMute(ChatSummaryPtr) override {
        ++muteSheets;
        auto answer = mute;
        co_return answer;
    }
    QCoro::Task<std::optional<bool>> confirmClearHistory(ChatRowsList) override {
        auto answer = clear;
        co_return answer;
    }
    QCoro::Task<std::optional<bool>> confirmDeleteChat(ChatSummaryPtr) override {
        auto answer = deleteOne;
        co_return answer;
    }
    QCoro::Task<bool> confirm(ConfirmRequest r) override {
        confirms.push_back(r);
        const bool answer = agree;
        co_return answer;
    }
};

// A command's effects can be read in three places: folder writes, pins and archiving in folderOps,
// other server calls in `calls`, and what the user sees in `host`. Declaration order matters, as
// the stubs keep a reference to `calls`, the service points at the stubs, and the commands use the
// service, `changes` and `host`. Members are destroyed in reverse, so nothing outlives what it
// refers to.
class ChatCommandsTest : public ::testing::Test {
protected:
    Calls calls;
    FakeFolderOps folderOps;
    Mutes mutes{calls};
    Timeline timeline{calls};
    Marks marks{calls};
    Leaving leaving{calls};
    Groups groups{calls};
    Service service{folderOps, mutes, timeline, marks, leaving, groups};
    // What is stored may be absent, so the raw set goes through withPresets before use. The tests
    // then read the outcome from changes.current() instead of the raw store.
    FolderChanges changes{folderOps, [](const std::optional<ChatFolders>& s) { return withPresets(s, {}); }};
    Host host;
    ChatCommands en{ChatCommands::Groups::of(borrowed(service)), changes, host, AppLocalizationsEn(), kIds};
    // Shares service, changes and host with `en`, so notices from both languages land in one list.
    // setPlace and setShown are called on one object, and the tests here call them on `en`.
    ChatCommands ru{ChatCommands::Groups::of(borrowed(service)), changes, host, AppLocalizationsRu(), kIds};

    // Starts from the defaults rather than from what is stored, so the set holds the defaults and
    // this one folder. It goes straight to the fake's store, which does not count as a write by a
    // command.
    ChatFolder storeFolder(ChatFolder f) {
        folderOps.store(ChatFolders::defaults().withFolder(f));
        return f;
    }
    // back() on an empty vector is undefined behaviour, so no notice reads as an empty string and
    // a comparison fails cleanly.
    QString lastNotice() const { return host.notices.empty() ? QString() : host.notices.back().text; }
};

// Taken by value because remove() edits the string in place. It drops the bold marks so that a
// test can compare the wording alone.
QString plain(QString text) { return text.remove(kBoldMark); }

TEST_F(ChatCommandsTest, AddingToAFolderKeepsItsLimit) {
    ChatFolder work;
    work.id = q("f1");
    work.name = q("Work");
    // Two places below the limit of 200. Three new chats would make 201 and are refused as a
    // whole; c0, n1 and n2 add just two new ones and fill the folder to exactly 200.
    work.chats = numbered("c", 198);
    storeFolder(work);
    host.choice = FolderChoice{work};
    const ChatRowsList three = {chat("n1"), chat("n2"), chat("n3")};
    run(en.addToFolderOf(three));
    EXPECT_EQ(host.dialogs, (Ids{q("A folder can hold up to 200 chats.")}));
    // The refusal comes before any write, so the chats that would still have fitted are not added
    // either.
    EXPECT_EQ(folderOps.writes, 0);

    run(en.addToFolderOf({chat("c0"), chat("n1"), chat("n2", group)}));
    EXPECT_EQ(host.dialogs.size(), 1u) << "a chat already in the folder does not count";
    EXPECT_EQ(changes.current().folder(q("f1"))->chats.size(), 200u);
    EXPECT_EQ(host.notices.back().key, q("folder-toast"));
    // The pieces alternate between plain and bold, starting with plain. The text begins and ends
    // with a bold name, hence the empty first and last pieces. The count is of the chats chosen,
    // 3, although c0 was already inside and two were added.
    EXPECT_EQ(markedPieces(lastNotice()), (QStringList{q(""), q("3 chats"), q(" added to "), q("Work"), q("")}));
    // Two commands, two ends: the refused one leaves selection mode as well.
    EXPECT_EQ(host.selectionEnded, 2);
}

TEST_F(ChatCommandsTest, AFolderHoldingEveryChatTakesThemOut) {
    ChatFolder teams;
    teams.id = q("f2");
    teams.name = q("Teams");
    // The folder takes in groups by type, so g1 belongs to it without being listed. There is no
    // entry in `chats` to erase, and taking it out has to add an exclusion instead.
    teams.include = {FolderChatType::groups};
    storeFolder(teams);
    host.choice = FolderChoice{teams};
    run(en.addToFolderOf({chat("g1", group)}));
    EXPECT_EQ(changes.current().folder(q("f2"))->excludedChats, (Ids{q("g1")}));
    EXPECT_EQ(markedPieces(lastNotice()), (QStringList{q(""), q("g1"), q(" removed from "), q("Teams"), q("")}));

    host.choice = FolderChoice{std::nullopt};
    run(en.addToFolderOf({chat("a"), chat("b")}));
    ASSERT_TRUE(host.newFolder);
    EXPECT_EQ(host.newFolder->chats, (Ids{q("a"), q("b")})) << "a new folder starts with the chosen chats";
    // Still the one notice from the removal: opening the draft of a new folder has not added
    // anything yet, so nothing is announced.
    EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(ChatCommandsTest, FolderNoticeTexts) {
    ChatFolder f;
    // The name is left empty, so the folder's name in the texts comes from the language:
    // "Personal" in one, "Личные" in the other.
    f.id = q("personal");
    const auto savedChat = chat("s", [](ChatSummary& s) { s.isSaved = true; });
    struct Case {
        const ChatCommands& commands;
        ChatRowsList chats;
        bool added;
        const char* text;
    };
    // The wording depends on the chat's kind, the direction and the count. A one-to-one chat is
    // introduced as "Chat with", a group by its title alone, and Saved Messages by its fixed name
    // instead of the title "s". Russian needs both 3 and 5, since they take different plural
    // forms: "3 чата" but "5 чатов".
    const std::vector<Case> cases = {
        {en, {chat("Ann")}, true, "Chat with Ann added to Personal"},
        {en, {chat("Dev", group)}, true, "Dev added to Personal"},
        {en, {savedChat}, true, "Saved Messages added to Personal"},
        {en, {chat("Ann")}, false, "Chat with Ann removed from Personal"},
        {ru, {chat("Ann")}, true, "Чат с Ann добавлен в Личные."},
        {ru, {chat("Dev", group)}, false, "Чат Dev исключён из Личные."},
        {ru, {chat("a"), chat("b"), chat("c")}, true, "3 чата добавлены в Личные."},
        {ru, {chat("a"), chat("b"), chat("c"), chat("d"), chat("e")}, false, "5 чатов исключены из Личные."},
        {en, {chat("a"), chat("b")}, false, "2 chats removed from Personal"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain(c.commands.folderNoticeText(c.chats, f, c.added)), q(c.text));
    // The NUL is built from a QChar because q() reads a C string and would stop at it. With the
    // mark kept out of the name the text still splits into five pieces; one extra split would make
    // six and turn bold into plain from there on.
    f.name = QString(QChar(0)) + q("Odd");
    EXPECT_EQ(markedPieces(en.folderNoticeText({chat("Dev", group)}, f, true)).size(), 5)
        << "a mark inside a name cannot shift the bold stretches";
}

TEST_F(ChatCommandsTest, FailedFolderWriteShowsTheErrorAndNoNotice) {
    folderOps.store(ChatFolders::defaults());
    folderOps.failWrites = ChatError::network;
    run(en.showOnMain({chat("t1", telegram), chat("t2", telegram)}, true));
    EXPECT_EQ(host.errors, (std::vector<ChatError>{ChatError::network}));
    EXPECT_TRUE(host.notices.empty());
    // The current set must match the store after a refused write, so the change may not linger on
    // screen as if it had been saved.
    EXPECT_TRUE(changes.current().mainChats.empty());

    folderOps.failWrites.reset();
    ChatFolders on = ChatFolders::defaults();
    on.mainChats = {q("t1"), q("t2")};
    folderOps.store(on);
    run(en.showOnMain({chat("t1", telegram), chat("t2", telegram)}, false));
    EXPECT_TRUE(changes.current().mainChats.empty());
    EXPECT_EQ(lastNotice(), q("Chat removed from All")) << "the same words for several chats";
    EXPECT_FALSE(host.notices.back().hideCurrent);
}

TEST_F(ChatCommandsTest, PinningOnTheMainList) {
    // On the undivided main list a bridged chat is turned away with a dialog, but the rest of the
    // choice goes ahead: t is skipped, a and b are pinned.
    run(en.pinChats({chat("a"), chat("t", telegram), chat("b")}));
    EXPECT_EQ(host.dialogs, (Ids{q("Telegram chats are pinned in the Telegram tab")}));
    EXPECT_EQ(folderOps.pins, (std::vector<std::pair<QString, bool>>{{q("b"), true}, {q("a"), true}}))
        << "reversed, so the first chosen ends on top";

    folderOps.pins.clear();
    run(ru.pinChats({chat("w", [](ChatSummary& s) { s.network = ChatNetwork::whatsapp; })}));
    EXPECT_EQ(host.dialogs.back(), q("Чаты WhatsApp закрепляются во вкладке WhatsApp"));
    EXPECT_TRUE(folderOps.pins.empty());

    // Both sides of the limit of 100: 99 pins and two more make 101, refused with no pin at all;
    // 98 and two make exactly 100. The refused round runs first, so the two pins found in the
    // second round are its own.
    for (int shownPins : {99, 98}) {
        TabChats shown;
        // The rows all share the id "p", which is enough here because the limit goes by the number
        // of pinned rows on show.
        for (int i = 0; i < shownPins; ++i) shown.pinned.push_back(chat("p", pinned));
        en.setShown(shown);
        host.dialogs.clear();
        run(en.pinChats({chat("x"), chat("y")}));
        if (shownPins == 99) {
            EXPECT_EQ(host.dialogs, (Ids{q("Sorry, you can't pin any more chats to the top.")}));
            EXPECT_TRUE(folderOps.pins.empty());
        } else {
            EXPECT_TRUE(host.dialogs.empty());
            EXPECT_EQ(folderOps.pins.size(), 2u);
        }
    }
    folderOps.pins.clear();
    run(en.pinChats({chat("x", pinned), chat("y", pinned)}));
    // Unpinning keeps the chosen order, x then y. Only pinning is reversed, as there the last call
    // decides who is on top.
    EXPECT_EQ(folderOps.pins, (std::vector<std::pair<QString, bool>>{{q("x"), false}, {q("y"), false}}))
        << "all pinned: unpinned whatever the limits";
}

TEST_F(ChatCommandsTest, PinningInOtherPlaces) {
    ChatFolder mine;
    mine.id = q("f1");
    mine.include = {FolderChatType::contacts};
    storeFolder(mine);
    en.setPlace({mine, std::nullopt, false, std::nullopt});
    run(en.pinChats({chat("A"), chat("B"), chat("C")}));
    // The folder stores its pins as an ordered list, so the chosen order is written as it is. The
    // reversal on the main list is needed there because each pin is a separate call.
    EXPECT_EQ(changes.current().folder(q("f1"))->pinned, (Ids{q("A"), q("B"), q("C")}));
    EXPECT_TRUE(folderOps.pins.empty()) << "a user folder keeps its pins in the folder set";

    ChatFolder sub;
    sub.id = q("tg-3");
    // The Telegram tab with one of its own folders open. Pins of such a folder are not changed
    // from here, so even a Telegram chat gets just the dialog.
    en.setPlace({presetFolder(FolderPreset::telegram), std::nullopt, false, sub});
    run(en.pinChats({chat("t", telegram)}));
    EXPECT_EQ(host.dialogs, (Ids{q("This folder's pinned chats are changed in Telegram")}));
    EXPECT_TRUE(folderOps.pins.empty());

    // The main list divided by network: each section has its own limit.
    TabChats shown;
    // Fills the Telegram section to exactly 100 pins and leaves the own-network section with none,
    // so the two limits can be told apart.
    for (int i = 0; i < 100; ++i) shown.pinned.push_back(chat(("tp" + std::to_string(i)).c_str(), [](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        s.isPinned = true;
        s.pinOrder = 0.5;
    }));
    shown.others = {chat("t-new", telegram), chat("own-new")};
    en.setShown(shown);
    // The second value is present though empty, and its presence is what makes this the divided
    // main list instead of the plain one used in the test before.
    en.setPlace({std::nullopt, ChatFolders{}, false, std::nullopt});
    host.dialogs.clear();
    // Unlike the undivided list, which skips the chats it cannot pin, a full section stops the
    // whole command: own-new is not pinned either, although its section has room. Chosen alone, it
    // is pinned straight after.
    run(en.pinChats({shown.others[0], shown.others[1]}));
    EXPECT_EQ(host.dialogs.size(), 1u) << "the Telegram section is full: the whole command is refused";
    EXPECT_TRUE(folderOps.pins.empty());
    run(en.pinChats({shown.others[1]}));
    EXPECT_EQ(folderOps.pins, (std::vector<std::pair<QString, bool>>{{q("own-new"), true}}));
}

TEST_F(ChatCommandsTest, ArchivingWithUndo) {
    const auto saved = chat("saved", [](ChatSummary& s) { s.isSaved = true; });
    // Saved Messages cannot be archived and is dropped from the choice. The notice counts what was
    // archived, so two chosen chats give the singular "Chat archived."
    run(en.archiveChats({saved, chat("a")}));
    EXPECT_EQ(folderOps.archives, (std::vector<std::pair<QString, bool>>{{q("a"), true}}));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].text, q("Chat archived."));
    EXPECT_EQ(host.notices[0].key, q("archived-toast"));
    EXPECT_EQ(host.notices[0].duration, 5s);
    EXPECT_EQ(host.notices[0].actionLabel, q("UNDO"));

    folderOps.archives.clear();
    run(ru.archiveChats({chat("p1", pinned), chat("p2", pinned), chat("x")}));
    EXPECT_EQ(host.notices.back().text, q("Чаты в архиве."));
    EXPECT_EQ(host.notices.back().actionLabel, q("ОТМЕНА"));
    folderOps.archives.clear();
    // Archiving loses the pins, so undo has to restore both. It unarchives in the chosen order and
    // then pins just the chats that were pinned before, leaving x unpinned. The exact pin list
    // also shows that archiving itself made no pin call.
    host.notices.back().action();
    EXPECT_EQ(folderOps.archives, (std::vector<std::pair<QString, bool>>{{q("p1"), false}, {q("p2"), false}, {q("x"), false}}));
    EXPECT_EQ(folderOps.pins, (std::vector<std::pair<QString, bool>>{{q("p2"), true}, {q("p1"), true}}))
        << "pinned again backwards: the first chosen on top";

    const auto notices = host.notices.size();
    folderOps.archives.clear();
    // One archived chat turns the command around for the whole choice: x comes out, and y is left
    // alone instead of being archived.
    run(en.archiveChats({chat("x", [](ChatSummary& s) { s.isArchived = true; }), chat("y")}));
    EXPECT_EQ(folderOps.archives, (std::vector<std::pair<QString, bool>>{{q("x"), false}})) << "some archived: unarchive those";
    EXPECT_EQ(host.notices.size(), notices) << "unarchiving says nothing";

    folderOps.failing = {q("b")};
    folderOps.archives.clear();
    // The chats are handled one by one and there is no rollback: a stays archived, b fails and c
    // is not reached.
    run(en.archiveChats({chat("a"), chat("b"), chat("c")}));
    EXPECT_EQ(folderOps.archives, (std::vector<std::pair<QString, bool>>{{q("a"), true}}));
    EXPECT_EQ(host.errors, (std::vector<ChatError>{ChatError::network}));
    EXPECT_EQ(host.notices.size(), notices) << "no undo after a failure";
}

// The selection bar and a swipe mute as the chat header does: through the
// service's whole mute, with the chat's one-to-one flag.
TEST_F(ChatCommandsTest, MutingGoesThroughTheWholeMute) {
    using K = MuteChoice::Kind;
    // The same choice the commands make without asking, so the expected calls are equal whether or
    // not the sheet is shown.
    host.mute = MuteChoice{K::forever};
    run(en.run(q("menu-mute"), {chat("a")}, false));
    run(en.muteChats({chat("g", group)}, false));
    run(en.run(q("menu-mute"), {chat("g", [](ChatSummary& s) { s.isDirect = false, s.isMuted = true; })}, false));
    // The last value follows each chat's isDirect: true for a, false for the group g. The third
    // entry is an unmute despite the preset "forever", because that chat arrives already muted.
    EXPECT_EQ(mutes.whole, (std::vector<WholeMute>{{q("a"), {K::forever}, true}, {q("g"), {K::forever}, false},
                                                   {q("g"), {K::unmute}, false}}));
    EXPECT_EQ(calls.list, (Ids{q("mute a"), q("mute g"), q("unmute g")}));

    // A refusal is shown and tells no notice.
    calls.failing.insert(q("x"));
    const auto notices = host.notices.size();
    run(en.muteChats({chat("x")}, false));
    EXPECT_EQ(host.errors, (std::vector<ChatError>{ChatError::network}));
    EXPECT_EQ(host.notices.size(), notices);
}

// Settings mute a chat, clear its exception and reset every mute by the
// same whole mute the selection takes, with the same server calls.
TEST_F(ChatCommandsTest, SettingsAndTheSelectionMuteThroughTheSamePath) {
    using K = MuteChoice::Kind;
    SettingsController::Links links;
    // The settings get the service through a function. It returns the fixture's own object, so
    // both paths write to the same `whole` and `calls` lists and their order can be compared
    // directly.
    links.service = [this]() -> ChatService& { return service; };
    SettingsController settings(links);
    host.mute = MuteChoice{K::forever};
    run(en.run(q("menu-mute"), {chat("g", group)}, false));
    run(settings.setChatMuted(q("g"), false, true));
    // The fakes keep no mute state, so the chat has to be handed over as already muted for the
    // menu entry to unmute it.
    run(en.run(q("menu-mute"), {chat("g", [](ChatSummary& s) { s.isDirect = false, s.isMuted = true; })}, false));
    run(settings.setChatMuted(q("g"), false, false));
    run(settings.muteChatFor(q("g"), 8h, false));
    run(settings.clearChatException(q("a"), true));
    // Each pair is a chat and its one-to-one flag, which must reach the mute unchanged: a goes
    // through with true, g with false.
    run(settings.resetNotifications({{q("a"), true}, {q("g"), false}}));
    EXPECT_EQ(mutes.whole, (std::vector<WholeMute>{{q("g"), {K::forever}, false},
                                                   {q("g"), {K::forever}, false},
                                                   {q("g"), {K::unmute}, false},
                                                   {q("g"), {K::unmute}, false},
                                                   {q("g"), {K::forPeriod, 8h}, false},
                                                   {q("a"), {K::unmute}, true},
                                                   {q("a"), {K::unmute}, true},
                                                   {q("g"), {K::unmute}, false}}));
    EXPECT_EQ(calls.list, (Ids{q("mute g"), q("mute g"), q("unmute g"), q("unmute g"), q("mute8h g"), q("unmute a"),
                               q("unmute a"), q("unmute g")}));
}

TEST_F(ChatCommandsTest, MuteReadAndUnread) {
    struct Case {
        const char* name;
        ChatRowsList chats;
        bool ask;
        Ids calls;
        int sheets;
        const char* notice;
    };
    // Only the first case should use this answer. The swipe gets the plain "mute a", and had it
    // taken the preset, the call would read "mute8h a".
    host.mute = MuteChoice{MuteChoice::Kind::forPeriod, 8h};
    const std::vector<Case> cases = {
        {"one unmuted asks", {chat("a")}, true, {q("mute8h a")}, 1, "Notifications muted for 8 hours"},
        {"a swipe does not ask", {chat("a")}, false, {q("mute a")}, 0, "Notifications muted"},
        {"two unmuted: for ever", {chat("a"), chat("b")}, true, {q("mute a"), q("mute b")}, 0, "Notifications muted"},
        {"one muted: unmute only it", {chat("a", muted), chat("b")}, true, {q("unmute a")}, 0, "Notifications unmuted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.list.clear();
        host.muteSheets = 0;
        run(en.muteChats(c.chats, c.ask));
        EXPECT_EQ(calls.list, c.calls);
        EXPECT_EQ(host.muteSheets, c.sheets);
        EXPECT_EQ(lastNotice(), q(c.notice));
    }
    // An empty answer is a dismissed sheet. That must not fall back to muting for ever, which is
    // what a command without a sheet does.
    host.mute.reset();
    calls.list.clear();
    run(en.muteChats({chat("a")}));
    EXPECT_TRUE(calls.list.empty()) << "the sheet was dismissed";

    calls.list.clear();
    // Unread means a count above zero or the manual mark. u qualifies by its 3 messages and m by
    // its mark, while r has neither and costs no server call.
    run(en.readChats({chat("u", [](ChatSummary& s) { s.unreadCount = 3; }), chat("r"), chat("m", [](ChatSummary& s) { s.markedUnread = true; })}));
    EXPECT_EQ(calls.list, (Ids{q("read u"), q("read m")}));
    calls.list.clear();
    // Of the three, u is unread already and the topic of a forum is left out, so a single call
    // remains.
    run(en.unreadChats({chat("u", [](ChatSummary& s) { s.unreadCount = 3; }), chat("topic", [](ChatSummary& s) { s.forumId = q("!f"); }), chat("r")}));
    EXPECT_EQ(calls.list, (Ids{q("unread r")}));
}

TEST_F(ChatCommandsTest, ClearingAndDeleting) {
    // False is a consent to clear for oneself, not a refusal, so both chats get a "clear" call.
    // Both answer that nothing was removed, hence no notice.
    host.clear = false;
    run(en.clearChats({chat("a"), chat("b")}));
    EXPECT_EQ(calls.list, (Ids{q("clear a"), q("clear b")}));
    EXPECT_TRUE(host.notices.empty()) << "nothing was cleared";
    // One chat really cleared out of two is enough for the notice.
    marks.clearable = {q("b")};
    run(ru.clearChats({chat("a"), chat("b")}));
    EXPECT_EQ(lastNotice(), q("История очищена"));
    host.clear.reset();
    const int ended = host.selectionEnded;
    run(en.clearChats({chat("a")}));
    EXPECT_EQ(host.selectionEnded, ended) << "cancelled: the selection stays";

    calls.list.clear();
    calls.failing = {q("b")};
    // One question covers all three chats, and the host agrees by default. Then a is left, b is
    // refused and c stays untouched.
    run(en.deleteChats({chat("a"), chat("b"), chat("c")}));
    ASSERT_EQ(host.confirms.size(), 1u);
    EXPECT_EQ(host.confirms[0].title, q("Delete 3 chats"));
    EXPECT_EQ(host.confirms[0].actionKey, q("delete-chat-confirm"));
    EXPECT_EQ(calls.list, (Ids{q("leave a")})) << "a failure stops the rest";
    EXPECT_EQ(host.errors.back(), ChatError::network);

    calls.failing.clear();
    calls.list.clear();
    // Several bridged chats go the careful way, without deleting for both: the one-to-one t by
    // "delete", while the group g is left like any other chat.
    run(en.deleteChats({chat("t", telegram), chat("g", [](ChatSummary& s) { s.isDirect = false, s.network = ChatNetwork::telegram; })}));
    EXPECT_EQ(calls.list, (Ids{q("delete t"), q("leave g")}));
    calls.list.clear();
    host.deleteOne = true;
    run(en.deleteChats({chat("t", telegram)}));
    EXPECT_EQ(calls.list, (Ids{q("delete-both t")})) << "one bridged chat: the dialog's choice";
    // Still the two questions about several chats: a single chat is asked about through
    // confirmDeleteChat, whose answer carries the choice for both sides.
    EXPECT_EQ(host.confirms.size(), 2u);
}

} // namespace
} // namespace tolm::test
