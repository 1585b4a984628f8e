// The message menu's flow: what it offers for a message and for the chosen
// ones, its strip and who has seen the message, and where each chosen entry
// goes.

#include "features/conversation/message_menu_flow.h"
#include "features/conversation/conversation_screen_rig.h"
#include "features/conversation/message_menu.h"
#include "widgets/theme/conversation_metrics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QStringList>

#include <algorithm>

namespace tolm::message_menu_flow_cases {
namespace {

// The strip in this rig offers this one key, so the strip checks and the reaction case compare
// against the same string.
const QString kFire = QStringLiteral("\U0001F525");

// Builds a message whose id follows from its number, such as "$7" with "text 7" for 7. By default
// it is someone else's and already sent, so a test names just the property that matters to it.
ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->isMine = mine;
    m->status = status;
    m->text = QStringLiteral("text %1").arg(n);
    return m;
}

// Joins the ids in the order given, so forwarding an album logs "$1,$99" and a swapped or lost
// message shows up as a different string.
QString ids(const std::vector<ChatMessagePtr>& messages) {
    QStringList out;
    for (const auto& m : messages) out << m->id;
    return out.join(u',');
}

// The screen as the flow sees it: every entry writes down what it was asked.
struct Rig {
    // Fills every hook of the flow with a fake that reads this rig's fields at the time of the
    // call. Tests may therefore change summary, answer, target or chosen between two opens of the
    // same flow. The fakes hold this, so the rig has to stay where it was built.
    explicit Rig(bool desktop = false) {
        auto row = std::make_shared<ChatSummary>();
        row->isDirect = true;
        row->canSend = true;
        summary = row;
        MessageMenuFlow::Uses uses;
        uses.desktop = desktop;
        // Looked up again on each call, which lets a test turn the direct chat into a group by
        // replacing the summary without building a new flow.
        uses.summary = [this] { return summary; };
        // Since the body has a co_return it is a coroutine: the exception thrown here is kept in
        // the task and comes out where the flow awaits it, as a failed request would.
        uses.readers = [this](QString id) -> QCoro::Task<std::vector<Person>> {
            // Noted before the failure is decided, so an ask that ends in an exception still
            // counts.
            readersAsked << id;
            if (readersFail) throw std::runtime_error("no readers");
            co_return readers;
        };
        // Stands in for the menu itself: it records what would have been shown and answers at once
        // with the prepared choice. It never suspends, so a test can look at the results straight
        // after open().
        uses.question = [this](const std::vector<MessageAction>& actions,
                               QPoint) -> QCoro::Task<std::optional<MenuChoice>> {
            offered.push_back(actions);
            // The strip has to be read while the menu is being asked, because the flow empties it
            // again once the menu is over.
            strips.push_back(flow->reactions());
            co_return answer;
        };
        uses.reactions = [] { return std::vector<QString>{kFire}; };
        // Compares by id and not by pointer: message(2) builds a new object on each call, and a
        // message pressed in a test is a different object from the chosen one with the same id.
        uses.isChosen = [this](const QString& id) { return std::any_of(chosen.begin(), chosen.end(), [&](const auto& m) {
                                                        return m->id == id;
                                                    }); };
        uses.chosen = [this] { return chosen; };
        // Every message gets a companion "$99". An entry that acts on the whole album logs both
        // ids, while one that acts on the pressed message logs a single id.
        uses.album = [](const ChatMessagePtr& m) { return std::vector<ChatMessagePtr>{m, message(99)}; };
        // The point is ignored: whatever target the test has set lies under the pointer, wherever
        // that is.
        uses.targetAt = [this](QPointF) { return target; };
        MessageMenuFlow::Acts& a = uses.acts;
        // Makes an act that logs its name and the message's id, for the acts that take nothing but
        // the message. The name is kept as a bare pointer, which suits the string literals passed
        // here.
        const auto note = [this](const char* what) {
            return [this, what](const ChatMessagePtr& m) { done << QLatin1String(what) + u' ' + m->id; };
        };
        a.react = [this](const ChatMessagePtr& m, const QString& key) { done << QStringLiteral("react ") + m->id + u' ' + key; };
        a.reply = note("reply");
        // The selected words follow the id after a space, so a quote without a selection leaves a
        // trailing space in the log: "quote $1 ".
        a.quote = [this](ChatMessagePtr m, QString words) { done << QStringLiteral("quote ") + m->id + u' ' + words; };
        a.copy = note("copy");
        a.forward = [this](std::vector<ChatMessagePtr> ms) { done << QStringLiteral("forward ") + ids(ms); };
        a.pin = [this](ChatMessagePtr m, bool pin) { done << (pin ? QStringLiteral("pin ") : QStringLiteral("unpin ")) + m->id; };
        a.edit = note("edit");
        a.remove = [this](std::vector<ChatMessagePtr> ms) { done << QStringLiteral("delete ") + ids(ms); };
        a.select = [this](const QString& id) { done << QStringLiteral("select ") + id; };
        a.translate = note("translate");
        a.cancelDownload = [this](const QString& id) { done << QStringLiteral("cancel ") + id; };
        a.saveAs = note("save as");
        a.copyImage = note("copy image");
        a.showInFolder = note("show in folder");
        a.save = note("save");
        // Hands over the text without logging anything. What the flow did with it is seen from the
        // clipboard and from the "clear" that follows a successful copy.
        a.chosenCopy = [this] { return chosenText; };
        a.clearChosen = [this] { done << QStringLiteral("clear"); };
        // Comes last because the uses are moved into the flow, and nothing set on them afterwards
        // would reach it.
        flow = std::make_unique<MessageMenuFlow>(std::move(uses));
    }

