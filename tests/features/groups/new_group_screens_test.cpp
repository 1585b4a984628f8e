// Making a group in two steps and adding a member, over a fake chat service:
// the count and chips of the picks, "Next" with nobody picked, the name
// rules of Create, one creation at a time, a failure that leaves the page
// for another try, present members never offered, and the pages as a user
// walks them over a page stack.

#include "features/groups/new_group_screens.h"

#include "data/providers.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"
#include "features/groups/group_fab.h"
#include "support/named_chat_page.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/contacts_metrics.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

namespace tolm::test::new_group {

using namespace std::chrono_literals;

// Tests of making a group and of adding a member, with pages either walked over a page stack or
// built alone. Picks made in the first step go to the second, which sends the name, members and
// picture to the fake group service and then asks for the new chat. The fakes log each call first,
// then may hold it at a gate, and only then fail or answer, so a test can look at a page while its
// request is still running. Tests that walk the stack call settle() after a step so that page
// changes and deletions are done before they look.
QString q(const char* s) { return QString::fromUtf8(s); }
Person person(const char* id, const char* name) { return Person{q(id), q(name), std::nullopt, std::nullopt}; }

// createGroup and addMember share fail and hold, so a test that sets them affects whichever
// request comes next, until it clears them.
struct Groups : NotBuiltGroup {
    struct Made {
        QString name;
        std::vector<QString> members;
        bool picture = false;
    };
    std::vector<Made> made;
    std::vector<std::pair<QString, QString>> invited;
    std::optional<ChatError> fail;
    // While this is set, each call adds its own gate to held and waits there; the front one
    // belongs to the earliest call.
    bool hold = false;
    std::deque<Gate> held;
    QCoro::Task<QString> createGroup(QString name, std::vector<QString> members,
                                     std::optional<OutgoingFile> picture) override {
        // Logged before the wait, so a test can count calls that have not finished. Of the picture
        // only its presence is kept, which is why a test may name a file that does not exist.
        made.push_back({name, members, picture.has_value()});
        if (hold) {
            Gate gate;
            // The copy in the queue and the local gate work as one: opening the queued copy
            // resumes the call waiting below.
            held.push_back(gate);
            co_await gate;
        }
        // Read after the wait, so what counts is the value at the time the gate opens, not when
        // the call was made.
        if (fail) throw ChatException(*fail);
        // Tests look for this fixed id in the created signal and on the chat page that opens.
        co_return QStringLiteral("!new:hs");
    }
    QCoro::Task<void> addMember(QString chatId, QString userId) override {
        invited.emplace_back(chatId, userId);
        if (hold) {
            Gate gate;
            held.push_back(gate);
            co_await gate;
        }
        if (fail) throw ChatException(*fail);
    }
};
struct Directory : NotBuiltDirectory {
    // The last two ids are the ones the fixture registers as service accounts. They must stay
    // equal to those, or the pages would list them as ordinary people and the expected three names
    // would be five.
    std::vector<Person> everyone{person("@al:hs", "Al"), person("@bea:hs", "Bea"), person("@cy:hs", "Cy"),
                                 person("@vantor=bot:hs", "Vantor"), person("@vantor=agent:hs", "Agent")};
    QCoro::Task<std::vector<Person>> everybody() override {
        std::vector<Person> copy = everyone;
        co_return copy;
    }
};
struct Service : NotBuiltChatService {
    Service(Groups& g, Directory& d) {
        Answers a;
        a.groups = &g;
        a.directory = &d;
        answerWith(a);
    }
};

// Processing events alone does not carry out deleteLater() when no event loop is running, so
// deferred deletions are sent by hand. Several rounds are made because handling one event can post
// another.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class NewGroupTest : public ::testing::Test {
protected:
    // The service account ids and the other overrides are in place before any page is built. The
    // home page is pushed first, so the stack starts at a count of 1, and tests count upward from
    // there.
    NewGroupTest() {
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        ids.agent = q("@vantor=agent:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            serviceAccountsProvider.overrideWithValue(ids),
            chatScreenFactoryProvider.overrideWithValue(namedChatPage())});
        scope->setChild(stack);
        stack->push(home, QStringLiteral("home"));
        scope->resize(390, 700);
        scope->show();
    }
    template <class W>
    W* top() const {
        // Gives null for an empty stack and also when the top page is of another type, so one null
        // check in a test covers both.
        return stack->top() ? qobject_cast<W*>(stack->top()) : nullptr;
    }
    // Keeps the order of the rows, so comparisons with it check the sorting as well as who is
    // listed.
    std::vector<QString> shown(contacts::PeopleSearch* s) const {
        std::vector<QString> ids;
        for (const auto& row : s->tiles()->rows()) ids.push_back(row.person.mxid);
        return ids;
    }
    // Declared before service, which takes them by reference when it is constructed, and destroyed
    // after it.
    Groups groups;
    Directory directory;
    std::shared_ptr<Service> service = std::make_shared<Service>(groups, directory);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = new PageStack;
    QWidget* home = new QWidget;
};

