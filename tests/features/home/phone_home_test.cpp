/*
 * Checks the phone home screen, from its layout arithmetic up to a live widget. The arithmetic
 * tests feed tables of numbers to free functions for cell widths, cell selection and page offsets.
 * The widget tests put a HomeScreen into a ProviderScope that swaps in a fake clock and either a
 * fake chat service or a fake chat list. Chat rows enter through a feed the test holds, and slides
 * and scrolls move when the test advances the clock. The other tabs are built as the event loop
 * runs, except that selecting one builds it on the spot.
 */
#include "features/chat/bubble_shape.h"
#include "features/home/home_page.h"
#include "features/home/home_screen.h"

#include "features/desktop/desktop_home.h"

#include "support/not_built.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "widgets/provider_scope.h"
#include "support/idle_loop.h"
#include "widgets/theme/home_metrics.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tolm::phone_home_rig {

using namespace std::chrono_literals;

TEST(BottomBarCellsTest, CellsShareTheRoomOfTheScreen) {
    // The room stops growing at 320, so 360 and 400 give the same answer. A 300 pixel screen stays
    // below that and keeps 276, 24 less than its width.
    EXPECT_EQ(tabCellsAvailable(360), 320);
    EXPECT_EQ(tabCellsAvailable(400), 320);
    EXPECT_EQ(tabCellsAvailable(300), 276);

    struct Case {
        const char* name;
        std::array<double, 4> labelsAt12;
        double available;
        TabCells expected;
    };
    // At the first level a cell is its label plus 32: 62, 82, 77 and 67 make 288. The spare 32
    // goes in thirds to the cells other than the widest, and each width is rounded by itself, so
    // 62 + 10.67 gives 73. The second level adds 16 instead, so 46, 66, 61 and 51 make 224 and the
    // spare 52 gives 13 to each of the four.
    const Case cases[] = {
        // The first level fits (288); 32 shared by the three narrow cells.
        {"first level", {30, 50, 45, 35}, 320, {{73, 82, 88, 78}, 12}},
        // 288 > 276: the second level (224); all cells narrow share 52.
        {"second level", {30, 50, 45, 35}, 276, {{59, 79, 74, 64}, 12}},
        // Nothing fits: the third level shrunk in proportion, the font stays 10.
        {"shrunk", {100, 100, 100, 100}, 320, {{80, 80, 80, 80}, 10}},
        {"exact", {64, 64, 64, 64}, 384, {{96, 96, 96, 96}, 12}},
    };
    for (const Case& c : cases) {
        // The layout asks for label widths at a font size of its choosing, so the widths at 12 are
        // scaled in proportion. A label of 100 is 83.3 wide at size 10, and four of those exceed
        // 320 even without padding.
        const auto measure = [&](double size) {
            std::array<double, 4> widths{};
            for (std::size_t i = 0; i < 4; ++i) widths[i] = c.labelsAt12[i] * size / 12;
            return widths;
        };
        EXPECT_EQ(layoutTabCells(measure, c.available), c.expected) << c.name;
    }
}

