// The new message screen over a fake chat service: "New group" above the
// contacts only once there is a way to make one, people found by the search
// (the official bot hidden), one pick opening at a time, a failed pick
// leaving the page for another try, and the page opened as a section.

#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/new_message_screen.h"

#include "app/section_openers.h"
#include "features/groups/new_group_screens.h"

#include "support/settle.h"
#include "support/named_chat_page.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "widgets/chat_pane.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollBar>
#include <deque>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::new_message {

using namespace tolm::chatlist;

QString q(const char* s) { return QString::fromUtf8(s); }

// One fake answers both the search and the start of a direct chat. The search ignores its query
// and returns answer as it stands, so whatever is missing from the rows was dropped by the page.
// hold and fail steer startDirectChat.
struct People : NotBuiltChatList {
    std::vector<Person> answer;
    std::vector<QString> started;
    bool hold = false;
    std::deque<Gate> held;
    std::optional<ChatError> fail;
    QCoro::Task<std::vector<Person>> searchPeople(QString) override {
        std::vector<Person> copy = answer;
        co_return copy;
    }
    QCoro::Task<QString> startDirectChat(QString userId) override {
        // The id is noted before the call can wait or fail, so started also counts tries that did
        // not finish.
        started.push_back(userId);
        if (hold) {
            Gate gate;
            // The gate is stored before the wait, or the test would have nothing to open. held
            // keeps a copy, and opening that copy resumes this call, so copies of a Gate share
            // their state.
            held.push_back(gate);
            co_await gate;
        }
        // fail is read after the gate, so it can still be set while a call is held.
        if (fail) throw ChatException(*fail);
        co_return QStringLiteral("!dm:hs");
    }
};
struct Names : NotBuiltContact {
    FeedPtr<std::map<QString, ContactName>> feed = std::make_shared<Feed<std::map<QString, ContactName>>>(
        std::map<QString, ContactName>{{q("@ann:hs"), {q("Ann"), q("Lee")}}});
    FeedPtr<std::map<QString, ContactName>> watchContactNames() override { return feed; }
};
// The service keeps the addresses of the two fakes, so they must outlive it; the fixtures declare
// them before it for that reason.
struct Service : NotBuiltChatService {
    Service(People& p, Names& n) {
        Answers a;
        a.chatList = &p;
        a.contacts = &n;
        answerWith(a);
    }
};

// make() builds the page from a container whose chat service is the fake and whose official bot id
// is known. Tests may change people after that, since its fields are read when a call is made.
class NewMessageTest : public ::testing::Test {
protected:
    NewMessageScreen& make() {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            serviceAccountsProvider.overrideWithValue(ids)});
        screen = new NewMessageScreen(newMessageUsesOf(scope->container()));
        scope->setChild(screen);
        scope->resize(390, 700);
        scope->show();
        return *screen;
    }
    People people;
    Names names;
    std::shared_ptr<Service> service = std::make_shared<Service>(people, names);
    std::unique_ptr<ProviderScope> scope;
    NewMessageScreen* screen = nullptr;
};

TEST_F(NewMessageTest, NewGroupStandsAboveTheContactsAndTheSearchHidesTheBot) {
    auto& s = make();
    // No new groups yet: the first row is the first contact.
    EXPECT_FALSE(s.rows()->showsNewGroup());
    QSignalSpy opened(&s, &NewMessageScreen::openChatRequested);
    // No events need processing after this click: with hold off the fake never waits, so the pick
    // has run to its end when mouseClick returns.
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, s.rows()->rowRect(0).center().toPoint());
    EXPECT_EQ(people.started, std::vector<QString>{q("@ann:hs")});
    EXPECT_EQ(opened.size(), 1);

    int groups = 0;
    // Setting the action puts "New group" at row 0 and moves Ann to row 1. people() still lists
    // contacts alone, so its size stays 1.
    s.rows()->setNewGroupAction([&groups] { ++groups; });
    EXPECT_TRUE(s.rows()->showsNewGroup());
    ASSERT_EQ(s.rows()->people().size(), 1u);
    EXPECT_EQ(s.rows()->people()[0].name, q("Ann Lee"));
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, s.rows()->rowRect(0).center().toPoint());
    EXPECT_EQ(groups, 1);

    // The fake returns the bot first and Bob second. The bot goes because its id equals
    // officialBot, not because its name fails to match "b".
    people.answer = {Person{q("@vantor=bot:hs"), q("Vantor"), {}, {}}, Person{q("@bob:hs"), q("Bob"), {}, q("bob")}};
    s.setQuery(q("b"));
    // The search result is not there when setQuery returns, so the queued work has to run before
    // the rows are read.
    QCoreApplication::processEvents();
    // The action is still set, but search results come without the "New group" row.
    EXPECT_FALSE(s.rows()->showsNewGroup());
    ASSERT_EQ(s.rows()->people().size(), 1u);
    EXPECT_EQ(s.rows()->people()[0].mxid, q("@bob:hs"));
}

