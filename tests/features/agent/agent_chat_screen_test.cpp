// The agent chat against a scripted agent: answers that stream in, stop,
// the queue's order and its failures, reloads, and the model's entry.

#include "data/agent_queue.h"
#include "data/providers.h"
#include "features/agent/agent_chat_screen.h"
#include "features/agent/agent_messages_view.h"
#include "features/agent/agent_queue_panel.h"
#include "features/input/composer_bar.h"
#include "support/fake_clock.h"
#include "support/idle_loop.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolm {
namespace {

// One answer the screen asked for, with the handlers it listens with.
struct AgentSentTurn {
    // Stays empty for a resumed turn, which has no new question.
    QString text;
    AgentTurnOptions options;
    // The three handlers are filled when the screen starts listening, through the function
    // answerFor() returns. The helpers below call them directly, so a test may use them only after
    // that.
    AgentEventStream::OnEvent onEvent;
    AgentEventStream::OnError onError;
    AgentEventStream::OnEnd onEnd;
    // Turns true when the screen's subscription is cancelled; the handlers stay in place.
    bool dropped = false;

    void emit(const AgentEvent& e) const { onEvent(e); }
    void token(const QString& t) const { onEvent(AgentToken{t}); }
    void end() const { onEnd(); }
};

// Shared by the rig and the callbacks it gives the screen. It records calls and answers nothing by
// itself: a test plays the agent by driving the turns in sent. Set history before open(), which
// loads it.
struct AgentScriptedService {
    AgentHistory history;
    int historyCalls = 0;
    int stops = 0;
    int resumes = 0;
    std::vector<std::shared_ptr<AgentSentTurn>> sent;

    // The turn is captured by shared pointer, so it outlives whichever of the test and the screen
    // lets go of it first.
    AgentAnswer answerFor(std::shared_ptr<AgentSentTurn> turn) {
        return [turn](AgentEventStream::OnEvent e, AgentEventStream::OnError f, AgentEventStream::OnEnd d) {
            turn->onEvent = std::move(e);
            turn->onError = std::move(f);
            turn->onEnd = std::move(d);
            return Subscription([turn] { turn->dropped = true; });
        };
    }
};

struct AgentChatRig {
    // The role is the account's plan as the screen sees it; the default empty role means no plan.
    // Everything the screen needs is gathered in chatUses here, and open() makes the screen later,
    // so a test can change the history or the options in between.
    explicit AgentChatRig(QString role = QString()) {
        std::vector<Override> overrides;
        overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        theme = new ThemeScope(Theme::light(true));
        // The tests compare snack bar and menu texts in English, so the language must not follow
        // the machine's.
        theme->setLocale(QLocale(QLocale::English));
        scope->setChild(theme);
        scope->resize(900, 700);
        // The widgets are laid out and count as visible, which the isVisible() checks need, while
        // no window appears.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        ProviderContainer& c = scope->container();
        AgentChatScreen::Uses uses;
        uses.history = [s = service](QString, std::optional<QString>) -> QCoro::Task<AgentHistory> {
            ++s->historyCalls;
            co_return s->history;
        };
        // Records the turn before returning, so a test finds it in sent as soon as the screen has
        // asked. No answer comes until the test emits one.
        uses.send = [s = service](QString, QString text, AgentTurnOptions turnOptions) {
            auto turn = std::make_shared<AgentSentTurn>();
            turn->text = text;
            turn->options = turnOptions;
            s->sent.push_back(turn);
            return s->answerFor(turn);
        };
        // A resumed answer goes into the same list as a sent one, so sent[0] is the resumed turn
        // when a chat opens on an unfinished answer.
        uses.resume = [s = service](QString) {
            ++s->resumes;
            auto turn = std::make_shared<AgentSentTurn>();
            s->sent.push_back(turn);
            return s->answerFor(turn);
        };
        // Counts the request and does not end the stream: the test has to emit AgentCancelled
        // itself, so it can look at the time between the request and the end.
        uses.stop = [s = service](QString) -> QCoro::Task<void> {
            ++s->stops;
            co_return;
        };
        // The queue and the options are the app's own notifiers from the container; only the agent
        // is scripted. The order, limit and failures tested below are therefore those of the real
        // queue.
        uses.queues = c.notifier(agentQueueProvider);
        uses.queueMap = watched(c, agentQueueProvider);
        uses.options = c.notifier(agentChatOptionsProvider);
        AgentTabState tab;
        tab.account.role = role;
        uses.tab = Watched<AgentTabState>::fixed(tab);
        // Captures the rig itself, so the rig must stay where it is while a screen uses it.
        uses.refreshTab = [this] { ++tabRefreshes; };
        uses.clock = clock;
        queues = uses.queues;
        options = uses.options;
        chatUses = uses;
    }

