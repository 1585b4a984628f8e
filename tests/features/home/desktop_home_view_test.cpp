/*
 * These tests build the desktop home in a ProviderScope over a fake chat service and clock, then
 * drive it from outside: the service emits folders, chats or a status, a provider opens a chat, a
 * widget's signal is emitted, or the window is resized. The event loop is then run where a change
 * reaches the widgets later, and the results are read back from the layout, widget geometry, the
 * pane's page stack or provider state. Folders are emitted before the home is built, so its first
 * layout already knows whether there is a rail. Tests that need the real chat list screen build
 * their own scope, since Rig swaps in a plain list.
 */
#include "features/chat_list/chat_list_screen.h"
#include "features/conversation/chat_jumps.h"
#include "features/conversation/conversation_page.h"
#include "widgets/chat_pane.h"
#include "features/window/desktop_columns.h"
#include "features/desktop/desktop_connecting.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/desktop_pages.h"

#include "features/desktop/home_fakes.h"
#include "support/settle.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "support/fake_clock.h"
#include "support/qt_timers.h"
#include "features/desktop/folder_bar.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"
#include "features/desktop/plain_chat_list.h"
#include "widgets/animation_ticker.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/desktop_metrics.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::desktop_home_view_rig {

using namespace std::chrono_literals;
using test::HomeService;

using test::settle;

// Member order matters here: the scope's overrides copy the service and clock pointers, so both
// must be constructed before it, and being destroyed in reverse order the scope with its widgets
// goes first. The home is a raw pointer because the widget tree owns it, so it must not be used
// once the scope is given another child.
struct Rig {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatListFactoryProvider.overrideWithValue(plainChatListFactory()),
                         conversationScreenOverride()}};
    DesktopHome* home = nullptr;
    // The width is in window pixels, whatever the scale. The default is an empty set of folders,
    // which gives no rail; a test that needs the rail passes folders of its own.
    explicit Rig(int width, std::optional<ChatFolders> folders = ChatFolders{}, double scale = 1) {
        service->folders->emit(folders);
        home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
        // Only a scale other than 1 puts a ThemeScope between the scope and the home. A test that
        // wants to change the theme later must therefore start from another scale, or the home's
        // parent is no ThemeScope.
        if (scale != 1) {
            // The home under the interface scale, as the app root gives it.
            auto* themed = new ThemeScope(scaledTheme(Theme::light(true), scale));
            auto* column = new QVBoxLayout(themed);
            // A layout's default margins would take pixels from the home, and the tests compare
            // its columns with the full window width.
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(home);
            scope.setChild(themed);
        } else {
            scope.setChild(home);
        }
        // The size is set before the window is shown, and the pending events are run at the end,
        // so a test starts from a finished layout at the width it asked for.
        scope.resize(width, 700);
        scope.show();
        QApplication::processEvents();
    }
    ProviderContainer& container() { return scope.container(); }
};

TEST(DesktopHomeViewTest, ThePaneIsActiveWhileTheHomeIsMounted) {
    Rig rig(1200);
    auto active = rig.container().notifier(chatPaneActiveProvider);
    EXPECT_TRUE(active->state());
    EXPECT_EQ(active->column(), rig.home->chatPane());
    openChat(rig.home, rig.container(), QStringLiteral("!a:x"));
    // The pane's stack keeps a page of its own at the bottom, so one open chat makes two pages and
    // an empty pane counts one.
    EXPECT_EQ(rig.home->chatPane()->pages()->count(), 2) << "the chat opens in the pane";
    EXPECT_EQ(rig.home->chatPane()->pages()->top()->objectName(), QStringLiteral("conversation-screen"));
    // Replacing the scope's child destroys the home, which leaves rig.home dangling. From here on
    // only the notifier is read, and it belongs to the container, which outlives the home.
    rig.scope.setChild(new QWidget);  // the home goes
    EXPECT_FALSE(active->state());
    EXPECT_EQ(active->column(), nullptr);
}

