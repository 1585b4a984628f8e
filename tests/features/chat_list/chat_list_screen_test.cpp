// The chat list screen over a fake chat service: tabs from the folder set,
// rows of the selected tab, opening chats, selection, search, sliding
// between tabs on the fake clock, pin reordering writes and the desktop
// shortcuts.

#include "app/section_openers.h"
#include "data/folder_changes_provider.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/chat_list_screen.h"
#include "features/conversation/conversation_dialogs.h"
#include <QCheckBox>

#include "data/preference_stores.h"

#include "data/providers.h"
#include "features/chat_list/archive_help_sheet.h"
#include "features/chat_list/archive_row.h"
#include "features/chat_list/archive_screen.h"
#include "features/chat_list/archive_settings_screen.h"
#include "widgets/theme/theme_scale.h"
#include "widgets/panels.h"
#include "features/chat_list/filter_tabs.h"
#include "features/chat_list/found_messages.h"
#include "data/settings_controller.h"
#include "features/chat_list/selection_bar.h"
#include "data/passcode/passcode_controller.h"
#include "data/passcode/passcode_store.h"
#include "widgets/chat_pane.h"
#include "widgets/desktop_box.h"
#include "features/passcode/passcode_gate.h"
#include "features/passcode/passcode_screens.h"
#include "support/fake_clock.h"
#include "support/fake_folder_ops.h"
#include "support/idle_loop.h"
#include "support/qt_timers.h"
#include "support/run_task.h"
#include "widgets/dialogs.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/chat_list_metrics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <deque>
#include <tuple>

#include <gtest/gtest.h>

namespace tolm::test::list_screen {

using namespace tolm::chatlist;
using namespace std::chrono_literals;

QString q(const char* s) { return QString::fromUtf8(s); }

// As chats share one date unless a test changes it, rows of equal standing are expected in the
// order in which the feed lists them; many expectations below rest on that. `set` runs after the
// defaults and may move the date or take back any flag.
ChatSummaryPtr chat(const char* id, std::function<void(ChatSummary&)> set = {}) {
    ChatSummary s;
    s.id = q(id);
    s.title = q(id);
    s.isDirect = true;
    s.canSend = true;
    s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
    if (set) set(s);
    return std::make_shared<const ChatSummary>(s);
}
// The order is a double, so a pin can be put before or between others without renumbering them:
// 0.5 goes ahead of 1 in the feed test below.
auto pinnedAt(double order) {
    return [order](ChatSummary& s) {
        s.isPinned = true;
        s.pinOrder = order;
    };
}

// As the service does: each watcher gets a feed of its own, which the
// service holds only weakly; the test drives them all through `feed`.
struct Rows : NotBuiltChatList {
    // The one feed the tests emit on. They often do so before a screen exists and so rely on a new
    // listener being given the latest rows when it joins.
    std::shared_ptr<ChatRowsFeed> feed =
        std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    // Keeps the forwarding subscriptions for as long as this fake lives; they hold their targets
    // weakly and so do not keep a watcher's feed alive.
    std::vector<Subscription> forwards;
    // What the screen told of the rows in view, in order.
    std::vector<std::vector<QString>> inView;
    void chatsInView(std::vector<QString> chatIds) override { inView.push_back(std::move(chatIds)); }
    // The caller becomes the only owner of the feed it gets. The forwarding lambdas hold a weak
    // pointer, so once a screen has gone, lock() gives null and the rows are not passed on; a
    // strong capture would keep each feed alive inside `forwards` and go on feeding screens that
    // no longer exist.
    std::shared_ptr<ChatRowsFeed> watchChats() override {
        auto own = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
        std::weak_ptr<ChatRowsFeed> weak = own;
        forwards.push_back(feed->listen(
            [weak](const std::vector<ChatSummaryPtr>& rows) {
                if (auto f = weak.lock()) f->emit(rows);
            },
            [weak](std::exception_ptr error) {
                // Errors take the same way as rows, so a test can fail the feed of an open screen
                // through the shared one.
                if (auto f = weak.lock()) f->emitError(error);
            }));
        return own;
    }
};
struct Folders : FakeFolderOps {
    std::vector<std::vector<QString>> reorders;
    // Receives the order of the main list only. An order kept inside a folder goes into the stored
    // folder document and leaves `reorders` untouched, which is how the pin test tells the two
    // apart.
    QCoro::Task<void> reorderPinned(std::vector<QString> ids) override {
        reorders.push_back(ids);
        co_return;
    }
};
struct Reads : NotBuiltTimeline {
    std::vector<QString> read;
    // Nothing is awaited, so the chat id is recorded by the time the call returns and a test can
    // check it straight away.
    QCoro::Task<void> markRead(QString chatId) override {
        read.push_back(chatId);
        co_return;
    }
};
struct Mutes : NotBuiltMute {
    std::vector<std::pair<QString, bool>> calls;
    // The user's whole mutes asked for: chat, choice, one-to-one.
    std::vector<std::tuple<QString, MuteChoice, bool>> whole;
    // While set, setMuted stops at a gate before it records anything, so a test can take the
    // screen away in the middle of the work and then let the work go on.
    bool hold = false;
    std::deque<Gate> held;
    // Records what the user asked for and then lets the base class do its work, which comes down
    // to setMuted. One request is thus seen twice: in `whole` with the choice and the one-to-one
    // flag, and in `calls` as the plain muted state written.
    QCoro::Task<void> muteChat(QString chatId, MuteChoice choice, bool direct) override {
        whole.emplace_back(chatId, choice, direct);
        auto server = MuteOps::muteChat(chatId, choice, direct);
        co_await std::move(server);
    }
    QCoro::Task<void> setMuted(QString chatId, bool mute) override {
        if (hold) {
            Gate gate;
            // The queue gets a copy while the coroutine waits on the local gate, so this works
            // because copies of a gate share one state.
            held.push_back(gate);
            co_await gate;
        }
        calls.emplace_back(chatId, mute);
    }
    // Needs a held gate, as front() of an empty deque is undefined. The gate leaves the queue
    // before it opens: opening resumes the waiting mute, which may go on to the next chat and
    // queue that chat's gate.
    void release() {
        Gate gate = held.front();
        held.pop_front();
        gate.open();
    }
};
// Every name checked is the demo bot, which the user has no chat with.
struct Links : NotBuiltTelegramGroup {
    // Records each lookup, so a test can tell that typing a name led to a single one after the
    // pause.
    std::vector<QString> checked;
    QCoro::Task<std::optional<TelegramLinkInfo>> telegramCheckLink(QString link, std::optional<QString>) override {
        checked.push_back(link);
        TelegramLinkInfo info;
        info.kind = TelegramChatKind::bot;
        info.title = QStringLiteral("Demo Bot");
        info.botPeer = QStringLiteral("4711");
        nlohmann::json bot = nlohmann::json::object();
        bot["username"] = "demo_bot";
        info.bot = bot;
        std::optional<TelegramLinkInfo> out = info;
        co_return out;
    }
};
struct Service : NotBuiltChatService {
    Service(Rows& rows, Folders& folders, Reads& reads, Mutes& mutes) {
        // The answers are plain pointers to fakes the service does not own, so the fixture
        // declares those fakes before it. `links` is a member and is already constructed when this
        // body runs, so its address can be taken here.
        Answers a;
        a.chatList = &rows;
        a.folders = &folders;
        a.timeline = &reads;
        a.mutes = &mutes;
        a.telegramGroups = &links;
        answerWith(a);
    }
    Links links;
};

// `pins` is the folder's own pin order and has nothing to do with isPinned and pinOrder of the
// chats, which apply to the main list; a chat may be pinned in one and not in the other.
ChatFolder folderOf(const char* id, std::vector<QString> chats, std::vector<QString> pins = {}) {
    ChatFolder f;
    f.id = q(id);
    f.name = q(id);
    f.chats = std::move(chats);
    f.pinned = std::move(pins);
    return f;
}

// Reads the entries the view is showing and not the feed, so the order includes pinning and
// sorting, and hidden rows are absent.
std::vector<QString> rowIds(const ChatRowsView* view) {
    std::vector<QString> out;
    for (const RowEntry& e : view->entries()) out.push_back(e.chat->id);
    return out;
}

class ChatListScreenTest : public ::testing::Test {
protected:
    // Stores an empty folder set before any screen is built, so each test starts from a known
    // document and the "all" tab alone.
    void SetUp() override {
        folders.store(ChatFolders{});
    }
    // Builds the list inside a page stack and hands both to the scope, which deletes them when its
    // child is replaced. A second call in one test therefore ends the first screen, and references
    // to it must not be used afterwards. The fixed size makes the click positions of rowPoint land
    // inside the rows.
    ChatListScreen& make(bool desktop = false) {
        ChatListOptions options;
        options.desktop = desktop;
        // Pages the list opens stack over it, as over a home.
        stack = new PageStack;
        screen = new ChatListScreen(chatListUsesOf(scope.container()), options);
        stack->push(screen, QStringLiteral("home"));
        scope.setChild(stack);
        scope.resize(400, 700);
        scope.show();
        return *screen;
    }
    // Replaces the whole set, so flags such as divideMainByNetwork go back to their defaults as
    // well. The screen may already be open; it follows the new set.
    void storeFolders(std::vector<ChatFolder> list) {
        ChatFolders set;
        set.folders = std::move(list);
        folders.store(set);
    }
    // The middle of a row in the viewport's coordinates: index 2 gives two and a half row heights
    // down. It counts from the top of the view, so it fits while the list is not scrolled, and it
    // needs `screen` to be set.
    QPoint rowPoint(int index) const {
        const double h = screen->rows()->rowHeight();
        return QPoint(200, static_cast<int>(h * index + h / 2));
    }
    // Moves the fake clock first and then delivers the events this caused, so animations and
    // delays run without real waiting and the checks see their result.
    void run(std::chrono::milliseconds ms) {
        clock->advance(ms);
        QCoreApplication::processEvents();
    }

    Rows rows;
    Folders folders;
    Reads reads;
    Mutes mutes;
    // Keeps pointers to the fakes above, which is why they are declared before it and destroyed
    // after it.
    std::shared_ptr<Service> service = std::make_shared<Service>(rows, folders, reads, mutes);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryPasscodeStore> passcodes = std::make_shared<MemoryPasscodeStore>(emptyPasscode());
    // Declared after the fakes, the service and the clock, so it is destroyed before them: the
    // widgets under it go while everything they talk to still exists. Moving it up would turn that
    // order round.
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         // Light key strength: the tests make passcodes.
                         passcodeProvider.overrideWith([store = passcodes, c = clock](Ref&) {
                             return std::make_shared<PasscodeController>(store, c, false, 10);
                         }),
                         // The sections the list opens, as the app binds them.
                         sectionOpenersOverride()}};
    // The same controller the screen gets from the container, so a passcode made by a test shows
    // in the header at once.
    PasscodeController& passcode() { return *scope.container().notifier(passcodeProvider); }
    // Neither pointer owns its object; the scope does. A test that clears the scope's child sets
    // `screen` to null, as it would dangle otherwise.
    PageStack* stack = nullptr;
    ChatListScreen* screen = nullptr;
};