    // Starts as a direct chat in which one can send; the group and the saved chat are made as
    // changed copies of it.
    ChatSummaryPtr summary;
    std::vector<Person> readers;
    bool readersFail = false;
    QStringList readersAsked;
    // The choice the next menus return; empty means the menu was dismissed.
    std::optional<MenuChoice> answer;
    std::vector<std::vector<MessageAction>> offered;
    // One strip per menu, at the same index as that menu's actions in offered.
    std::vector<std::vector<QString>> strips;
    std::vector<ChatMessagePtr> chosen;
    // What copying the chosen messages would give. Empty by default, which is the case of nothing
    // to copy.
    QString chosenText;
    std::optional<bubble::RowTarget> target;
    // The acts in the order they were called. Comparing the whole list also catches an act too
    // many and a wrong order.
    QStringList done;
    // Declared last so that it is destroyed first, while the fields its hooks refer to are still
    // alive.
    std::unique_ptr<MessageMenuFlow> flow;
};

// Each entry goes where it belongs: the album for a forward or a delete, the
// chosen messages for the chosen entries, and the copies to the clipboard.
TEST(MessageMenuFlow, EachChosenEntryGoesWhereItBelongs) {
    struct Case {
        const char* name;
        MenuChoice choice;
        QStringList done;
        QString clipboard;  // empty: left alone
    };
    // The chosen entries differ in when the choice is given up: forwarding logs "clear" before
    // "forward $2,$3", copying clears once the text is taken, and deleting logs no "clear" from
    // the flow at all. The phone number and the file name go to the clipboard without any act,
    // hence their empty lists.
    const Case cases[] = {
        {"reaction", MenuChoice::react(kFire), {QStringLiteral("react $1 ") + kFire}, {}},
        {"reply", MessageAction::reply, {QStringLiteral("reply $1")}, {}},
        {"copy", MessageAction::copy, {QStringLiteral("copy $1")}, {}},
        {"forward", MessageAction::forward, {QStringLiteral("forward $1,$99")}, {}},
        {"pin", MessageAction::pin, {QStringLiteral("pin $1")}, {}},
        {"unpin", MessageAction::unpin, {QStringLiteral("unpin $1")}, {}},
        {"edit", MessageAction::edit, {QStringLiteral("edit $1")}, {}},
        {"delete", MessageAction::delete_, {QStringLiteral("delete $1,$99")}, {}},
        {"select", MessageAction::select, {QStringLiteral("select $1")}, {}},
        {"translate", MessageAction::translate, {QStringLiteral("translate $1")}, {}},
        {"cancel download", MessageAction::cancelDownload, {QStringLiteral("cancel $1")}, {}},
        {"save as", MessageAction::saveAs, {QStringLiteral("save as $1")}, {}},
        {"copy image", MessageAction::copyImage, {QStringLiteral("copy image $1")}, {}},
        {"show in folder", MessageAction::showInFolder, {QStringLiteral("show in folder $1")}, {}},
        {"save", MessageAction::save, {QStringLiteral("save $1")}, {}},
        {"quote without a selection", MessageAction::quote, {QStringLiteral("quote $1 ")}, {}},
        {"copy the chosen", MessageAction::copyChosen, {QStringLiteral("clear")}, QStringLiteral("chosen text")},
        {"forward the chosen", MessageAction::forwardChosen, {QStringLiteral("clear"), QStringLiteral("forward $2,$3")}, {}},
        {"delete the chosen", MessageAction::deleteChosen, {QStringLiteral("delete $2,$3")}, {}},
        {"clear the chosen", MessageAction::clearChosen, {QStringLiteral("clear")}, {}},
        {"the phone of a contact", MessageAction::copyPhone, {}, QStringLiteral("+15550100")},
        {"a file's name", MessageAction::copyFilename, {}, QStringLiteral("notes.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The pressed message "$1" is not among the chosen ones, so the log tells which of the two
        // an entry worked on: "$1" for its own entries, "$2,$3" for the chosen ones.
        rig.chosen = {message(2), message(3)};
        rig.chosenText = QStringLiteral("chosen text");
        // The clipboard is shared by the whole process. Setting a known text for each case keeps a
        // copy made by an earlier case from passing for this one's, and lets the check see that an
        // entry left it alone.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // A copy of the plain message is needed to add a contact and an attachment. Carrying both
        // lets one message serve the phone and the file name cases, and the other entries have to
        // leave them unused.
        auto m = std::make_shared<ChatMessage>(*message(1));
        m->contact = SharedContact{};
        m->contact->phone = QStringLiteral("+15550100");
        m->attachment = Attachment{};
        m->attachment->name = QStringLiteral("notes.pdf");
        // The answer has to be in place before open(), since the fake menu returns it during that
        // call.
        rig.answer = c.choice;
        rig.flow->open(m, QPoint());
        EXPECT_EQ(rig.done, c.done);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard.isEmpty() ? QStringLiteral("before") : c.clipboard);
    }
}

// Nothing copied keeps the chosen messages chosen; a dismissed menu does nothing.
TEST(MessageMenuFlow, NothingToCopyKeepsTheChoiceAndADismissalDoesNothing) {
    Rig rig;
    // chosenText is still empty here, so the entry is picked but there is nothing to put on the
    // clipboard, and no "clear" may be logged.
    rig.answer = MessageAction::copyChosen;
    rig.flow->open(message(1), QPoint());
    rig.answer.reset();
    rig.flow->open(message(1), QPoint());
    EXPECT_TRUE(rig.done.isEmpty());
    // Both menus were really asked. Without this the empty log would also pass if open() had
    // returned early.
    EXPECT_EQ(rig.offered.size(), 2u);
    EXPECT_TRUE(rig.flow->reactions().empty()) << "the strip is gone with its menu";
}

// The strip shows for messages on the server only.
TEST(MessageMenuFlow, TheStripIsForDeliveredMessages) {
    Rig rig;
    // No answer is set in this test, so each menu is dismissed; the strips are recorded all the
    // same.
    rig.flow->open(message(1, true, MessageStatus::failed), QPoint());
    rig.flow->open(message(2, true, MessageStatus::sending), QPoint());
    rig.flow->open(message(3), QPoint());
    // An assertion and not an expectation, because the lines below index the three strips.
    ASSERT_EQ(rig.strips.size(), 3u);
    EXPECT_TRUE(rig.strips[0].empty());
    EXPECT_TRUE(rig.strips[1].empty());
    EXPECT_EQ(rig.strips[2], std::vector<QString>{kFire});
}

// In a group the menu of one's own delivered message learns who has seen it;
// the saved chat is no group, and a failing answer leaves no seen row.
TEST(MessageMenuFlow, AnOwnGroupMessageLearnsItsReaders) {
    Rig rig;
    // A person with no more than an id and a name; the two optional fields stay empty.
    const Person ann{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann"), std::nullopt, std::nullopt};
    rig.readers = {ann};
    rig.flow->open(message(1, true), QPoint());
    EXPECT_TRUE(rig.readersAsked.isEmpty()) << "a direct chat";
    EXPECT_FALSE(rig.flow->isGroup());

    // Copied from the present summary so that being direct is the single difference between the
    // two chats.
    auto group = std::make_shared<ChatSummary>(*rig.summary);
    group->isDirect = false;
    rig.summary = group;
    rig.flow->open(message(1, true), QPoint());
    EXPECT_TRUE(rig.flow->isGroup());
    EXPECT_EQ(rig.readersAsked, QStringList{QStringLiteral("$1")});
    // The readers outlive the menu: they can still be read after open() has come back, until the
    // next open replaces them.
    EXPECT_EQ(rig.flow->readers(), std::vector<Person>{ann});

    // The first message is delivered but not one's own, the second is one's own but not delivered
    // yet. Each breaks one of the two conditions, so neither may cause a request.
    rig.flow->open(message(2), QPoint());
    rig.flow->open(message(3, true, MessageStatus::sending), QPoint());
    EXPECT_EQ(rig.readersAsked.size(), 1) << "not someone else's, not one still sending";
    // Ann was found for the earlier message. The list has to be emptied on each open, or this menu
    // would show the readers of another message.
    EXPECT_TRUE(rig.flow->readers().empty());

    rig.readersFail = true;
    rig.flow->open(message(1, true), QPoint());
    // The count went from one to two, so the request was made and failed; the empty list is not
    // the result of never asking.
    EXPECT_EQ(rig.readersAsked.size(), 2);
    EXPECT_TRUE(rig.flow->readers().empty());

    // Made from the group, so isDirect is still false and isSaved alone has to turn the group off.
    auto saved = std::make_shared<ChatSummary>(*group);
    saved->isSaved = true;
    rig.summary = saved;
    rig.flow->open(message(1, true), QPoint());
    EXPECT_FALSE(rig.flow->isGroup());
}

// On the desktop a chosen message opens the chosen form; a link under the
// pointer is offered for copying, and copied as it reads.
TEST(MessageMenuFlow, TheDesktopOffersTheChosenFormAndTheLinkUnderThePointer) {
    Rig rig(true);
    rig.chosen = {message(2), message(3)};
    // "$2" is one of the chosen messages, which together with the desktop look leads to the chosen
    // form instead of the menu of one message.
    rig.flow->open(message(2), QPoint(), QPointF(5, 5));
    ASSERT_EQ(rig.offered.size(), 1u);
    EXPECT_EQ(rig.offered[0], offeredChosenActions(ChosenMenuInputs{true, true}));
    EXPECT_TRUE(rig.strips[0].empty()) << "no reactions for the chosen";

    // A target names the message it lies in as well as its value. The flow needs both: the value
    // to copy, and the id to tell whether it belongs to the message the menu is for.
    bubble::RowTarget hashtag;
    hashtag.scope = bubble::RowScope::hashtag;
    hashtag.eventId = QStringLiteral("$1");
    hashtag.value = QStringLiteral("#news");
    rig.target = hashtag;
    rig.answer = MessageAction::copyLink;
    // "$1" is not chosen, so although two other messages still are, this opens the ordinary menu
    // of one message, the one that can carry the link entry.
    rig.flow->open(message(1), QPoint(), QPointF(5, 5));
    ASSERT_EQ(rig.offered.size(), 2u);
    EXPECT_EQ(std::count(rig.offered[1].begin(), rig.offered[1].end(), MessageAction::copyLink), 1);
    ASSERT_TRUE(rig.flow->link());
    EXPECT_EQ(rig.flow->link()->kind, LinkCopy::hashtag);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#news"));

    // The target still lies under the pointer, but its id is "$9" while the menu is for "$1", so
    // neither the link nor its entry may appear.
    hashtag.eventId = QStringLiteral("$9");  // another message's
    rig.target = hashtag;
    // With no answer the menu is dismissed. Copying here would have no link to work with.
    rig.answer.reset();
    rig.flow->open(message(1), QPoint(), QPointF(5, 5));
    EXPECT_FALSE(rig.flow->link());
    EXPECT_EQ(std::count(rig.offered[2].begin(), rig.offered[2].end(), MessageAction::copyLink), 0);
}

} // namespace
} // namespace tolm::message_menu_flow_cases

// Through the whole screen over a fake chat.
namespace tolm::conversation_screen_cases {
namespace {

using namespace std::chrono_literals;

TEST(ConversationScreen, TheMenuOffersByDeliveryAndActsOnTheChoice) {
    // offered says whether the entry named by answer has to be in the menu for a message of that
    // status and owner.
    struct Case {
        const char* name;
        MessageStatus status;
        bool mine;
        MessageAction answer;
        bool offered;
    };
    // Selecting works even for a message that is still being sent, while a reply needs one that is
    // delivered. The edit case uses a message that is both one's own and read.
    const Case cases[] = {
        {"reply to a delivered message", MessageStatus::sent, false, MessageAction::reply, true},
        {"no reply while sending", MessageStatus::sending, true, MessageAction::reply, false},
        {"edit an own message", MessageStatus::read, true, MessageAction::edit, true},
        {"pin", MessageStatus::sent, false, MessageAction::pin, true},
        {"select", MessageStatus::sending, false, MessageAction::select, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(MessageList{message(2, c.mine, c.status), message(1)});
        rig.service->pins->emit(PinnedMessages{{}, true});
        // The rig answers with this even when the menu does not list it, so the list of offered
        // entries has to be checked on its own.
        rig.menuAnswer = c.answer;
        const auto rect = rig.screen->list()->rowRect(QStringLiteral("$2"));
        ASSERT_TRUE(rect);
        // A right click on the row opens the menu over it.
        const QPoint at(rig.screen->list()->viewport()->width() / 2, int(rect->center().y()));
        QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, at);
        rig.settle();
        // The middle of the row may lie beside a short bubble, in which case no menu has come up
        // and a second click is needed.
        if (rig.menus.empty()) {
            // The desktop look opens the menu only over the bubble itself.
            const QPoint side(c.mine ? rig.screen->list()->viewport()->width() - 40 : 60, at.y());
            QTest::mouseClick(rig.screen->list()->viewport(), Qt::RightButton, {}, side);
            rig.settle();
        }
        ASSERT_EQ(rig.menus.size(), 1u);
        const auto& offered = rig.menus.front();
        EXPECT_EQ(std::find(offered.begin(), offered.end(), c.answer) != offered.end(), c.offered);
        // An entry that is not offered has no result to look at; the switch is for those that are.
        if (!c.offered) continue;
        switch (c.answer) {
        case MessageAction::reply: EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2")); break;
        case MessageAction::edit: EXPECT_EQ(rig.screen->editing()->id, QStringLiteral("$2")); break;
        case MessageAction::pin: EXPECT_EQ(rig.service->pinChanges, QStringList{QStringLiteral("+$2")}); break;
        case MessageAction::select: EXPECT_EQ(rig.screen->chosen(), std::set<QString>{QStringLiteral("$2")}); break;
        default: break;
        }
    }
}

// What the screen cannot carry out yet is not offered: quoting (no quote
// picker, no selected words), sticker favourites, votes taken back.
TEST(ConversationScreen, TheMenuOffersNothingTheScreenCannotDo) {
    Rig rig(MessageList{message(2), message(1)});
    // A group in another network instead of the direct chat, which makes the menu's set of entries
    // wider than in the tests above.
    rig.service->setSummary([](ChatSummary& s) {
        s.network = ChatNetwork::telegram;
        s.isDirect = false;
    });
    rig.service->pins->emit(PinnedMessages{{}, true});
    rig.settle();
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    ASSERT_EQ(rig.menus.size(), 1u);
    // Counted and not merely searched for: the entries expected below have to stand there exactly
    // once, so one listed twice fails as well.
    for (MessageAction never : {MessageAction::copySelected, MessageAction::faveSticker,
                                MessageAction::unfaveSticker, MessageAction::retractVote})
        EXPECT_EQ(std::count(rig.menus[0].begin(), rig.menus[0].end(), never), 0) << int(never);
    EXPECT_EQ(std::count(rig.menus[0].begin(), rig.menus[0].end(), MessageAction::pin), 1);
    EXPECT_EQ(std::count(rig.menus[0].begin(), rig.menus[0].end(), MessageAction::quote), 1);
}

// In a group the menu of one's own delivered message learns who has seen it;
// a direct chat, someone else's message or a failing answer give no seen row.
TEST(ConversationScreen, TheMenuOfAnOwnGroupMessageLearnsItsReaders) {
    // The three messages are used by index below: 0 is "$3", one's own and delivered; 1 is "$2",
    // someone else's; 2 is "$1", one's own but still sending.
    Rig rig(MessageList{message(3, true), message(2), message(1, true, MessageStatus::sending)});
    const Person ann{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann"), std::nullopt, std::nullopt};
    rig.service->readersAnswer = {ann};
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    EXPECT_TRUE(rig.service->readersAsked.isEmpty()) << "a direct chat";
    EXPECT_FALSE(rig.screen->menuIsGroup());

    rig.service->setSummary([](ChatSummary& s) { s.isDirect = false; });
    rig.settle();
    // The same message as before the chat became a group, so the request that now goes out is due
    // to the chat alone.
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    EXPECT_TRUE(rig.screen->menuIsGroup());
    EXPECT_EQ(rig.service->readersAsked, QStringList{QStringLiteral("$3")});
    ASSERT_EQ(rig.screen->menuReaders().size(), 1u);
    EXPECT_EQ(rig.screen->menuReaders().front().mxid, ann.mxid);

    // Two menus opened one after the other, for the two messages that must not be asked about; the
    // count stays at the one request made before.
    rig.screen->openMenu(rig.service->messages[1], QPoint());
    rig.screen->openMenu(rig.service->messages[2], QPoint());
    rig.settle();
    EXPECT_EQ(rig.service->readersAsked.size(), 1) << "not someone else's, not one still sending";
    EXPECT_TRUE(rig.screen->menuReaders().empty());

    rig.service->readersFail = true;
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    rig.settle();
    // The failed request is counted too, which shows that the empty list comes from the failure.
    EXPECT_EQ(rig.service->readersAsked.size(), 2);
    EXPECT_TRUE(rig.screen->menuReaders().empty()) << "the menu works without the seen row";

    // The saved chat is no group.
    rig.service->setSummary([](ChatSummary& s) { s.isSaved = true; });
    rig.settle();
    // Checked without settling first: whether the chat is a group is known as soon as the menu
    // opens and does not wait for the readers.
    rig.screen->openMenu(rig.service->messages[0], QPoint());
    EXPECT_FALSE(rig.screen->menuIsGroup());
}

// The screen's own menu over its window: it leaves the bubble unveiled,
// sends the strip's reaction, runs the chosen action, and a dismissal does
// nothing.
TEST(ConversationScreen, TheMenuOverTheWindowReactsFromItsStripAndActs) {
    Rig rig(MessageList{message(2), message(1)});
    // The strip is pressed below, so the chat has to allow reactions before the menu opens.
    rig.service->setSummary([](ChatSummary& s) { s.canReact = true; });
    rig.settle();
    // From here the screen shows its real menu widget instead of taking the answer prepared in the
    // rig.
    rig.realMenu = true;
    auto* list = rig.screen->list();
    // Presses the middle of the message's bubble and returns the menu that opened. It gives null
    // when the bubble is not laid out, so callers assert on the result before using it.
    const auto rightClick = [&](const QString& id) -> MessageMenu* {
        const auto bubble = list->partRect(id, QStringLiteral("bubble"));
        if (!bubble) return nullptr;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, bubble->center().toPoint());
        return rig.screen->openedMenu();
    };
    MessageMenu* menu = rightClick(QStringLiteral("$1"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parentWidget(), rig.screen) << "the desktop menu covers its chat";
    EXPECT_EQ(menu->geometry(), rig.screen->rect());
    const QString thumb = QStringLiteral("\U0001F44D");
    // Parts of the menu are found by key; a quick reaction's key is the prefix followed by the
    // emoji itself.
    const auto strip = menu->partRect(QStringLiteral("quick-reaction-") + thumb);
    ASSERT_TRUE(strip);
    QTest::mouseClick(menu, Qt::LeftButton, {}, strip->center().toPoint());
    rig.settle();
    EXPECT_EQ(rig.service->reactions, QStringList{QStringLiteral("$1 ") + thumb});

    // The pointer is fetched anew, because the first menu is on its way out after its choice and
    // no longer the opened one.
    menu = rightClick(QStringLiteral("$2"));
    ASSERT_TRUE(menu) << "a menu that fades out lets the next one open";
    const auto reply = menu->partRect(QStringLiteral("message-menu-reply"));
    ASSERT_TRUE(reply);
    QTest::mouseClick(menu, Qt::LeftButton, {}, reply->center().toPoint());
    rig.settle();
    ASSERT_TRUE(rig.screen->replyTo());
    EXPECT_EQ(rig.screen->replyTo()->id, QStringLiteral("$2"));

    // Drops the reply set by the previous menu. Otherwise the check after Escape would find that
    // old reply and could not tell whether the dismissal had set one.
    rig.screen->cancelCompose();
    menu = rightClick(QStringLiteral("$2"));
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    rig.settle();
    EXPECT_FALSE(rig.screen->replyTo());
    // Still the one reaction from the first menu, so neither the reply nor the dismissal sent
    // another.
    EXPECT_EQ(rig.service->reactions.size(), 1);
}

// The desktop menu veils its chat but the pressed bubble, wherever the
// window stands on the screen.
TEST(ConversationScreen, TheMenuLeavesItsBubbleUnveiledWhereverTheWindowStands) {
    Rig rig(MessageList{message(8), message(7), message(6), message(5), message(4), message(3), message(2), message(1)});
    rig.realMenu = true;
    // Away from the corner of the screen, positions in the window and on the screen differ by 300
    // and 200. A gap in the veil worked out in the wrong one of the two would miss the bubble by
    // that much.
    rig.scope->move(300, 200);
    rig.settle();
    auto* list = rig.screen->list();
    // Makes sure the move took effect: the difference between the two mappings is the window's own
    // position. If it were zero, the test would pass without having tried anything.
    ASSERT_EQ(list->viewport()->mapToGlobal(QPoint(0, 0)) - list->viewport()->mapTo(rig.scope.get(), QPoint(0, 0)),
              QPoint(300, 200));
    const auto bubble = list->partRect(QStringLiteral("$1"), QStringLiteral("bubble"));
    ASSERT_TRUE(bubble);
    // In the bubble, above and left of where the menu opens; and the wallpaper beside it.
    const QPoint inBubble = list->viewport()->mapTo(rig.screen, QPoint(int(bubble->left()) + 12, int(bubble->top()) + 6));
    // Four in from the right edge of the list at the bubble's height, and turned into the screen's
    // coordinates because the pictures compared are grabs of the screen.
    const QPoint beside = list->viewport()->mapTo(rig.screen, QPoint(list->viewport()->width() - 4, int(bubble->center().y())));
    // Has to be taken before the menu opens, as it is the unveiled picture both pixels are
    // compared with.
    const QImage before = rig.screen->grab().toImage();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(int(bubble->right()) - 10, int(bubble->center().y()) + 5));
    MessageMenu* menu = rig.screen->openedMenu();
    ASSERT_TRUE(menu);
    // Jumps to the end of the opening, so the veil is at its full strength when the picture is
    // taken and the test does not depend on real time.
    menu->setElapsed(kConversationMetrics.menu.openMs);
    const QImage shown = rig.screen->grab().toImage();
    EXPECT_NE(shown.pixel(beside), before.pixel(beside)) << "the chat is veiled";
    EXPECT_EQ(shown.pixel(inBubble), before.pixel(inBubble)) << "the bubble is not";
    menu->dismiss();
    rig.settle();
}

// While messages are chosen the menu gesture over a bubble: the desktop
// opens the chosen form over a chosen message (no reply for several) and the
// one message's menu over another; the phone chooses instead.
TEST(ConversationScreen, TheMenuGestureWhileChoosing) {
    {
        Rig rig(MessageList{message(3), message(2), message(1)});
        rig.settle();
        rig.screen->toggleChosen(QStringLiteral("$2"));
        rig.screen->toggleChosen(QStringLiteral("$3"));
        rig.settle();
        auto* list = rig.screen->list();
        // The order gives the two menus their places: menus[0] is for the chosen "$2", menus[1]
        // for "$1", which is not chosen.
        for (const char* id : {"$2", "$1"}) {
            const auto bubble = list->partRect(QString::fromLatin1(id), QStringLiteral("bubble"));
            ASSERT_TRUE(bubble);
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, bubble->center().toPoint());
            rig.settle();
        }
        ASSERT_EQ(rig.menus.size(), 2u);
        EXPECT_EQ(rig.menus[0], offeredChosenActions(ChosenMenuInputs{true, true}));
        EXPECT_EQ(std::count(rig.menus[0].begin(), rig.menus[0].end(), MessageAction::reply), 0);
        EXPECT_EQ(std::count(rig.menus[1].begin(), rig.menus[1].end(), MessageAction::reply), 1)
            << "the menu of the one message pressed";
    }
    {
        // The second argument picks the phone look, where a gesture during choosing adds to the
        // choice.
        Rig rig(MessageList{message(3), message(2), message(1)}, false);
        rig.settle();
        rig.screen->toggleChosen(QStringLiteral("$2"));
        rig.settle();
        auto* list = rig.screen->list();
        const auto held = list->partRect(QStringLiteral("$1"), QStringLiteral("bubble"));
        ASSERT_TRUE(held);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, held->center().toPoint());
        // The hold is timed by the rig's clock, so moving it by 600 ms makes the press a long one
        // without waiting.
        rig.clock->advance(std::chrono::milliseconds(600));
        rig.settle();
        // The release ends a press that has already chosen "$1". It must not count as a tap as
        // well, which would take the message out of the choice again.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, held->center().toPoint());
        rig.settle();
        EXPECT_EQ(rig.screen->chosen(), (std::set<QString>{QStringLiteral("$1"), QStringLiteral("$2")}));
        const auto clicked = list->partRect(QStringLiteral("$3"), QStringLiteral("bubble"));
        ASSERT_TRUE(clicked);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, clicked->center().toPoint());
        rig.settle();
        // All three are chosen now: the right click added "$3" to the two before it and opened no
        // menu.
        EXPECT_EQ(rig.screen->chosen().size(), 3u);
        EXPECT_TRUE(rig.menus.empty());
    }
}

} // namespace
} // namespace tolm::conversation_screen_cases
