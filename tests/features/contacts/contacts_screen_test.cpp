// The contacts over a fake chat service: one chat opened however often a
// person is tapped, a refused person shown as a snack and nothing opened,
// the desktop pane taking the chat, the phone stack getting it on top, the
// hint without contacts, and the phone home's contacts tab holding it.

#include "features/contacts/contacts_screen.h"

#include "data/providers.h"
#include "data/verified_people.h"
#include "features/contacts/people_search.h"
#include "features/home/home_page.h"
#include "features/home/home_screen.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/not_built.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::contacts_screen_cases {
namespace {

using namespace tolm::contacts;

QString q(const char* s) { return QString::fromUtf8(s); }

// A pass of the event loop can post work that only a later pass runs, so awaited answers and the
// layouts that follow them get several passes.
void settle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Notes each call in started before it waits or fails, so the list counts attempts, not chats that
// were opened.
struct Chats : NotBuiltChatList {
    std::vector<QString> started;
    std::optional<ChatError> fail;
    bool hold = false;
    test::Gate gate;
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    QCoro::Task<QString> startDirectChat(QString username) override {
        started.push_back(username);
        if (hold) co_await gate;
        // Read after the gate, so a failure set while the call is held still takes effect.
        if (fail) throw ChatException(*fail);
        // The room id carries the person's id, "@ann:hs" giving "!dm-@ann:hs", so a test can tell
        // from the page whose chat was opened.
        co_return QStringLiteral("!dm-") + username;
    }
};
struct People : NotBuiltDirectory {
    std::vector<Person> everyone;
    QCoro::Task<std::vector<Person>> everybody() override {
        std::vector<Person> copy = everyone;
        co_return copy;
    }
};
// Hands out plain pointers to fakes it does not own; both must outlive it.
struct Service : NotBuiltChatService {
    NotBuiltSession session;
    Service(Chats& c, People& p) {
        Answers a;
        a.chatList = &c;
        a.directory = &p;
        a.session = &session;
        answerWith(a);
    }
};

// Member order matters: service is built from chats and people, which therefore stand above it.
// Destruction runs the other way, so the scope with its widgets goes before the service and the
// fakes they use.
struct Rig {
    Chats chats;
    People people;
    std::shared_ptr<Service> service = std::make_shared<Service>(chats, people);
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    ContactsScreen* screen = nullptr;

    Rig() {
        people.everyone = {Person{q("@ann:hs"), q("Ann"), std::nullopt, q("ann")},
                           Person{q("@bob:hs"), q("Bob"), std::nullopt, std::nullopt}};
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            serviceAccountsProvider.overrideWithValue(ids)});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
    }
    // Builds and settles the screen, so a test that wants other people changes people.everyone
    // before this call.
    ContactsScreen& make() {
        screen = new ContactsScreen(contactsUses(scope->container()));
        stack->push(screen, q("home"));
        scope->resize(390, 800);
        // Qt then treats the window as shown without putting it on the display. A child of a
        // window never shown is not visible, so without show() the check for the hidden back arrow
        // would prove nothing.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        settle();
        return *screen;
    }
    // Needs screen, which make() sets. An empty string stands for no snack.
    QString snack() const { return SnackHost::of(screen)->current().value_or(QString()); }
};

TEST(ContactsScreenTest, ShowsTheContactsUnderItsTitleWithoutABackArrow) {
    Rig rig;
    auto& s = rig.make();
    EXPECT_EQ(s.scaffold()->title(), q("Contacts"));
    EXPECT_FALSE(s.scaffold()->backButton()->isVisible());
    ASSERT_EQ(s.search()->tiles()->rows().size(), 2u);
    EXPECT_EQ(s.search()->tiles()->rows()[0].person.mxid, q("@ann:hs"));
}

TEST(ContactsScreenTest, TappingTwiceWhileTheChatIsFoundOpensOneChatOnTopOfTheTab) {
    Rig rig;
    rig.chats.hold = true;
    auto& s = rig.make();
    // A copy, so it does not depend on the rows while the chat is being opened.
    const Person ann = s.search()->tiles()->rows()[0].person;
    s.open(ann);
    // This second tap must come while the first still waits at the gate; after gate.open() and
    // settle() it would be a new request, not a repeated one.
    s.open(ann);
    EXPECT_TRUE(s.busy());
    rig.chats.gate.open();
    settle();
    EXPECT_EQ(rig.chats.started, std::vector<QString>{q("@ann:hs")});
    EXPECT_FALSE(s.busy());
    ASSERT_EQ(rig.stack->count(), 2) << "the tab stays under the chat";
    EXPECT_EQ(rig.stack->top()->property("roomId").toString(), q("!dm-@ann:hs"));
}

