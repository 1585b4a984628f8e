/*
 * Tests the desktop home in two ways: the rules for column widths, window growth, folder icons and
 * the connecting pill run as plain functions over tables, while the widgets run inside a
 * ProviderScope whose overrides supply fakes. A widget test emits a status or a router state,
 * advances the fake clock, and then reads the layout the pill shows. The chat pane tests work
 * through values shared in the container, so a pane has to be registered as the active one before
 * chats, sections or the connection screen open in it.
 */
#include "widgets/chat_pane.h"
#include "features/window/desktop_columns.h"
#include "features/desktop/desktop_connecting.h"
#include "features/desktop/desktop_pages.h"
#include "features/desktop/desktop_home.h"
#include "features/desktop/folder_bar.h"
#include "features/window/desktop_window.h"

#include "features/desktop/home_fakes.h"
#include "support/not_built.h"
#include "features/connection/connection_providers.h"
#include "vantor_net/entry_router.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "widgets/animation_ticker.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/desktop_metrics.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolm::desktop_home_rig {

using namespace std::chrono_literals;

// The expected values are chat, list and third column, and each row adds up to the window's width.
// At 1200 the list takes 5/14, which is 428.57 and rounds to 429, the third column gets its 320
// and the chat the remaining 451. At 1000 the wishes of 357 and 320 do not fit beside the chat, so
// both shrink, to 326 and 293.
TEST(DesktopColumnsTest, ThreeColumnWidths) {
    struct Case {
        double width, ratio, wanted;
        ThreeColumns expected;
    };
    const Case cases[] = {
        {1200, 5.0 / 14.0, 320, {451, 429, 320}},
        {1000, 5.0 / 14.0, 320, {381, 326, 293}},
        {932, 0.5, 292, {380, 260, 292}},
        // A collapsed list keeps its strip; the third column takes the room left.
        {900, 0, 392, {442, 66, 392}},
        {700, 0, 392, {342, 66, 292}},
        // The list shrinks to its least width before the third column.
        {1000, 0.2, 392, {380, 260, 360}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threeColumns(c.width, c.ratio, c.wanted), c.expected) << c.width << " " << c.ratio << " " << c.wanted;
}

// The list's share of the width is rounded and then kept within limits. 700 * 0.9 = 630 would
// squeeze the chat, so the list stops at what the chat leaves; 500 * 0.1 = 50 is raised to the
// list's least width; 1001 * 0.5 = 500.5 becomes 501.
TEST(DesktopColumnsTest, ListWidthsDragsAndThirdWidths) {
    const DesktopColumnsMetrics& m = kDesktopMetrics.columns;
    EXPECT_EQ(listWidthFor(1200, 0), m.listCollapsedWidth) << "ratio 0 is the collapsed list";
    EXPECT_EQ(listWidthFor(1200, 5.0 / 14.0), 429);
    EXPECT_EQ(listWidthFor(700, 0.9), 700 - m.chatMinWidth) << "the chat keeps its least width";
    EXPECT_EQ(listWidthFor(500, 0.1), m.listMinWidth) << "never below the least width";
    EXPECT_EQ(listWidthFor(1001, 0.5), 501) << "halves away from zero";
    EXPECT_EQ(ratioAfterDrag(m.listCollapseBelow - 1, 1000), 0);
    EXPECT_DOUBLE_EQ(ratioAfterDrag(m.listCollapseBelow, 1000), m.listMinWidth / 1000)
        << "from the collapse width on, a list of at least the least width";
    // Dragging to 900 of 1000 is cut back to a ratio of 0.62, which leaves 380 for the chat.
    EXPECT_DOUBLE_EQ(ratioAfterDrag(900, 1000), 0.62);
    EXPECT_EQ(thirdColumnWidthFor(50), m.thirdMinWidth);
    EXPECT_EQ(thirdColumnWidthFor(500), m.thirdMaxWidth);
    EXPECT_EQ(thirdColumnWidthFor(300), 300);
}

// With folders at 1200 the rail takes 72 and leaves 1128. The list gets 5/14 of that, 403, and is
// reported with the rail as 475; the chat gets 725. The last two flags say whether the list and
// the chat are shown: in one column just one of them is, depending on whether a chat is open.
TEST(DesktopHomeLayoutTest, ColumnsFollowTheWindowWidth) {
    struct Case {
        double width;
        bool folders;
        bool tabbed;
        // The third column appears in the row where the open chat and the compose target are the
        // same, the section is tabbed and the room suffices. With another target, no chat, or 928
        // usable, the same section stays at two columns.
        std::optional<QString> open, target;
        DesktopHomeLayout expected;
    };
    const QString a = QStringLiteral("!a:x"), b = QStringLiteral("!b:x");
    using C = DesktopHomeColumns;
    const Case cases[] = {
        // Rail, usable 1128, the default ratio.
        {1200, true, false, {}, {}, {true, 1128, C::two, 403 + 72, 725, 0, true, true}},
        {1200, false, false, {}, {}, {false, 1200, C::two, 429, 771, 0, true, true}},
        // 928 usable: two columns even with the third column wanted.
        {1000, true, true, a, a, {true, 928, C::two, 331 + 72, 597, 0, true, true}},
        {1200, true, true, a, a, {true, 1128, C::three, 403 + 72, 405, 320, true, true}},
        {1200, true, true, a, b, {true, 1128, C::two, 403 + 72, 725, 0, true, true}},
        {1200, true, true, {}, {}, {true, 1128, C::two, 403 + 72, 725, 0, true, true}},
        // Below 640 usable: one column, the chat over the list.
        {700, true, false, {}, {}, {true, 628, C::one, 700, 628, 0, true, false}},
        {700, true, false, a, {}, {true, 628, C::one, 700, 628, 0, false, true}},
        {451, true, false, {}, {}, {false, 451, C::one, 451, 451, 0, true, false}},
        {640, false, false, {}, {}, {false, 640, C::two, 260, 380, 0, true, true}},
    };
    for (const Case& c : cases) {
        // The list ratio is left at its default, and the third column's wish is 320 in every row,
        // so the rows differ in width, folders, section and chats alone.
        DesktopHomeInput in;
        in.width = c.width;
        in.hasFolders = c.folders;
        in.tabbedSection = c.tabbed;
        in.thirdWidth = 320;
        in.openChat = c.open;
        in.composeTarget = c.target;
        const DesktopHomeLayout got = desktopHomeLayout(in);
        EXPECT_EQ(got, c.expected) << c.width << " folders " << c.folders << " list " << got.list << " chat "
                                   << got.chat << " third " << got.third << " columns " << int(got.columns);
    }
}

// A window on a work area, recording what it was asked.
TEST(DesktopColumnsTest, TheWindowGrowsForTheThirdColumnAndGivesItBack) {
    // In the expected growth, -1 means the window grew by the full width of the third column, 0
    // that it did not grow, and another number is the amount added when that was less than the
    // column's width.
    struct Case {
        const char* name;
        QRectF frame;
        double appWidth, wanted;
        ThirdColumnGrowth expected;
        QRectF after;
    };
    const QRectF area(0, 0, 2000, 1000);
    // The frame moved left by 192 ends at 1900 in an area ending at 2000. It takes the 100 on the
    // right and 192 on the left, 292 in all, although the column wants 320. The ratio becomes 0.5
    // * 800 / 1092, so the list keeps its 400. A wish of 200 is raised to 292, which then counts
    // as the full width.
    const Case cases[] = {
        {"room on the right", QRectF(100, 0, 800, 600), 800, 320, {-1, 0.5 * 800 / 1120, 320}, QRectF(100, 0, 1120, 600)},
        {"moved left by 192", QRectF(1100, 0, 800, 600), 800, 320, {292, 0.5 * 800 / 1092, 320}, QRectF(908, 0, 1092, 600)},
        {"wanted 292 or less", QRectF(1100, 0, 800, 600), 800, 200, {-1, 0.5 * 800 / 1092, 292}, QRectF(908, 0, 1092, 600)},
        {"wide window at the edge", QRectF(1068, 0, 932, 600), 932, 320, {0, 0.5, 320}, QRectF(1068, 0, 932, 600)},
    };
    for (const Case& c : cases) {
        // A fresh window for each row, so that no frame carries over from the row before.
        test::FrameWindow window;
        window.frame = c.frame;
        window.area = area;
        const ThirdColumnGrowth got = test::run(growForThirdColumn(window, c.appWidth, 0.5, c.wanted, 1));
        EXPECT_EQ(got.extendedBy, c.expected.extendedBy) << c.name;
        EXPECT_DOUBLE_EQ(got.listRatio, c.expected.listRatio) << c.name;
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(window.frame, c.after) << c.name;
    }
    // Closing gives back what was added, never from a maximised window.
    test::FrameWindow window;
    window.frame = QRectF(908, 0, 1092, 600);
    // Giving back 292 turns 1092 into 800, and the ratio grows by the same factor, so the list
    // stays at 0.4 * 1092 = 436.8. The left edge remains at 908; the earlier move to the left is
    // not undone.
    EXPECT_DOUBLE_EQ(test::run(shrinkAfterThirdColumn(window, 320, 1092, 292, 0.4, 1)), 0.4 * 1092 / 800);
    EXPECT_EQ(window.frame, QRectF(908, 0, 800, 600));
    window.maximized = true;
    EXPECT_EQ(test::run(shrinkAfterThirdColumn(window, 320, 800, -1, 0.4, 1)), 0.4);
    EXPECT_EQ(window.frame.width(), 800);
    window.maximized = false;
    EXPECT_EQ(test::run(shrinkAfterThirdColumn(window, 320, 932, 0, 0.4, 1)), 0.4) << "nothing was added";
    // Of the three calls above just the first changed the frame: the second met a maximised window
    // and the third had nothing to give back.
    EXPECT_EQ(window.sets, 1);
    // No work area: nothing grows, and below 932 the third column cannot show.
    test::FrameWindow blind;
    blind.frame = QRectF(0, 0, 800, 600);
    EXPECT_FALSE(test::run(canShowThirdColumn(blind, 800, 1)));
    // 932 is the sum of the least widths in the tables above, 380 for the chat, 260 for the list
    // and 292 for the third column, so from there on no growth is needed.
    EXPECT_TRUE(test::run(canShowThirdColumn(blind, 932, 1)));
    EXPECT_EQ(test::run(growForThirdColumn(blind, 800, 0.5, 320, 1)).extendedBy, 0);
    EXPECT_EQ(blind.sets, 0);
}

TEST(FolderBarTest, FolderIcons) {
    auto folder = [](FolderChatTypes include, FolderExclusions exclude = {}, std::vector<QString> chats = {}) {
        ChatFolder f;
        f.id = QStringLiteral("f1");
        f.include = include;
        f.exclude = exclude;
        f.chats = std::move(chats);
        return f;
    };
    using T = FolderChatType;
    using E = FolderExclusion;
    using G = FolderGlyph;
    struct Case {
        ChatFolder folder;
        G glyph;
    };
    // The order of the rules shows in the mixed rows: contacts with bots give the person, groups
    // with bots the plain folder. Excluding read chats gives the unread icon, but one chat added
    // by hand turns the same folder back into a plain one.
    const Case cases[] = {
        {folder({T::bots}), G::robot},
        {folder({T::contacts, T::bots}), G::person},
        {folder({T::groups, T::bots}), G::folder},
        {folder({T::groups}, {E::read}, {QStringLiteral("!a:x")}), G::folder},
        {folder({T::groups}, {E::read}), G::unreadChat},
        {folder({T::groups}, {E::muted}), G::bell},
        {folder({T::telegram}), G::paperPlane},
        {folder({T::whatsapp}), G::speechBubble},
        {folder({T::instagram}), G::camera},
        {folder({T::vantor}), G::folder},
        {folder({T::nonContacts}), G::person},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderIcon(&c.folder, true), (FolderIcon{c.glyph, true}));
        EXPECT_EQ(folderIcon(&c.folder, false), (FolderIcon{c.glyph, false}));
    }
    // No folder at all stands for the list of all chats, which the bar shows with the same icon.
    EXPECT_EQ(folderIcon(nullptr, false).glyph, G::forum);
}