    // Can be called again after the previous screen is deleted. The new screen gets the same uses
    // and the same chat id, and so the same queue and options. Running until idle finishes the
    // history load, without which send() is ignored.
    AgentChatScreen* open() {
        screen = new AgentChatScreen(chatUses, QStringLiteral("c1"), QStringLiteral("Plans"), theme);
        screen->resize(800, 600);
        screen->show();
        EXPECT_TRUE(test::runUntilIdle());
        return screen;
    }

    // The transcript in order, questions and answers alike. Queued turns are not part of it.
    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const AgentMessage& m : screen->messages()) out.push_back(m.text);
        return out;
    }

    // The clock and the service are declared before the scope, so they exist when the constructor
    // body uses them and are still there while the scope is torn down.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<AgentScriptedService> service = std::make_shared<AgentScriptedService>();
    std::unique_ptr<ProviderScope> scope;
    ThemeScope* theme = nullptr;
    AgentChatScreen::Uses chatUses;
    std::shared_ptr<AgentQueues> queues;
    std::shared_ptr<AgentChatOptions> options;
    AgentChatScreen* screen = nullptr;
    int tabRefreshes = 0;
};

TEST(AgentChatScreen, EmptyHistoryShowsTheHintAndSendsAtOnce) {
    AgentChatRig rig;
    rig.open();
    EXPECT_TRUE(rig.screen->loaded());
    EXPECT_EQ(rig.service->historyCalls, 1);
    EXPECT_TRUE(rig.screen->findChild<QWidget*>(QStringLiteral("agent-chat-hint"))->isVisible());
    rig.screen->send(QStringLiteral("Hi"));
    // send() reaches the service within the call, so nothing has to run in between.
    ASSERT_EQ(rig.service->sent.size(), 1u);
    EXPECT_EQ(rig.service->sent[0]->text, QStringLiteral("Hi"));
    // One send adds two rows, the question and an empty answer that waits for its first chunk.
    // Both get local ids, counted up from 1.
    ASSERT_EQ(rig.screen->messages().size(), 2u);
    EXPECT_EQ(rig.screen->messages()[0].id, QStringLiteral("local-1"));
    EXPECT_EQ(rig.screen->messages()[1].id, QStringLiteral("local-2"));
    EXPECT_TRUE(rig.screen->messages()[1].streaming);
    EXPECT_TRUE(rig.screen->busy());
    EXPECT_TRUE(rig.screen->composer()->stopShown());
}

TEST(AgentChatScreen, StreamedChunksGrowTheLastRowOncePerFrame) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("Hi"));
    const auto& turn = *rig.service->sent.at(0);
    AgentMessagesView* view = rig.screen->messagesView();
    // Lays out what is pending now, so the frame count taken below starts from a settled view.
    view->flush();
    // Waiting: the status line only.
    ASSERT_TRUE(view->rowOf(QStringLiteral("local-2"))->part(QStringLiteral("agent-status")));
    const int frames = view->layoutFrames();
    turn.emit(AgentAnswerStarted{QStringLiteral("a1")});
    turn.token(QStringLiteral("Hel"));
    turn.token(QStringLiteral("lo **world**"));
    // The model has both chunks at once; it is the drawing that waits for the frame.
    EXPECT_EQ(rig.screen->messages().back().text, QStringLiteral("Hello **world**"));
    // Nothing laid out until the next frame, then one layout for both chunks.
    EXPECT_TRUE(view->layoutPending());
    EXPECT_EQ(view->layoutFrames(), frames);
    // One frame's length at about 60 frames a second.
    rig.clock->advance(std::chrono::milliseconds(16));
    EXPECT_EQ(view->layoutFrames(), frames + 1);
    // The row is still found under its local id, although the agent has meanwhile named the answer
    // "a1".
    const AgentBubble* row = view->rowOf(QStringLiteral("local-2"));
    EXPECT_FALSE(row->part(QStringLiteral("agent-status")));
    // The message keeps its Markdown, while the row draws it without the asterisks.
    EXPECT_EQ(row->drawnText(), QStringLiteral("Hello world"));
    turn.emit(AgentDone{QString()});
    // After a done event the end of the stream is the normal close. Without one it counts as
    // ending early, which a later test covers.
    turn.end();
    EXPECT_FALSE(rig.screen->messages().back().streaming);
    EXPECT_EQ(rig.screen->messages().back().text, QStringLiteral("Hello **world**"));  // an empty done keeps the text
    EXPECT_FALSE(rig.screen->busy());
    // One finished answer asks for one refresh of the tab.
    EXPECT_EQ(rig.tabRefreshes, 1);
}