// The service learns which chats the user sees once the list is shown and
// each time scrolling settles, so it can keep their messages at hand.
TEST_F(ChatListScreenTest, ScrollingTellsTheServiceTheChatsInViewOnceItSettles) {
    std::vector<ChatSummaryPtr> list;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("c" + std::to_string(i));
    // Each chat is a second older than the one before, so row i is chat ci and the first id in
    // view tells how far the list has been scrolled.
    for (int i = 0; i < 200; ++i)
        list.push_back(chat(names[std::size_t(i)].c_str(), [i](ChatSummary& s) { s.lastActivity = s.lastActivity->addSecs(-i); }));
    rows.feed->emit(list);
    auto& s = make();
    run(1s);
    // Exactly one report for the first showing, even though a whole second has passed: nothing is
    // sent again while the rows in view stay the same.
    ASSERT_EQ(rows.inView.size(), 1u);
    ASSERT_FALSE(rows.inView.back().empty());
    EXPECT_EQ(rows.inView.back().front(), q("c0"));
    EXPECT_EQ(rows.inView.back(), s.rows()->rowsInView());

    const int h = static_cast<int>(s.rows()->rowHeight());
    // Ten moves of five rows, 30 ms apart. Each comes before the view counts as settled, so no
    // report goes out on the way; the last one stops at row 50, and c50 is expected first in the
    // second report.
    for (int step = 1; step <= 10; ++step) {
        s.rows()->verticalScrollBar()->setValue(step * 5 * h);
        run(30ms);
    }
    EXPECT_EQ(rows.inView.size(), 1u) << "nothing while it scrolls";
    run(1s);
    ASSERT_EQ(rows.inView.size(), 2u);
    EXPECT_EQ(rows.inView.back().front(), q("c50"));
    EXPECT_EQ(rows.inView.back(), s.rows()->rowsInView());
}

TEST_F(ChatListScreenTest, TabsFollowTheFolderSet) {
    rows.feed->emit({chat("a"), chat("b", pinnedAt(1)), chat("c", [](ChatSummary& s) { s.unreadCount = 2; })});
    auto& s = make();
    // No folders: one tab and no strip.
    EXPECT_EQ(s.tabIds(), std::vector<QString>{q("all")});
    EXPECT_FALSE(s.filterTabs()->isVisible());
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("b"), q("a"), q("c")}));
    EXPECT_EQ(s.rows()->objectName(), q("page-all"));

    storeFolders({folderOf("f1", {q("c")}), folderOf("f2", {q("a")})});
    // The set is stored while the screen is open, so the strip has to appear without the screen
    // being built again.
    EXPECT_EQ(s.tabIds(), (std::vector<QString>{q("all"), q("f1"), q("f2")}));
    EXPECT_TRUE(s.filterTabs()->isVisible());
    // One chat is unread, and its 2 messages do not add up here: the counter is of chats.
    EXPECT_EQ(s.filterTabs()->tabs()[1].counter, 1);
}

// Each change of the feed reaches the selected tab's page: a new message
// moves its chat to the top, an archived chat leaves the tab and the
// archive row takes it, pins and new chats find their places; the page
// holds the tab's rows as a page built whole would, in "All" and in a folder.
TEST_F(ChatListScreenTest, ThePageFollowsEachChangeOfTheFeed) {
    const auto at = [](int hour) {
        return [hour](ChatSummary& s) { s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(hour, 0)); };
    };
    std::vector<ChatSummaryPtr> list;
    // c0 is from 10:00 and c7 from 3:00, so the feed starts in the order the page should show.
    for (int n = 0; n < 8; ++n) list.push_back(chat(("c" + std::to_string(n)).c_str(), at(10 - n)));
    // Puts a changed copy in place of the summary. The old object stays as it was, so a page that
    // failed to take the new one would still hold the old pointer, and the check further down
    // finds that.
    const auto changed = [&](const char* id, std::function<void(ChatSummary&)> set) {
        for (auto& row : list)
            if (row->id == q(id)) {
                ChatSummary next = *row;
                set(next);
                row = std::make_shared<const ChatSummary>(next);
            }
    };
    // The steps build on each other, so `page` is the state after this step and those before it.
    // c2, for example, stays away from the "all" page from the third step on.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<const char*> page;  // in "All"
    };
    const Step steps[] = {
        {"a new message moves a chat to the top",
         [&] { changed("c3", [](ChatSummary& s) {
                  s.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
                  s.unreadCount = 1;
              }); },
         {"c3", "c0", "c1", "c2", "c4", "c5", "c6", "c7"}},
        {"a chat changes in place",
         [&] { changed("c1", [](ChatSummary& s) { s.title = q("renamed"); }); },
         {"c3", "c0", "c1", "c2", "c4", "c5", "c6", "c7"}},
        {"an archived chat leaves the tab",
         [&] { changed("c2", [](ChatSummary& s) { s.isArchived = true; }); },
         {"c3", "c0", "c1", "c4", "c5", "c6", "c7"}},
        {"a new chat comes",
         [&] { list.insert(list.begin() + 4, chat("c8", at(13))); },
         {"c8", "c3", "c0", "c1", "c4", "c5", "c6", "c7"}},
        {"a chat is pinned", [&] { changed("c6", pinnedAt(1)); }, {"c6", "c8", "c3", "c0", "c1", "c4", "c5", "c7"}},
        {"a second one is pinned before it",
         [&] { changed("c7", pinnedAt(0.5)); },
         {"c7", "c6", "c8", "c3", "c0", "c1", "c4", "c5"}},
        {"the first is unpinned",
         [&] { changed("c6", [](ChatSummary& s) {
                  s.isPinned = false;
                  s.pinOrder.reset();
              }); },
         {"c7", "c8", "c3", "c0", "c1", "c4", "c5", "c6"}},
        {"a chat leaves the feed",
         [&] { std::erase_if(list, [](const ChatSummaryPtr& c) { return c->id == q("c0"); }); },
         {"c7", "c8", "c3", "c1", "c4", "c5", "c6"}},
    };
    // The folder lists c8 from the beginning, though the chat only comes with the fourth step;
    // until then the id must simply give no row.
    std::vector<QString> inFolder;
    for (const char* id : {"c1", "c2", "c3", "c6", "c7", "c8"}) inFolder.push_back(q(id));
    const std::vector<ChatSummaryPtr> start = list;
    rows.feed->emit(list);
    storeFolders({folderOf("f1", inFolder)});
    auto& s = make();
    for (const char* tab : {"all", "f1"}) {
        SCOPED_TRACE(tab);
        // Puts the feed back to the first state before the second tab goes through the same steps,
        // since they have changed `list` for good.
        list = start;
        rows.feed->emit(list);
        s.selectTab(q(tab));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            rows.feed->emit(list);
            std::vector<QString> expected;
            if (q(tab) == kAllTab) {
                for (const char* id : step.page) expected.push_back(q(id));
            } else {
                // A folder keeps its archived chats: its page as worked out whole.
                ChatFolders set;
                set.folders = {folderOf("f1", inFolder)};
                // The expected rows are worked out from the full list in one go, while the screen
                // has reached its state change by change, so a mistake in following a single
                // change shows as a difference between the two.
                for (const auto& c : tabChatsOf(q(tab), list, set, kindsFor({})).all()) expected.push_back(c->id);
            }
            EXPECT_EQ(rowIds(s.rows()), expected);
            // The rows hold the feed's newest summaries, pinned as a whole page would be.
            const std::vector<RowEntry> whole = pageRows(s.shownChats(), s.place(), false);
            ASSERT_EQ(s.rows()->entries().size(), whole.size());
            for (std::size_t k = 0; k < whole.size(); ++k) {
                const RowEntry& e = s.rows()->entries()[k];
                // Compares pointers and not ids: a row with the right id but the summary from
                // before the change would fail here.
                EXPECT_EQ(e.chat, whole[k].chat) << k;
                EXPECT_EQ(e.pinned, whole[k].pinned) << k;
                EXPECT_EQ(e.pinIndex, whole[k].pinIndex) << k;
                const auto inFeed = std::find(list.begin(), list.end(), e.chat);
                EXPECT_NE(inFeed, list.end()) << "an old summary stays on the page: " << e.chat->id.toStdString();
            }
            if (q(tab) == kAllTab) {
                // The archive row takes the archived chat.
                const bool archived = std::any_of(list.begin(), list.end(), [](const ChatSummaryPtr& c) { return c->isArchived; });
                // Only c2 is ever archived, so the archive holds one chat once that step has run
                // and none before it; the row has to appear and go with it.
                ASSERT_EQ(s.archiveChats().length(), archived ? 1u : 0u);
                if (archived) {
                    EXPECT_EQ(s.archiveChats().all().front()->id, q("c2"));
                }
                EXPECT_EQ(s.archiveRow()->isVisible(), archived);
            }
        }
    }
}

// Bridged chats are found in their network's tab, which comes first as
// soon as the user has a chat there; the tab counts its unread chats.
TEST_F(ChatListScreenTest, EachBridgedNetworkWithChatsGetsItsTab) {
    auto on = [](ChatNetwork network, int unread = 0) {
        return [network, unread](ChatSummary& c) {
            c.network = network;
            c.unreadCount = unread;
        };
    };
    rows.feed->emit({chat("a"), chat("t", on(ChatNetwork::telegram, 2)), chat("w", on(ChatNetwork::whatsapp))});
    auto& s = make();
    EXPECT_EQ(s.tabIds(), (std::vector<QString>{q("all"), q("telegram"), q("whatsapp")}));
    EXPECT_TRUE(s.filterTabs()->isVisible());
    // The Telegram chat has 2 unread messages and counts once. It is counted in its network's tab
    // and not in "All", whose counter stays 0.
    EXPECT_EQ(s.filterTabs()->tabs()[1].counter, 1);
    EXPECT_EQ(s.filterTabs()->tabs()[0].counter, 0) << "the main list does not hold bridged chats";

    rows.feed->emit({chat("a"), chat("t", on(ChatNetwork::telegram, 2)), chat("w", on(ChatNetwork::whatsapp)),
                     chat("i", on(ChatNetwork::instagram))});
    EXPECT_EQ(s.tabIds(), (std::vector<QString>{q("all"), q("telegram"), q("whatsapp"), q("instagram")}))
        << "a network's first chat brings its tab";
}