TEST(DesktopHomeViewTest, OneColumnShowsTheChatOverTheList) {
    Rig rig(600);
    EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::one);
    EXPECT_TRUE(rig.home->listColumn()->isVisible());
    // The column scope is looked up from the pane inside it. It exists in one column even while it
    // is hidden, so it can be asked for before a chat is opened.
    auto* scope = DesktopColumnScope::maybeOf(rig.home->chatPane());
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->oneColumn());
    EXPECT_FALSE(scope->isVisible());
    // This pointer is kept to compare with a second lookup after the chat closes. The same address
    // shows that the list was hidden and shown again and not rebuilt, which would lose its scroll
    // position and selection.
    QWidget* list = rig.home->listColumn()->findChild<QWidget*>(QStringLiteral("plain-chat-list"));
    ASSERT_NE(list, nullptr);

    rig.container().notifier(chatPaneProvider)->open(QStringLiteral("!a:x"), std::nullopt);
    EXPECT_FALSE(rig.home->listColumn()->isVisible()) << "only the chat";
    EXPECT_TRUE(scope->isVisible());
    rig.container().notifier(chatPaneProvider)->close();
    EXPECT_TRUE(rig.home->listColumn()->isVisible());
    EXPECT_EQ(rig.home->listColumn()->findChild<QWidget*>(QStringLiteral("plain-chat-list")), list)
        << "the list kept its state";

    rig.scope.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::two);
    EXPECT_FALSE(scope->oneColumn());
    // With two columns the chat column is narrower than the window, yet this width is 1200: the
    // scope reports the width of the whole home, not that of its own rectangle.
    EXPECT_EQ(scope->width(), 1200);
}

TEST(DesktopHomeViewTest, SeparatorDragsAreStoredWhenTheyEnd) {
    // 1072 is a rail of 72 plus 1000 for the columns, so a stored ratio reads directly as
    // thousandths: a list 260 wide is 0.26.
    Rig rig(1072, ChatFolders::defaults());
    ASSERT_TRUE(rig.home->currentLayout().rail);
    EXPECT_TRUE(rig.home->listHost().folderRail());
    const double before = rig.container().read(settingsProvider).desktopListRatio;
    // The drag takes a position from the home's left edge, with the rail included. At 172 the list
    // would be 100 wide, under 130, so it drops to 66 and the layout's list, which also counts the
    // rail, becomes 138.
    rig.home->dragList(72 + 100);
    EXPECT_EQ(rig.home->currentLayout().list, 72 + 66) << "narrower than 130 collapses the list";
    EXPECT_EQ(rig.container().read(settingsProvider).desktopListRatio, before) << "nothing stored mid-drag";
    rig.home->endListDrag();
    // A collapsed list is stored as ratio 0 and not as 66 / 1000, so the stored value tells a
    // collapsed list from a narrow one.
    EXPECT_EQ(rig.container().read(settingsProvider).desktopListRatio, 0);
    // At 202 the list would be exactly 130 wide, which no longer collapses it. It doesn't stay at
    // 130 either: it jumps to 260, so widths between 66 and 260 are not kept.
    rig.home->dragList(72 + 130);
    EXPECT_EQ(rig.home->currentLayout().list, 72 + 260) << "back to at least 260";
    rig.home->endListDrag();
    EXPECT_DOUBLE_EQ(rig.container().read(settingsProvider).desktopListRatio, 260.0 / 1000);

    // The third column is measured from the right edge. A separator at 1022 asks for 50 and gets
    // the least width, 292; one at 572 asks for 500 and gets the greatest, 392. Unlike the list,
    // it is stored in pixels and not as a ratio.
    rig.home->dragThird(1072 - 50);
    rig.home->endThirdDrag();
    EXPECT_EQ(rig.container().read(settingsProvider).thirdColumnWidth, 292);
    rig.home->dragThird(1072 - 500);
    rig.home->endThirdDrag();
    EXPECT_EQ(rig.container().read(settingsProvider).thirdColumnWidth, 392);
}