TEST(AgentChatScreen, CancelMarksTheAnswerStopped) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("Long one"));
    rig.screen->stop();
    // Stopping is a task, so it gets the chance to run before the count is read.
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(rig.service->stops, 1);
    const auto& turn = *rig.service->sent.at(0);
    // Text can still arrive between the stop request and the agent's confirmation. The answer
    // becomes stopped, and not failed, through AgentCancelled.
    turn.token(QStringLiteral("Partial"));
    turn.emit(AgentCancelled{});
    turn.end();
    const AgentMessage& last = rig.screen->messages().back();
    EXPECT_TRUE(last.stopped);
    EXPECT_FALSE(last.streaming);
    EXPECT_FALSE(last.failed);
    // The row's parts are made in layout, so the mark is looked for after a flush.
    rig.screen->messagesView()->flush();
    EXPECT_TRUE(rig.screen->messagesView()->rowOf(last.id)->part(QStringLiteral("agent-stopped")));
}

TEST(AgentChatScreen, ATurnWrittenWhileAnsweringWaitsAndGoesAfter) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    rig.screen->send(QStringLiteral("two"));
    rig.screen->send(QStringLiteral("three"));
    ASSERT_EQ(rig.service->sent.size(), 1u);
    // "one" is being answered, so "two" and "three" wait.
    ASSERT_EQ(rig.queues->of(QStringLiteral("c1")).size(), 2u);
    EXPECT_TRUE(rig.screen->queuePanel()->isVisible());
    EXPECT_EQ(rig.texts().size(), 2u);  // the queued ones are not in the transcript
    rig.service->sent[0]->emit(AgentDone{QStringLiteral("first answer")});
    rig.service->sent[0]->end();
    // The next turn goes out by the time end() returns, and it leaves the queue as it goes: "two"
    // is sent and "three" is left.
    ASSERT_EQ(rig.service->sent.size(), 2u);
    EXPECT_EQ(rig.service->sent[1]->text, QStringLiteral("two"));
    ASSERT_EQ(rig.queues->of(QStringLiteral("c1")).size(), 1u);
    EXPECT_EQ(rig.queues->of(QStringLiteral("c1"))[0].text, QStringLiteral("three"));
    // Tells the screen that the question of a queued turn is stored. The failure test further down
    // leaves this event out.
    rig.service->sent[1]->emit(AgentUserSaved{QStringLiteral("u2")});
    rig.service->sent[1]->emit(AgentDone{QStringLiteral("second answer")});
    rig.service->sent[1]->end();
    ASSERT_EQ(rig.service->sent.size(), 3u);
    EXPECT_EQ(rig.service->sent[2]->text, QStringLiteral("three"));
    EXPECT_TRUE(rig.queues->of(QStringLiteral("c1")).empty());
    EXPECT_FALSE(rig.screen->queuePanel()->isVisible());
}

TEST(AgentChatScreen, ASixthQueuedTurnIsRefusedAndItsTextComesBack) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("running"));
    // The running turn does not count toward the limit, so with five more the queue is exactly
    // full.
    for (int i = 1; i <= 5; ++i) rig.screen->send(QStringLiteral("q%1").arg(i));
    ASSERT_EQ(rig.queues->of(QStringLiteral("c1")).size(), 5u);
    // Cleared first, so that the text found in the composer afterwards can only come from the
    // refusal.
    rig.screen->setComposerText(QString());
    rig.screen->send(QStringLiteral("sixth"));
    EXPECT_EQ(rig.queues->of(QStringLiteral("c1")).size(), 5u);
    EXPECT_EQ(rig.screen->composerText(), QStringLiteral("sixth"));
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("The queue is full (5 messages)"));
}