TEST_F(NewGroupTest, StepOneCountsTheUserAndOffersNoServiceAccount) {
    openNewGroup(home, scope->container());
    settle();
    auto* step = top<NewGroupMembersScreen>();
    ASSERT_NE(step, nullptr);
    // The user counts as a member, so nobody picked reads as 1 and not 0.
    EXPECT_EQ(step->findChild<QLabel*>(q("new-group-count"))->text(), q("1 member"));
    EXPECT_FALSE(step->chips()->isVisible());
    EXPECT_EQ(shown(step->search()), (std::vector<QString>{q("@al:hs"), q("@bea:hs"), q("@cy:hs")}));
    EXPECT_TRUE(step->next()->active()) << "Next works with nobody picked";
}

TEST_F(NewGroupTest, PickingTwiceDropsAndAChipsCloseClearsTheMark) {
    openNewGroup(home, scope->container());
    settle();
    auto* step = top<NewGroupMembersScreen>();
    ASSERT_NE(step, nullptr);
    step->toggle(person("@al:hs", "Al"));
    step->toggle(person("@bea:hs", "Bea"));
    // Two picks and the user make 3.
    EXPECT_EQ(step->countText(), q("3 members"));
    step->toggle(person("@al:hs", "Al"));
    ASSERT_EQ(step->picked().size(), 1u);
    EXPECT_EQ(step->picked()[0].mxid, q("@bea:hs"));
    // Lets the chips and rows catch up with the picks before they are looked for.
    settle();
    auto* chip = step->findChild<PersonChip*>(q("new-group-chip-@bea:hs"));
    ASSERT_NE(chip, nullptr);
    // Row 1 is Bea, as the list runs Al, Bea, Cy. Picking does not move rows, so the same index is
    // used again after the chip is closed.
    EXPECT_TRUE(step->search()->tiles()->rows()[1].picked);
    QTest::mouseClick(chip->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(step->picked().empty());
    EXPECT_FALSE(step->search()->tiles()->rows()[1].picked);
    EXPECT_EQ(step->countText(), q("1 member"));
}

// Under the window's interface scale both steps grow with their text: the
// people's rows, the chips, the photo button and the members' block.
TEST_F(NewGroupTest, BothStepsFollowTheInterfaceScale) {
    // The app theme is shared by the whole process, so it is kept here and put back at the end, or
    // later tests would measure at a scale of 1.5.
    const Theme before = ThemeScope::appTheme();
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Rounds to whole pixels for the widget sizes: 32 becomes 40 at 1.25 and 48 at 1.5.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        // Set before the pages are built, so that they take their sizes from the scaled theme.
        ThemeScope::setAppTheme(scaledTheme(Theme::light(false), k));
        {
            NewGroupMembersScreen step(newGroupMembersUses(scope->container()));
            step.resize(390, 700);
            step.toggle(person("@al:hs", "Al"));
            settle();
            EXPECT_DOUBLE_EQ(step.search()->tiles()->rowRect(0).height(), kContactsMetrics.personRowHeight * k);
            auto* chip = step.findChild<PersonChip*>(q("new-group-chip-@al:hs"));
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->height(), px(32));
            // The text's own height is checked too, since a chip of the right size would still cut
            // its name off if the font grew faster.
            EXPECT_GE(chip->height(), QFontMetrics(Theme::of(chip).text.rowSubtitle.font()).height());
        }
        NewGroupScreen screen(newGroupUses(scope->container()), {person("@cy:hs", "Cy"), person("@al:hs", "Al")});
        auto* photo = screen.findChild<QWidget*>(q("new-group-photo"));
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->size(), QSize(px(64), px(64)));
        auto* people = screen.findChild<QWidget*>(q("new-group-people"));
        ASSERT_NE(people, nullptr);
        // Two rows for the two members plus 16 for the block, added first and then scaled and
        // rounded once. Rounding the parts separately could differ by a pixel.
        EXPECT_EQ(people->height(), px(2 * kContactsMetrics.personRowHeight + 16));
        EXPECT_EQ(screen.createButton()->size(), QSize(px(kContactsMetrics.groupFabSide + 8), px(kContactsMetrics.groupFabSide + 8)));
    }
    ThemeScope::setAppTheme(before);
}

