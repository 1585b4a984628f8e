// The add-to-folder and mute sheets behind the chat commands: what each
// sheet offers, and what a tap, or dismissing it, makes the commands do.

#include "features/chat_list/chat_commands.h"
#include "features/chat_list/dialog_host.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/folder_edit_screen.h"
#include "features/chat_list/folder_parts.h"
#include "features/chat_list/folder_sheet.h"

#include "support/borrowed_service.h"
#include "support/fake_folder_ops.h"
#include "support/idle_loop.h"
#include "support/run_task.h"
#include "data/providers.h"
#include "data/folder_changes_provider.h"
#include "widgets/provider_scope.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::test::folder_sheets {

using namespace tolm::chatlist;
using namespace std::chrono_literals;
using Ids = std::vector<QString>;

// Runs the chat commands against fake folder and mute back ends and checks what they write. A
// command starts as a task that waits on its sheet, so the tests keep one order: start the
// command, let openSheet run the loop until the sheet is visible, tap a row or reject the sheet,
// then run the task to its end. Only after that are the stored folders or recorded mute calls
// read. The remaining tests build sheets directly, follow the create row into the edit screen, and
// check how a column is cleared during a click.
QString q(const char* s) { return QString::fromUtf8(s); }

// The id doubles as the title. Pass false for direct to get a chat that a folder's groups rule
// matches.
ChatSummaryPtr chat(const char* id, bool direct = true) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = direct;
    return std::make_shared<const ChatSummary>(s);
}

// Records each call as one readable string, so a test can compare both the choice and the chat at
// once.
struct Mutes : NotBuiltMute {
    std::vector<QString> calls;
    QCoro::Task<void> setMuted(QString chatId, bool mute) override {
        calls.push_back((mute ? q("mute ") : q("unmute ")) + chatId);
        co_return;
    }
    QCoro::Task<void> muteFor(QString chatId, std::chrono::milliseconds d) override {
        // Whole hours by integer division: 48 hours arrive as 172800000 ms and read "mute48h x"
        // for chat x. A part of an hour would be dropped.
        calls.push_back(q("mute%1h ").arg(d.count() / 3600000) + chatId);
        co_return;
    }
};

// Holds plain pointers to the caller's fakes, which therefore have to outlive it.
struct Service : NotBuiltChatService {
    Service(FolderOps& f, Mutes& m) {
        Answers a;
        a.folders = &f;
        a.mutes = &m;
        answerWith(a);
    }
};

// Gives the sheet that a pending command has opened, or null if none is visible.
template <class W>
W* openSheet(QWidget& screen) {
    W* found = nullptr;
    // The command opens its sheet from the event loop, so the loop has to run before the search.
    EXPECT_TRUE(test::runUntilIdle());
    // The visibility check matters because other sheets of the same type can be children of the
    // screen, such as one a test built itself or one already closed. If several are visible, the
    // last found wins.
    for (W* sheet : screen.findChildren<W*>())
        if (sheet->isVisible()) found = sheet;
    return found;
}

void tap(QWidget* sheet, const QString& key) {
    auto* row = sheet->findChild<QAbstractButton*>(key);
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_NE(row, nullptr) << key.toStdString();
    row->click();
}

// The members depend on each other in order: the service points at both fakes, the changes use
// folderOps, the host uses the screen, and the commands are built from service, changes and host.
// Reordering them would hand out objects not yet constructed, or destroy them too early.
class FolderSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.resize(400, 700);
        screen.show();
    }
    ChatFolder storeFolder(const char* id, std::vector<QString> chats, FolderChatTypes include = {}) {
        ChatFolder f;
        f.id = q(id);
        f.name = q(id);
        f.chats = std::move(chats);
        f.include = include;
        ChatFolders set;
        set.folders = {f};
        // Two things can be absent: the feed's value, and the folder set inside it. In either case
        // the set of just this folder is stored; otherwise the folder is merged into the stored
        // set, keeping the others.
        if (auto stored = folderOps.stored->value(); stored && *stored) set = (*stored)->withFolder(f);
        folderOps.store(set);
        return f;
    }

    QWidget screen;
    FakeFolderOps folderOps;
    Mutes mutes;
    Service service{folderOps, mutes};
    // Reads a folder set that was never stored as an empty one.
    FolderChanges changes{folderOps, [](const std::optional<ChatFolders>& s) { return s.value_or(ChatFolders{}); }};
    DialogHost host{screen, [] {}, kindsFor({})};
    ChatCommands commands{ChatCommands::Groups::of(borrowed(service)), changes, host, AppLocalizationsEn(), {}};
};