TEST(BottomBarCellsTest, SelectionFollowsTheSlide) {
    struct Case {
        int index, current;
        std::optional<int> previous;
        double progress, expected;
    };
    // With no previous tab, or one equal to the current, nothing slides and the current cell is
    // fully selected at any progress. In a slide from 0 to 2 at 0.3 the arriving cell has 0.3, the
    // leaving one 0.7, and cell 1 between them stays at 0.
    const Case cases[] = {
        {0, 0, std::nullopt, 0.3, 1}, {1, 0, std::nullopt, 0.3, 0}, {2, 2, 2, 0.3, 1},
        {2, 2, 0, 0.3, 0.3},          {0, 2, 0, 0.3, 0.7},          {1, 2, 0, 0.3, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cellSelection(c.index, c.current, c.previous, c.progress), c.expected) << c.index;
}

TEST(HomeSlideTest, PagesMoveTogetherInWholeDevicePixels) {
    using T = HomeTab;
    struct Case {
        T tab, current;
        std::optional<T> previous;
        double progress;
        bool rtl;
        double expected;
    };
    // The two pages of a slide stay one page width, 390, apart: at 0.5 one stands at 195 and the
    // other at -195. Right to left flips the sign. A tab outside the slide, or a slide without a
    // previous tab, gives 0.
    const Case cases[] = {
        {T::settings, T::settings, T::chats, 0, false, 390},   // enters from the right
        {T::chats, T::settings, T::chats, 0, false, 0},
        {T::settings, T::settings, T::chats, 0.5, false, 195},
        {T::chats, T::settings, T::chats, 0.5, false, -195},
        {T::settings, T::settings, T::chats, 1, false, 0},
        {T::chats, T::settings, T::chats, 1, false, -390},
        {T::chats, T::chats, T::settings, 0, false, -390},  // going back enters from the left
        {T::settings, T::settings, T::chats, 0.5, true, -195},
        {T::contacts, T::settings, T::chats, 0.5, false, 0},
        {T::settings, T::settings, std::nullopt, 0.5, false, 0},
        // 0.3 of 780 device pixels: 234, so 273 logical left.
        {T::settings, T::settings, T::chats, 0.3, false, 273},
    };
    // 390 is the page width in logical pixels and 2 the device pixel ratio. Progress acts linearly
    // here, 0.5 being exactly half the width, so easing has to be applied before the call.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(slideOffset(c.tab, c.current, c.previous, c.progress, 390, 2, c.rtl), c.expected)
            << homeTabKey(c.tab).toStdString() << " at " << c.progress;
    // The curve is not 1 - (1 - t)^5: that gives 0.96875 at one half, further from 0.966 than the
    // 0.001 allowed. The ends are compared exactly, so a slide starts and stops without a
    // remainder.
    EXPECT_NEAR(bubble::easeOutQuint(0.5), 0.966, 0.001);
    EXPECT_EQ(bubble::easeOutQuint(0), 0);
    EXPECT_EQ(bubble::easeOutQuint(1), 1);
}

// Answers for the session and the chat list with the object itself. Its one feed is public, so a
// test emits into the same feed that the home watches.
class ListService final : public NotBuiltSession, public NotBuiltChatList, public NotBuiltChatService {
public:
    ListService() {
        Answers answers;
        answers.session = this;
        answers.chatList = this;
        answerWith(answers);
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
    std::shared_ptr<ChatRowsFeed> feed = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
};

ChatSummaryPtr chat(const char* id, std::int64_t unread, bool muted = false) {
    auto c = std::make_shared<ChatSummary>();
    c->id = QString::fromLatin1(id);
    c->title = c->id;
    c->unreadCount = unread;
    c->isMuted = muted;
    return c;
}

// Members are initialised in the order they are declared, and the order matters: the scope takes
// the service and the clock, and the home needs the scope's container. The geometry checks count
// with the 390 by 844 size.
struct Rig {
    std::shared_ptr<ListService> service = std::make_shared<ListService>();
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    HomeScreen* home = new HomeScreen(homeUsesOf(scope.container(), service));
    Rig() {
        scope.setChild(home);
        scope.resize(390, 844);
        scope.show();
    }
};

TEST(PhoneHomeTest, TabsAreBuiltOnePerFrameAfterTheFirst) {
    Rig rig;
    EXPECT_EQ(rig.home->built(), std::set<HomeTab>{HomeTab::chats}) << "right after start only the chats page exists";
    EXPECT_NE(rig.home->page(HomeTab::chats), nullptr);
    ASSERT_TRUE(test::runUntilIdle());  // the frames that build the other tabs
    EXPECT_EQ(rig.home->built().size(), 4u);
    EXPECT_EQ(rig.home->current(), HomeTab::chats) << "without a visible change";
    EXPECT_TRUE(rig.home->page(HomeTab::chats)->isVisible());
    EXPECT_FALSE(rig.home->page(HomeTab::profile)->isVisible()) << "off stage once warm";
}

TEST(PhoneHomeTest, APageBuiltAheadIsNeverDrawnOverTheShownOne) {
    Rig rig;
    bool warmed = false;
    // Events are handled turn by turn to catch a page while it is being warmed up; running until
    // idle would pass over that state. Twenty turns have to be enough for the four tabs, which the
    // size check after the loop confirms.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
        for (HomeTab tab : kHomeTabs) {
            QWidget* page = rig.home->page(tab);
            if (tab == rig.home->current() || !page || !page->isVisible()) continue;
            warmed = true;
            EXPECT_FALSE(page->geometry().intersects(rig.home->rect())) << homeTabKey(tab).toStdString();
        }
    }
    EXPECT_TRUE(warmed) << "the other pages are shown once to be laid out";
    EXPECT_EQ(rig.home->built().size(), kHomeTabs.size());
}

TEST(PhoneHomeTest, SlidesBackAndTheSearch) {
    Rig rig;
    rig.home->select(HomeTab::settings, true);
    EXPECT_EQ(rig.home->current(), HomeTab::settings);
    EXPECT_EQ(rig.home->previous(), HomeTab::chats);
    EXPECT_NE(rig.home->page(HomeTab::settings), nullptr) << "a selected tab is built at once";
    rig.home->select(HomeTab::contacts, true);
    EXPECT_EQ(rig.home->current(), HomeTab::settings) << "a bar tap during a slide does nothing";
    rig.clock->advance(400ms);
    EXPECT_FALSE(rig.home->previous()) << "the slide ends after 320 ms";

    // The result of back() says whether to leave the screen: false means the press was used up by
    // going to chats. The clock is advanced before the second press so that it meets a settled
    // chats tab and not a running slide.
    EXPECT_FALSE(rig.home->back()) << "back on settings goes to chats";
    EXPECT_EQ(rig.home->current(), HomeTab::chats);
    rig.clock->advance(400ms);
    EXPECT_TRUE(rig.home->back()) << "back on chats leaves the screen";

    rig.home->setSearching(true);
    rig.clock->advance(500ms);
    EXPECT_FALSE(rig.home->bar()->isVisible()) << "the search hides the bar";
    rig.home->openProfile();
    EXPECT_FALSE(rig.home->searching()) << "another tab closes the search";
    rig.clock->advance(500ms);
    EXPECT_TRUE(rig.home->bar()->isVisible());
    EXPECT_EQ(rig.home->current(), HomeTab::profile);
}

TEST(PhoneHomeTest, TappingTheCurrentCellScrollsItsListToTheTop) {
    Rig rig;
    ChatRows rows;
    // constData() points into a temporary that lives until the end of the statement, which is long
    // enough because chat() copies the text into a QString.
    for (int i = 0; i < 60; ++i) rows.push_back(chat(QByteArray::number(i).constData(), 0));
    rig.service->feed->emit(rows);
    auto* area = rig.home->page(HomeTab::chats)->findChild<QAbstractScrollArea*>();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 1000);
    rig.home->select(HomeTab::chats, true);
    rig.clock->advance(150ms);
    const int halfway = bar->value();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, bar->maximum()) << "it moves over 300 ms";
    rig.home->select(HomeTab::chats, true);  // again: the scroll starts over from here
    // This is 350 ms after the first tap, when the first 300 ms scroll would have reached the top.
    // The list is still below it because the second tap restarted the time; another 200 ms
    // completes the new scroll.
    rig.clock->advance(200ms);
    EXPECT_GT(bar->value(), 0);
    rig.clock->advance(200ms);
    EXPECT_EQ(bar->value(), 0);
}

