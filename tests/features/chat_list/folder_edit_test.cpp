// The folder edit screen's rules (names, picks, limits, what Done writes)
// and the chats picker's: kept picks, the order of offered chats, search.

#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/folder_chats_screen.h"
#include "features/chat_list/folder_edit_screen.h"

#include "data/providers.h"
#include "data/folder_changes_provider.h"
#include "support/fake_folder_ops.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/search_pill.h"
#include "widgets/provider_scope.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::test::folder_edit {

using namespace tolm::chatlist;
using Ids = std::vector<QString>;

// Checks folder editing from the plain state up to the widgets. The first tests work on the state
// objects alone: picks go in, and a name, a validity or an edit function over the whole folder set
// comes out. The later ones put a real screen over a fake service whose writes can be refused or
// held back, which makes the moments during a save visible. Work started on a screen runs later,
// so these tests let the loop go idle before they look for a write or a dialog.
QString q(const char* s) { return QString::fromUtf8(s); }

// Gives ids in counting order, so numbered("c", 3) is c0, c1, c2; the tests rely on that order
// when a list is cut.
Ids numbered(const char* prefix, int n) {
    Ids out;
    for (int i = 0; i < n; ++i) out.push_back(q(prefix) + QString::number(i));
    return out;
}

// The id serves as the title too, so a search by title can be checked by id. The chats share one
// activity time unless set changes it, and an empty set is skipped because calling an empty
// std::function throws.
ChatSummaryPtr chat(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}

// Kinds go into a set, where order and repeats do not matter, while the chats keep the order they
// are given in.
FolderPick pickOf(std::initializer_list<const char*> kinds, Ids chats = {}) {
    FolderPick p;
    for (const char* k : kinds) p.kinds.insert(q(k));
    p.chats = std::move(chats);
    return p;
}

const AppLocalizationsEn en;

TEST(FolderEditState, ANewFolderIsNamedByItsKindsUntilTheUserTypes) {
    FolderEditState s = FolderEditState::open(std::nullopt, {}, en);
    EXPECT_TRUE(s.include.empty());
    EXPECT_EQ(s.exclude, FolderExclusions{FolderExclusion::archived});
    EXPECT_EQ(s.name, QString());
    EXPECT_FALSE(s.changed()) << "exclusions alone do not count";

    struct Step {
        bool included;
        FolderPick pick;
        const char* name;
    };
    const Step steps[] = {
        {true, pickOf({"contacts", "non_contacts", "groups", "bots"}), ""},
        {false, pickOf({"archived", "read"}), "Unread"},
        {true, pickOf({"telegram"}), "Telegram"},
        {true, pickOf({}), ""},
    };
    FolderEditState fresh = FolderEditState::open(std::nullopt, {}, en);
    for (const Step& step : steps) {
        fresh.takePick(step.included, step.pick);
        fresh.fillName(en);
    }
    // At this point the excluded side still holds archived and read from the second step, yet no
    // included kind is left, and that alone empties the name.
    EXPECT_EQ(fresh.name, QString()) << "removing the only type empties the field";
    // All four kinds of chat with the read ones left out amount to the unread chats, which is
    // where the name comes from.
    s.takePick(true, pickOf({"contacts", "non_contacts", "groups", "bots"}));
    s.takePick(false, pickOf({"archived", "read"}));
    s.fillName(en);
    EXPECT_EQ(s.name, q("Unread"));
    // The flag is what stops fillName; setting the name alone would not mark it as the user's.
    s.typed = true;
    s.name = q("Mine");
    s.takePick(true, pickOf({"telegram"}));
    s.fillName(en);
    EXPECT_EQ(s.name, q("Mine")) << "a typed name stays";
}