// A widget above the chat column keeps Qt from moving the message list's
// pixels, so every new message would repaint the whole list.
TEST(DesktopHomeViewTest, TheSeparatorLiesBesideTheChatColumnNotOverIt) {
    // Each width gets a fresh home, so no result depends on an earlier resize. All of them must
    // give more than one column, as the separator is expected to be visible.
    for (const int width : {800, 1200, 1600}) {
        Rig rig(width);
        ASSERT_NE(rig.home->currentLayout().columns, DesktopHomeColumns::one) << width;
        auto* scope = DesktopColumnScope::maybeOf(rig.home->chatPane());
        ASSERT_NE(scope, nullptr);
        auto* separator = rig.home->findChild<QWidget*>(QStringLiteral("desktop-separator"));
        ASSERT_NE(separator, nullptr);
        EXPECT_TRUE(separator->isVisible()) << width;
        EXPECT_FALSE(separator->geometry().intersects(scope->geometry())) << width;
        // QRect::right() is the last pixel inside the rectangle, so a separator ending at left - 1
        // touches the chat column with no gap and no shared pixel.
        EXPECT_EQ(separator->geometry().right(), scope->geometry().left() - 1) << "touching it, at " << width;
    }
}

TEST(DesktopHomeViewTest, ThePillSitsRightOfTheRailAtTheListsFoot) {
    Rig rig(1200, ChatFolders::defaults());
    DesktopConnecting* pill = rig.home->connecting();
    // The connected state has to give an empty hint, or the pill would hold space at the list's
    // foot with nothing to show.
    EXPECT_TRUE(pill->sizeHint().isEmpty()) << "connected: no space taken";
    rig.service->status.emit(ConnectionStatus::waitingForNetwork);
    QApplication::processEvents();
    EXPECT_EQ(pill->geometry().left(), kDesktopMetrics.folderBarWidth);
    // QRect::bottom() is also the last pixel inside, hence the + 1 to compare it with a height.
    EXPECT_EQ(pill->geometry().bottom() + 1, rig.home->listColumn()->height());
    EXPECT_EQ(pill->height(), 44);
    // Without folders there is no rail and the pill sits at the left edge.
    rig.service->folders->emit(ChatFolders{});
    QApplication::processEvents();
    EXPECT_FALSE(rig.home->currentLayout().rail);
    EXPECT_EQ(pill->geometry().left(), 0);
}

TEST(DesktopHomeViewTest, UnderTheInterfaceScaleTheRailAndTheColumnsScaleTogether) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        Rig rig(1200, ChatFolders::defaults(), k);
        ASSERT_TRUE(rig.home->currentLayout().rail);
        auto* bar = rig.home->findChild<FolderBar*>();
        ASSERT_NE(bar, nullptr);
        // Widget widths are whole pixels, so the scaled rail is rounded before it is compared,
        // while the layout's own numbers stay fractional and are compared with a small tolerance.
        const int rail = int(std::lround(kDesktopMetrics.folderBarWidth * k));
        EXPECT_EQ(bar->width(), rail);
        // The column maths runs in app pixels: the same layout as a window
        // 1/k as wide, k times larger.
        DesktopHomeInput app;
        // At k = 1.25 a window of 1200 is laid out as 960 app pixels, and at 1.5 as 800. The
        // number of columns is thus decided by the smaller width, and only the resulting widths
        // are multiplied back by k.
        app.width = 1200 / k;
        app.hasFolders = true;
        const DesktopHomeLayout expected = desktopHomeLayout(app);
        EXPECT_EQ(rig.home->currentLayout().columns, expected.columns);
        EXPECT_NEAR(rig.home->currentLayout().list, expected.list * k, 0.01);
        // The list's width already counts the rail, so with no third column the list and the chat
        // fill the window. A part left unscaled would break this sum.
        EXPECT_NEAR(rig.home->currentLayout().list + rig.home->currentLayout().chat, 1200, 0.01);
        rig.service->status.emit(ConnectionStatus::waitingForNetwork);
        QApplication::processEvents();
        EXPECT_EQ(rig.home->connecting()->geometry().left(), rail) << "the pill right of the rail";
    }
}

