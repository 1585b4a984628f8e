/*
 * Drives ConversationPins and a PinnedBar without a conversation screen. A Rig wires the
 * controller to a recording service, a fake clock and prepared answers for its questions, and the
 * tests read what was sent, which pins are shown and which snack is up. Pinned lists enter through
 * Rig::give, which calls setPinned directly, so nothing here emits on the service's own feed. An
 * unpin waits behind an undo snack: it is settled when the snack's time is run out on the clock,
 * when undo is pressed, or when a second unpin arrives. The last test looks at HiddenPins alone,
 * through a store that records its writes.
 */
#include "features/conversation/conversation_pins.h"

#include "data/chat_exception.h"
#include "data/hidden_pins.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "features/conversation/pinned_bar.h"
#include "l10n/app_localizations.h"
#include "support/not_built.h"
#include "support/run_task.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"
#include "widgets/undo_snack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm::conversation_pins_cases {
namespace {

const QString kChat = QStringLiteral("!chat:vantor.chat");
// The rig's clock starts here and message times count from here, so the scroll test can name a
// moment between two messages.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0));

// A higher n is a newer message: message(3) has the id "$3" and the time 12:03. The tests on order
// and on "older" pins rest on this.
ChatMessagePtr message(int n) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->text = QStringLiteral("pin %1").arg(n);
    m->time = kNoon.addSecs(60 * n);
    return m;
}

// Keeps the order it is given; the tests pass the newest first, as in {3, 2, 1}. With canPin false
// the list is that of a chat where the user may not pin.
PinnedMessages pinsOf(std::initializer_list<int> ns, bool canPin = true) {
    PinnedMessages out;
    for (int n : ns) out.messages.push_back(message(n));
    out.canPin = canPin;
    return out;
}

// Acts as the service and as its own pinned-message group: the constructor registers the object
// with itself, so the group lives exactly as long as the service.
class FakePins final : public NotBuiltPinnedMessage, public NotBuiltChatService {
public:
    FakePins() {
        Answers answers;
        answers.pinnedMessages = this;
        answerWith(answers);
    }
    FeedPtr<PinnedMessages> watchPinnedMessages(QString) override { return feed; }
    QCoro::Task<void> setMessagePinned(QString, QString eventId, bool pinned) override {
        // Throws before recording, so sent holds accepted calls only. Since this is a coroutine,
        // the exception is kept in the task and comes out where the task is awaited, not at the
        // call.
        if (fail) throw ChatException(*fail, QStringLiteral("pin: refused"));
        // A pin of "$5" is noted as "+$5" and an unpin of "$2" as "-$2", so one list shows both
        // the kind and the order of the calls.
        sent << (pinned ? QStringLiteral("+") : QStringLiteral("-")) + eventId;
        co_return;
    }
    QCoro::Task<void> unpinAllMessages(QString) override {
        if (fail) throw ChatException(*fail, QStringLiteral("pin: refused"));
        sent << QStringLiteral("-all");
        co_return;
    }
    FeedPtr<PinnedMessages> feed = std::make_shared<Feed<PinnedMessages>>();
    QStringList sent;
    // Stays set after a throw: later calls are refused too until a test clears it.
    std::optional<ChatError> fail;
};

// Keeps a copy of each saved map in order, so a test can count the writes as well as read the last
// one. Saving does not change initial_.
class CountingStore final : public HiddenPinsStore {
public:
    const std::map<QString, QString>& initial() const override { return initial_; }
    QCoro::Task<void> save(std::map<QString, QString> map) override {
        saved.push_back(std::move(map));
        co_return;
    }
    std::map<QString, QString> initial_;
    std::vector<std::map<QString, QString>> saved;
};