// The entries give ids, titles and counts, while the icon comes from the folder with the same id:
// "f1" includes bots and gets the robot. Its filled form marks the selected id. The "all" entry
// has no title and gets the localized one.
TEST(FolderBarTest, ButtonsCountersAndActions) {
    ChatFolders folders;
    ChatFolder bots;
    bots.id = QStringLiteral("f1");
    bots.include = {FolderChatType::bots};
    folders.folders.push_back(bots);
    std::vector<QString> selectedIds;
    int edits = 0, menus = 0;
    FolderBar::Actions actions;
    actions.select = [&](const QString& id) { selectedIds.push_back(id); };
    actions.edit = [&] { ++edits; };
    actions.menu = [&] { ++menus; };
    // Declared after the counters and the list its actions write to, so the bar is destroyed
    // before them.
    FolderBar bar({{QStringLiteral("all"), {}, 0, false}, {QStringLiteral("f1"), QStringLiteral("Bots"), 120, false}},
                  folders, QStringLiteral("f1"), actions);
    bar.resize(72, 600);
    bar.show();
    auto* all = bar.findChild<FolderButton*>(QStringLiteral("folder-all"));
    auto* f1 = bar.findChild<FolderButton*>(QStringLiteral("folder-f1"));
    // The edit button is not among the entries; the bar adds it itself, without a counter.
    auto* edit = bar.findChild<FolderButton*>(QStringLiteral("folder-edit"));
    ASSERT_TRUE(all && f1 && edit);
    EXPECT_EQ(all->label(), QStringLiteral("All chats"));
    EXPECT_TRUE(all->badgeRect().isEmpty()) << "a count of 0 shows no pill";
    EXPECT_FALSE(f1->badgeRect().isEmpty());
    EXPECT_EQ(f1->badgeRect().topLeft(), kDesktopMetrics.folderButton.badgeOrigin);
    EXPECT_GT(f1->badgeRect().width(), kDesktopMetrics.folderButton.badgeHeight) << "\"120\" is wider than the least pill";
    EXPECT_EQ(f1->icon(), (FolderIcon{FolderGlyph::robot, true}));
    EXPECT_EQ(all->icon(), (FolderIcon{FolderGlyph::forum, false}));
    EXPECT_EQ(edit->label(), QStringLiteral("Edit"));
    EXPECT_TRUE(edit->badgeRect().isEmpty());
    Q_EMIT all->tapped();
    Q_EMIT edit->tapped();
    EXPECT_EQ(selectedIds, std::vector<QString>{QStringLiteral("all")});
    EXPECT_EQ(edits, 1);
}

