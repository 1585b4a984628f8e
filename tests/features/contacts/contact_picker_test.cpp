// Sharing a contact: the name split and the card's cuts as tables, who the
// picker offers (ghosts never, the filter over name and username, nobody in
// a Telegram chat), the phone book's empty answer, the confirmation handing
// the card back, and the attach flow sending it through the service (a
// bridge without the route switching contacts off in Telegram chats).

#include "features/contacts/contact_picker.h"

#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "features/input/attach_sending.h"
#include "features/input/composer_bar.h"
#include "support/borrowed_service.h"
#include "support/fake_clock.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "widgets/chat_pane.h"
#include "widgets/popup_menu.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolm::contact_picker_cases {
namespace {

using namespace tolm::contacts;
using test::runGuarded;

QString q(const char* s) { return QString::fromUtf8(s); }

// Lets started coroutines and posted events run on. Deferred deletes are not among them; a test
// that depends on one sends it itself.
void settle(int turns = 6) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

TEST(SplitContactName, JoinsRunsOfBlanksAndSplitsAtTheFirst) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    };
    // Runs of blanks shrink to one before the split, so the first name becomes Anna Maria Smith
    // and splits after Anna. Tabs and line ends count as blanks, outer blanks vanish, and a single
    // word or an empty name leaves the last name empty.
    const Case cases[] = {
        {"Anna  Maria   Smith", "Anna", "Maria Smith"},
        {"Anna", "Anna", ""},
        {"  Anna  ", "Anna", ""},
        {"Anna\tLee\n", "Anna", "Lee"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto [first, last] = splitContactName(q(c.name));
        EXPECT_EQ(first, q(c.first)) << c.name;
        EXPECT_EQ(last, q(c.last)) << c.name;
    }
}

TEST(SharedContactOf, CutsNamesTo64UnitsAndNeverSplitsAPair) {
    const QString long70 = QString(70, QLatin1Char('a'));
    // 63 letters, then an emoji (two units) standing across the cut.
    const QString across = QString(63, QLatin1Char('b')) + q("😀") + q("c");
    struct Case {
        QString first, last, name;
        QString wantFirst, wantLast;
    };
    // First and last name are cut separately, each to 64 units. The display name is used as the
    // first name only when both are empty, as in the third case; elsewhere the x must not show up.
    const Case cases[] = {
        {long70, q("Lee"), q("x"), QString(64, QLatin1Char('a')), q("Lee")},
        {across, QString(), q("x"), QString(63, QLatin1Char('b')), QString()},
        {QString(), QString(), q("Display"), q("Display"), QString()},
        {q("Ann"), long70, q("x"), q("Ann"), QString(64, QLatin1Char('a'))},
    };
    for (const Case& c : cases) {
        const SharedContact contact = sharedContactOf(c.first, c.last, c.name, q("@ann:hs"));
        EXPECT_EQ(contact.firstName, c.wantFirst);
        EXPECT_EQ(contact.lastName, c.wantLast);
        EXPECT_EQ(contact.phone, QString()) << "own-network people go without a phone";
        EXPECT_FALSE(contact.peer.has_value());
        EXPECT_EQ(contact.mxid, q("@ann:hs"));
    }
}