// The links capture this, so a rig has to stay where it was built. The answers are plain members
// that a test changes before it acts, since the links read them at the moment they are asked.
struct Rig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNoon);
    std::shared_ptr<FakePins> service = std::make_shared<FakePins>();
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    std::shared_ptr<HiddenPins> hidden = std::make_shared<HiddenPins>(store);
    // The widgets get the clock through the scope and the controller gets the same object through
    // its links, so one advance moves both.
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ThemeScope* theme = new ThemeScope(Theme::light(true));
    PinnedBar* bar = nullptr;
    ConversationPins* pins = nullptr;
    ChatSummaryPtr summary;
    // The messages that count as loaded in the chat. "$9" is not among them, which makes it a pin
    // far back.
    std::set<QString> loaded{QStringLiteral("$1"), QStringLiteral("$2"), QStringLiteral("$3")};
    QStringList shown;
    // What showMessage answers; false stands for a message that could not be reached.
    bool reach = true;
    bool pinAnswer = true;
    bool unpinAnswer = true;
    QStringList asked;
    std::optional<PinnedListResult> listAnswer;

    explicit Rig(ChatNetwork network = ChatNetwork::vantor, bool direct = false) {
        auto s = std::make_shared<ChatSummary>();
        s->id = kChat;
        s->isDirect = direct;
        s->network = network;
        summary = s;
        scope.setChild(theme);
        bar = new PinnedBar(theme);
        auto* column = new QVBoxLayout(theme);
        column->addWidget(bar);
        column->addStretch();
        ConversationPins::Links links;
        links.pins = groupRef<PinnedMessageOps>(service, &ChatService::pinnedMessages);
        links.clock = clock;
        links.hidden = hidden;
        links.chatId = kChat;
        links.summary = [this] { return summary; };
        links.loaded = [this](const QString& id) { return loaded.count(id) > 0; };
        links.showMessage = [this](QString id) -> QCoro::Task<bool> {
            shown << id;
            co_return reach;
        };
        // Turns a refusal by the service into false, as the controller expects of its runner.
        // Other exceptions pass through and would fail the test.
        links.run = [](QCoro::Task<void> action) -> QCoro::Task<bool> {
            try {
                co_await std::move(action);
                co_return true;
            } catch (const ChatException&) {
                co_return false;
            }
        };
        links.confirmPin = [this](QString question) -> QCoro::Task<bool> {
            asked << question;
            co_return pinAnswer;
        };
        links.confirmUnpin = [this]() -> QCoro::Task<bool> {
            asked << QStringLiteral("unpin?");
            co_return unpinAnswer;
        };
        // Answers inside the call, so a drop chosen in the list has already happened when openList
        // returns. An empty listAnswer means the list was left without a choice.
        links.openList = [this](PinnedMessages, bool, std::function<void(std::optional<PinnedListResult>)> answer) {
            answer(listAnswer);
        };
        pins = new ConversationPins(std::move(links), bar, theme);
        scope.resize(500, 400);
        // The scope really counts as shown, which bar->isVisible() depends on, yet no window
        // appears on the screen.
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    // Takes down a snack that is still up while the controller, service and clock exist; the
    // members go only after this body has run.
    ~Rig() {
        if (UndoSnack* s = UndoSnack::of(theme)) s->hide();
    }
    // Several passes, because handling one event may post the next. The fixed number keeps a test
    // from hanging on a widget that keeps posting.
    void settle() {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    }
    void give(const PinnedMessages& p) {
        pins->setPinned(p);
        settle();
    }
    // Moves the clock by the snack's full time and then lets the resulting send and its answer go
    // through.
    void runOut() {
        clock->advance(UndoSnack::kShown);
        settle();
    }
    UndoSnack* snack() { return UndoSnack::of(theme); }
    // The ordinary notices, kept by SnackHost apart from the undo snack; empty when none is
    // showing.
    std::optional<QString> plainSnack() { return SnackHost::of(theme)->current(); }
};

TEST(ConversationPins, UndoWithinTheSnackSendsNothingAndShowsThePinAgain) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    rig.pins->unpinWithUndo(message(3));
    EXPECT_EQ(rig.pins->shownPins().size(), 2u) << "the bar drops it at once";
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(rig.snack()->text(), QStringLiteral("Message unpinned."));
    // Presses the real button, so its connection to the undo is tested as well; other tests call
    // undo() directly.
    rig.snack()->findChild<QPushButton*>(QStringLiteral("snack-undo"))->click();
    rig.settle();
    // Running the clock on after the undo shows that the send was cancelled and not merely put
    // off.
    rig.runOut();
    EXPECT_TRUE(rig.service->sent.isEmpty());
    EXPECT_EQ(rig.pins->shownPins().size(), 3u);
}