// A change of scale keeps the window's size: the columns follow it at once,
// the list's least width and the third column growing in window pixels.
TEST(DesktopHomeViewTest, TheColumnsFollowAChangeOfScaleAtOnce) {
    Rig rig(1500, ChatFolders{}, 1.25);
    // The home's parent is a ThemeScope only because the rig starts at 1.25. The theme is changed
    // on it in place, so the same home lives through the whole loop.
    auto* themed = qobject_cast<ThemeScope*>(rig.home->parentWidget());
    ASSERT_NE(themed, nullptr);
    // The 320 and the 0.1 are the same numbers given to threeColumns below. They are set and the
    // chat is opened before the loop, so that each step changes nothing but the theme.
    rig.container().notifier(settingsProvider)->setThirdColumn(true, 320.0, 0.0, 0.1);
    openChat(rig.home, rig.container(), QStringLiteral("!a:x"));
    settle();
    // The first scale differs from the rig's 1.25 and no two neighbours are equal, so each step is
    // a real change, both upwards and downwards.
    for (const double k : {1.0, 1.5, 1.25, 1.0}) {
        SCOPED_TRACE(k);
        themed->setTheme(scaledTheme(Theme::light(true), k));
        QApplication::processEvents();
        // The ratio 0.1 is chosen to be too small at every scale. At k = 1.5 the window has 1000
        // app pixels and the ratio gives 100, so the least width of 260 applies and the list takes
        // 390 window pixels.
        const ThreeColumns app = threeColumns(1500 / k, 0.1, 320);
        ASSERT_EQ(rig.home->currentLayout().columns, DesktopHomeColumns::three);
        EXPECT_NEAR(rig.home->currentLayout().list, app.list * k, 0.01) << "the list's least 260 app pixels";
        EXPECT_NEAR(rig.home->currentLayout().third, app.third * k, 0.01);
        // The widgets themselves are checked as well as the computed layout, since a new layout
        // could be worked out and not applied. The tolerance is a whole pixel because widget
        // widths are integers.
        EXPECT_NEAR(rig.home->listColumn()->width(), app.list * k, 1);
        auto* third = rig.home->findChild<QWidget*>(QStringLiteral("third-column"));
        ASSERT_NE(third, nullptr);
        EXPECT_NEAR(third->width(), app.third * k, 1);
        // This width is in app pixels, unlike the layout's numbers above: 1500 window pixels at k
        // = 1.5 read as 1000.
        EXPECT_NEAR(DesktopColumnScope::maybeOf(rig.home->chatPane())->width(), 1500 / k, 0.01);
    }
}

// The title repeats the id, and the time of last activity is the same for every chat made here, so
// tests should tell rows apart by id and not by order.
ChatSummaryPtr chat(const char* id, std::int64_t unread) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromLatin1(id);
    c->title = c->id;
    c->unreadCount = unread;
    c->lastActivity = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
    return c;
}

TEST(DesktopHomeViewTest, TheRailPicksTheTabTheListShows) {
    ChatFolders folders;
    ChatFolder picked;
    picked.id = QStringLiteral("f1");
    picked.name = QStringLiteral("Picked");
    // Only one of the two chats is in the folder, so the number of rows alone shows which tab the
    // list is on: two for all chats, one for the folder.
    picked.chats = {QStringLiteral("!b:x")};
    folders.folders.push_back(picked);
    Rig rig(1200, folders);
    rig.service->chats->emit({chat("!a:x", 2), chat("!b:x", 3)});
    settle();
    auto* list = rig.home->findChild<PlainChatList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowsView()->rows().size(), 2u);
    auto* button = rig.home->findChild<FolderButton*>(QStringLiteral("folder-f1"));
    ASSERT_NE(button, nullptr) << "two tabs: the rail is drawn";
    // The folder's only chat has 3 unread messages, so a count of messages would give 3 here and
    // not 1.
    EXPECT_EQ(button->count(), 1) << "the folder counts its unread chats";
    Q_EMIT button->tapped();
    QApplication::processEvents();
    EXPECT_EQ(list->selectedTab(), QStringLiteral("f1"));
    ASSERT_EQ(list->rowsView()->rows().size(), 1u);
    EXPECT_EQ(list->rowsView()->rows()[0]->id, QStringLiteral("!b:x"));
    // Too narrow for the rail: no tab can be seen, so all chats show.
    rig.scope.resize(440, 700);
    settle();
    EXPECT_FALSE(rig.home->currentLayout().rail);
    EXPECT_EQ(list->selectedTab(), QStringLiteral("all"));
    EXPECT_EQ(list->rowsView()->rows().size(), 2u);
    rig.scope.resize(1200, 700);
    settle();
    // The button is looked up again because the rail was gone in between and the old pointer may
    // no longer be valid. The tap puts the list back on the folder, without which the return to
    // all chats below would prove nothing.
    Q_EMIT rig.home->findChild<FolderButton*>(QStringLiteral("folder-f1"))->tapped();
    settle();
    ASSERT_EQ(list->rowsView()->rows().size(), 1u);
    // The folder going away brings the list back to all chats.
    rig.service->folders->emit(ChatFolders{});
    settle();
    EXPECT_EQ(list->selectedTab(), QStringLiteral("all"));
    EXPECT_EQ(list->rowsView()->rows().size(), 2u);
    EXPECT_EQ(rig.home->findChild<FolderBar*>(), nullptr) << "one tab: no rail";
}