TEST(PhoneHomeTest, TheBadgeCountsUnreadUnmutedChats) {
    Rig rig;
    EXPECT_EQ(rig.home->bar()->unread(), 0) << "a list still loading counts as empty";
    EXPECT_TRUE(rig.home->bar()->partRect(QStringLiteral("nav-badge")).isEmpty());
    // The badge counts chats and not messages: a and d give one each, although they hold four
    // unread messages together. b has nothing unread and c is muted, so the answer is 2.
    rig.service->feed->emit({chat("a", 3), chat("b", 0), chat("c", 5, true), chat("d", 1)});
    EXPECT_EQ(rig.home->bar()->unread(), 2);
    const QRectF badge = rig.home->bar()->partRect(QStringLiteral("nav-badge"));
    const QRectF cell = rig.home->bar()->partRect(QStringLiteral("nav-chats"));
    ASSERT_FALSE(badge.isEmpty());
    EXPECT_DOUBLE_EQ(badge.center().x(), cell.left() + cell.width() / 2 + kHomeMetrics.navBadgeShift);
    EXPECT_DOUBLE_EQ(badge.center().y(), cell.top() + kHomeMetrics.navBadgeDrop);
    rig.service->feed->emitError(std::make_exception_ptr(std::runtime_error("sync")));
    EXPECT_EQ(rig.home->bar()->unread(), 0) << "a failed list counts as empty";
    // The bar is centred, 8 pixels above the bottom, total + 8 wide.
    const QRect bar = rig.home->bar()->geometry();
    EXPECT_EQ(bar.width(), rig.home->bar()->cells().total() + 2 * int(kHomeMetrics.barPadding));
    EXPECT_EQ(bar.height(), kHomeMetrics.barHeight);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to get
    // the edge: 836 on a screen 844 high.
    EXPECT_EQ(bar.bottom() + 1, 844 - 8);
}