TEST(ContactsScreenTest, AnUnknownPersonGivesItsSnackAndOpensNothing) {
    Rig rig;
    rig.chats.fail = ChatError::userNotFound;
    auto& s = rig.make();
    s.open(s.search()->tiles()->rows()[1].person);
    settle();
    // The expected text comes from the same function the app uses, so a new wording does not break
    // the test.
    EXPECT_EQ(rig.snack(), chatErrorText(AppLocalizations::of(&s), ChatError::userNotFound));
    EXPECT_EQ(rig.stack->count(), 1);
    EXPECT_FALSE(s.busy()) << "another person may be tapped";
}

TEST(ContactsScreenTest, WithTheDesktopPaneTheChatOpensThereAndNoPageIsPushed) {
    Rig rig;
    auto& s = rig.make();
    auto* column = new ChatPaneColumn(chatPaneColumnUsesOf(rig.scope->container()), rig.scope.get());
    // Both the flag and the column are set before the tap, since this is what sends the chat to
    // the pane and leaves the stack at one page.
    rig.scope->container().notifier(chatPaneActiveProvider)->set(true, column);
    s.open(s.search()->tiles()->rows()[0].person);
    settle();
    const auto open = rig.scope->container().notifier(chatPaneProvider)->state();
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->roomId, q("!dm-@ann:hs"));
    EXPECT_EQ(open->title, q("Ann"));
    EXPECT_EQ(rig.stack->count(), 1);
    // The provider was given a pointer to column, so it is cleared while column still exists,
    // before the rig is torn down.
    rig.scope->container().notifier(chatPaneActiveProvider)->set(false, nullptr);
}

TEST(ContactsScreenTest, WithNobodyTheSearchHintShows) {
    Rig rig;
    rig.people.everyone.clear();
    auto& s = rig.make();
    EXPECT_TRUE(s.search()->tiles()->rows().empty());
    EXPECT_EQ(s.search()->tiles()->note(), q("Type a name, @username or ID"));
}

TEST(ContactsScreenTest, OpenDirectChatReplacesTheOpenersPageByDefault) {
    Rig rig;
    rig.make();
    auto* page = new QWidget;
    rig.stack->push(page, q("new-message"));
    bool opened = false;
    const Person bob{q("@bob:hs"), q("Bob"), {}, {}};
    // A coroutine lambda reaches its captures through the closure, so run is a named local that
    // lives as long as task. A temporary closure would be gone once the coroutine resumed.
    auto run = [&]() -> QCoro::Task<void> {
        auto opening = openDirectChat(page, rig.scope->container(), bob);
        opened = co_await std::move(opening);
    };
    auto task = run();
    settle();
    EXPECT_TRUE(opened);
    // Home and the chat make two; had the opener's page stayed under the chat, the count would be
    // three.
    ASSERT_EQ(rig.stack->count(), 2) << "the opener's page gave its place to the chat";
    EXPECT_EQ(rig.stack->top()->property("roomId").toString(), q("!dm-@bob:hs"));
}

TEST(ContactsScreenTest, ThePhoneHomesContactsTabHoldsTheContacts) {
    Rig rig;
    // Built without make(), so the rig's screen stays null and snack() can't be used in this test.
    auto* home = new HomeScreen(homeUsesOf(rig.scope->container(), rig.service));
    rig.stack->push(home, q("home"));
    rig.scope->resize(390, 844);
    rig.scope->setAttribute(Qt::WA_DontShowOnScreen);
    rig.scope->show();
    home->select(HomeTab::contacts, true);
    settle();
    ASSERT_NE(home->page(HomeTab::contacts), nullptr);
    EXPECT_NE(home->page(HomeTab::contacts)->findChild<ContactsScreen*>(q("contacts-screen")), nullptr);
}

} // namespace
} // namespace tolm::contacts_screen_cases