TEST(DesktopHomeViewTest, TheOpenChatsForumFollowsTheList) {
    Rig rig(1200);
    ProviderContainer& container = rig.container();
    std::vector<std::optional<QString>> seen;
    auto watch = container.listen(
        openForumIdProvider,
        std::function<void(const AsyncValue<std::optional<QString>>&)>(
            [&](const AsyncValue<std::optional<QString>>& value) {
                // There are two levels of optional. The outer one is empty while the provider has
                // no value and is skipped; the inner one is the answer itself, and when empty it
                // means that the open chat has no forum, which is recorded.
                if (auto v = value.value()) seen.push_back(*v);
            }),
        true);
    QApplication::processEvents();
    container.notifier(chatPaneProvider)->open(QStringLiteral("!topic:x"), std::nullopt);
    QApplication::processEvents();
    // Both outcomes are accepted before the chats arrive: nothing reported yet, or a reported
    // answer of no forum.
    EXPECT_TRUE(seen.empty() || !seen.back()) << "no list yet: none";
    auto topic = std::make_shared<ChatSummary>();
    topic->id = QStringLiteral("!topic:x");
    topic->forumId = QStringLiteral("!forum:x");
    // The list arrives after the chat was opened, so the forum has to be worked out again when the
    // chats change and not only when the pane does.
    rig.service->chats->emit({topic});
    QApplication::processEvents();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), QStringLiteral("!forum:x"));
    rig.service->chats->emitError(std::make_exception_ptr(std::runtime_error("sync")));
    QApplication::processEvents();
    EXPECT_EQ(seen.back(), QStringLiteral("!forum:x")) << "a failed list keeps the last answer";
    container.notifier(chatPaneProvider)->close();
    QApplication::processEvents();
    // The closed pane is reported as an empty answer, although the last list still holds the topic
    // and its forum.
    EXPECT_FALSE(seen.back());
}

TEST(DesktopHomeViewTest, TheListColumnHostsTheChatListScreenWhoseRowsOpenInThePane) {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    // No chat list factory is given here, so the home builds its default list, the real screen
    // whose signals this test needs.
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())),
                         conversationScreenOverride()}};
    service->folders->emit(ChatFolders{});
    auto* home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(1200, 700);
    scope.show();
    QApplication::processEvents();
    auto* list = home->listColumn()->findChild<chatlist::ChatListScreen*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(home->listColumn()->findChild<QWidget*>(QStringLiteral("home-sign-out")), nullptr)
        << "logging out lives in the settings, not under the list";
    // Emitting the screen's own signal stands in for a click on a row, so the test needs no rows
    // and checks only how the home is connected to the screen.
    Q_EMIT list->openChatRequested(QStringLiteral("!b:x"), QStringLiteral("Boris"));
    const auto open = scope.container().read(chatPaneProvider);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->roomId, QStringLiteral("!b:x"));
    EXPECT_EQ(home->chatPane()->pages()->top()->objectName(), QStringLiteral("conversation-screen"));
}