// The tabs read the feed's rows changed in place too: a chat that turns out
// bridged brings its network's tab, a new message in it keeps the tabs, and
// its network's tab goes with its last chat.
TEST_F(ChatListScreenTest, ARowChangedInPlaceMovesTheNetworksTabs) {
    const auto on = [](ChatNetwork network, int hour) {
        return [network, hour](ChatSummary& c) {
            c.network = network;
            c.lastActivity = QDateTime(QDate(2026, 1, 1), QTime(hour, 0));
        };
    };
    // A chat of the own network brings no tab, which makes it a neutral start: the later changes
    // of the same chat are then the sole reason for a tab to come or go.
    rows.feed->emit({chat("a"), chat("t", on(ChatNetwork::vantor, 9))});
    auto& s = make();
    EXPECT_EQ(s.tabIds(), std::vector<QString>{q("all")});
    struct Step {
        const char* name;
        ChatNetwork network;
        int hour;
        std::vector<QString> tabs;
    };
    const Step steps[] = {
        {"the chat turns out bridged", ChatNetwork::telegram, 9, {q("all"), q("telegram")}},
        {"a new message in it", ChatNetwork::telegram, 12, {q("all"), q("telegram")}},
        {"it moves to another network", ChatNetwork::whatsapp, 12, {q("all"), q("whatsapp")}},
        {"it is the own network's again", ChatNetwork::vantor, 13, {q("all")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The ids and the number of rows stay the same in each step; only the content of t
        // changes, so the tabs cannot rely on chats being added or removed to notice it.
        rows.feed->emit({chat("a"), chat("t", on(step.network, step.hour))});
        EXPECT_EQ(s.tabIds(), step.tabs);
    }
}

// Forums have no topic screen yet: a forum's row opens its general topic,
// or its newest topic when it has no general one, under the forum's title.
TEST_F(ChatListScreenTest, TapOpensTheChatOrTheForumsTopic) {
    // A minute older than the plain chat, which fixes the forum at row 1, where the clicks below
    // expect it.
    auto forum = [](const char* id) {
        return chat(id, [](ChatSummary& s) {
            s.isForum = true;
            s.isDirect = false;
            s.lastActivity = s.lastActivity->addSecs(-60);
        });
    };
    auto topic = [](const char* id, const char* forumId, bool general, int minutes) {
        return chat(id, [forumId, general, minutes](ChatSummary& s) {
            s.forumId = QString::fromUtf8(forumId);
            s.isGeneralTopic = general;
            s.isDirect = false;
            s.lastActivity = s.lastActivity->addSecs(-60 * minutes);
        });
    };
    // The general topic is 8 minutes back and t-new only 2, so opening t-general shows that a
    // general topic wins over a newer one. The topics take no rows of their own here, as they
    // belong to the forum's row.
    rows.feed->emit({chat("a"), forum("forum"), topic("t-old", "forum", false, 9), topic("t-general", "forum", true, 8),
                     topic("t-new", "forum", false, 2)});
    auto& s = make();
    QSignalSpy chats(&s, &ChatListScreen::openChatRequested);
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats.at(0).at(0).toString(), q("a"));
    EXPECT_EQ(chats.at(0).at(1).toString(), q("a"));
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats.at(1).at(0).toString(), q("t-general"));
    // The second argument is the title to show: the forum's, while the id is that of the topic.
    EXPECT_EQ(chats.at(1).at(1).toString(), q("forum"));

    // Without the general topic the choice goes by activity: t-new, 2 minutes old, over t-old with
    // 9, although t-old comes first in the feed.
    rows.feed->emit({chat("a"), forum("forum"), topic("t-old", "forum", false, 9), topic("t-new", "forum", false, 2)});
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    ASSERT_EQ(chats.size(), 3);
    EXPECT_EQ(chats.at(2).at(0).toString(), q("t-new")) << "no general topic: the newest";

    rows.feed->emit({chat("a"), forum("forum")});
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(chats.size(), 3) << "a forum without topics opens nothing";
}

TEST_F(ChatListScreenTest, SelectionTogglesInsteadOfOpeningAndDragsPinnedRows) {
    rows.feed->emit({chat("p1", pinnedAt(1)), chat("p2", pinnedAt(2)), chat("a")});
    auto& s = make();
    QSignalSpy opens(&s, &ChatListScreen::openChatRequested);
    // The two pinned chats take rows 0 and 1, so row 2 is "a". The right click starts the
    // selection, and from then on left clicks toggle.
    QTest::mouseClick(s.rows()->viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(s.selectedIds(), std::set<QString>{q("a")});
    // While selecting the pinned rows drag and taps toggle.
    EXPECT_TRUE(s.rows()->entries()[0].handle);
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(s.selectedIds(), (std::set<QString>{q("a"), q("p2")}));
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(s.selectedIds(), std::set<QString>{q("p2")});
    EXPECT_EQ(opens.size(), 0);
    // A chat that leaves the feed leaves the selection.
    rows.feed->emit({chat("p1", pinnedAt(1)), chat("a")});
    // p2 was the last one selected, so its leaving the feed ends the selection, and the drag
    // handles go with it.
    EXPECT_TRUE(s.selectedIds().empty());
    EXPECT_FALSE(s.rows()->entries()[0].handle);
}

TEST_F(ChatListScreenTest, BackUndoesOneThingAtATime) {
    rows.feed->emit({chat("a"), chat("b")});
    storeFolders({folderOf("f1", {q("a")})});
    auto& s = make();
    s.selectTab(q("f1"));
    s.toggleSelected(q("a"));
    // Back returns true as long as it had something to undo, in a fixed order: the selection, then
    // the search, then the tab. The tab stays f1 while the first two are undone, and only the last
    // call, with nothing left, returns false.
    EXPECT_TRUE(s.back());
    EXPECT_TRUE(s.selectedIds().empty());
    s.openSearch();
    EXPECT_TRUE(s.back());
    EXPECT_FALSE(s.searchOpen());
    EXPECT_EQ(s.selectedTab(), q("f1"));
    EXPECT_TRUE(s.back());  // slides to All
    // The way back to "All" is animated, so the tab changes once the slide is over; 400 ms cover
    // its 320.
    run(400ms);
    EXPECT_EQ(s.selectedTab(), q("all"));
    EXPECT_FALSE(s.back());
}

TEST_F(ChatListScreenTest, SearchListsEveryChatOfTheFeed) {
    rows.feed->emit({chat("Anna"), chat("Boris"), chat("topic", [](ChatSummary& s) { s.forumId = q("!f"); })});
    storeFolders({folderOf("f1", {q("Boris")})});
    auto& s = make();
    s.selectTab(q("f1"));
    s.openSearch();
    EXPECT_FALSE(s.filterTabs()->isVisible());
    // The search leaves the selected folder behind and lists Anna too, who is not in f1; the topic
    // is kept out as in searchChats. Closing it brings the folder's own rows back.
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("Anna"), q("Boris")}));
    s.setSearchText(q("  ann "));
    // The text is trimmed before it is used, so the blanks around it neither hide matches nor show
    // in the query.
    EXPECT_EQ(s.query(), q("ann"));
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("Anna")});
    EXPECT_FALSE(s.rows()->entries()[0].menu);
    s.setSearchText(q("zzz"));
    // "Nothing found" waits for the message search too.
    run(300ms);
    auto* note = s.findChild<QLabel*>(q("chat-list-empty"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), q("Nothing found"));
    s.closeSearch();
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("Boris")});
}

TEST_F(ChatListScreenTest, ABotNamedInTheSearchStandsAboveTheRowsAndOpensItsStartScreen) {
    rows.feed->emit({chat("Anna"), chat("Boris")});
    auto& s = make();
    s.openSearch();
    s.setSearchText(q("@demo_bot"));
    // The name is looked up after 400 ms without typing: at 399 the row is still hidden, and one
    // more millisecond sends the single lookup.
    run(399ms);
    ASSERT_NE(s.botSearchRow(), nullptr);
    EXPECT_TRUE(s.botSearchRow()->isHidden());
    run(1ms);
    ASSERT_EQ(service->links.checked.size(), 1u);
    ASSERT_TRUE(s.botSearchRow()->isVisible());
    // At the top of the results, the found rows below it; no "Nothing found".
    EXPECT_EQ(s.botSearchRow()->geometry().top(), 0);
    // QRect::bottom() is the last line inside the rectangle and not the one after it, so the rows
    // begin at bottom plus one when they join without a gap.
    EXPECT_EQ(s.rows()->geometry().top(), s.botSearchRow()->geometry().bottom() + 1);
    EXPECT_FALSE(s.findChild<QLabel*>(q("chat-list-empty"))->isVisible());
    auto* found = s.findChild<QWidget*>(q("bot-found"));
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
    QCoreApplication::processEvents();
    ASSERT_EQ(stack->count(), 2);
    QWidget* page = stack->top();
    // The screen may be the page itself or sit inside one, so both places are looked at.
    EXPECT_TRUE(page->objectName() == q("bot-start-screen") || page->findChild<QWidget*>(q("bot-start-screen")))
        << "a bot without a chat gets its start screen";
    stack->pop();
    s.closeSearch();
    EXPECT_TRUE(s.botSearchRow()->isHidden());
    // With the bot's row gone the list has to move up again; otherwise an empty band would stay
    // above the chats.
    EXPECT_EQ(s.rows()->geometry().top(), 0);
}

TEST_F(ChatListScreenTest, FoundMessagesFollowTheMatchingChats) {
    rows.feed->emit({chat("Anna"), chat("Boris")});
    auto& s = make();
    s.openSearch();
    s.setSearchText(q("ann"));
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("Anna")});
    ASSERT_NE(s.foundMessages(), nullptr);
    // The message search gets its query even though the chats already gave a match, so both kinds
    // of results stand for the same text.
    EXPECT_EQ(s.foundMessages()->query(), q("ann"));
}

TEST_F(ChatListScreenTest, DesktopSearchOpensWithAnyCharacter) {
    rows.feed->emit({chat("Anna"), chat("Boris")});
    auto& s = make(true);
    // The selection is made first so the test can see when typing ends it: the blanks open the
    // search with an empty query and leave it alone, while "bo" is a real query and clears it.
    s.toggleSelected(q("Anna"));
    s.setSearchText(q("   "));
    EXPECT_TRUE(s.searchOpen());
    EXPECT_EQ(s.query(), QString());
    EXPECT_EQ(s.selectedIds().size(), 1u);  // spaces alone keep the selection
    s.setSearchText(QString());
    // On the desktop the field's content decides: emptying it closes the search without a separate
    // command.
    EXPECT_FALSE(s.searchOpen());
    s.setSearchText(q("bo"));
    EXPECT_TRUE(s.searchOpen());
    EXPECT_TRUE(s.selectedIds().empty());
}

TEST_F(ChatListScreenTest, EscapeInTheDesktopSearchFieldClosesTheSearch) {
    rows.feed->emit({chat("Anna"), chat("Boris")});
    auto& s = make(true);
    auto* field = s.findChild<QLineEdit*>(q("search-field"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, q("bo"));
    ASSERT_TRUE(s.searchOpen());
    ASSERT_EQ(rowIds(s.rows()), std::vector<QString>{q("Boris")});
    // Escape has to do more than close the results: the field is emptied, the query cleared and
    // the focus given up, or the next key would still go into the search.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(s.searchOpen());
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(s.query(), QString());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("Anna"), q("Boris")}));
    // A field of spaces is an open search too, and Escape closes it.
    field->setFocus();
    QTest::keyClicks(field, q("  "));
    ASSERT_TRUE(s.searchOpen());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(s.searchOpen());
    EXPECT_EQ(field->text(), QString());
}