TEST_F(NewGroupTest, CreateNeedsANameAndSendsItTrimmedWithThePicksInOrder) {
    // Cy comes before Al on purpose: the order is not alphabetical, so a page that sorted its
    // members would fail the check of the request.
    NewGroupScreen screen(newGroupUses(scope->container()), {person("@cy:hs", "Cy"), person("@al:hs", "Al")});
    screen.show();
    struct Case {
        const char* typed;
        bool ready;
    };
    for (const Case c : {Case{"", false}, Case{"   ", false}, Case{" Team ", true}}) {
        screen.nameField()->setText(q(c.typed));
        // setText() does not send textEdited, which Qt keeps for changes made by the user, so the
        // signal is sent by hand to stand for typing.
        Q_EMIT screen.nameField()->textEdited(q(c.typed));
        EXPECT_EQ(screen.ready(), c.ready) << c.typed;
        EXPECT_EQ(screen.createButton()->isVisibleTo(&screen), c.ready) << c.typed;
        if (!c.ready) {
            QTest::keyClick(screen.nameField(), Qt::Key_Return);
            EXPECT_TRUE(groups.made.empty()) << "Enter does nothing without a name";
        }
    }
    QSignalSpy created(&screen, &NewGroupScreen::createdRequested);
    // The field still holds " Team " from the last round, so Enter now creates the group, and the
    // logged name must have lost both spaces.
    QTest::keyClick(screen.nameField(), Qt::Key_Return);
    // No settle() is needed first: with hold off, the fake answers within the call itself.
    ASSERT_EQ(groups.made.size(), 1u);
    EXPECT_EQ(groups.made[0].name, q("Team"));
    EXPECT_EQ(groups.made[0].members, (std::vector<QString>{q("@cy:hs"), q("@al:hs")}));
    EXPECT_FALSE(groups.made[0].picture);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.at(0).at(0).toString(), q("!new:hs"));
    EXPECT_TRUE(screen.busy()) << "busy stays while the page goes";
}

TEST_F(NewGroupTest, OneCreationAtATimeAndAFailureLeavesThePageForAnotherTry) {
    NewGroupScreen screen(newGroupUses(scope->container()), {});
    screen.show();
    screen.nameField()->setText(q("Team"));
    Q_EMIT screen.nameField()->textEdited(q("Team"));
    OutgoingFile photo;
    photo.path = q("/nowhere/photo.jpg");
    photo.name = q("photo.jpg");
    screen.setPhoto(photo);
    // With both set, the request first waits and then fails, which lets the test see the busy page
    // and the failed page in turn.
    groups.hold = true;
    groups.fail = ChatError::network;
    screen.create();
    // The second call comes while the first waits at its gate and must not reach the service, so
    // the log stays at one entry.
    screen.create();
    EXPECT_EQ(groups.made.size(), 1u);
    EXPECT_TRUE(screen.busy());
    EXPECT_TRUE(screen.createButton()->busy());
    EXPECT_FALSE(screen.createButton()->active());
    // Resumes the waiting request at once; the failure has reached the page by the next line.
    groups.held.front().open();
    EXPECT_FALSE(screen.busy());
    EXPECT_TRUE(screen.createButton()->active());
    EXPECT_TRUE(SnackHost::of(&screen)->current().has_value());
    EXPECT_EQ(screen.nameField()->text(), q("Team"));
    EXPECT_TRUE(screen.photo().has_value()) << "the photo stays for the next try";
    EXPECT_TRUE(groups.made[0].picture);
}