// The list column opens the archive, a forum's topics and the folder pages
// as sections, through what the root binds for each kind.
TEST(DesktopHomeViewTest, TheListColumnOpensItsPagesAsSections) {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    // The openers hold this vector by reference, so it is declared before the scope and outlives
    // the widgets that can call them.
    std::vector<Section> opened;
    const SectionOpener record = [&opened](QWidget*, const Section& s) { opened.push_back(s); };
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())),
                         sectionOpenersProvider.overrideWithValue(SectionOpeners{{SectionKind::archive, record},
                                                                                 {SectionKind::forum, record},
                                                                                 {SectionKind::folders, record}})}};
    service->folders->emit(ChatFolders{});
    auto* home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(1200, 700);
    scope.show();
    QApplication::processEvents();
    auto* list = home->listColumn()->findChild<chatlist::ChatListScreen*>();
    ASSERT_NE(list, nullptr);
    const QString work = QStringLiteral("work");
    // A request without a folder gives a section with an empty id. The last field is true in the
    // two cases that name a folder and false in the others, so a forum's id alone does not set it.
    const struct {
        const char* what;
        std::function<void()> ask;
        Section section;
    } cases[] = {
        {"the main archive", [&] { Q_EMIT list->openArchiveRequested(std::nullopt); },
         {SectionKind::archive, {}, {}, false}},
        {"a folder's archive", [&] { Q_EMIT list->openArchiveRequested(work); },
         {SectionKind::archive, work, {}, true}},
        {"a forum", [&] { Q_EMIT list->openForumRequested(QStringLiteral("!f:x"), QStringLiteral("Club")); },
         {SectionKind::forum, QStringLiteral("!f:x"), {QStringLiteral("Club")}, false}},
        {"the folders page", [&] { Q_EMIT list->editFoldersRequested(std::nullopt); },
         {SectionKind::folders, {}, {}, false}},
        {"a folder's edit page", [&] { Q_EMIT list->editFoldersRequested(work); },
         {SectionKind::folders, work, {}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first makes the size check exact: one signal must open one section, and nothing
        // left from the case before can pass for it.
        opened.clear();
        c.ask();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front(), c.section);
    }
}