TEST_F(ChatListScreenTest, TheDesktopCaretBlinksOnlyInAFieldTheUserChose) {
    rows.feed->emit({chat("Anna"), chat("Boris")});
    auto& s = make(true);
    auto* field = s.findChild<QLineEdit*>(q("search-field"));
    ASSERT_NE(field, nullptr);
    // A caret blinks only in the active window, so the scope is made active first; without that
    // the checks for no timer would pass for the wrong reason.
    QApplication::setActiveWindow(&scope);
    ASSERT_EQ(QApplication::activeWindow(), &scope);
    QCoreApplication::processEvents();
    // Shown and left alone: the field has no focus and nothing under the list
    // runs a timer (no caret blinks, nothing repaints).
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(test::timersUnder(s), 0);
    // Keys that type nothing stay off the field.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&scope);
    // Down and Shift produce no text, so they must not pull the focus into the field, whereas the
    // letters typed on the same target further down do.
    QTest::keyClick(target, Qt::Key_Down);
    QTest::keyClick(target, Qt::Key_Shift);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(test::timersUnder(*field), 0);
    // A character typed on the list goes to the search field, whose caret now blinks.
    QTest::keyClicks(target, q("bo"));
    EXPECT_TRUE(field->hasFocus());
    // Both letters arrive, including the first, which was typed while another widget had the
    // focus; losing it would leave "o".
    EXPECT_EQ(field->text(), q("bo"));
    EXPECT_TRUE(s.searchOpen());
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("Boris")});
    EXPECT_GT(test::timersUnder(*field), 0);
    // The caret stops while the window is inactive and comes back with it.
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(test::timersUnder(*field), 0);
    QApplication::setActiveWindow(&scope);
    // The field keeps its focus while the window is inactive, so only the blinking stops, and it
    // starts again without a click.
    EXPECT_TRUE(field->hasFocus());
    EXPECT_GT(test::timersUnder(*field), 0);
    // Escape ends the search and the caret with it; a click brings the caret back.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(test::timersUnder(*field), 0);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_GT(test::timersUnder(*field), 0);
}

TEST_F(ChatListScreenTest, TapOnATabSlidesOverThreeHundredTwentyMilliseconds) {
    rows.feed->emit({chat("a"), chat("b")});
    storeFolders({folderOf("f1", {q("a")}), folderOf("f2", {q("b")})});
    auto& s = make();
    // Slides straight from "all" to f2, past f1: a tap names its target, while a dragged slide
    // goes to the neighbour.
    s.slideToTab(q("f2"));
    EXPECT_EQ(s.slideTarget(), std::optional<QString>(q("f2")));
    // The target's page is already filled while it slides in, beside the page that is leaving, so
    // there is no empty page on the way.
    ASSERT_NE(s.targetRows(), nullptr);
    EXPECT_EQ(rowIds(s.targetRows()), std::vector<QString>{q("b")});
    // A tap while sliding is ignored.
    s.slideToTab(q("f1"));
    EXPECT_EQ(s.slideTarget(), std::optional<QString>(q("f2")));
    run(160ms);
    EXPECT_LT(s.slider(), 0);
    // Halfway through, the old tab is still the selected one; the change happens at the end, when
    // the target is cleared and the offset goes back to 0. The second run brings the time to 360
    // ms, past the 320 of the slide.
    EXPECT_EQ(s.selectedTab(), q("all"));
    run(200ms);
    EXPECT_FALSE(s.slideTarget().has_value());
    EXPECT_EQ(s.slider(), 0);
    EXPECT_EQ(s.selectedTab(), q("f2"));
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("b")});
}

TEST_F(ChatListScreenTest, DraggedPagesCompleteOrSpringBack) {
    rows.feed->emit({chat("a"), chat("b")});
    storeFolders({folderOf("f1", {q("a")}), folderOf("f2", {q("b")})});
    auto& s = make();
    s.selectTab(q("f1"));  // the default swipe setting slides on folder tabs
    // The distances are taken from the real width, as the decision is made by share: 0.3 is under
    // a third and springs back, 0.4 is over it and completes.
    const double w = s.rows()->width();
    // Toward All, too short: springs back.
    s.slideBy(0.3 * w);
    EXPECT_EQ(s.slideTarget(), std::optional<QString>(q("all")));
    s.slideEnd(0);
    // Longer than the 600 ms a released slide can take at most, so it has ended either way.
    run(700ms);
    EXPECT_EQ(s.selectedTab(), q("f1"));
    EXPECT_FALSE(s.slideTarget().has_value());
    // Toward f2, past a third: completes.
    s.slideBy(-0.4 * w);
    EXPECT_EQ(s.slideTarget(), std::optional<QString>(q("f2")));
    s.slideEnd(0);
    run(700ms);
    EXPECT_EQ(s.selectedTab(), q("f2"));
    // Nothing beyond the last tab.
    s.slideBy(-50);
    EXPECT_FALSE(s.slideTarget().has_value());
    // With no neighbour on that side the pages do not move at all, so there is nothing that would
    // have to spring back.
    EXPECT_EQ(s.slider(), 0);
}

TEST_F(ChatListScreenTest, AGoneFolderFallsBackToAllWithoutAWrite) {
    rows.feed->emit({chat("a")});
    storeFolders({folderOf("f1", {q("a")})});
    auto& s = make();
    s.selectTab(q("f1"));
    // Taken after the tab is selected, so it compares only what the loss of the folder causes. The
    // fall back to "All" is a matter of the view and must not be written into the folder set.
    const int writes = folders.writes;
    storeFolders({});
    EXPECT_EQ(s.selectedTab(), q("all"));
    EXPECT_EQ(folders.writes, writes);
}

TEST_F(ChatListScreenTest, PinReorderWritesWhereThePinsLive) {
    rows.feed->emit({chat("p1", pinnedAt(1)), chat("p2", pinnedAt(2)), chat("x")});
    // The two pin orders differ on purpose: the chats' own tags pin p1 and p2, the folder pins p1
    // and x. So each reorder below can be traced to one of them.
    storeFolders({folderOf("f1", {q("p1"), q("p2"), q("x")}, {q("p1"), q("x")})});
    auto& s = make();
    // On All: the main pin order of the chats' own tags.
    s.reorderPins({q("p2"), q("p1")});
    ASSERT_EQ(folders.reorders.size(), 1u);
    EXPECT_EQ(folders.reorders[0], (std::vector<QString>{q("p2"), q("p1")}));
    // The pending order only bridges the time until the write is done; this write ends at once, so
    // it is already gone.
    EXPECT_FALSE(s.pendingPinOrder().has_value());
    // In an ordinary folder: that folder's own order, nothing else.
    s.selectTab(q("f1"));
    s.reorderPins({q("x"), q("p1")});
    // Still the one write from before: a folder's order goes into the stored document and must not
    // change the main list's order.
    EXPECT_EQ(folders.reorders.size(), 1u);
    const auto stored = ChatFolders::fromJson(*folders.document);
    EXPECT_EQ(stored.folder(q("f1"))->pinned, (std::vector<QString>{q("x"), q("p1")}));
    EXPECT_EQ(rowIds(s.rows()).front(), q("x"));
}

TEST_F(ChatListScreenTest, DesktopShortcutsAnswerTheWindowsKeys) {
    rows.feed->emit({chat("p1", pinnedAt(1)), chat("a"), chat("b", [](ChatSummary& s) { s.unreadCount = 1; })});
    storeFolders({folderOf("f1", {q("a")}), folderOf("f2", {q("b")}), folderOf("f3", {q("b")})});
    auto& s = make(true);
    QSignalSpy opens(&s, &ChatListScreen::openChatRequested);
    // Alt+Down with nothing open opens the first chat; keys reach the list
    // from any element of its window.
    QTest::keyClick(s.rows()->viewport(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.at(0).at(0).toString(), q("p1"));
    // The screen asks for a chat and does not assume that it opened; whoever shows the chat
    // reports it back here. The next step starts from this chat and so reaches a.
    s.setOpenChat(q("p1"));
    QTest::keyClick(s.rows()->viewport(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(opens.at(1).at(0).toString(), q("a"));
    // Ctrl+8 selects the last tab; Ctrl+Shift+Up the one before.
    QTest::keyClick(s.rows()->viewport(), Qt::Key_8, Qt::ControlModifier);
    // There are four tabs, and 8 stands for the last one whatever their number, not for an eighth.
    EXPECT_EQ(s.selectedTab(), q("f3"));
    QTest::keyClick(s.rows()->viewport(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.selectedTab(), q("f2"));
    // False tells the caller that the key was not used. The last field marks it as a repeated
    // press, which a digit ignores.
    EXPECT_FALSE(s.desktopKey(KeyPress{Qt::Key_5, true, false, false, true}));
    // Ctrl+R marks the chat under the pointer read.
    s.selectTab(q("all"));
    // With no chat under the pointer there is nothing to mark, so the key is passed on; after the
    // move below the same key is taken.
    EXPECT_FALSE(s.desktopKey(KeyPress{Qt::Key_R, true, false, false, false}));
    // The move goes to the list itself: a pointer an earlier test left
    // pressed or grabbed elsewhere would take a synthetic one.
    QWidget* viewport = s.rows()->viewport();
    // Row 2 is b, behind the pinned p1 and a, and b is the chat with something unread.
    QMouseEvent hover(QEvent::MouseMove, QPointF(rowPoint(2)), QPointF(viewport->mapToGlobal(rowPoint(2))),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    EXPECT_TRUE(s.desktopKey(KeyPress{Qt::Key_R, true, false, false, false}));
    EXPECT_EQ(reads.read, std::vector<QString>{q("b")});
}

// No settings page leads to the passcode yet, so the header's lock does:
// while none is set it opens the passcode's page, once one is set a tap
// locks and its context menu offers both.
TEST_F(ChatListScreenTest, TheLockLeadsToThePasscodePageUntilOneIsSetThenLocks) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        // The passcode lives in the fixture's container and outlasts the first screen, so the
        // second round has to remove it to start from the same state.
        if (passcode().state().isSet()) passcode().turnOff();
        auto& s = make(desktop);
        QCoreApplication::processEvents();  // a second screen in the shown scope shows later
        auto* lock = s.findChild<PasscodeLockButton*>(q("header-lock"));
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isVisible());
        EXPECT_EQ(lock->toolTip(), q("Passcode Lock"));
        EXPECT_TRUE(lock->menu().empty());
        QTest::mouseClick(lock, Qt::LeftButton);
        auto* page = qobject_cast<PasscodeScreen*>(stack->top());
        ASSERT_NE(page, nullptr) << "the passcode's page over the list";
        EXPECT_EQ(page->page(), PasscodeScreen::Page::none);
        EXPECT_FALSE(passcode().locked());
        auto* back = page->findChild<QAbstractButton*>(q("passcode-back"));
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton);
        // A popped page is deleted later, and outside a running event loop processEvents leaves
        // such deletions pending, so they are sent explicitly before the stack is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(stack->count(), 1);

        passcode().create(q("1234"), PasscodeKind::pin);
        EXPECT_TRUE(lock->isVisible());
        // The button is the same object as before; tooltip, menu and the effect of a tap change as
        // soon as the passcode exists, without building the screen again.
        EXPECT_EQ(lock->toolTip(), q("Lock the app"));
        EXPECT_EQ(lock->menu(), (std::vector<QString>{q("header-lock-now"), q("header-lock-settings")}));
        QTest::mouseClick(lock, Qt::LeftButton);
        EXPECT_TRUE(passcode().locked());
        EXPECT_EQ(stack->count(), 1) << "a set passcode's tap only locks";
        // Unlocked again before the menu is tried, so that the page it opens is reached from an
        // open app and the later lock is seen to come from the menu.
        EXPECT_EQ(passcode().tryUnlock(q("1234")).kind, UnlockResult::Kind::unlocked);
        lock->runMenu(q("header-lock-settings"));
        page = qobject_cast<PasscodeScreen*>(stack->top());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->page(), PasscodeScreen::Page::ask) << "the page asks for the code first";
        // Takes the page off the stack, so the next menu entry and the next round start from the
        // list.
        PageStack::popPageOf(page);
        lock->runMenu(q("header-lock-now"));
        EXPECT_TRUE(passcode().locked());
        EXPECT_EQ(passcode().tryUnlock(q("1234")).kind, UnlockResult::Kind::unlocked);
    }
}