TEST(PickablePeople, MatchesTheNameOrElseTheUsernameAndLeavesGhostsOut) {
    const std::vector<Person> people{Person{q("@ann:hs"), q("Ann Lee"), std::nullopt, q("annie")},
                                     Person{q("@bob:hs"), q("Bob"), std::nullopt, std::nullopt},
                                     Person{q("@telegram=_5:hs"), q("Annette"), std::nullopt, std::nullopt}};
    // The rule for ghosts is passed in as a function, so the filter itself knows nothing of the
    // form of an id.
    const auto ghost = [](const QString& id) { return id.startsWith(q("@telegram=_")); };
    struct Case {
        const char* filter;
        std::vector<QString> ids;
    };
    // The filter ann would match Annette too, but she is a ghost and stays out. The filter nie
    // occurs only inside the username annie, so it proves both the fallback to the username and a
    // match in the middle of a word.
    const Case cases[] = {
        {"", {q("@ann:hs"), q("@bob:hs")}},
        {"ann", {q("@ann:hs")}},
        {"nie", {q("@ann:hs")}},
        {"bo", {q("@bob:hs")}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        std::vector<QString> ids;
        for (const Person& p : pickablePeople(people, q(c.filter), ghost)) ids.push_back(p.mxid);
        EXPECT_EQ(ids, c.ids) << c.filter;
    }
}

TEST(NoPhoneBook, DeniesAccessAndListsNobody) {
    NoPhoneBook book;
    EXPECT_EQ(runGuarded(book.access()), PhoneBookAccess::denied);
    // The answer must hold a value that is an empty list, which is different from holding no list
    // at all.
    const auto listed = runGuarded(book.list());
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
}

struct Chats : NotBuiltChatList {
    // Holds no chats until a test emits some. The attach tests rely on that: a chat missing here
    // is treated as one outside Telegram.
    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>(chatRowKey);
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
};
struct People : NotBuiltDirectory {
    std::vector<Person> everyone;
    QCoro::Task<std::vector<Person>> everybody() override {
        std::vector<Person> copy = everyone;
        co_return copy;
    }
};
struct Sending : NotBuiltScheduled {
    std::vector<std::pair<SharedContact, std::optional<QString>>> sent;
    // When set, each send is refused with this error.
    std::optional<ChatError> fail;
    QCoro::Task<void> sendContact(QString, SharedContact contact, std::optional<QString> reply) override {
        // Thrown inside the coroutine, so the error reaches whoever awaits the task and not the
        // plain call. It comes before the recording, so a refused card does not appear in sent.
        if (fail) throw ChatException(*fail);
        sent.emplace_back(std::move(contact), std::move(reply));
        co_return;
    }
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString) override {
        co_return std::nullopt;
    }
};
struct Service : NotBuiltChatService {
    Chats chats;
    People people;
    Sending sending;
    // The answers are pointers to this object's own members, so they hold only while the service
    // lives and stays in place.
    Service() {
        Answers a;
        a.chatList = &chats;
        a.directory = &people;
        a.scheduled = &sending;
        answerWith(a);
    }
};

// Presses send without showing the sheet. The card is copied out before deleteLater, and the hook
// disposes of the sheet itself, as the dismissing one further down does too.
QCoro::Task<std::optional<SharedContact>> sendSheet(ContactShareSheet* sheet) {
    sheet->send();
    std::optional<SharedContact> sent = sheet->sent();
    sheet->deleteLater();
    co_return sent;
}

struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;

    Rig() {
        // The double blank in Anna's name exercises the split on the way to a card. The ghost
        // stands between the two others, so after filtering index 0 is Anna and index 1 is Bob,
        // which the tests below count on.
        service->people.everyone = {Person{q("@ann:hs"), q("Anna  Maria Smith"), std::nullopt, q("anna")},
                                    Person{q("@telegram=_7:hs"), q("Ghost"), std::nullopt, std::nullopt},
                                    Person{q("@bob:hs"), q("Bob"), std::nullopt, std::nullopt}};
        ServiceAccountIds ids;
        ids.officialBot = q("@vantor=bot:hs");
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service)),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<test::FakeClock>())),
            serviceAccountsProvider.overrideWithValue(ids)});
        auto* theme = new ThemeScope(Theme::light(false));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // The page the picker opens over; a stack count of 1 later means that the picker has
        // closed.
        stack->push(new QWidget, q("chat"));
        scope->resize(390, 800);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // The flag says whether own-network people are offered. settle has to run before the rows are
    // read, because the directory answers through a coroutine.
    ContactPickerScreen* picker(bool people) {
        auto* screen = new ContactPickerScreen(contactPickerUses(scope->container()), people);
        stack->push(screen, q("contact-picker"));
        settle();
        return screen;
    }
};

TEST(ContactPickerTest, OffersThePeopleWithoutGhostsAndFiltersThem) {
    Rig rig;
    auto* picker = rig.picker(true);
    EXPECT_EQ(picker->rows()->rowKeys(),
              (std::vector<QString>{q("contact-person-@ann:hs"), q("contact-person-@bob:hs")}));
    EXPECT_FALSE(picker->accessBlock()->isVisible()) << "access is never asked on its own";
    // Outer blanks are dropped and case is ignored, so this filter works as anna and leaves Bob
    // out.
    picker->setFilter(q("  ANNA "));
    EXPECT_EQ(picker->rows()->rowKeys(), std::vector<QString>{q("contact-person-@ann:hs")});
}