TEST(PhoneHomeTest, TheChatListSearchesAndOpensTheProfileThroughItsHost) {
    // Declared before the scope so that it outlives the factory lambda, which stores the address
    // of the given host here. The test then calls the host the way a chat list would.
    ChatListHost* host = nullptr;
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                         chatListFactoryProvider.overrideWithValue(
                             [&host](ProviderContainer&, ChatListHost& given, QWidget* parent) -> QWidget* {
                                 host = &given;
                                 return new QWidget(parent);
                             })}};
    auto* home = new HomeScreen(homeUsesOf(scope.container(), nullptr));
    scope.setChild(home);
    scope.resize(390, 844);
    scope.show();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->desktop);
    EXPECT_FALSE(host->folderRail());
    host->setSearching(true);
    EXPECT_TRUE(home->searching());
    clock->advance(500ms);
    EXPECT_FALSE(home->bar()->isVisible());
    host->onProfile();
    EXPECT_EQ(home->current(), HomeTab::profile);
    EXPECT_FALSE(home->searching());
}

// The chats page's header carries the own avatar, and a tap on it takes the
// home to its profile tab.
TEST(PhoneHomeTest, TheChatListHeadersAvatarOpensTheProfileTab) {
    // ListService answers no profile, so this service adds one. The profile feed is built with a
    // value in it, and the header can show the avatar right after show(), without an emit or a
    // turn of the event loop.
    class WithProfile final : public NotBuiltSession,
                              public NotBuiltChatList,
                              public NotBuiltProfile,
                              public NotBuiltChatService {
    public:
        WithProfile() {
            Answers answers;
            answers.session = this;
            answers.chatList = this;
            answers.profile = this;
            answerWith(answers);
        }
        std::shared_ptr<ChatRowsFeed> watchChats() override { return feed; }
        FeedPtr<UserProfile> watchOwnProfile() override { return own; }
        std::shared_ptr<ChatRowsFeed> feed =
            std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
        FeedPtr<UserProfile> own = std::make_shared<Feed<UserProfile>>(
            UserProfile{QStringLiteral("@me:hs"), QStringLiteral("Mira"), std::nullopt, QString()});
    };
    auto service = std::make_shared<WithProfile>();
    auto clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    auto* home = new HomeScreen(homeUsesOf(scope.container(), service));
    scope.setChild(home);
    scope.resize(390, 844);
    scope.show();
    auto* avatar = home->findChild<QAbstractButton*>(QStringLiteral("header-avatar"));
    ASSERT_NE(avatar, nullptr) << "the chats page's header shows the own avatar";
    EXPECT_TRUE(avatar->isVisible());
    avatar->click();
    EXPECT_EQ(home->current(), HomeTab::profile);
}

} // namespace tolm::phone_home_rig