TEST(FolderEditState, PicksAreCutAt200AndSidesSettleConflicts) {
    FolderEditState s = FolderEditState::open(std::nullopt, numbered("given", 250), en);
    EXPECT_EQ(s.chats.size(), 250u) << "ids given at opening are all taken";
    s.takePick(true, pickOf({}, numbered("c", 250)));
    // A pick replaces the side's earlier chats and keeps the first 200, c0 to c199, so nothing of
    // the 250 given ids remains.
    EXPECT_EQ(s.chats, numbered("c", 200));
    s.takePick(false, pickOf({}, {q("c3"), q("x")}));
    EXPECT_EQ(s.excluded, (Ids{q("c3"), q("x")}));
    // The later pick wins a conflict: c3 leaves the included side, which goes from 200 to 199. The
    // id x was not there, so it takes nothing away.
    EXPECT_EQ(s.chats.size(), 199u);
    EXPECT_EQ(std::count(s.chats.begin(), s.chats.end(), q("c3")), 0);
    s.takePick(true, pickOf({}, {q("x")}));
    EXPECT_EQ(s.excluded, (Ids{q("c3")})) << "a chat picked for the included side leaves the excluded list";
}

TEST(FolderEditState, NamesValidityAndChanges) {
    // A preset is named in the user's language when it is opened, so the same folder can have a
    // name that fits in one language and is too long in another.
    ChatFolder unread = presetFolder(FolderPreset::unread);
    const FolderEditState ru = FolderEditState::open(unread, {}, AppLocalizationsRu());
    EXPECT_EQ(ru.name, q("Непрочитанные"));
    EXPECT_FALSE(ru.valid()) << "13 characters";

    FolderEditState s = FolderEditState::open(unread, {}, en);
    EXPECT_EQ(s.name, q("Unread"));
    EXPECT_TRUE(s.valid());
    EXPECT_EQ(s.storedName(), QString()) << "an untouched preset name stays the preset's";
    s.name = q("Fresh");
    EXPECT_EQ(s.storedName(), q("Fresh"));
    EXPECT_TRUE(s.changed());
    // Spaces around the name are ignored in the comparison, so this equals the name the folder was
    // opened with.
    s.name = q(" Unread ");
    EXPECT_FALSE(s.changed());
    s.takePick(false, pickOf({"archived"}));
    EXPECT_TRUE(s.changed());
    s.takePick(false, pickOf({}));
    // The exclusions are put back directly. That changed() turns false again shows that it
    // compares with the opened folder and does not remember that an edit took place.
    s.exclude = unread.exclude;
    EXPECT_FALSE(s.changed()) << "set back as it was";

    struct Case {
        const char* name;
        bool valid;
    };
    // The limit is 12 characters, and a name of spaces alone counts as empty.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"A", true}, Case{"Twelve chars", true},
                          Case{"Thirteen char", false}}) {
        s.name = q(c.name);
        EXPECT_EQ(s.valid(), c.valid) << c.name;
    }
}

// Up to seven chats are shown in full; from eight on the list folds to five, unless showAll is
// set. Eight chats therefore leave three behind the fold.
TEST(FolderEditState, ShownChatRows) {
    struct Case {
        std::size_t count;
        bool showAll;
        std::size_t shown;
    };
    for (const Case& c : {Case{7, false, 7}, Case{8, false, 5}, Case{8, true, 8}, Case{0, false, 0}})
        EXPECT_EQ(shownChatCount(c.count, c.showAll), c.shown) << c.count;
}