TEST(ContactPickerTest, InATelegramChatNobodyIsOfferedAndNoAccessShows) {
    Rig rig;
    // The directory still has people to give, so the empty rows come from the flag alone.
    auto* picker = rig.picker(false);
    EXPECT_TRUE(picker->rows()->rowKeys().empty());
    EXPECT_FALSE(picker->accessBlock()->isVisible());
    EXPECT_TRUE(picker->phoneContacts().empty());
}

TEST(ContactPickerTest, AskingTheDesktopPhoneBookShowsTheAccessBlockAndNoContacts) {
    Rig rig;
    auto* picker = rig.picker(true);
    int settingsAsked = 0;
    // Counts the calls so the test can show that a denied access does not lead to the offer of
    // settings.
    picker->askSettings = [&]() -> QCoro::Task<bool> {
        ++settingsAsked;
        co_return false;
    };
    // Runs the coroutine to its end, so the access state can be read right after.
    runGuarded(picker->ask());
    EXPECT_EQ(picker->access(), PhoneBookAccess::denied);
    EXPECT_TRUE(picker->accessBlock()->isVisible());
    EXPECT_TRUE(picker->phoneContacts().empty());
    EXPECT_EQ(settingsAsked, 0) << "settings are offered only when access is blocked";
}

TEST(ContactPickerTest, AConfirmedPersonComesBackAsACardWithTheMatrixIdAndNoPhone) {
    Rig rig;
    auto* picker = rig.picker(true);
    // Replaced before confirm, which would otherwise open the real sheet and wait for the user.
    picker->showSheet = sendSheet;
    std::vector<SharedContact> chosen;
    QObject::connect(picker, &ContactPickerScreen::chosen, [&](const SharedContact& c) { chosen.push_back(c); });
    // The first row is Anna. Her stored name, with its double blank, passes through the split and
    // must arrive as Anna and Maria Smith.
    runGuarded(picker->confirm(picker->rows()->people()[0]));
    ASSERT_EQ(chosen.size(), 1u);
    const SharedContact card = chosen[0];
    EXPECT_EQ(card.firstName, q("Anna"));
    EXPECT_EQ(card.lastName, q("Maria Smith"));
    EXPECT_EQ(card.phone, QString());
    EXPECT_EQ(card.mxid, q("@ann:hs"));
}

TEST(ContactPickerTest, ADismissedSheetKeepsThePicker) {
    Rig rig;
    auto* picker = rig.picker(true);
    // An empty result means the sheet was dismissed; confirm must then end without emitting
    // chosen.
    picker->showSheet = [](ContactShareSheet* sheet) -> QCoro::Task<std::optional<SharedContact>> {
        sheet->deleteLater();
        co_return std::nullopt;
    };
    int chosen = 0;
    QObject::connect(picker, &ContactPickerScreen::chosen, [&](const SharedContact&) { ++chosen; });
    runGuarded(picker->confirm(picker->rows()->people()[1]));
    EXPECT_EQ(chosen, 0);
}

TEST(ContactPickerTest, PickContactPushesThePickerAndGivesTheCardOnce) {
    Rig rig;
    std::optional<SharedContact> got;
    bool done = false;
    // Runs the whole pick as a caller would: it pushes the picker, stays suspended at co_await
    // while the test acts on the page, and goes on once a card is chosen.
    auto run = [&]() -> QCoro::Task<void> {
        auto picking = pickContact(rig.stack->top(), contactPickerUses(rig.scope->container()), true);
        got = co_await std::move(picking);
        done = true;
    };
    auto task = run();
    settle();
    // The picker is reached through the stack, since pickContact hands out no pointer to it. The
    // cast also proves that the page on top is the picker.
    auto* picker = qobject_cast<ContactPickerScreen*>(rig.stack->top());
    ASSERT_NE(picker, nullptr);
    picker->showSheet = sendSheet;
    runGuarded(picker->confirm(picker->rows()->people()[1]));
    settle();
    ASSERT_TRUE(done);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->firstName, q("Bob"));
    EXPECT_EQ(rig.stack->count(), 1) << "the picker closed";
}