// The people rows grow with the interface scale, their two lines apart, and
// follow a change of it: the rows' boxes, the scroll range and the taps.
TEST(PeopleRowsTest, TheRowsFollowTheInterfaceScale) {
    ThemeScope scope(Theme::light(false));
    auto* rows = new PeopleRows(&scope);
    std::vector<Person> people;
    for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve"})
        people.push_back(Person{QStringLiteral("@%1:hs").arg(QLatin1String(name)), QLatin1String(name), {}, {}});
    // With false there is no "New group" row, so row numbers match the people: 0 is Ann and 2 is
    // Cy.
    rows->setRows(false, people);
    rows->resize(390, 200);
    std::vector<QString> tapped;
    QObject::connect(rows, &PeopleRows::personTapped, rows, [&tapped](const Person& p) { tapped.push_back(p.name); });
    // Going back to 1.0 at the end shows that nothing piles up: each theme is scaled from a fresh
    // light one, so 1.0 after 1.5 gives the plain row height again.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(false), k));
        const double height = kChatListMetrics.newMessage.rowHeight * k;
        EXPECT_DOUBLE_EQ(rows->rowRect(1).top(), height);
        EXPECT_DOUBLE_EQ(rows->rowRect(1).height(), height);
        const Theme& theme = scope.theme();
        // The row must hold both text lines and 20 scaled units besides; the 0.01 forgives
        // floating-point rounding.
        EXPECT_GE(height, theme.text.rowTitle.lineHeight() + theme.text.rowSubtitle.lineHeight() + 20 * k - 0.01)
            << "the name and the handle do not overlap";
        // The content height is rounded up, so with a fractional row height the last part of the
        // fifth row can still be scrolled into view.
        EXPECT_EQ(rows->verticalScrollBar()->maximum(),
                  int(std::ceil(5 * height)) - rows->viewport()->height());
        tapped.clear();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->rowRect(2).center().toPoint());
        EXPECT_EQ(tapped, std::vector<QString>{QStringLiteral("Cy")});
    }
}

TEST_F(NewMessageTest, OnePickOpensAtATime) {
    auto& s = make();
    QSignalSpy opened(&s, &NewMessageScreen::openChatRequested);
    people.hold = true;
    s.open(Person{q("@ann:hs"), q("Ann Lee"), {}, {}});
    // The first pick is still waiting at its gate, so this one is dropped and not queued: started
    // holds Ann alone, even after the gate opens.
    s.open(Person{q("@bob:hs"), q("Bob"), {}, {}});
    EXPECT_EQ(people.started, std::vector<QString>{q("@ann:hs")});
    EXPECT_TRUE(s.busy());
    // Opening the gate resumes the pick inside this call, which is why the signal can be checked
    // on the next line.
    people.held.front().open();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), q("!dm:hs"));
    // The title comes from the picked person, as the service answers with nothing but the room id.
    EXPECT_EQ(opened.at(0).at(1).toString(), q("Ann Lee"));
    EXPECT_FALSE(s.busy());
}

TEST_F(NewMessageTest, AFailedPickLeavesThePageForAnotherTry) {
    auto& s = make();
    QSignalSpy opened(&s, &NewMessageScreen::openChatRequested);
    people.fail = ChatError::userNotFound;
    QTest::mouseClick(s.rows()->viewport(), Qt::LeftButton, {}, s.rows()->rowRect(0).center().toPoint());
    EXPECT_EQ(people.started.size(), 1u);
    EXPECT_EQ(opened.size(), 0);
    // busy must be cleared on failure too, or the second try would be dropped like a second pick
    // made during a running one.
    EXPECT_FALSE(s.busy());
    people.fail.reset();
    s.open(Person{q("@ann:hs"), q("Ann Lee"), {}, {}});
    EXPECT_EQ(opened.size(), 1);
}

using test::settle;