TEST(FolderEditState, TheEditKeepsPinsOfKeptChatsAndRestoresADeletedFolder) {
    ChatFolder work;
    work.id = q("f1");
    work.name = q("Work");
    work.chats = {q("a"), q("b"), q("c")};
    // The pins are in another order than the chats, so the test can tell a kept pin order from one
    // rebuilt from the chat list.
    work.pinned = {q("c"), q("a"), q("b")};
    ChatFolders set;
    set.folders = {work};
    FolderEditState s = FolderEditState::open(work, {}, en);
    s.removeChat(true, q("a"));
    // edit() gives a function that is applied to whatever folder set is current, which is why it
    // can also be tried on a set that no longer has the folder.
    const ChatFolders after = s.edit()(set);
    EXPECT_EQ(after.folder(q("f1"))->pinned, (Ids{q("c"), q("b")}));
    EXPECT_EQ(after.folder(q("f1"))->name, q("Work"));

    ChatFolder other;
    other.id = q("f2");
    ChatFolders gone;
    gone.folders = {other};
    const ChatFolders back = s.edit()(gone);
    ASSERT_EQ(back.folders.size(), 2u);
    EXPECT_EQ(back.folders[1].id, q("f1")) << "a folder another device deleted comes back at the end";

    FolderEditState fresh = FolderEditState::open(std::nullopt, {q("x")}, en);
    fresh.name = q("New");
    const FolderEdit create = fresh.edit();
    // An id drawn at random inside the call would make the two results differ.
    EXPECT_EQ(create(set), create(set)) << "the edit depends on the set alone";
    const ChatFolders made = create(set);
    ASSERT_EQ(made.folders.size(), 2u);
    EXPECT_EQ(made.folders[1].chats, Ids{q("x")});
    EXPECT_EQ(made.folders[1].exclude, FolderExclusions{FolderExclusion::archived});
    ChatFolders full;
    for (int i = 0; i < kMaxFolders; ++i) {
        ChatFolder f;
        f.id = q("g") + QString::number(i);
        full.folders.push_back(f);
    }
    // With kMaxFolders folders in place the edit adds nothing and returns the set as it was.
    EXPECT_EQ(create(full), full);
}

TEST(FolderPickState, TogglingAndTheOfferedChats) {
    FolderPickState s;
    s.chats = {q("a"), q("b")};
    s.toggleChat(q("a"));
    s.toggleChat(q("a"));
    EXPECT_EQ(s.chats, (Ids{q("b"), q("a")})) << "picked again goes to the end";
    s.toggleKind(q("groups"));
    s.toggleKind(q("bots"));
    s.toggleKind(q("groups"));
    EXPECT_EQ(s.pick().kinds, std::set<QString>{q("bots")});
    // Blank text counts as no search, so it must not filter the chats.
    s.setSearch(q("   "));
    EXPECT_TRUE(s.search.isEmpty());

    const std::vector<ChatSummaryPtr> chats = {
        chat("Anna"),
        chat("old", [](ChatSummary& c) { c.isArchived = true; c.lastActivity = c.lastActivity->addDays(1); }),
        chat("tg", [](ChatSummary& c) { c.network = ChatNetwork::telegram; }),
        chat("BOB"),
    };
    ChatFolders hidden;  // Telegram not shown on the main tab
    std::vector<QString> ids;
    // "old" is the most recent of the four by a day and still has to come last, so being archived
    // weighs more than the activity time. The chat from Telegram is offered although the main tab
    // hides it.
    for (const auto& c : offeredChats(chats, hidden, {}, en)) ids.push_back(c->id);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.back(), q("old")) << "archived chats come after the main tab's";
    EXPECT_NE(std::find(ids.begin(), ids.end(), q("tg")), ids.end());
    ids.clear();
    for (const auto& c : offeredChats(chats, hidden, q("bo"), en)) ids.push_back(c->id);
    EXPECT_EQ(ids, Ids{q("BOB")});
}

// The screen over a fake service: Done writes once and closes; a failure
// keeps the edits.
using Rows = test::FakeChatRows;
using Service = test::ChatListService;

// The picker as the edit screen makes it.
FolderChatsScreen::Uses pickerUses(ProviderContainer& container) {
    const FolderEditScreen::Uses uses = folderEditUsesOf(container);
    return {uses.chatList, uses.folders};
}

class FolderEditScreenTest : public ::testing::Test {
protected:
    Rows rows;
    FakeFolderOps folderOps;
    // Members are built in the order declared: the service needs rows and folderOps, and the scope
    // needs the service. They go in reverse, so the scope and the screen in it are gone before the
    // fakes they use.
    std::shared_ptr<Service> service = std::make_shared<Service>(rows, folderOps);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
};