TEST(ContactPickerTest, LeavingThePickerGivesNothing) {
    Rig rig;
    // Begins with a card in it, so the empty value at the end must have been written by the pick
    // and cannot be the initial one.
    std::optional<SharedContact> got = SharedContact{};
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto picking = pickContact(rig.stack->top(), contactPickerUses(rig.scope->container()), true);
        got = co_await std::move(picking);
        done = true;
    };
    auto task = run();
    settle();
    ASSERT_EQ(rig.stack->count(), 2);
    rig.stack->pop();
    settle();
    // Popping may leave the page waiting for its deferred delete, which processEvents does not
    // deliver here. It is sent by hand, and the settle after it lets the waiting coroutine resume.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_TRUE(done);
    EXPECT_FALSE(got.has_value());
}

// ---- the attach flow's contact

QCoro::Task<std::optional<AttachChoice>> contactChoice() { co_return AttachChoice{AttachContact{}}; }

// Builds an attach flow whose sheet and contact picker are hooks that answer at once. The service
// is only borrowed, so it is declared first and the flow last: the flow is destroyed before what
// it uses.
struct FlowRig {
    Service service;
    ThemeScope host{Theme::light(false)};
    std::shared_ptr<TelegramContactsOff> off = std::make_shared<TelegramContactsOff>();
    std::vector<AttachOffers> offered;
    std::vector<bool> pickedWithPeople;
    // The card the picker hook gives back; a test resets it to act as a user who leaves without
    // choosing.
    std::optional<SharedContact> answer = SharedContact{q("Ann"), q("Lee"), QString(), std::nullopt, q("@ann:hs")};
    std::unique_ptr<AttachFlow> flow;

    FlowRig() {
        host.resize(400, 600);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        AttachFlow::Deps deps;
        deps.clock = std::make_shared<test::FakeClock>();
        // Records what was offered and then chooses a contact whatever the offers say. The offers
        // have to be checked by the test itself.
        deps.sheet = [this](AttachOffers offers) {
            offered.push_back(offers);
            return contactChoice();
        };
        deps.contact = [this](bool people) -> QCoro::Task<std::optional<SharedContact>> {
            pickedWithPeople.push_back(people);
            co_return answer;
        };
        // The rig and the flow share this switch, so a test can read what the flow turned off or
        // turn it off in advance.
        deps.contactsOff = off;
        flow = std::make_unique<AttachFlow>(composerGroupsOf(test::borrowed(service)), q("!tg:hs"), &host, deps);
        flow->replyTo = [] { return std::optional<QString>(q("$q")); };
    }
    // Publishes a chat under the id the flow was built with. From then on the flow finds its own
    // chat in the list and can tell that it is on Telegram.
    void telegramChat() {
        auto chat = std::make_shared<ChatSummary>();
        chat->id = q("!tg:hs");
        chat->network = ChatNetwork::telegram;
        service.chats.chats->emit({chat});
    }
};

// Follows one card the whole way: start asks the sheet, the choice opens the picker hook, and the
// answer goes to sendContact together with the reply id. No chat was published, so people are
// offered.
TEST(AttachContact, TheSheetOffersAContactAndThePickedCardIsSentWithTheReply) {
    FlowRig rig;
    rig.flow->start();
    settle();
    ASSERT_EQ(rig.offered.size(), 1u);
    EXPECT_TRUE(rig.offered[0].contact);
    EXPECT_EQ(rig.pickedWithPeople, std::vector<bool>{true}) << "own-network people outside Telegram chats";
    ASSERT_EQ(rig.service.sending.sent.size(), 1u);
    EXPECT_EQ(rig.service.sending.sent[0].first.mxid, q("@ann:hs"));
    EXPECT_EQ(rig.service.sending.sent[0].second, q("$q"));
}

TEST(AttachContact, ABridgeWithoutTheRouteStopsOfferingContactsInTelegramChatsQuietly) {
    FlowRig rig;
    rig.telegramChat();
    // The one error that is taken as a missing route. It must turn the shared switch off for
    // contacts without a snack bar.
    rig.service.sending.fail = ChatError::telegramNoRoute;
    rig.flow->start();
    settle();
    EXPECT_EQ(rig.pickedWithPeople, std::vector<bool>{false}) << "no own-network people in a Telegram chat";
    EXPECT_TRUE(rig.off->value());
    EXPECT_FALSE(SnackHost::of(&rig.host)->current().has_value()) << "no error is shown";
    // The second start still opens the sheet, but its offers must no longer include a contact.
    rig.flow->start();
    settle();
    ASSERT_EQ(rig.offered.size(), 2u);
    EXPECT_FALSE(rig.offered[1].contact);
}