TEST_F(ChatListScreenTest, CtrlLLocksOnlyWithAPasscodeAndWhileOpen) {
    auto& s = make(true);
    // The fields go by position: the key, then the Ctrl flag, two more modifiers and the repeat
    // flag.
    const KeyPress ctrlL{Qt::Key_L, true, false, false, false};
    EXPECT_FALSE(s.desktopKey(ctrlL)) << "no passcode";
    passcode().create(q("1234"), PasscodeKind::pin);
    EXPECT_TRUE(s.desktopKey(ctrlL));
    EXPECT_TRUE(passcode().locked());
    // False although a passcode is set: the key is only taken when it does something, and locking
    // twice would not.
    EXPECT_FALSE(s.desktopKey(ctrlL)) << "already locked";
}

// The contacts come up in a desktop box over the window, the list stays
// under it, and the list's keys rest while the box is open.
TEST_F(ChatListScreenTest, CtrlJOpensTheContactsInADesktopBox) {
    auto& s = make(true);
    EXPECT_TRUE(s.desktopKey(KeyPress{Qt::Key_J, true, false, false, false}));
    EXPECT_EQ(stack->count(), 1) << "not a page over the list";
    DesktopBox* box = DesktopBox::openOver(s.window());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->page(), nullptr);
    EXPECT_EQ(box->page()->objectName(), QStringLiteral("contacts-screen"));
    // The key goes to the page inside the box, where the focus would be. If it still reached the
    // list underneath, a second box would open, and the count below would be 2.
    QTest::keyClick(box->page(), Qt::Key_J, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.window()->findChildren<DesktopBox*>().size(), 1u) << "no second box from the keys under it";
}

TEST_F(ChatListScreenTest, OneTabDigitsOpenPinnedChats) {
    rows.feed->emit({chat("p1", pinnedAt(1)), chat("p2", pinnedAt(2)), chat("p3", pinnedAt(3))});
    auto& s = make(true);
    QSignalSpy opens(&s, &ChatListScreen::openChatRequested);
    // With a single tab the digits have no tabs to choose, so they open pinned chats by position:
    // 3 opens p3.
    EXPECT_TRUE(s.desktopKey(KeyPress{Qt::Key_3, true, false, false, false}));
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.at(0).at(0).toString(), q("p3"));
    // There is no fifth pinned chat, yet the key counts as handled, so it does not go on to other
    // parts of the window; the signal count shows that nothing opened.
    EXPECT_TRUE(s.desktopKey(KeyPress{Qt::Key_5, true, false, false, false}));
    EXPECT_EQ(opens.size(), 1);
}

TEST_F(ChatListScreenTest, AFailedFeedSaysSoAndKeepsTheTabs) {
    storeFolders({folderOf("f1", {})});
    auto& s = make();
    rows.feed->emitError(std::make_exception_ptr(ChatException(ChatError::network)));
    EXPECT_TRUE(s.feedFailed());
    auto* note = s.findChild<QLabel*>(q("chat-list-empty"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), q("Something went wrong"));
    // The folders come from their own store, so a failing chat feed leaves them in place and just
    // the rows give way to the note.
    EXPECT_TRUE(s.filterTabs()->isVisible());
}

TEST_F(ChatListScreenTest, TheSelectionBarCountsAndRunsItsCommands) {
    rows.feed->emit({chat("a"), chat("b", [](ChatSummary& s) { s.isMuted = true; }), chat("c")});
    auto& s = make();
    auto* header = s.findChild<QWidget*>(q("chat-list-header"));
    ASSERT_NE(header, nullptr);
    s.toggleSelected(q("c"));
    s.toggleSelected(q("b"));
    ASSERT_NE(s.selectionBar(), nullptr);
    EXPECT_TRUE(s.selectionBar()->isVisible());
    EXPECT_FALSE(header->isVisible());
    EXPECT_EQ(s.selectionBar()->findChild<QLabel*>(q("selection-count"))->text(), q("2"));
    // A muted chat among them: the bar offers Unmute, and the command ends
    // the selection and unmutes the muted one.
    EXPECT_TRUE(s.selectionBar()->offers().anyMuted);
    s.runCommand(q("menu-mute"));
    EXPECT_TRUE(s.selectedIds().empty());
    EXPECT_TRUE(header->isVisible());
    // Only b is written: c was loud already, so unmuting the selection has nothing to do for it.
    EXPECT_EQ(mutes.calls, (std::vector<std::pair<QString, bool>>{{q("b"), false}}));
    // A selected chat deleted elsewhere leaves the count.
    s.toggleSelected(q("a"));
    s.toggleSelected(q("c"));
    rows.feed->emit({chat("a"), chat("b")});
    // c has left the feed, so of the two selected chats one is left and the label must be
    // refreshed without a new selection.
    EXPECT_EQ(s.selectionBar()->findChild<QLabel*>(q("selection-count"))->text(), q("1"));
}

TEST_F(ChatListScreenTest, SwipeArchiveHidesTheRowAtOnceAndBringsItBackOnFailure) {
    rows.feed->emit({chat("a"), chat("b")});
    auto& s = make();
    ASSERT_EQ(s.rows()->entries()[0].swipe, RowSwipe::archive);  // the default setting on All
    // Archiving "a" will be refused. The fake answers at once, so hiding, failing and bringing the
    // row back are all over when swiped returns.
    folders.failing.insert(q("a"));
    s.swiped(q("a"), RowSwipe::archive);
    // The write failed: the row is back.
    EXPECT_TRUE(s.leavingIds().empty());
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("a"), q("b")}));
    folders.failing.clear();
    s.swiped(q("b"), RowSwipe::archive);
    // The refused attempt is not in the list, only the one that went through. Though the feed
    // still has b as not archived, its row is already hidden, and that is what leavingIds is for.
    EXPECT_EQ(folders.archives, (std::vector<std::pair<QString, bool>>{{q("b"), true}}));
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("a")});
    // Once the feed has it archived, it leaves the hidden set.
    rows.feed->emit({chat("a"), chat("b", [](ChatSummary& c) { c.isArchived = true; })});
    // The id has done its work when the tab itself no longer holds the chat; left in the set it
    // would hide b again after an unarchive.
    EXPECT_TRUE(s.leavingIds().empty());
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("a")});
}

TEST_F(ChatListScreenTest, SelectingTakesTheSwipeFromEveryRow) {
    rows.feed->emit({chat("a"), chat("b")});
    auto& s = make();
    EXPECT_EQ(s.rows()->entries()[1].swipe, RowSwipe::archive);
    s.toggleSelected(q("a"));
    // Checked on the unselected row too: during a selection a sideways move must not archive a
    // chat the user did not mean.
    for (const RowEntry& e : s.rows()->entries()) EXPECT_EQ(e.swipe, RowSwipe::none);
}

auto inArchive = [](ChatSummary& s) { s.isArchived = true; };

TEST_F(ChatListScreenTest, TheArchiveRowOpensTheArchiveOfTheTab) {
    rows.feed->emit({chat("a"), chat("z", inArchive), chat("y", [](ChatSummary& s) {
                         s.isArchived = true;
                         s.unreadCount = 2;
                     })});
    ChatFolder f1 = folderOf("f1", {q("a"), q("z")});
    f1.exclude.insert(FolderExclusion::archived);  // its archived chats go to its archive
    storeFolders({f1});
    auto& s = make();
    ASSERT_TRUE(s.archiveRow()->isVisible());
    // "All" gathers both archived chats, while f1 has just z; the row and the shortcut open the
    // archive that belongs to the tab in view.
    EXPECT_EQ(s.archiveChats().length(), 2u);
    EXPECT_EQ(rowIds(s.rows()), std::vector<QString>{q("a")});
    QSignalSpy opens(&s, &ChatListScreen::openArchiveRequested);
    QTest::mouseClick(s.archiveRow(), Qt::LeftButton, {}, QPoint(100, 30));
    ASSERT_EQ(opens.size(), 1);
    // An empty value stands for the main archive; a folder's archive is asked for with the
    // folder's id, as the second request shows.
    EXPECT_FALSE(opens.at(0).at(0).value<std::optional<QString>>().has_value());
    s.selectTab(q("f1"));
    EXPECT_TRUE(s.desktopKey(KeyPress{Qt::Key_9, true, false, false, false}));
    ASSERT_EQ(opens.size(), 2);
    EXPECT_EQ(opens.at(1).at(0).value<std::optional<QString>>(), std::optional<QString>(q("f1")));
}

TEST_F(ChatListScreenTest, HidingTheArchiveIsASettingThatRemovesTheRow) {
    rows.feed->emit({chat("a"), chat("z", inArchive)});
    auto& s = make();
    ASSERT_TRUE(s.archiveRow()->isVisible());
    s.setArchiveHidden(true);
    // Hiding is stored in the settings and is not a state of this screen alone; the row follows
    // the stored value both ways.
    EXPECT_TRUE(scope.container().read(settingsProvider).archiveHidden);
    EXPECT_FALSE(s.archiveRow()->isVisible());
    s.setArchiveHidden(false);
    EXPECT_TRUE(s.archiveRow()->isVisible());
}