// The page is opened here through openNewMessage, which finds its place from the home widget. The
// stack starts with home alone, so a count of 1 means that the page has left, and 2 means one page
// over home.
class NewMessageSectionTest : public ::testing::Test {
protected:
    NewMessageSectionTest() {
        scope.setChild(stack);
        stack->push(home, QStringLiteral("home"));
        scope.resize(600, 700);
        scope.show();
    }
    // Null stands for two cases, an empty stack and some other page on top, since qobject_cast
    // gives null for a different type.
    NewMessageScreen* shown(PageStack& pages) const {
        return pages.top() ? qobject_cast<NewMessageScreen*>(pages.top()) : nullptr;
    }
    People people;
    Names names;
    std::shared_ptr<Service> service = std::make_shared<Service>(people, names);
    ProviderScope scope{{chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
                         chatScreenFactoryProvider.overrideWithValue(namedChatPage()),
                         sectionOpenersOverride()}};
    PageStack* stack = new PageStack;
    QWidget* home = new QWidget;
};

// Over a page stack (no desktop pane): back leaves the page, and a picked
// person's chat takes its place, so back from the chat leads to the list.
TEST_F(NewMessageSectionTest, OverAPageStackBackLeavesAndAPickTakesItsPlace) {
    openNewMessage(home, scope.container());
    NewMessageScreen* page = shown(*stack);
    ASSERT_NE(page, nullptr);
    auto* back = page->findChild<QAbstractButton*>(q("new-message-back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(stack->count(), 1);

    openNewMessage(home, scope.container());
    // The page has to be fetched again after each opening, because the earlier pointer is to one
    // that has left the stack.
    page = shown(*stack);
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_Escape);
    settle();
    EXPECT_EQ(stack->count(), 1) << "Escape leaves too";

    openNewMessage(home, scope.container());
    page = shown(*stack);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->rows()->showsNewGroup()) << "the section offers a new group first";
    // "New group" holds row 0 here, so Ann, the single contact, is row 1.
    QTest::mouseClick(page->rows()->viewport(), Qt::LeftButton, {}, page->rows()->rowRect(1).center().toPoint());
    settle();
    // Home and the chat make 2; had the chat been put on top of the page, there would be 3.
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->nameAt(1), q("chat"));
    EXPECT_EQ(stack->argumentAt(1), q("!dm:hs"));
}

// "New group" replaces the page with the new group's member picker.
TEST_F(NewMessageSectionTest, NewGroupTakesThePagesPlace) {
    openNewMessage(home, scope.container());
    NewMessageScreen* page = shown(*stack);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->rows()->viewport(), Qt::LeftButton, {}, page->rows()->rowRect(0).center().toPoint());
    settle();
    ASSERT_EQ(stack->count(), 2);
    EXPECT_NE(qobject_cast<NewGroupMembersScreen*>(stack->top()), nullptr);
    // Row 0 must not be taken for a contact, so no direct chat was started.
    EXPECT_TRUE(people.started.empty());
}

// With a desktop pane the page opens in it, and the chat replaces it there.
TEST_F(NewMessageSectionTest, InTheDesktopPaneThePickedChatReplacesThePage) {
    auto* pane = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()), home);
    pane->resize(600, 700);
    // The pane is announced before the page is opened, because openNewMessage chooses between the
    // pane and the stack at that moment.
    scope.container().notifier(chatPaneActiveProvider)->set(true, pane);
    openNewMessage(home, scope.container());
    EXPECT_EQ(stack->count(), 1) << "nothing over the home";
    NewMessageScreen* page = shown(*pane->pages());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->rows()->viewport(), Qt::LeftButton, {}, page->rows()->rowRect(1).center().toPoint());
    settle();
    const auto open = scope.container().read(chatPaneProvider);
    ASSERT_TRUE(open);
    // The provider names the open chat by the room id from the service and the title from the
    // contact's joined names.
    EXPECT_EQ(open->roomId, q("!dm:hs"));
    EXPECT_EQ(open->title, q("Ann Lee"));
    ASSERT_EQ(pane->pages()->count(), 2);
    EXPECT_EQ(pane->pages()->nameAt(1), q("chat"));
    // The pointer to the pane is withdrawn before the widgets are torn down, so the provider does
    // not hold on to a destroyed pane.
    scope.container().notifier(chatPaneActiveProvider)->set(false, nullptr);
}

} // namespace tolm::test::new_message