TEST(ConversationPins, ASnackThatRunsOutSendsTheUnpinAndTheBarWaitsForTheList) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    rig.pins->unpinWithUndo(message(2));
    rig.runOut();
    EXPECT_EQ(rig.service->sent, QStringList{QStringLiteral("-$2")});
    EXPECT_EQ(rig.pins->shownPins().size(), 2u);
    // A list that still holds it keeps it hidden; one without it ends the hiding.
    rig.give(pinsOf({3, 2, 1}));
    EXPECT_EQ(rig.pins->shownPins().size(), 2u);
    // The order of these two lists matters: the one without "$2" ends the hiding, so the next full
    // list shows three pins again instead of two.
    rig.give(pinsOf({3, 1}));
    rig.give(pinsOf({3, 2, 1}));
    EXPECT_EQ(rig.pins->shownPins().size(), 3u) << "pinned again later, it shows";
}

TEST(ConversationPins, ASecondUnpinCommitsTheFirstAtOnce) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    rig.pins->unpinWithUndo(message(3));
    rig.pins->unpinWithUndo(message(2));
    // The clock has not moved here, so the first unpin was sent because of the second and not
    // because its time was up.
    rig.settle();
    EXPECT_EQ(rig.service->sent, QStringList{QStringLiteral("-$3")});
    rig.runOut();
    EXPECT_EQ(rig.service->sent, (QStringList{QStringLiteral("-$3"), QStringLiteral("-$2")}));
}

TEST(ConversationPins, AFailedUnpinRestoresTheBarAndSaysWhy) {
    Rig rig;
    rig.give(pinsOf({3, 2}));
    // Set before the snack runs out, as the request goes out only then.
    rig.service->fail = ChatError::notAllowed;
    rig.pins->unpinWithUndo(message(3));
    rig.runOut();
    EXPECT_EQ(rig.pins->shownPins().size(), 2u);
    EXPECT_EQ(rig.plainSnack(), chatErrorText(AppLocalizations::of(rig.theme), ChatError::notAllowed, std::nullopt));
}

TEST(ConversationPins, UnpinAllHidesTheBarAndUndoBringsItBack) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    rig.pins->dropAll();
    EXPECT_FALSE(rig.bar->isVisible());
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(rig.snack()->text(), QStringLiteral("3 messages unpinned."));
    rig.snack()->undo();
    rig.settle();
    EXPECT_TRUE(rig.bar->isVisible());
    EXPECT_TRUE(rig.service->sent.isEmpty());
    // Let run out: the server empties the list, and an empty list ends the drop.
    rig.pins->dropAll();
    rig.runOut();
    // Dropping three pins is one request for the whole chat, not three unpins.
    EXPECT_EQ(rig.service->sent, QStringList{QStringLiteral("-all")});
    rig.give(pinsOf({}));
    rig.give(pinsOf({4}));
    EXPECT_TRUE(rig.bar->isVisible());
}