// Text appears in the connecting state when its second flag is set, and in the waiting state even
// without flags. A width of 0 stands for the round pill without text. The first flag alone is
// enough to show the pill while connected.
TEST(DesktopConnectingTest, LayoutAndSpinner) {
    const AppLocalizations l10n = AppLocalizations::forLanguageTag(u"en");
    // Stands in for font metrics, so the widths do not depend on the installed fonts: 7.5 for each
    // unit of text and a flat 50 for the retry link.
    const ConnectingMeasure measure = [](const QString& text, bool link) { return link ? 50.0 : static_cast<double>(text.size()) * 7.5; };
    using K = DesktopConnectingKind;
    struct Case {
        ConnectingState state;
        bool visible, retry, spinning;
        double width;
        QString text;
    };
    // "Connecting..." has 13 units, so 97.5 + 36 = 133.5, rounded up to 134. "Waiting for
    // network…" has 20, since the ellipsis is a single character: 150 + 36, and 62 more for the
    // link with its spacing, makes 248.
    const Case cases[] = {
        {{K::connected, false, false}, false, false, false, 0, {}},
        {{K::connected, true, false}, true, false, false, 0, {}},
        {{K::connecting, false, false}, true, false, true, 0, {}},
        {{K::connecting, false, true}, true, false, true, 13 * 7.5 + 36 - 0.5 + 0.5, QStringLiteral("Connecting...")},
        {{K::waiting, false, false}, true, true, true, std::ceil(20 * 7.5) + 36 + 62, QStringLiteral("Waiting for network…")},
    };
    for (const Case& c : cases) {
        const ConnectingLayout got = computeConnectingLayout(c.state, l10n, measure);
        EXPECT_EQ(got.visible, c.visible);
        EXPECT_EQ(got.showRetry, c.retry);
        EXPECT_EQ(got.spinning, c.spinning);
        EXPECT_EQ(got.text, c.text);
        EXPECT_DOUBLE_EQ(got.width, std::ceil(c.width));
    }
    EXPECT_EQ(connectingKindOf(std::nullopt), K::connected);
    EXPECT_EQ(connectingKindOf(ConnectionStatus::updating), K::connected);
    EXPECT_EQ(connectingKindOf(ConnectionStatus::waitingForNetwork), K::waiting);
    // The arc: short, growing, long, shrinking.
    EXPECT_EQ(connectingRadialArc(0).length, 360);
    // 2340 is halfway between the shortest arc, 360, and the longest, 4320. It is passed once
    // while growing and once more, at 2500, while shrinking.
    EXPECT_EQ(connectingRadialArc(1000).length, 2340);
    EXPECT_EQ(connectingRadialArc(1800).length, 4320);
    EXPECT_EQ(connectingRadialArc(2500).length, 2340);
    EXPECT_DOUBLE_EQ(connectingRadialArc(0).start, 360 - 360);
}