// The three folders cover a listing of all chats, a type rule with no listing, and a partial
// listing. In "one of two", the first and third folders list a but not g1, while the rule takes g1
// but not the direct chat a, so none is checked.
TEST_F(FolderSheetsTest, ChecksFoldersThatHoldEveryChosenChat) {
    ChatFolder listed;
    listed.id = q("f1");
    listed.chats = {q("a"), q("b")};
    ChatFolder byType;
    byType.id = q("f2");
    byType.include = {FolderChatType::groups};
    ChatFolder partly;
    partly.id = q("f3");
    partly.chats = {q("a")};
    const std::vector<ChatFolder> folders = {listed, byType, partly};
    struct Case {
        const char* name;
        ChatRowsList chats;
        std::vector<bool> checked;
    };
    // With no chats nothing is checked, even though "holds every chosen chat" would be trivially
    // true of an empty choice.
    const Case cases[] = {
        {"no chats", {}, {false, false, false}},
        {"listed", {chat("a"), chat("b")}, {true, false, false}},
        {"by the rule alone", {chat("g1", false), chat("g2", false)}, {false, true, false}},
        {"one of two", {chat("a"), chat("g1", false)}, {false, false, false}},
    };
    for (const Case& c : cases) {
        FolderSheet sheet(true, folders, c.chats, kindsFor({}), &screen);
        EXPECT_EQ(sheet.checked(), c.checked) << c.name;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            auto* row = sheet.findChild<FolderRowButton*>(q("folder-sheet-") + folders[i].id);
            ASSERT_NE(row, nullptr);
            // The check mark is the row's trailing part, so the painted row has to agree with
            // checked().
            EXPECT_EQ(row->hasTrailing(), c.checked[i]) << c.name;
        }
    }
    // The first argument decides whether the sheet offers to create a folder; the folders listed
    // are the same in both sheets.
    FolderSheet full(false, folders, {}, kindsFor({}), &screen);
    EXPECT_EQ(full.findChild<QAbstractButton*>(q("folder-sheet-create")), nullptr);
    FolderSheet room(true, folders, {}, kindsFor({}), &screen);
    EXPECT_NE(room.findChild<QAbstractButton*>(q("folder-sheet-create")), nullptr);
}

TEST_F(FolderSheetsTest, ATapAddsTakesOutOrAsksForANewFolder) {
    storeFolder("work", {q("a")});
    // Adding: the chosen chats join the folder's list.
    auto add = commands.addToFolderOf({chat("b"), chat("c")});
    tap(openSheet<FolderSheet>(screen), q("folder-sheet-work"));
    run(std::move(add));
    // New chats are appended in the order chosen, after those already listed.
    EXPECT_EQ(changes.current().folder(q("work"))->chats, (Ids{q("a"), q("b"), q("c")}));

    // The same chats again: the folder shows the check and a tap takes them out.
    auto remove = commands.addToFolderOf({chat("b"), chat("c")});
    auto* sheet = openSheet<FolderSheet>(screen);
    ASSERT_NE(sheet, nullptr);
    // The single stored folder now holds both chosen chats, which turns the same tap from adding
    // into removing.
    EXPECT_EQ(sheet->checked(), std::vector<bool>{true});
    tap(sheet, q("folder-sheet-work"));
    run(std::move(remove));
    EXPECT_EQ(changes.current().folder(q("work"))->chats, (Ids{q("a")}));

    // Dismissing writes nothing.
    const int writes = folderOps.writes;
    auto dismissed = commands.addToFolderOf({chat("d")});
    openSheet<FolderSheet>(screen)->reject();
    // Rejecting the sheet must still let the task finish; run would not return a result for a
    // command left waiting.
    run(std::move(dismissed));
    EXPECT_EQ(folderOps.writes, writes);
    EXPECT_EQ(changes.current().folder(q("work"))->chats, (Ids{q("a")}));
}