TEST_F(FolderEditScreenTest, DoneWritesOnceAndAFailureKeepsTheEdits) {
    folderOps.store(ChatFolders{});
    rows.feed->emit({chat("a"), chat("b")});
    auto* screen = new FolderEditScreen(folderEditUsesOf(scope.container()), std::nullopt, {q("a")});
    scope.setChild(screen);
    scope.show();
    // A chat is already given, so it is the empty name that keeps Done disabled.
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    screen->nameField()->setText(q("Friends"));
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_TRUE(screen->state().typed);

    folderOps.failWrites = ChatError::network;
    QSignalSpy closed(screen, &FolderEditScreen::closeRequested);
    // run drives the save to its end, and false reports the refused write. The saving flag has to
    // be cleared as well, or the next Done would be ignored.
    EXPECT_FALSE(run(screen->save()));
    EXPECT_EQ(screen->state().chats, Ids{q("a")});
    EXPECT_FALSE(screen->state().saving);

    folderOps.failWrites.reset();
    // Held writes wait in folderOps.held until release(), which keeps the save open long enough to
    // press Done again.
    folderOps.holdWrites = true;
    screen->done();
    EXPECT_TRUE(screen->state().saving);
    screen->done();  // a second Done while saving does nothing
    ASSERT_TRUE(test::runUntilIdle());
    ASSERT_FALSE(folderOps.held.empty());
    folderOps.release();
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(closed.size(), 1);
    // A refused write is not counted, so the earlier failure adds nothing, and a second save from
    // the repeated Done would make this 2.
    EXPECT_EQ(folderOps.writes, 1);
    const ChatFolders stored = ChatFolders::fromJson(*folderOps.document);
    ASSERT_EQ(stored.folders.size(), 1u);
    EXPECT_EQ(stored.folders[0].name, q("Friends"));
    EXPECT_EQ(stored.folders[0].chats, Ids{q("a")});
}

TEST_F(FolderEditScreenTest, ASaveEndingAfterTheScreenWentTouchesNothingOfIt) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        folderOps.store(ChatFolders{});
        auto* screen = new FolderEditScreen(folderEditUsesOf(scope.container()), std::nullopt, {});
        scope.setChild(screen);
        scope.show();
        screen->nameField()->setText(q("Friends"));
        folderOps.holdWrites = true;
        if (refused) folderOps.failWrites = ChatError::network;
        screen->done();
        ASSERT_TRUE(test::runUntilIdle());
        ASSERT_FALSE(folderOps.held.empty());
        // Both rounds share one fake, so the count is compared with its value just before the
        // release and not with a fixed number.
        const int writes = folderOps.writes;
        // This frees the screen while its save is still waiting; the pointer must not be used from
        // here on.
        scope.setChild(nullptr);
        folderOps.release();  // the busy mark, Done and the error were the freed screen's
        QCoreApplication::processEvents();
        EXPECT_EQ(folderOps.writes, writes + (refused ? 0 : 1));
        folderOps.holdWrites = false;
        folderOps.failWrites.reset();
    }
}

TEST_F(FolderEditScreenTest, FiveOfEightChatsAndTheRowThatShowsTheRest) {
    ChatFolder work;
    work.id = q("f1");
    work.name = q("Work");
    work.chats = numbered("c", 8);
    ChatFolders set;
    set.folders = {work};
    folderOps.store(set);
    std::vector<ChatSummaryPtr> list;
    for (int i = 0; i < 7; ++i) list.push_back(chat(qPrintable(q("c") + QString::number(i))));  // c7 is not in the list
    rows.feed->emit(list);
    auto* screen = new FolderEditScreen(folderEditUsesOf(scope.container()), work, {});
    scope.setChild(screen);
    scope.show();
    auto rowOf = [&](int i) { return screen->findChild<QAbstractButton*>(q("folder-edit-in-c") + QString::number(i)); };
    EXPECT_NE(rowOf(4), nullptr);
    EXPECT_EQ(rowOf(5), nullptr);
    auto* more = screen->findChild<QAbstractButton*>(q("folder-edit-more-included"));
    ASSERT_NE(more, nullptr);
    // Eight chats less the five shown leave three: c5, c6 and c7.
    EXPECT_EQ(more->text(), q("Show 3 More Chats")) << "a chat missing from the list still counts";
    more->click();
    // Widgets dropped with deleteLater stay findable as children until that event is handled, so
    // it is sent now, before the rows are looked up again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(rowOf(6), nullptr);
    // c7 has no summary to draw a row from, but it stays in the state, so saving would not lose
    // it.
    EXPECT_EQ(rowOf(7), nullptr);
    EXPECT_EQ(screen->findChild<QAbstractButton*>(q("folder-edit-more-included")), nullptr);
    EXPECT_EQ(screen->state().chats.size(), 8u);
}