// Plays both the chat service and its session by handing itself out as the session. The feed is
// public so that a test can emit a status directly.
class StatusService final : public NotBuiltSession, public NotBuiltChatService {
public:
    StatusService() {
        Answers answers;
        answers.session = this;
        answerWith(answers);
    }
    Feed<ConnectionStatus>& connectionStatus() override { return status; }
    Feed<ConnectionStatus> status;
};

// The status arrives at 0, so the pill is still hidden at 1.5 s and visible at 3.1 s. The grace
// runs on the fake clock, which is why no real waiting is needed.
TEST(DesktopConnectingTest, AStartingConnectionIsHeldForItsGrace) {
    auto service = std::make_shared<StatusService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* pill = new DesktopConnecting(connectingUsesOf(scope.container()));
    scope.setChild(pill);
    scope.show();
    service->status.emit(ConnectionStatus::connecting);
    clock->advance(1500ms);
    EXPECT_FALSE(pill->shownLayout().visible) << "held before 3 s";
    clock->advance(1600ms);
    EXPECT_TRUE(pill->shownLayout().visible) << "shown once the grace is over";
    EXPECT_TRUE(pill->shownLayout().spinning);
    EXPECT_EQ(pill->shownLayout().width, 0) << "a round pill, no text";
    pill->setHover(true);
    EXPECT_EQ(pill->shownLayout().text, QStringLiteral("Connecting..."));
    pill->setHover(false);
    // Switching to waiting takes effect without moving the clock, and the retry link comes with
    // it.
    service->status.emit(ConnectionStatus::waitingForNetwork);
    EXPECT_TRUE(pill->shownLayout().showRetry);
    EXPECT_FALSE(pill->partRect(QStringLiteral("desktop-connecting-proxy-off")).isEmpty());
    service->status.emit(ConnectionStatus::connected);
    EXPECT_FALSE(pill->shownLayout().visible);
    // The layout turns invisible as soon as the status changes, but the pill still has to slide
    // out. 500 ms completes that, and only then are the visibility and the size hint checked.
    clock->advance(500ms);
    EXPECT_EQ(pill->visibility(), 0);
    EXPECT_TRUE(pill->sizeHint().isEmpty()) << "hidden, it takes no space";
}