TEST(ConversationPins, WithoutTheRightDroppingAllOnlyHidesTheBarUntilANewPin) {
    Rig rig(ChatNetwork::whatsapp);
    // The false means the user may not pin here, so the drop is a matter of this device: it goes
    // to HiddenPins and not to the service.
    rig.give(pinsOf({3, 2, 1}, false));
    rig.pins->dropAll();
    EXPECT_FALSE(rig.bar->isVisible());
    ASSERT_TRUE(rig.snack());
    EXPECT_EQ(rig.snack()->text(), QStringLiteral("Pinned messages hidden"));
    EXPECT_EQ(rig.snack()->detail(), QStringLiteral("Pinned messages will be shown again if a new message is pinned."));
    // The entry holds the newest pin at the time of hiding. The bar stays away while "$3" is still
    // the newest and returns once "$4" leads the list.
    EXPECT_EQ(rig.hidden->state().at(kChat), QStringLiteral("$3"));
    rig.snack()->undo();
    rig.settle();
    EXPECT_TRUE(rig.bar->isVisible());
    EXPECT_TRUE(rig.hidden->state().empty());

    rig.pins->dropAll();
    rig.runOut();
    EXPECT_FALSE(rig.bar->isVisible());
    EXPECT_TRUE(rig.service->sent.isEmpty());
    rig.give(pinsOf({4, 3, 2, 1}, false));
    EXPECT_TRUE(rig.bar->isVisible()) << "a newer pin shows the bar again";
    EXPECT_EQ(rig.hidden->state().at(kChat), QStringLiteral("$3")) << "the entry stays";
}

TEST(ConversationPins, TheCloseButtonHidesWithoutTheRightAndAsksWithIt) {
    {
        Rig rig(ChatNetwork::instagram);
        rig.give(pinsOf({1}, false));
        test::run(rig.pins->close());
        EXPECT_TRUE(rig.asked.isEmpty());
        EXPECT_FALSE(rig.bar->isVisible());
        EXPECT_FALSE(rig.snack()) << "hidden without a snack";
    }
    {
        Rig rig;
        // With the right to pin, the close button asks first. Declining leaves the bar alone;
        // accepting starts the usual undo snack, so the unpin is sent only after runOut.
        rig.give(pinsOf({1}));
        rig.unpinAnswer = false;
        test::run(rig.pins->close());
        EXPECT_EQ(rig.asked, QStringList{QStringLiteral("unpin?")});
        EXPECT_TRUE(rig.bar->isVisible());
        rig.unpinAnswer = true;
        test::run(rig.pins->close());
        EXPECT_FALSE(rig.bar->isVisible());
        rig.runOut();
        EXPECT_EQ(rig.service->sent, QStringList{QStringLiteral("-$1")});
    }
}

TEST(ConversationPins, PinningAnOlderMessageAsksAboutTheNewerOne) {
    const AppLocalizations l10n = AppLocalizations::forLanguageTag(u"en");
    struct Case {
        const char* name;
        bool direct;
        int pinned;
        QString question;
    };
    const Case cases[] = {
        {"group, older than the newest pin", false, 2, l10n.text("pinMessageQuestionOlder")},
        {"group, newer", false, 9, l10n.text("pinMessageQuestionGroup")},
        {"one-to-one, newer", true, 9, l10n.text("pinMessageQuestionDirect")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(ChatNetwork::vantor, c.direct);
        // The comparison is with the newest pin, "$5": message 2 is newer than the pin "$1" and
        // still gets the question for older messages, while message 9 gets the plain one for a
        // group or a one-to-one chat.
        rig.give(pinsOf({5, 1}));
        test::run(rig.pins->pin(message(c.pinned)));
        // An assertion that stops the test, since front() on an empty list is undefined.
        ASSERT_EQ(rig.asked.size(), 1);
        EXPECT_EQ(rig.asked.front(), c.question);
        EXPECT_EQ(rig.service->sent, QStringList{QStringLiteral("+$%1").arg(c.pinned)});
        EXPECT_EQ(rig.plainSnack(), QStringLiteral("Message pinned."));
    }
    // Declined: nothing sent.
    Rig rig;
    rig.pinAnswer = false;
    test::run(rig.pins->pin(message(4)));
    EXPECT_TRUE(rig.service->sent.isEmpty());
}

TEST(ConversationPins, TapsCycleThePinsUntilTheUserScrollsTowardNewer) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    // Four taps over three pins: they go to "$3", "$2", "$1" and around to "$3" again. The bar
    // then already names the next target, "$2".
    for (int i = 0; i < 4; ++i) test::run(rig.pins->tap());
    EXPECT_EQ(rig.shown, (QStringList{QStringLiteral("$3"), QStringLiteral("$2"), QStringLiteral("$1"),
                                      QStringLiteral("$3")}));
    EXPECT_EQ(rig.pins->shownPin(), QStringLiteral("$2"));
    rig.pins->userScrolled(true);
    EXPECT_EQ(rig.pins->shownPin(), QStringLiteral("$3")) << "following the scroll again";
    // The scroll position picks the pin when none was tapped to.
    rig.pins->newestVisible(kNoon.addSecs(90));
    EXPECT_EQ(rig.pins->shownPin(), QStringLiteral("$1"));
}