// A hidden archive comes back by pulling the list down past its top: the
// band over its place grows with the pull and tells when a release reveals
// it; a short pull leaves it hidden, scrolling well down hides it again,
// and a tab change forgets the reveal.
TEST_F(ChatListScreenTest, PullingPastTheTopRevealsAHiddenArchive) {
    std::vector<ChatSummaryPtr> list{chat("z", inArchive)};
    // Forty chats make the list long enough to scroll beyond the 70 pixels at which a revealed
    // archive hides again.
    for (int i = 0; i < 40; ++i) list.push_back(chat(QStringLiteral("c%1").arg(i).toUtf8().constData()));
    rows.feed->emit(list);
    storeFolders({folderOf("f1", {})});
    auto& s = make();
    s.setArchiveHidden(true);
    ASSERT_FALSE(s.archiveRow()->isVisible());
    QWidget* view = s.rows()->viewport();
    auto* hint = s.findChild<ArchivePullHint*>(q("archive-pull"));
    ASSERT_NE(hint, nullptr);
    // Presses on a row, moves down in two steps so the view sees a drag and not one jump, and can
    // leave the button pressed so that the band can be looked at in the middle of the pull. The
    // caller then has to release it, or the next pull would start with the button down.
    const auto pull = [&](int by, bool release) {
        const QPoint from = rowPoint(1);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(0, by / 2));
        QTest::mouseMove(view, from + QPoint(0, by));
        if (release) QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, by));
    };

    pull(69, false);
    EXPECT_TRUE(hint->isVisible());
    // Below the limit the band is as high as the pull is long: 69 for 69. From 70 on it stops
    // growing and its text changes, so a pull of 90 still gives 70.
    EXPECT_EQ(hint->height(), 69);
    EXPECT_EQ(hint->text(), q("Swipe down for archive"));
    QTest::mouseRelease(view, Qt::LeftButton, {}, rowPoint(1) + QPoint(0, 69));
    EXPECT_FALSE(hint->isVisible()) << "the band goes at the release";
    EXPECT_FALSE(s.archiveRow()->isVisible()) << "69 is not far enough";

    pull(90, false);
    EXPECT_EQ(hint->height(), 70) << "the band stops growing at the reveal";
    EXPECT_EQ(hint->text(), q("Release for archive"));
    QTest::mouseRelease(view, Qt::LeftButton, {}, rowPoint(1) + QPoint(0, 90));
    EXPECT_TRUE(s.archiveRow()->isVisible());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(s.rows()->entries().size() > 10) << "the chats stay";

    s.rows()->verticalScrollBar()->setValue(70);
    EXPECT_TRUE(s.archiveRow()->isVisible()) << "70 down keeps it";
    s.rows()->verticalScrollBar()->setValue(71);
    EXPECT_FALSE(s.archiveRow()->isVisible()) << "beyond 70 hides it";

    // Back to the top first, because only a pull that starts there goes past the top and counts
    // toward the reveal.
    s.rows()->verticalScrollBar()->setValue(0);
    pull(80, true);
    ASSERT_TRUE(s.archiveRow()->isVisible());
    s.selectTab(q("f1"));
    s.selectTab(q("all"));
    EXPECT_FALSE(s.archiveRow()->isVisible()) << "another tab forgets the reveal";

    // Pinned, or while chats are chosen, the pull does nothing.
    s.toggleSelected(q("c1"));
    // 80 would be far enough, as the pull just before showed, so it is the selection that keeps
    // the band away.
    pull(80, false);
    EXPECT_FALSE(hint->isVisible());
    QTest::mouseRelease(view, Qt::LeftButton, {}, rowPoint(1) + QPoint(0, 80));
    EXPECT_FALSE(s.archiveRow()->isVisible());
}

TEST_F(ChatListScreenTest, TabReorderWritesOnlyAChangedOrder) {
    rows.feed->emit({chat("a")});
    storeFolders({folderOf("f1", {}), folderOf("f2", {})});
    auto& s = make();
    s.runTabAction(q("all"), q("tab-menu-reorder"));
    ASSERT_TRUE(s.tabOrder().has_value());
    EXPECT_TRUE(s.filterTabs()->editing());
    auto* done = s.findChild<QWidget*>(q("tabs-done"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isVisible());
    // Ending without a move writes nothing.
    const int writes = folders.writes;
    s.endTabOrder();
    // Reordering keeps its own copy of the order while it lasts, and a copy equal to the stored
    // order is dropped without a write.
    EXPECT_EQ(folders.writes, writes);
    EXPECT_FALSE(done->isVisible());
    // A moved tab is written once the mode ends (Back ends it too).
    s.runTabAction(q("all"), q("tab-menu-reorder"));
    s.setTabOrder({q("f2"), q("f1")});
    // The strip shows the edited order before anything is stored; the write comes with Back, which
    // ends the mode and saves in the same way as the done button's path.
    EXPECT_EQ(s.tabIds(), (std::vector<QString>{q("all"), q("f2"), q("f1")}));
    EXPECT_TRUE(s.back());
    EXPECT_EQ(folders.writes, writes + 1);
    EXPECT_EQ(ChatFolders::fromJson(*folders.document).folders.front().id, q("f2"));
}

TEST_F(ChatListScreenTest, DeletingTheSelectedFolderAsksFirstThenSelectsAll) {
    rows.feed->emit({chat("a")});
    storeFolders({folderOf("f1", {q("a")}), folderOf("f2", {})});
    auto& s = make();
    s.selectTab(q("f1"));
    // Cancelled: nothing changes.
    s.deleteFolder(q("f1"));
    auto* dialog = s.findChild<ConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.tabIds().size(), 3u);
    // Removes the closed dialog from the screen's children, or the next findChild could return it
    // in place of the new one.
    delete dialog;
    // Confirmed: All is selected and the folder goes.
    s.deleteFolder(q("f1"));
    dialog = s.findChild<ConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->actionButton()->objectName(), q("folder-delete-confirm"));
    dialog->actionButton()->click();
    QCoreApplication::processEvents();
    // The deleted folder was the selected tab, so the selection has to go to "All" instead of
    // pointing at a folder that is no longer there.
    EXPECT_EQ(s.selectedTab(), q("all"));
    EXPECT_EQ(s.tabIds(), (std::vector<QString>{q("all"), q("f2")}));
    EXPECT_EQ(ChatFolders::fromJson(*folders.document).folders.size(), 1u);
}

TEST_F(ChatListScreenTest, MuteAllChangesOnlyTheChatsThatDiffer) {
    rows.feed->emit({chat("a"), chat("b", [](ChatSummary& c) { c.isMuted = true; }), chat("c")});
    storeFolders({folderOf("f1", {q("a"), q("b"), q("c")})});
    auto& s = make();
    s.runTabAction(q("f1"), q("tab-menu-mute"));
    QCoreApplication::processEvents();
    // b is muted already and gets no write; the other two follow in the order of the list.
    EXPECT_EQ(mutes.calls, (std::vector<std::pair<QString, bool>>{{q("a"), true}, {q("c"), true}}));
}

// The tab menu mutes as the chat header and the selection bar do: through
// the service's whole mute, with each chat's one-to-one flag.
TEST_F(ChatListScreenTest, MutingATabGoesThroughTheWholeMute) {
    rows.feed->emit({chat("a"), chat("g", [](ChatSummary& c) { c.isDirect = false; })});
    storeFolders({folderOf("f1", {q("a"), q("g")})});
    auto& s = make();
    s.runTabAction(q("f1"), q("tab-menu-mute"));
    QCoreApplication::processEvents();
    const MuteChoice forever{MuteChoice::Kind::forever};
    // g is not a one-to-one chat, and its flag must come from the chat itself: a single value for
    // the whole tab would get one of the two wrong.
    EXPECT_EQ(mutes.whole, (std::vector<std::tuple<QString, MuteChoice, bool>>{{q("a"), forever, true},
                                                                                {q("g"), forever, false}}));
}

// What the screen started goes on without it; nothing of it is touched.
TEST_F(ChatListScreenTest, WorkEndingAfterTheScreenWentTouchesNothingOfIt) {
    struct Case {
        const char* name;
        std::optional<ChatError> fail;
    };
    for (const Case& c : {Case{"stored", std::nullopt}, Case{"refused", ChatError::network}}) {
        SCOPED_TRACE(c.name);
        storeFolders({folderOf("f1", {}), folderOf("f2", {})});
        auto& s = make();
        // The write now waits at a gate, so the screen can be destroyed between starting it and
        // getting its answer. Both answers are tried, as a refusal would try to show a message.
        folders.holdWrites = true;
        folders.failWrites = c.fail;
        s.runTabAction(q("all"), q("tab-menu-reorder"));
        s.setTabOrder({q("f2"), q("f1")});
        s.endTabOrder();
        ASSERT_EQ(folders.held.size(), 1u);
        const int writes = folders.writes;
        scope.setChild(nullptr);
        // The scope has deleted the screen, so the fixture's pointer is cleared before anything
        // can use it.
        screen = nullptr;
        folders.release();  // a refusal would be shown on the freed screen
        QCoreApplication::processEvents();
        // The write itself must go through without the screen: a stored one adds 1 to the count, a
        // refused one adds nothing.
        EXPECT_EQ(folders.writes, writes + (c.fail ? 0 : 1));
        folders.holdWrites = false;
        folders.failWrites.reset();
    }

    // Muting a tab goes on chat by chat; its hint has no screen to go on.
    rows.feed->emit({chat("a"), chat("b")});
    storeFolders({folderOf("f1", {q("a"), q("b")})});
    auto& s = make();
    mutes.hold = true;
    s.runTabAction(q("f1"), q("tab-menu-mute"));
    ASSERT_EQ(mutes.held.size(), 1u);
    scope.setChild(nullptr);
    screen = nullptr;
    mutes.release();
    // The chats are muted one after the other: after the first is let through, the second waits at
    // its own gate, although the screen that started the work is gone.
    ASSERT_EQ(mutes.held.size(), 1u);
    mutes.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(mutes.calls, (std::vector<std::pair<QString, bool>>{{q("a"), true}, {q("b"), true}}));
}

TEST_F(ChatListScreenTest, AQuestionOpenWhenTheScreenGoesEndsWithIt) {
    rows.feed->emit({chat("a"), chat("b")});
    auto& s = make();
    // A weak pointer does not keep the summary alive, so it can tell at the end whether somebody
    // else still does.
    std::weak_ptr<const ChatSummary> asked;
    for (const RowEntry& e : s.rows()->entries())
        if (e.chat->id == q("a")) asked = e.chat;
    ASSERT_FALSE(asked.expired());
    s.toggleSelected(q("a"));
    s.runCommand(q("menu-delete"));
    ASSERT_NE(s.findChild<ConfirmDialog*>(), nullptr);
    scope.setChild(nullptr);  // takes the question with it
    screen = nullptr;
    // Replaces the rows of the feed, which would otherwise go on holding the summary of "a" and
    // hide a leak in the question.
    rows.feed->emit({chat("b")});
    // The wait on the question ends and lets go of the chat; a wait that
    // never ended kept it for good.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(asked.expired());
}

// The list's clearing and deleting ask the chat's own questions: several
// chats of different networks get the "selected chats" question without a
// note; one bridged direct chat is asked whether to delete it for both.
TEST_F(ChatListScreenTest, ClearingAndDeletingAskTheNetworksQuestions) {
    rows.feed->emit({chat("wa", [](ChatSummary& c) { c.network = ChatNetwork::whatsapp; }),
                     chat("ig", [](ChatSummary& c) { c.network = ChatNetwork::instagram; }),
                     chat("tg", [](ChatSummary& c) { c.network = ChatNetwork::telegram; })});
    auto& s = make();
    s.toggleSelected(q("wa"));
    s.toggleSelected(q("ig"));
    s.runCommand(q("menu-clear"));
    ClearHistoryDialog* clear = nullptr;
    // Several dialogs can be children of the screen, closed ones among them, so the visible one is
    // picked.
    for (auto* d : s.findChildren<ClearHistoryDialog*>())
        if (d->isVisible()) clear = d;
    ASSERT_NE(clear, nullptr);
    auto* question = clear->findChild<QLabel*>(q("clear-history-question"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), q("Are you sure you want to clear history in selected chats?"));
    // WhatsApp and Instagram come with different notes, and no single one fits both chats, so the
    // label is left out altogether.
    EXPECT_EQ(clear->findChild<QLabel*>(q("clear-history-note")), nullptr) << "the notes differ";
    EXPECT_EQ(clear->also(), nullptr);
    clear->reject();
    QCoreApplication::processEvents();

    // Ends the first selection so that tg is the only chat in the next question; a mixed selection
    // would not get the question for one bridged chat.
    s.endSelection();
    s.toggleSelected(q("tg"));
    s.runCommand(q("menu-delete"));
    BridgedDeleteDialog* remove = nullptr;
    for (auto* d : s.findChildren<BridgedDeleteDialog*>())
        if (d->isVisible()) remove = d;
    ASSERT_NE(remove, nullptr);
    // The chat's title stands in the text of the box, and the title equals the id here.
    EXPECT_EQ(remove->also()->text(), q("Also delete for tg"));
    remove->reject();
    QCoreApplication::processEvents();
}