TEST_F(NewGroupTest, TheWalkEndsInTheNewChatAsTheOnlyPageOverTheList) {
    openNewGroup(home, scope->container());
    settle();
    auto* step = top<NewGroupMembersScreen>();
    ASSERT_NE(step, nullptr);
    step->toggle(person("@al:hs", "Al"));
    QTest::mouseClick(step->next(), Qt::LeftButton);
    settle();
    auto* second = top<NewGroupScreen>();
    ASSERT_NE(second, nullptr);
    // Home, the member step and the name step.
    EXPECT_EQ(stack->count(), 3);
    // Back keeps step one's picks; a second Next hands over a fresh copy.
    QTest::mouseClick(second->findChild<GroupedScaffold*>()->backButton(), Qt::LeftButton);
    settle();
    // Compared by pointer: it is the same page uncovered again, not a new one, which is how Al is
    // still picked.
    ASSERT_EQ(top<NewGroupMembersScreen>(), step);
    EXPECT_EQ(step->picked().size(), 1u);
    step->toggle(person("@bea:hs", "Bea"));
    QTest::mouseClick(step->next(), Qt::LeftButton);
    settle();
    // The earlier name page was closed by going back, so the pointer has to be fetched anew. The
    // new page has both Al and Bea.
    second = top<NewGroupScreen>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->members().size(), 2u);
    second->nameField()->setText(q("Friends"));
    Q_EMIT second->nameField()->textEdited(q("Friends"));
    second->create();
    settle();
    // Both steps are gone and the chat lies right over home, so going back from it leads to the
    // list and not to a finished form.
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->nameAt(1), q("chat"));
    EXPECT_EQ(stack->top()->property("roomId").toString(), q("!new:hs"));
}

TEST_F(NewGroupTest, AddMemberOffersNoPresentMemberAndStaysOnAFailedInvite) {
    openAddMember(home, scope->container(), q("!grp:hs"), {q("@al:hs")});
    settle();
    auto* add = top<AddMemberScreen>();
    ASSERT_NE(add, nullptr);
    // Al is already in the group and the service accounts are left out, so two of the five people
    // remain.
    EXPECT_EQ(shown(add->search()), (std::vector<QString>{q("@bea:hs"), q("@cy:hs")}));
    groups.hold = true;
    groups.fail = ChatError::notAllowed;
    add->add(person("@bea:hs", "Bea"));
    // Bea's invitation is still waiting at the gate, so this one for Cy is dropped, not queued for
    // later.
    add->add(person("@cy:hs", "Cy"));
    EXPECT_EQ(groups.invited.size(), 1u) << "a tap during an invitation is ignored";
    groups.held.front().open();
    settle();
    EXPECT_EQ(top<AddMemberScreen>(), add) << "a refused invitation leaves the page";
    EXPECT_FALSE(add->busy());
    EXPECT_TRUE(SnackHost::of(add)->current().has_value());
    // Both must be cleared: with hold left on, the next invitation would wait at a new gate that
    // nothing opens.
    groups.hold = false;
    groups.fail.reset();
    add->add(person("@cy:hs", "Cy"));
    settle();
    EXPECT_EQ(groups.invited.back(), std::make_pair(q("!grp:hs"), q("@cy:hs")));
    EXPECT_EQ(stack->count(), 1) << "a done invitation closes the page";
}

} // namespace tolm::test::new_group