// The connection succeeds at 2 s, inside the grace. The clock then runs on to 7 s, so a grace
// timer that outlived the status would bring up the pill and fail the test.
TEST(DesktopConnectingTest, ConnectedWithinTheGraceShowsNothing) {
    auto service = std::make_shared<StatusService>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* pill = new DesktopConnecting(connectingUsesOf(scope.container()));
    scope.setChild(pill);
    service->status.emit(ConnectionStatus::connecting);
    clock->advance(2000ms);
    service->status.emit(ConnectionStatus::connected);
    clock->advance(5000ms);
    EXPECT_FALSE(pill->shownLayout().visible);
    // Waiting is never held.
    service->status.emit(ConnectionStatus::waitingForNetwork);
    EXPECT_TRUE(pill->shownLayout().visible);
}

// A router whose state the test sets by hand and which counts the checks asked of it. The second
// entry carries an address and the first does not, which decides whether choosing it by hand shows
// the shield.
class CountingRouter final : public EntryRouter {
public:
    std::vector<ServerEntry> entries() const override { return list; }
    EntryRouterState state() const override { return now; }
    QCoro::Task<void> check() override {
        ++checks;
        co_return;
    }
    void set(EntryRouterState s) {
        // The new state is stored before the listeners are told, as they read it back through
        // state().
        now = std::move(s);
        notifyChanged();
    }
    std::vector<ServerEntry> list{ServerEntry{QStringLiteral("direct")},
                                  ServerEntry{QStringLiteral("relay"), QStringLiteral("10.0.0.1")}};
    EntryRouterState now;
    int checks = 0;
};