TEST_F(ChatListScreenTest, ThePhoneNewChatButtonGivesWayToSearchAndSelection) {
    rows.feed->emit({chat("a")});
    auto& s = make();
    auto* button = s.findChild<QAbstractButton*>(q("new-chat"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    auto* page = stack->top();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), q("new-message")) << "the new message screen over the list";
    // Takes the new page away again, as the visibility checks below need the list on top.
    PageStack::popPageOf(page);
    s.toggleSelected(q("a"));
    EXPECT_FALSE(button->isVisible());
    s.endSelection();
    s.openSearch();
    EXPECT_FALSE(button->isVisible());
    s.closeSearch();
    EXPECT_TRUE(button->isVisible());
}

TEST_F(ChatListScreenTest, ThePhoneListEndsWithRoomForTheNewChatButton) {
    std::vector<ChatSummaryPtr> many;
    // The temporary byte array lives until the end of the whole expression, and chat copies the
    // text, so the pointer from constData is not used after it.
    for (int i = 0; i < 40; ++i) many.push_back(chat(QStringLiteral("c%1").arg(i).toUtf8().constData()));
    rows.feed->emit(many);
    auto& s = make();
    auto* button = s.findChild<QAbstractButton*>(q("new-chat"));
    ASSERT_NE(button, nullptr);
    QScrollBar* bar = s.rows()->verticalScrollBar();
    // Going all the way down hides the button, since that is scrolling toward the end, hence the
    // one step back below.
    bar->setValue(bar->maximum());
    // One step back brings the button back over the list's end.
    bar->setValue(bar->maximum() - 1);
    ASSERT_TRUE(button->isVisible());
    const auto top = s.rows()->rowTop(q("c39"));
    ASSERT_TRUE(top);
    const double bottom = *top + s.rows()->rowHeight();
    // One step short of the end everything sits one pixel lower, so the free room under the last
    // row is the metric less 1. The tolerance of 1 allows for rounding of the row height.
    EXPECT_NEAR(s.rows()->viewport()->height() - bottom, kChatListMetrics.phoneListEnd - 1, 1);
    // The last row's time line stands above the button.
    const QPoint rowTop = s.rows()->viewport()->mapTo(&s, QPoint(0, static_cast<int>(*top)));
    EXPECT_LT(rowTop.y(), button->geometry().top());

    // The desktop list ends with its last row.
    auto& desk = make(true);
    // The second make has replaced the phone screen, so from here on only the desktop one may be
    // used. It has no floating button over the rows and so no room below them.
    QScrollBar* deskBar = desk.rows()->verticalScrollBar();
    deskBar->setValue(deskBar->maximum());
    const auto deskTop = desk.rows()->rowTop(q("c39"));
    ASSERT_TRUE(deskTop);
    EXPECT_NEAR(*deskTop + desk.rows()->rowHeight(), desk.rows()->viewport()->height(), 1);
}

TEST_F(ChatListScreenTest, ThePhoneNewChatButtonStepsAsideWhileTheListScrollsTowardsItsEnd) {
    std::vector<ChatSummaryPtr> many;
    for (int i = 0; i < 40; ++i) many.push_back(chat(QStringLiteral("c%1").arg(i).toUtf8().constData()));
    rows.feed->emit(many);
    auto& s = make();
    auto* button = s.findChild<QAbstractButton*>(q("new-chat"));
    ASSERT_NE(button, nullptr);
    QScrollBar* bar = s.rows()->verticalScrollBar();
    // The positions below need a list that can really reach 200; a shorter one would clamp the
    // values and turn the directions into no movement.
    ASSERT_GT(bar->maximum(), 200);
    // Only the direction of the last movement counts, not the position: 200 coming from 0 hides
    // the button, 150 coming from 200 shows it.
    bar->setValue(200);
    EXPECT_FALSE(button->isVisible()) << "towards the end";
    bar->setValue(150);
    EXPECT_TRUE(button->isVisible()) << "back towards the start";
    bar->setValue(300);
    EXPECT_FALSE(button->isVisible());
    bar->setValue(0);
    EXPECT_TRUE(button->isVisible()) << "at the start";
    bar->setValue(300);
    // The button was hidden by scrolling when the search opened. Closing the search must not
    // restore that state, or the button would be missing with no scroll to bring it back.
    s.openSearch();
    s.closeSearch();
    EXPECT_TRUE(button->isVisible()) << "closing the search brings it back";
}

// The desktop has no floating button: its new-chat button stands in the
// row after the search field and opens the new message screen.
TEST_F(ChatListScreenTest, TheDesktopRowHoldsTheNewChatButton) {
    rows.feed->emit({chat("a")});
    auto& s = make(true);
    auto* newChat = s.findChild<QAbstractButton*>(q("new-chat"));
    ASSERT_NE(newChat, nullptr);
    EXPECT_TRUE(newChat->isVisible());
    auto* search = s.findChild<QWidget*>(q("chat-search"));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    // Compares the left edges only, enough to show the order in the row at whatever width the
    // parts have.
    EXPECT_GT(newChat->geometry().left(), search->geometry().left());
    QTest::mouseClick(newChat, Qt::LeftButton);
    ASSERT_NE(stack->top(), nullptr);
    EXPECT_EQ(stack->top()->objectName(), q("new-message"));
    PageStack::popPageOf(stack->top());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A column narrower than 100 keeps only the menu button in its row.
    scope.resize(90, 700);
    QCoreApplication::processEvents();
    // At 90 pixels there is no room, so the search field, the new-chat button and the lock go
    // together and the menu button keeps its place.
    EXPECT_FALSE(search->isVisible());
    EXPECT_FALSE(newChat->isVisible());
    EXPECT_FALSE(s.findChild<QWidget*>(q("header-lock"))->isVisible());
    EXPECT_TRUE(s.findChild<QWidget*>(q("desktop-menu"))->isVisible());
}

// At any scale the new-chat glyph sits in the middle of its grown button.
TEST_F(ChatListScreenTest, TheNewChatGlyphStaysCentredAtAScale) {
    // The theme is shared by the whole app, so the earlier one is kept and put back at the end for
    // the tests that follow.
    const Theme before = ThemeScope::appTheme();
    for (const bool desktop : {false, true}) {
        for (const double k : {1.0, 1.5}) {
            SCOPED_TRACE(testing::Message() << "desktop " << desktop << " at " << k);
            ThemeScope::setAppTheme(scaledTheme(Theme::light(desktop), k));
            auto& s = make(desktop);
            auto* button = s.findChild<QAbstractButton*>(q("new-chat"));
            ASSERT_NE(button, nullptr);
            const QImage shot = button->grab().toImage();
            // The corner pixel is taken as the background colour; whatever differs from it belongs
            // to the glyph, and the box around those pixels has its centre compared with the
            // button's.
            const QRgb ground = shot.pixel(0, 0);
            QRect drawn;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != ground) drawn |= QRect(x, y, 1, 1);
            ASSERT_FALSE(drawn.isEmpty());
            EXPECT_NEAR(drawn.center().x(), shot.width() / 2.0, 3);
            EXPECT_NEAR(drawn.center().y(), shot.height() / 2.0, 3);
            // The glyph has to grow with its button: at least 20 pixels at scale 1 and 30 at 1.5,
            // so a glyph of fixed size in a larger button fails although it is centred.
            EXPECT_GE(drawn.width(), int(20 * k));
        }
    }
    ThemeScope::setAppTheme(before);
}

// The box of what a widget draws over its own first pixel's colour.
QRect drawnBox(QWidget* widget) {
    // Without the pointer's round overlay (the offscreen pointer may rest anywhere).
    widget->setAttribute(Qt::WA_UnderMouse, false);
    // Assumes that the pixel at (0, 0) is bare background, which holds as long as the glyph does
    // not reach the corner.
    const QImage shot = widget->grab().toImage();
    const QRgb ground = shot.pixel(0, 0);
    // A default QRect is null, and uniting it with a rectangle gives that rectangle, so the first
    // differing pixel starts the box. If nothing was drawn it stays empty, which the callers check
    // before they measure.
    QRect drawn;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != ground) drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// The desktop row's menu and lock buttons draw their glyphs at the scale,