TEST_F(FolderEditScreenTest, BackLeavesAtOnceUnlessSomethingChanged) {
    folderOps.store(ChatFolders{});
    auto* screen = new FolderEditScreen(folderEditUsesOf(scope.container()), std::nullopt, {});
    scope.setChild(screen);
    scope.show();
    QSignalSpy closed(screen, &FolderEditScreen::closeRequested);
    screen->back();
    // The screen only asks to be closed. Nothing here answers the signal, so the same screen can
    // be used for the next steps.
    EXPECT_EQ(closed.size(), 1);

    screen->nameField()->setText(q("Draft"));
    screen->back();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::runUntilIdle());
    dialog = screen->findChild<QDialog*>(q("folder-leave-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.size(), 1) << "dismissing keeps the screen";
    screen->back();
    ASSERT_TRUE(test::runUntilIdle());
    // The dismissed dialog may still be among the children, so the visible one is the one to
    // answer.
    for (auto* d : screen->findChildren<QDialog*>(q("folder-leave-dialog")))
        if (d->isVisible()) dialog = d;
    ASSERT_TRUE(dialog->isVisible());
    dialog->findChild<QAbstractButton*>(q("folder-leave-discard"))->click();
    ASSERT_TRUE(test::runUntilIdle());
    EXPECT_EQ(closed.size(), 2);
    EXPECT_EQ(folderOps.writes, 0) << "discard writes nothing";
}

TEST_F(FolderEditScreenTest, ThePickerMarksPicksHidesKindsWhileSearchingAndGivesThePick) {
    folderOps.store(ChatFolders{});
    rows.feed->emit({chat("Anna"), chat("Boris")});
    // The false opens the excluded side, with one kind already picked and one chat that the
    // emitted list does not contain.
    auto* picker = new FolderChatsScreen(pickerUses(scope.container()), false, {q("muted")}, {q("gone")});
    scope.setChild(picker);
    scope.resize(400, 900);
    scope.show();
    // Asks the list anew at each call, because a tap or a search changes the entries.
    auto entries = [&] { return picker->list()->entries(); };
    using Kind = FolderPickList::Entry::Kind;
    ASSERT_EQ(entries().size(), 1u + 7u + 1u + 2u) << "label, seven exclusions, label, two chats";
    EXPECT_TRUE(entries()[1].picked);
    EXPECT_EQ(entries()[1].key, q("muted"));

    // A tap on Boris's row picks it.
    const QRect boris = picker->list()->entryRect(10);
    // A scroll area gets its mouse events through the viewport, so the click goes there and not to
    // the list itself.
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, boris.center());
    EXPECT_TRUE(entries()[10].picked);

    QTest::keyClicks(picker->search()->field(), q("an"));
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[0].kind, Kind::label);
    EXPECT_EQ(entries()[1].key, q("Anna"));

    std::vector<FolderPick> picks;
    QObject::connect(picker, &FolderChatsScreen::picked, picker, [&](const FolderPick& p) { picks.push_back(p); });
    // The search is still on and hides Boris, yet the pick has to include him: it comes from the
    // picker's state and not from the entries in view.
    picker->done();
    ASSERT_EQ(picks.size(), 1u);
    const FolderPick pick = picks.front();
    EXPECT_EQ(pick.kinds, std::set<QString>{q("muted")});
    EXPECT_EQ(pick.chats, (Ids{q("gone"), q("Boris")})) << "a pick the list does not show stays";
}

} // namespace tolm::test::folder_edit