TEST(DesktopConnectingTest, TheShieldRetryAndTheConnectionScreen) {
    auto service = std::make_shared<StatusService>();
    auto clock = std::make_shared<test::FakeClock>();
    auto router = std::make_shared<CountingRouter>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         entryRouterProvider.overrideWithValue(std::shared_ptr<EntryRouter>(router))}};
    // The pane and the pill share this parent because the scope takes a single child.
    auto* box = new QWidget;
    scope.setChild(box);
    auto* pane = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()), box);
    auto* pill = new DesktopConnecting(connectingUsesOf(scope.container()), box);
    // Makes the pane the place where pages open, so the connection screen can later be counted on
    // its stack.
    scope.container().notifier(chatPaneActiveProvider)->set(true, pane);
    scope.resize(800, 600);
    scope.show();
    service->status.emit(ConnectionStatus::connected);
    EXPECT_FALSE(pill->shownLayout().visible) << "connected on the automatic entry: nothing";

    // A relay chosen by hand: a round pill with the filled shield, no spinner.
    router->set(EntryRouterState{QStringLiteral("relay"), QStringLiteral("relay"), {}, false, true});
    EXPECT_TRUE(pill->shownLayout().visible);
    EXPECT_FALSE(pill->shownLayout().spinning);
    // Gives the animation time to finish, so that the size and the parts are measured at rest.
    clock->advance(200ms);
    const DesktopConnectingMetrics& cm = kDesktopMetrics.connecting;
    const int boxSide = int(2 * cm.margin + cm.pill);
    EXPECT_EQ(pill->size(), QSize(boxSide, boxSide));
    EXPECT_EQ(pill->partRect(QStringLiteral("desktop-connecting")), QRectF(cm.margin, cm.margin, cm.pill, cm.pill))
        << "the round pill with the margin on every side";
    EXPECT_FALSE(pill->partRect(QStringLiteral("desktop-connecting-proxy-on")).isEmpty());
    EXPECT_TRUE(pill->partRect(QStringLiteral("desktop-connecting-radial")).isEmpty());
    // The direct entry chosen by hand has no address: no shield of its own.
    router->set(EntryRouterState{QStringLiteral("direct"), QStringLiteral("direct"), {}, false, true});
    // The shield is judged by the entry's address and not by the choice itself, so with the
    // service connected there is nothing left to show.
    EXPECT_FALSE(pill->state().proxy);
    EXPECT_FALSE(pill->shownLayout().visible) << "it slides away with its old content";

    service->status.emit(ConnectionStatus::waitingForNetwork);
    clock->advance(200ms);
    const QRectF retry = pill->partRect(QStringLiteral("desktop-connecting-retry"));
    // An empty rectangle would send the click to a meaningless point, so the test stops here if
    // the link is not there.
    ASSERT_FALSE(retry.isEmpty());
    QTest::mouseClick(pill, Qt::LeftButton, {}, retry.center().toPoint());
    EXPECT_EQ(router->checks, 1);
    EXPECT_EQ(pane->pages()->count(), 1) << "the retry link does not open the connection screen";
    // This point lies outside the retry link, so the click opens the connection screen and the
    // number of checks stays at 1.
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(20, 22));
    EXPECT_EQ(router->checks, 1);
    ASSERT_EQ(pane->pages()->count(), 2);
    EXPECT_EQ(pane->pages()->top()->objectName(), QStringLiteral("connection-screen"));
}