// and follow a change of it while the list is open.
TEST_F(ChatListScreenTest, TheDesktopMenuAndLockGlyphsFollowAChangeOfScale) {
    const Theme before = ThemeScope::appTheme();
    ThemeScope::setAppTheme(Theme::light(true));
    auto& s = make(true);
    auto* menu = s.findChild<QWidget*>(q("desktop-menu"));
    auto* lock = s.findChild<QWidget*>(q("header-lock"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(lock, nullptr);
    // Ends at 1.0 again, so shrinking back is checked as well as growing; glyphs kept from a
    // larger scale would show there.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        // The screen is already open when the scale changes, so this tests the refresh and not the
        // first drawing.
        ThemeScope::setAppTheme(scaledTheme(Theme::light(true), k));
        QCoreApplication::processEvents();
        // The width is rounded to the nearest whole pixel in the same way for both buttons, so
        // they are compared exactly, while the drawn glyphs get a tolerance for smoothed edges.
        EXPECT_EQ(menu->width(), int(std::lround(kChatListMetrics.headerButton * k)));
        EXPECT_EQ(lock->width(), int(std::lround(kChatListMetrics.headerButton * k)));
        const QRect bars = drawnBox(menu);
        ASSERT_FALSE(bars.isEmpty());
        // Three bars 18 wide in a 24 box.
        EXPECT_NEAR(bars.width(), 18 * k, 2.5);
        EXPECT_NEAR(bars.center().x(), menu->width() / 2.0, 2);
        const QRect padlock = drawnBox(lock);
        ASSERT_FALSE(padlock.isEmpty());
        // The body 16 wide and the shackle above it: 22 high, and the pen.
        EXPECT_NEAR(padlock.width(), 17.8 * k, 2.5);
        EXPECT_NEAR(padlock.height(), 23.8 * k, 2.5);
        EXPECT_NEAR(padlock.center().x(), lock->width() / 2.0, 2);
    }
    ThemeScope::setAppTheme(before);
}

TEST_F(ChatListScreenTest, TheArchiveMenuReadsAllAndHides) {
    rows.feed->emit({chat("a"), chat("z", inArchive), chat("y", [](ChatSummary& c) {
                         c.isArchived = true;
                         c.unreadCount = 3;
                     }),
                     chat("x", [](ChatSummary& c) {
                         c.isArchived = true;
                         c.markedUnread = true;
                     })});
    auto& s = make();
    EXPECT_EQ(s.archiveMenu(), (std::vector<QString>{q("archive-menu-read"), q("archive-menu-hide")}));
    s.runArchiveAction(q("archive-menu-read"));
    QCoreApplication::processEvents();
    // y has unread messages and is marked exactly once; z is read already and must not cause a
    // call to the service.
    EXPECT_EQ(std::count(reads.read.begin(), reads.read.end(), q("y")), 1);
    EXPECT_EQ(std::count(reads.read.begin(), reads.read.end(), q("z")), 0);
    s.runArchiveAction(q("archive-menu-hide"));
    EXPECT_TRUE(scope.container().read(settingsProvider).archiveHidden);
    // Once the archive is hidden the last entry offers the way back, so the menu changes with the
    // setting.
    EXPECT_EQ(s.archiveMenu().back(), q("archive-menu-pin"));
}

// Shares the fakes and the scope of the list's fixture but puts an archive in the place of the
// list. `screen` stays null here, so rowPoint, which reads it, cannot be used in these tests.
class ArchiveScreenTest : public ChatListScreenTest {
protected:
    // Without a folder this is the main archive. The archive is the bottom page of its stack, so
    // there is no page beneath it to return to; the Escape test builds a stack with a home for
    // that.
    ArchiveScreen& open(std::optional<QString> folder = std::nullopt) {
        archive = new ArchiveScreen(archiveUsesOf(scope.container()), std::move(folder));
        stack = new PageStack;
        stack->push(archive, QStringLiteral("section"));
        scope.setChild(stack);
        scope.resize(400, 700);
        scope.show();
        return *archive;
    }
    ArchiveScreen* archive = nullptr;
};

TEST_F(ArchiveScreenTest, ListsTheArchiveAndClosesWhenItEmpties) {
    rows.feed->emit({chat("a"), chat("z", inArchive), chat("y", inArchive)});
    auto& s = open();
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("z"), q("y")}));
    for (const RowEntry& e : s.rows()->entries()) EXPECT_EQ(e.swipe, RowSwipe::unarchive);
    QSignalSpy closes(&s, &ArchiveScreen::closeRequested);
    // Only z has left and y is still archived, so the page stays; it asks to close when the last
    // chat goes.
    rows.feed->emit({chat("a"), chat("z"), chat("y", inArchive)});
    QCoreApplication::processEvents();
    EXPECT_EQ(closes.size(), 0);
    rows.feed->emit({chat("a"), chat("z"), chat("y")});
    QCoreApplication::processEvents();
    EXPECT_EQ(closes.size(), 1);
    // Asked once only.
    rows.feed->emit({chat("a")});
    QCoreApplication::processEvents();
    EXPECT_EQ(closes.size(), 1);
}

// The settings open over the archive; their back returns to it.
TEST_F(ArchiveScreenTest, TheMoreMenuLeadsToTheSettingsOverTheArchive) {
    rows.feed->emit({chat("z", inArchive)});
    auto& s = open();
    EXPECT_EQ(s.moreMenu(), (std::vector<QString>{q("archive-settings"), q("archive-help")}));
    auto* more = s.findChild<QToolButton*>(q("archive-more"));
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
    // The entries are actions named by the same ids that moreMenu lists, so the test can trigger
    // one without opening the menu on screen.
    QAction* entry = more->menu()->findChild<QAction*>(q("archive-settings"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_EQ(stack->count(), 2);
    auto* settings = qobject_cast<ArchiveSettingsScreen*>(stack->top());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    auto* back = settings->findChild<QAbstractButton*>(q("archive-settings-back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Made inside the page stack, it speaks the app's language at once.
    scope.setLocale(QLocale(QLocale::Russian));
    // The same action runs again after the language has changed, so the labels of the newly made
    // page have to be Russian from the start and not after a later update.
    entry->trigger();
    ASSERT_EQ(stack->count(), 2);
    QStringList texts;
    for (const QLabel* label : stack->top()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Настройки архива"))) << texts.join(QLatin1Char('|')).toStdString();
    PageStack::popPageOf(stack->top());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->top(), &s);
}

// The help sheet tells what the unmuted-chats flag does, follows it while
// open, and its "Tap to change" leads on to the settings; "Got it" only closes.
TEST_F(ArchiveScreenTest, TheHelpSheetFollowsTheFlagAndLeadsToTheSettings) {
    rows.feed->emit({chat("z", inArchive)});
    auto& s = open();
    // Looks the sheet up anew on each use, because it is deleted when it closes and a kept pointer
    // would dangle.
    auto sheet = [&s] { return s.findChild<ArchiveHelpSheet*>(q("archive-help-sheet")); };
    s.openHelp();
    QCoreApplication::processEvents();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->body()->text(), q("When you receive a new message, muted chats will remain in the Archive, "
                                         "while unmuted chats will be moved to Chats."));
    ChatFolders kept;
    kept.keepArchivedUnmuted = true;
    folders.store(kept);
    // The flag was stored while the sheet was open, and its text follows without the sheet being
    // opened again.
    EXPECT_EQ(sheet()->body()->text(), q("Archived chats will remain in the Archive when you receive a new message."));
    QTest::mouseClick(sheet()->findChild<QPushButton*>(q("archive-help-ok")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(stack->count(), 1) << "Got it opens nothing";

    s.openHelp();
    QCoreApplication::processEvents();
    ASSERT_NE(sheet(), nullptr);
    QTest::mouseClick(sheet()->findChild<QPushButton*>(q("archive-help-change")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Deletes the closed sheet, so the lookup below finds none and the page now on the stack came
    // from the sheet's button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(stack->count(), 2);
    EXPECT_NE(qobject_cast<ArchiveSettingsScreen*>(stack->top()), nullptr);
}

TEST_F(ArchiveScreenTest, AnArchiveOpenedEmptyStaysOpen) {
    rows.feed->emit({chat("a")});
    auto& s = open();
    QSignalSpy closes(&s, &ArchiveScreen::closeRequested);
    rows.feed->emit({chat("a"), chat("b")});
    QCoreApplication::processEvents();
    // Closing is tied to an archive that had chats and lost them. One that was empty when it
    // opened stays, even when the feed changes, or it would vanish as soon as the user came in.
    EXPECT_EQ(closes.size(), 0);
}

TEST_F(ArchiveScreenTest, BackEndsTheSelectionFirst) {
    rows.feed->emit({chat("z", inArchive)});
    auto& s = open();
    s.toggleSelected(q("z"));
    EXPECT_TRUE(s.selectionBar()->isVisible());
    // The archive's bar: Pin is a button, Unarchive leads the More menu.
    EXPECT_EQ(s.selectionBar()->offers().buttons.front(), q("menu-pin"));
    EXPECT_EQ(s.selectionBar()->offers().more.front(), q("menu-archive"));
    EXPECT_TRUE(s.back());
    EXPECT_TRUE(s.selectedIds().empty());
    // With no selection left Back has nothing to undo here and leaves the rest to the caller.
    EXPECT_FALSE(s.back());
}

// Escape does the same, and once nothing is selected it leaves the page.
TEST_F(ArchiveScreenTest, EscapeEndsTheSelectionThenLeaves) {
    rows.feed->emit({chat("z", inArchive)});
    // The archive over a home, as in the app.
    stack = new PageStack;
    // A page under the archive is needed so that leaving it has somewhere to go, and so that the
    // test can tell the two Escapes apart by the page on top.
    auto* home = new QWidget;
    stack->push(home, QStringLiteral("home"));
    auto& s = *new ArchiveScreen(archiveUsesOf(scope.container()), std::nullopt);
    stack->push(&s, QStringLiteral("section"));
    scope.setChild(stack);
    scope.resize(400, 700);
    scope.show();
    s.toggleSelected(q("z"));
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_TRUE(s.selectedIds().empty());
    EXPECT_EQ(stack->top(), &s);
    // The same key as before, now with nothing selected, so it takes the page off the stack. The
    // deletion is sent by hand because no event loop is running.
    QTest::keyClick(&s, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stack->top(), home);
}

TEST_F(ArchiveScreenTest, AGoneFolderShowsTheMainArchive) {
    rows.feed->emit({chat("z", inArchive), chat("y", inArchive)});
    ChatFolder keep = folderOf("f1", {q("z")});
    // Clears the exclusions, so the folder does not send its archived chats away to an archive of
    // its own.
    keep.exclude = {};
    storeFolders({keep});
    auto& s = open(q("f1"));
    const auto inFolder = rowIds(s.rows());
    storeFolders({});
    // The open page changes over to the main archive when its folder goes, so both archived chats
    // are listed, y among them, which was not in the folder.
    EXPECT_EQ(rowIds(s.rows()), (std::vector<QString>{q("z"), q("y")}));
    EXPECT_LE(inFolder.size(), 2u);
}

TEST_F(ChatListScreenTest, ArchiveSettingsWriteTheFolderSetFlags) {
    auto* settings = new ArchiveSettingsScreen({scope.container().read(folderChangesProvider)});
    scope.setChild(settings);
    scope.show();
    // This row is shown while archived chats can still come back from the archive; once the flag
    // below keeps them there it is hidden.
    EXPECT_TRUE(settings->keepInFolders()->isVisible());
    // The row asks for the other value; the folder set answers.
    QTest::mouseClick(settings->keepUnmuted(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ChatFolders::fromJson(*folders.document).keepArchivedUnmuted);
    // The switch shows the stored value and not the click: the click asks for a change, and the
    // row moves when the folder set has taken it.
    EXPECT_TRUE(settings->keepUnmuted()->value());
    EXPECT_FALSE(settings->keepInFolders()->isVisible());
    // A refused write returns the switch to the stored value.
    folders.failWrites = ChatError::network;
    QTest::mouseClick(settings->keepUnmuted(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The refused write was meant to turn the flag off, so both the switch and the stored document
    // still say true.
    EXPECT_TRUE(settings->keepUnmuted()->value());
    EXPECT_TRUE(ChatFolders::fromJson(*folders.document).keepArchivedUnmuted);
}

TEST_F(ChatListScreenTest, APartnerAmongTheVerifiedPeopleWearsTheRosette) {
    auto verified = std::make_shared<MemoryVerifiedStore>(std::set<QString>{q("@ann:vantor.chat")});
    // A scope of its own, as the fixture's has no override for the verified people; it shares the
    // fixture's service and clock, and is destroyed before them.
    ProviderScope withVerified{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                                clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                                verifiedStoreProvider.overrideWithValue(std::shared_ptr<VerifiedStore>(verified))}};
    auto* list = new ChatListScreen(chatListUsesOf(withVerified.container()), {});
    withVerified.setChild(list);
    auto ann = chat("ann", [](ChatSummary& s) { s.partnerId = q("@ann:vantor.chat"); });
    auto bob = chat("bob", [](ChatSummary& s) { s.partnerId = q("@bob:vantor.chat"); });
    // ann's partner id is in the stored set and bob's is not. The answer has to come from the
    // store right away, without waiting for a lookup.
    EXPECT_TRUE(list->rows()->extrasOf(*ann).verified) << "the stored set, before the directory answers";
    EXPECT_FALSE(list->rows()->extrasOf(*bob).verified);
}

} // namespace tolm::test::list_screen