TEST(AgentChatScreen, NowStopsTheAnswerAndSendsTheChosenTurnNext) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    rig.screen->send(QStringLiteral("two"));
    rig.screen->send(QStringLiteral("three"));
    // Held as a copy, because now() reorders the queue. Index 1 is "three", behind "two".
    const AgentQueuedTurn three = rig.queues->of(QStringLiteral("c1")).at(1);
    rig.screen->now(three);
    EXPECT_TRUE(test::runUntilIdle());
    // The chosen turn is remembered until it is really sent. Meanwhile it stands at the head of
    // the queue and its row shows it as going.
    EXPECT_EQ(rig.screen->sendNowId(), three.id);
    EXPECT_EQ(rig.service->stops, 1);
    EXPECT_EQ(rig.queues->of(QStringLiteral("c1")).front().id, three.id);
    auto* going = rig.screen->queuePanel()->findChild<AgentQueuedRow*>(QStringLiteral("agent-queued-") + three.id);
    ASSERT_TRUE(going);
    EXPECT_EQ(going->state(), AgentQueuedState::going);
    // Only the end of the stopped answer frees the way: "three" goes next, ahead of "two", and the
    // remembered id is cleared.
    rig.service->sent[0]->emit(AgentCancelled{});
    rig.service->sent[0]->end();
    ASSERT_EQ(rig.service->sent.size(), 2u);
    EXPECT_EQ(rig.service->sent[1]->text, QStringLiteral("three"));
    EXPECT_FALSE(rig.screen->sendNowId());
}

TEST(AgentChatScreen, AnUnsavedQueuedTurnThatFailsReturnsToTheHeadAndHoldsTheQueue) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    rig.screen->send(QStringLiteral("two"));
    rig.screen->send(QStringLiteral("three"));
    // Finishing "one" sends "two" from the queue, so sent[1] is a queued turn and not one typed
    // directly.
    rig.service->sent[0]->emit(AgentDone{QStringLiteral("done")});
    rig.service->sent[0]->end();
    ASSERT_EQ(rig.service->sent.size(), 2u);
    // The error comes before any AgentUserSaved, so the question counts as not stored and can go
    // back into the queue without appearing twice.
    rig.service->sent[1]->onError(std::make_exception_ptr(ChatException(ChatError::network)));
    const auto queue = rig.queues->of(QStringLiteral("c1"));
    // "two" is back in front of "three", marked with its error.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].text, QStringLiteral("two"));
    EXPECT_TRUE(queue[0].failed);
    EXPECT_EQ(queue[0].error, ChatError::network);
    // Its question and answer left the transcript, and the failed head holds "three".
    EXPECT_EQ(rig.texts(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("done")}));
    // Still 2: a failed head is not skipped, otherwise "three" would overtake "two".
    EXPECT_EQ(rig.service->sent.size(), 2u);
    // Retrying sends the failed turn again as a new request, the third.
    rig.screen->retry(queue[0]);
    ASSERT_EQ(rig.service->sent.size(), 3u);
    EXPECT_EQ(rig.service->sent[2]->text, QStringLiteral("two"));
}

TEST(AgentChatScreen, EditingAQueuedTextToNothingRemovesIt) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    rig.screen->send(QStringLiteral("two"));
    const AgentQueuedTurn two = rig.queues->of(QStringLiteral("c1")).at(0);
    rig.screen->edit(two);
    // The dialog opens in a task, so it exists only after running until idle.
    EXPECT_TRUE(test::runUntilIdle());
    auto* dialog = rig.screen->findChild<AgentQueueEditDialog*>(QStringLiteral("agent-queue-edit"));
    ASSERT_TRUE(dialog);
    // Spaces alone count as nothing, so saving them removes the turn instead of queueing a blank
    // one.
    dialog->field()->setPlainText(QStringLiteral("   "));
    dialog->findChild<QPushButton*>(QStringLiteral("agent-queue-edit-save"))->click();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_TRUE(rig.queues->of(QStringLiteral("c1")).empty());
}