// The factory builds plain widgets named after the room, so the top page tells which chat is open.
// The placeholder stays at the bottom of the stack, and opening a chat or a section replaces the
// page above it: the count stays at 2 instead of growing.
TEST(ChatPaneTest, OpeningReplacingSectionsAndClosing) {
    ProviderScope scope{{chatScreenFactoryProvider.overrideWithValue(
        [](const QString& roomId, const std::optional<QString>&, QWidget* parent) -> QWidget* {
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("chat-") + roomId);
            return page;
        })}};
    auto* pane = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()));
    scope.setChild(pane);
    ProviderContainer& container = scope.container();
    container.notifier(chatPaneActiveProvider)->set(true, pane);
    PageStack& pages = *pane->pages();
    EXPECT_EQ(pages.count(), 1) << "the placeholder";
    EXPECT_NE(pane->findChild<QWidget*>(QStringLiteral("no-chat")), nullptr);

    openChat(pane, container, QStringLiteral("a"), QStringLiteral("A"));
    ASSERT_EQ(pages.count(), 2);
    QWidget* first = pages.top();
    EXPECT_EQ(first->objectName(), QStringLiteral("chat-a"));
    openChat(pane, container, QStringLiteral("a"), QStringLiteral("other title"));
    // Comparing the pointers proves that the page was kept; a rebuilt page would have the same
    // name. The different title does not cause a rebuild either.
    EXPECT_EQ(pages.top(), first) << "the open chat is left untouched";
    openChat(pane, container, QStringLiteral("b"));
    EXPECT_EQ(pages.count(), 2) << "B replaces A";
    EXPECT_EQ(pages.top()->objectName(), QStringLiteral("chat-b"));

    openSection(pane, container, [](QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setObjectName(QStringLiteral("section"));
        return page;
    });
    EXPECT_FALSE(container.read(chatPaneProvider)) << "a section closes the chat";
    EXPECT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.top()->objectName(), QStringLiteral("section"));

    openChat(pane, container, QStringLiteral("c"));
    EXPECT_EQ(pages.count(), 2);
    // A chat screen that pops itself clears the shared value.
    EXPECT_TRUE(PageStack::popPageOf(pages.top()));
    // The pop goes through the page itself and not through the pane, yet the shared value has to
    // follow, or the same chat would still count as open.
    EXPECT_EQ(pages.count(), 1);
    EXPECT_FALSE(container.read(chatPaneProvider));

    // Without an active pane the chat is pushed on the nearest stack.
    container.notifier(chatPaneActiveProvider)->set(false, nullptr);
    // A separate stack with the calling widget as its first page. With no active pane, openChat
    // starts from that widget, and the new page lands here with the room id as its argument.
    PageStack root;
    auto* from = new QWidget;
    root.push(from, QStringLiteral("home"));
    openChat(from, container, QStringLiteral("d"));
    EXPECT_EQ(root.count(), 2);
    EXPECT_EQ(root.argumentAt(1), QStringLiteral("d"));
    EXPECT_FALSE(container.read(chatPaneProvider)) << "the pane's value is untouched";
}

} // namespace tolm::desktop_home_rig