TEST(AttachContact, AnotherRefusalIsShownAndNothingIsSwitchedOff) {
    FlowRig rig;
    // A different error for contrast: it says nothing about the route, so the switch must stay as
    // it was and the user must be told.
    rig.service.sending.fail = ChatError::network;
    rig.flow->start();
    settle();
    EXPECT_FALSE(rig.off->value());
    EXPECT_TRUE(SnackHost::of(&rig.host)->current().has_value());
}

TEST(AttachContact, NoCardPickedSendsNothing) {
    FlowRig rig;
    // With no card the flow has to end before the service is called.
    rig.answer.reset();
    rig.flow->start();
    settle();
    EXPECT_TRUE(rig.service.sending.sent.empty());
}

// A desktop click on the attach button picks files; its menu offers a
// contact besides, where one may be shared, and the picked card goes into
// the chat with the reply.
TEST(AttachContact, TheDesktopAttachMenuSharesAContact) {
    Service service;
    ThemeScope host{Theme::light(true)};
    host.resize(600, 400);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    std::vector<bool> pickedWithPeople;
    auto* bar = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr, q("!c:hs"), &host);
    // The bar has its own hook for picking, separate from the flow's; it too is told whether
    // people may be offered.
    bar->pickContact = [&pickedWithPeople](bool people) -> QCoro::Task<std::optional<SharedContact>> {
        pickedWithPeople.push_back(people);
        co_return SharedContact{q("Ann"), q("Lee"), QString(), std::nullopt, q("@ann:hs")};
    };
    ComposerView view;
    // The reply id reaches the send by way of the view, so it has to be set before the menu entry
    // runs.
    view.replyTo = q("$r");
    bar->setView(view);
    EXPECT_EQ(bar->attachMenu(), (std::vector<QString>{q("attach-menu-file"), q("attach-menu-contact")}));
    bar->runAttachMenu(q("attach-menu-contact"));
    settle();
    EXPECT_EQ(pickedWithPeople, std::vector<bool>{true});
    ASSERT_EQ(service.sending.sent.size(), 1u);
    EXPECT_EQ(service.sending.sent[0].first.mxid, q("@ann:hs"));
    EXPECT_EQ(service.sending.sent[0].second, q("$r"));
}

// The composer stands at the window's bottom: its attach menu opens inside
// the window, not below its edge.
TEST(AttachContact, TheAttachMenuOpensInsideTheWindow) {
    Service service;
    ThemeScope host{Theme::light(true)};
    host.setGeometry(100, 100, 600, 400);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free height and pushes the bar down to the bottom edge.
    layout->addStretch();
    auto* bar = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr, q("!c:hs"), &host);
    layout->addWidget(bar);
    // The height is known only once the bar exists. Leaving just 60 above it keeps the window low,
    // so a menu placed without regard to the window's area would reach outside it.
    host.setGeometry(100, 100, 600, bar->sizeHint().height() + 60);
    host.show();
    settle();
    auto* attach = bar->findChild<QWidget*>(q("message-attach"));
    ASSERT_NE(attach, nullptr);
    // Asks for the menu through the signal itself, without a mouse event. The position is in the
    // button's own coordinates.
    Q_EMIT attach->customContextMenuRequested(attach->rect().center());
    settle();
    QMenu* menu = nullptr;
    // A popup menu is a window of its own, so it is looked for among the top-level widgets. The
    // visibility test passes over a menu of the same name that is not open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == q("attach-menu") && w->isVisible()) menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(popupArea(&host).contains(menu->geometry()))
        << menu->geometry().y() << "+" << menu->geometry().height() << " in " << popupArea(&host).bottom();
    // Closed so that no popup stays open when the test ends.
    menu->close();
}

// Where a Telegram chat's bridge lacks the contact route, no contact is offered.
TEST(AttachContact, ATelegramChatWithoutTheRouteOffersNoContact) {
    FlowRig rig;
    // Three stages: a chat not yet known, a known Telegram chat, and the same chat after the
    // switch is off. Only the last withholds the contact; being on Telegram is not enough.
    EXPECT_TRUE(rig.flow->offersContact());
    rig.telegramChat();
    EXPECT_TRUE(rig.flow->offersContact()) << "the route is not known to be missing";
    rig.off->off();
    EXPECT_FALSE(rig.flow->offersContact());
}

} // namespace
} // namespace tolm::contact_picker_cases