TEST_F(FolderSheetsTest, MuteSheetRowsGiveTheirChoice) {
    struct Case {
        const char* key;
        const char* english;
        const char* russian;
        const char* call;
    };
    const Case cases[] = {
        {"mute-sheet-0", "Mute for 1 hour", "Отключить на 1 час", "mute1h x"},
        {"mute-sheet-1", "Mute for 8 hours", "Отключить на 8 часов", "mute8h x"},
        {"mute-sheet-2", "Mute for 2 days", "Отключить на 2 дня", "mute48h x"},
        {"mute-sheet-forever", "Disable", "Отключить", "mute x"},
    };
    QWidget russian;
    // Set before the sheet is built, because a child widget takes its locale from its parent.
    russian.setLocale(QLocale(QLocale::Russian));
    // A child of the same screen the commands use, but never shown here, so openSheet passes over
    // it. Both sheets are declared after their parents and so are destroyed first.
    MuteSheet en(&screen);
    MuteSheet ru(&russian);
    EXPECT_EQ(en.findChild<QLabel*>(q("mute-sheet-title"))->text(), q("Notifications"));
    EXPECT_EQ(ru.findChild<QLabel*>(q("mute-sheet-title"))->text(), q("Уведомления"));
    for (const Case& c : cases) {
        EXPECT_EQ(en.findChild<QAbstractButton*>(q(c.key))->text(), q(c.english));
        EXPECT_EQ(ru.findChild<QAbstractButton*>(q(c.key))->text(), q(c.russian));

        // Cleared for each row, so the comparison sees only this tap's call. The row for 2 days,
        // for example, is recorded as 48 hours.
        mutes.calls.clear();
        auto mute = commands.muteChats({chat("x")});
        tap(openSheet<MuteSheet>(screen), q(c.key));
        run(std::move(mute));
        EXPECT_EQ(mutes.calls, (Ids{q(c.call)})) << c.key;
    }
    mutes.calls.clear();
    auto dismissed = commands.muteChats({chat("x")});
    openSheet<MuteSheet>(screen)->reject();
    run(std::move(dismissed));
    EXPECT_TRUE(mutes.calls.empty());
}

using Rows = test::FakeChatRows;
using ListService = test::ChatListService;

// Follows the chosen chats from the sheet's create row through the host's callback into the edit
// screen. No folder exists beforehand, so the create row is the way on.
TEST(FolderSheetsCreate, CreateNewFolderOpensTheEditScreenWithTheChats) {
    Rows rows;
    FakeFolderOps folderOps;
    folderOps.store(ChatFolders{});
    auto service = std::make_shared<ListService>(rows, folderOps);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))}};
    auto* screen = new QWidget;
    scope.setChild(screen);
    scope.show();
    auto changes = scope.container().read(folderChangesProvider);
    // The fourth argument is what the host calls to create a folder. Passing nullopt as the folder
    // puts the edit screen in its creating state, with the chats filled in.
    DialogHost host{*screen, [] {}, kindsFor({}), [&scope](QWidget* from, std::vector<QString> chats) {
                        openFolderEdit(from, scope.container(), std::nullopt, std::move(chats));
                    }};
    ChatCommands commands{ChatCommands::Groups::of(service), *changes, host, AppLocalizationsEn(), {}};
    auto add = commands.addToFolderOf({chat("a"), chat("b")});
    tap(openSheet<FolderSheet>(*screen), q("folder-sheet-create"));
    run(std::move(add));
    FolderEditScreen* edit = nullptr;
    // The edit screen is a window of its own here, not a child of screen, so it is looked up among
    // the top-level widgets and deleted by the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<FolderEditScreen*>(w)) edit = e;
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->state().creating());
    EXPECT_EQ(edit->state().chats, (Ids{q("a"), q("b")}));
    delete edit;
}

// A rebuild started by a row's own tap empties the column under it: the row
// leaves sight at once but lives until its signal has returned.
TEST(FolderParts, ClearedColumnHidesRowsNowAndDeletesThemLater) {
    QWidget body;
    auto* column = new QVBoxLayout(&body);
    // QPointer turns null when its widget is destroyed, which is how the test tells a hidden row
    // from a deleted one.
    QPointer<FolderRowButton> tapped = new FolderRowButton(QStringLiteral("a"), {}, &body);
    QPointer<QLabel> label = sectionLabel(QStringLiteral("b"), Theme::light(false).text.sectionNote, Qt::black, &body);
    column->addWidget(tapped);
    column->addWidget(label);
    column->addStretch(1);
    body.show();
    bool alive = false;
    QObject::connect(tapped.data(), &QPushButton::clicked, &body, [&] {
        // Runs while the row is still emitting clicked. Deleting the row here would destroy the
        // sender in the middle of its own signal.
        clearColumn(column);
        alive = !tapped.isNull();
    });
    tapped->click();
    EXPECT_TRUE(alive);
    // The stretch has to go too, not only the two widgets.
    EXPECT_EQ(column->count(), 0);
    ASSERT_FALSE(tapped.isNull());
    EXPECT_TRUE(tapped->isHidden());
    // Deferred deletions wait for the event loop, so they are delivered by hand. The row must
    // still exist just before this and be gone just after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tapped.isNull());
    EXPECT_TRUE(label.isNull());
}

} // namespace tolm::test::folder_sheets