TEST(AgentChatScreen, AStreamEndingEarlyReloadsAndAResumedOneIsMarkedStopped) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    rig.service->sent[0]->token(QStringLiteral("half"));
    // No done event came first, so the screen cannot know whether "half" is the whole answer and
    // loads the history again: one load from open() and one from here make 2.
    rig.service->sent[0]->end();
    EXPECT_TRUE(test::runUntilIdle());
    EXPECT_EQ(rig.service->historyCalls, 2);

    AgentChatRig resumed;
    AgentMessage streaming;
    streaming.id = QStringLiteral("m1");
    streaming.role = AgentRole::assistant;
    streaming.text = QStringLiteral("still going");
    // A history whose last message is still streaming makes the screen resume that answer on
    // opening.
    streaming.streaming = true;
    resumed.service->history.messages = {streaming};
    resumed.open();
    EXPECT_EQ(resumed.service->resumes, 1);
    EXPECT_TRUE(resumed.screen->busy());
    // The same early end on a resumed answer marks it stopped and keeps its text, with the one
    // load from open() as the only one.
    resumed.service->sent.at(0)->end();
    EXPECT_TRUE(resumed.screen->messages().back().stopped);
    EXPECT_EQ(resumed.service->historyCalls, 1);
}

TEST(AgentChatScreen, APointsLimitFailureSaysSo) {
    AgentChatRig rig;
    rig.open();
    rig.screen->send(QStringLiteral("one"));
    // The flag marks the points limit and picks this message. The failure alone settles the row;
    // no end of the stream is needed.
    rig.service->sent[0]->emit(AgentFailed{true});
    EXPECT_TRUE(rig.screen->messages().back().failed);
    EXPECT_EQ(SnackHost::of(rig.screen)->current(), QStringLiteral("The plan's points are spent"));
}

TEST(AgentChatScreen, TheModelEntryNamesOnlyModelsThePlanOffers) {
    struct Case {
        QString role;
        std::optional<QString> model;
        QString entry;
    };
    // A stored model that the plan does not offer is shown as Auto: "pro" has GPT-5.5 but not
    // Claude Opus, "max" has Claude Opus, and with no role even GPT-5.5 falls back. No stored
    // model is Auto too.
    const std::vector<Case> cases = {
        {QStringLiteral("pro"), QStringLiteral("gpt-5.5"), QStringLiteral("Model: GPT-5.5")},
        {QStringLiteral("pro"), QStringLiteral("claude-opus-4-7"), QStringLiteral("Model: Auto")},
        {QStringLiteral("max"), QStringLiteral("claude-opus-4-7"), QStringLiteral("Model: Claude Opus")},
        {QString(), QStringLiteral("gpt-5.5"), QStringLiteral("Model: Auto")},
        {QStringLiteral("max"), std::nullopt, QStringLiteral("Model: Auto")},
    };
    for (const Case& c : cases) {
        AgentChatRig rig(c.role);
        // Set before open(), as choices left from an earlier visit would be. The last argument
        // turns search on, and it must hold whatever happens to the model.
        rig.options->set(QStringLiteral("c1"), c.model, true);
        rig.open();
        EXPECT_EQ(rig.screen->modelEntry(), c.entry) << c.role.toStdString();
        EXPECT_TRUE(rig.screen->search());
    }
}

TEST(AgentChatScreen, ModelAndSearchStayForTheChatAndGoWithTheTurn) {
    AgentChatRig rig(QStringLiteral("pro"));
    rig.open();
    rig.screen->toggleSearch();
    EXPECT_EQ(rig.options->of(QStringLiteral("c1")).search, true);
    rig.screen->send(QStringLiteral("find"));
    // The turn carries the options as they were when it was sent.
    EXPECT_TRUE(rig.service->sent[0]->options.search);
    EXPECT_FALSE(rig.service->sent[0]->options.lang);  // the language goes with files only
    // The choice lives in the options notifier under the chat id and not in the screen, so a new
    // screen for "c1" finds search still on.
    delete rig.screen;
    rig.open();
    EXPECT_TRUE(rig.screen->search());
}

TEST(AgentChatScreen, TextBeforeTheHistoryLoadedIsIgnored) {
    AgentChatRig rig;
    // Made by hand, because open() would show the screen and load the history.
    auto* screen = new AgentChatScreen(rig.chatUses, QStringLiteral("c1"), QString(), rig.theme);
    screen->send(QStringLiteral("early"));  // not shown yet: nothing loaded
    EXPECT_TRUE(rig.service->sent.empty());
    // The text is not kept for later either: no row is added and nothing is sent.
    EXPECT_TRUE(screen->messages().empty());
    delete screen;
}

} // namespace
} // namespace tolm