TEST(ConversationPins, APinFarBackShowsProgressAndAPinThatIsGoneSaysSo) {
    Rig rig;
    rig.give(pinsOf({9, 1}));
    rig.reach = false;
    test::run(rig.pins->tap());
    EXPECT_FALSE(rig.pins->loading()) << "nothing stays busy";
    EXPECT_EQ(rig.plainSnack(), AppLocalizations::of(rig.theme).text("pinnedMessageGone"));
}

TEST(ConversationPins, ATelegramPinThatDoesNotTakeIsToldWithinEightSeconds) {
    Rig rig(ChatNetwork::telegram);
    rig.give(pinsOf({1}));
    test::run(rig.pins->pin(message(5)));
    // No list holding "$5" has arrived by now, which on this network is taken as a refusal.
    rig.clock->advance(std::chrono::milliseconds(8000));
    rig.settle();
    // The error follows the notice.
    SnackHost::of(rig.theme)->next();
    EXPECT_EQ(rig.plainSnack(), chatErrorText(AppLocalizations::of(rig.theme), ChatError::notAllowed, std::nullopt));

    // Elsewhere nothing is watched.
    Rig other;
    other.give(pinsOf({1}));
    test::run(other.pins->pin(message(5)));
    other.clock->advance(std::chrono::milliseconds(8000));
    other.settle();
    EXPECT_EQ(other.plainSnack(), QStringLiteral("Message pinned."));
    EXPECT_EQ(SnackHost::of(other.theme)->queued(), 0u);
}

TEST(ConversationPins, TheListGoesToAPinOrDropsThemAll) {
    Rig rig;
    rig.give(pinsOf({3, 2, 1}));
    rig.listAnswer = PinnedListResult{PinnedListResult::Kind::goTo, QStringLiteral("$2")};
    rig.pins->openList();
    rig.settle();
    EXPECT_EQ(rig.shown, QStringList{QStringLiteral("$2")});
    rig.listAnswer = PinnedListResult{PinnedListResult::Kind::dropAll, {}};
    rig.pins->openList();
    EXPECT_FALSE(rig.bar->isVisible());
    // Back from the list changes nothing.
    rig.listAnswer.reset();
    // Brings the bar back first, so that a drop made by mistake on leaving the list would be seen.
    rig.snack()->undo();
    rig.settle();
    rig.pins->openList();
    EXPECT_TRUE(rig.bar->isVisible());
}

TEST(HiddenPins, ShowingAChatWithoutAnEntryWritesNothing) {
    auto store = std::make_shared<CountingStore>();
    store->initial_ = {{kChat, QStringLiteral("$1")}};
    HiddenPins hidden(store);
    EXPECT_TRUE(hidden.hides(kChat, QStringLiteral("$1")));
    EXPECT_FALSE(hidden.hides(kChat, QStringLiteral("$2")));
    hidden.show(QStringLiteral("!other:vantor.chat"));
    EXPECT_TRUE(store->saved.empty());
    // This hide is the first write and the show of kChat below is the second. What is left is the
    // other chat's entry alone.
    hidden.hide(QStringLiteral("!other:vantor.chat"), QStringLiteral("$7"));
    hidden.show(kChat);
    ASSERT_EQ(store->saved.size(), 2u);
    EXPECT_EQ(store->saved.back(), (std::map<QString, QString>{{QStringLiteral("!other:vantor.chat"), QStringLiteral("$7")}}));
}

} // namespace
} // namespace tolm::conversation_pins_cases