// A topic opened from its forum's topics takes their place in the pane;
// Escape from it brings them back. Escape from any other chat empties the
// pane.
TEST(DesktopHomeViewTest, EscapeFromAForumTopicGoesBackToTheForumsTopics) {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    std::vector<Section> opened;
    // The openers are built from a Ref and not given as a ready value, because openSection needs
    // the container, which exists only once the scope does. The container is held by reference and
    // must outlive the openers.
    auto forumOpeners = [&opened](Ref& ref) {
        ProviderContainer& c = ref.container();
        const SectionOpener forum = [&opened, &c](QWidget* from, const Section& s) {
            opened.push_back(s);
            // The opener really puts a page in place as well as recording the section, so the test
            // can see where the page lands and not only that it was asked for.
            openSection(from, c, [](QWidget* parent) -> QWidget* {
                auto* page = new QWidget(parent);
                page->setObjectName(QStringLiteral("forum-screen"));
                return page;
            });
        };
        return SectionOpeners{{SectionKind::forum, forum}};
    };
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())),
                         conversationScreenOverride(),
                         sectionOpenersProvider.overrideWith(forumOpeners)}};
    service->folders->emit(ChatFolders{});
    auto topic = std::make_shared<ChatSummary>();
    topic->id = QStringLiteral("!topic:x");
    topic->title = QStringLiteral("Trail reports");
    topic->forumId = QStringLiteral("!forum:x");
    topic->forumTitle = QStringLiteral("Hiking Club");
    topic->canSend = true;
    auto plain = std::make_shared<ChatSummary>();
    plain->id = QStringLiteral("!b:x");
    plain->title = QStringLiteral("Boris");
    plain->isDirect = true;
    plain->canSend = true;
    // The chats are known before one is opened: Escape needs the topic's forum id and title to
    // build the section it goes back to.
    service->chats->emit({topic, plain});
    auto* home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(1200, 700);
    scope.show();
    settle();
    PageStack* pane = home->chatPane()->pages();
    // The order of the cases matters. The first leaves the forum's page in the pane, so the second
    // also shows that a chat opened over it takes its place: Escape then leaves one page, not the
    // forum's topics.
    const struct {
        const char* what;
        QString chat;
        std::vector<Section> sections;
        QString shown;  // the pane's page after Escape
    } cases[] = {
        {"a topic", topic->id, {Section{SectionKind::forum, QStringLiteral("!forum:x"), {QStringLiteral("Hiking Club")}, false}},
         QStringLiteral("forum-screen")},
        {"a chat", plain->id, {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        openChat(home, scope.container(), c.chat);
        settle();
        ASSERT_EQ(pane->top()->objectName(), QStringLiteral("conversation-screen"));
        // The key goes straight to the page on top, so the result doesn't depend on which widget
        // has the focus.
        QTest::keyClick(pane->top(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(opened, c.sections);
        EXPECT_FALSE(scope.container().read(chatPaneProvider)) << "no chat in the pane";
        if (c.shown.isEmpty()) EXPECT_EQ(pane->count(), 1) << "the empty pane";
        else EXPECT_EQ(pane->top()->objectName(), c.shown);
    }
}

// A found message opens its chat at the message: the jump waits for the
// chat's screen when the chat opens. An opening without a message (a
// preview of an empty chat) asks for none.
TEST(DesktopHomeViewTest, AFoundMessageOpensItsChatAtTheMessage) {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>()))}};
    service->folders->emit(ChatFolders{});
    auto* home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(1200, 700);
    scope.show();
    QApplication::processEvents();
    auto* list = home->listColumn()->findChild<chatlist::ChatListScreen*>();
    ASSERT_NE(list, nullptr);
    // The jumps are read once and used for both cases, so they must be the same object that the
    // home writes to when it handles the signal.
    const auto jumps = scope.container().read(chatJumpsProvider);
    const struct {
        const char* what;
        QString chat;
        QString event;
        std::optional<QString> jump;
    } cases[] = {
        {"a found message", QStringLiteral("!b:x"), QStringLiteral("$found"), QStringLiteral("$found")},
        {"no message", QStringLiteral("!c:x"), QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The signal carries a plain string, so an empty event id is how it says that there is no
        // message. That must become no jump at all, not a jump to an empty id.
        Q_EMIT list->openFoundRequested(c.chat, QStringLiteral("Boris"), c.event);
        const auto open = scope.container().read(chatPaneProvider);
        ASSERT_TRUE(open);
        EXPECT_EQ(open->roomId, c.chat);
        // The jump is asked for by chat id, after the pane has opened, so it has to be kept until
        // the chat's screen comes for it.
        EXPECT_EQ(jumps->take(c.chat), c.jump);
    }
}

TEST(DesktopHomeViewTest, AHomeLeftAloneRunsNoTimerAndBlinksNoCaret) {
    std::shared_ptr<HomeService> service = std::make_shared<HomeService>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>()))}};
    service->folders->emit(ChatFolders{});
    auto* home = new DesktopHome(desktopHomeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(1200, 700);
    scope.show();
    // Without an active window no widget has the focus, and the focus checks below would pass
    // without testing anything.
    QApplication::setActiveWindow(&scope);
    settle();
    // This guards the counts below: a home that failed to build its list would have no timers
    // either.
    ASSERT_NE(home->listColumn()->findChild<chatlist::ChatListScreen*>(), nullptr);
    // The window's first focus went to no text field.
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    // A text input need not be a QLineEdit, so the attribute that Qt sets on widgets taking input
    // method text is checked too. A null focus widget passes both checks.
    EXPECT_FALSE(QApplication::focusWidget() && QApplication::focusWidget()->testAttribute(Qt::WA_InputMethodEnabled));
    // Nothing under the window would wake the program: no Qt timer, no frame ticker.
    EXPECT_EQ(test::timersUnder(scope), 0);
    // The ticker lives in the container and not in the widget tree, so counting the timers under
    // the window may not reveal it and it is asked directly.
    EXPECT_FALSE(scope.container().read(animationTickerProvider)->running());
}

} // namespace tolm::desktop_home_view_rig
