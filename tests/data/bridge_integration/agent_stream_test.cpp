// The agent client of a signed-in service against the loopback fake's agent
// API: an answer that grows piece by piece until it is done, a stop that
// cancels it, a resume of a running answer, and the tab's lists.

#include "bridge_account_live.h"

#include "data/chat_service.h"
#include "data/http_agent_service.h"
#include "support/failure_of.h"

#include <QElapsedTimer>

namespace tolm::test {
namespace {

// Follows answers of a signed-in agent client over real requests to the local fake. A log listens
// to one stream and gathers its events, the arrival times of the pieces, and its end or its error;
// the tests spin the event loop until one of these shows. Afterwards they read the history or the
// lists back, to check that the service stored what the stream told. The callbacks keep a pointer
// to the log, so it must stay in place while its stream can still deliver.
struct AgentLiveLog {
    std::vector<AgentEvent> events;
    std::vector<qint64> tokenTimes;
    std::optional<ChatException> error;
    bool ended = false;
    QElapsedTimer clock;
    Subscription subscription;

    void listen(AgentEventStream& stream) {
        clock.start();
        subscription = stream.listen(
            [this](const AgentEvent& e) {
                events.push_back(e);
                if (std::holds_alternative<AgentToken>(e)) tokenTimes.push_back(clock.elapsed());
            },
            [this](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const ChatException& c) {
                    error = c;
                }
            },
            [this] { ended = true; });
    }
    QString text() const {
        QString out;
        for (const auto& e : events)
            if (const auto* t = std::get_if<AgentToken>(&e)) out += t->content;
        return out;
    }
    template <class E>
    bool has() const {
        return std::any_of(events.begin(), events.end(), [](const AgentEvent& e) { return std::holds_alternative<E>(e); });
    }
};

class AgentStreamLive : public BridgeAccountLive {
protected:
    AgentStreamLive() : BridgeAccountLive(QStringLiteral("agent")) {}
    void SetUp() override {
        // Set before the base class sets up, so that whatever starts there already sees the value.
        qputenv("TOLM_FAKE_AGENT_TICK_MS", "80");
        BridgeAccountLive::SetUp();
        // A skip or a fatal failure in the base only returns from that function. Without this
        // check the next line would run with a rig that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        agent = rig->service->agent().agentService();
        ASSERT_TRUE(agent);
    }
    // Borrowed from the service held by the rig, so it must not be used after the rig is gone.
    HttpAgentService* agent = nullptr;
};

TEST_F(AgentStreamLive, AStreamedAnswerGrowsUntilItIsDone) {
    const AgentChat chat = run(agent->createChat());
    AgentEventStream stream = agent->send(chat.id, QStringLiteral("Plan a trip"));
    AgentLiveLog log;
    log.listen(stream);
    // Waiting for either outcome lets a failed stream end the wait at once instead of using up the
    // 30 seconds.
    ASSERT_TRUE(spinUntil([&] { return log.ended || log.error; }, 30000));
    ASSERT_FALSE(log.error) << log.error->toString().toStdString();
    // This has to stop the test, since the next line reads the first and last entries of the list.
    ASSERT_GE(log.tokenTimes.size(), 5u);
    // An answer held back and delivered in one go would put all the times close together, so the
    // spread is what proves the streaming.
    EXPECT_GT(log.tokenTimes.back() - log.tokenTimes.front(), 200) << "the pieces came over time, not at once";
    ASSERT_TRUE(std::holds_alternative<AgentDone>(log.events.back()));
    const QString whole = std::get<AgentDone>(log.events.back()).content;
    // The pieces joined must equal the full text sent with the end: a lost or repeated piece would
    // show here.
    EXPECT_EQ(log.text(), whole);
    EXPECT_TRUE(whole.startsWith(QStringLiteral("## Answer")));
    EXPECT_TRUE(whole.contains(QStringLiteral("- The first point")));
    EXPECT_TRUE(whole.contains(QStringLiteral("```python")));
    EXPECT_TRUE(log.has<AgentUserSaved>());
    EXPECT_TRUE(log.has<AgentAnswerStarted>());
    EXPECT_TRUE(log.has<AgentRenamed>());

    const AgentHistory page = run(agent->history(chat.id));
    // The user's turn comes first and the answer second. The conversation was created without a
    // name and now bears the text of its first turn.
    ASSERT_EQ(page.messages.size(), 2u);
    EXPECT_EQ(page.messages[1].text, whole);
    EXPECT_EQ(page.chat.name, QStringLiteral("Plan a trip"));
    const auto chats = run(agent->chats());
    EXPECT_TRUE(std::any_of(chats.begin(), chats.end(), [&](const AgentChat& c) { return c.id == chat.id; }));
    EXPECT_EQ(run(agent->account()).role, QStringLiteral("pro"));
}

TEST_F(AgentStreamLive, StopCancelsTheAnswerAndASecondTurnWaitsForIt) {
    const AgentChat chat = run(agent->createChat());
    AgentEventStream stream = agent->send(chat.id, QStringLiteral("Write a poem"));
    AgentLiveLog log;
    log.listen(stream);
    // A first piece proves that the answer is running. Sending the second turn earlier could reach
    // the service before there was anything to be busy with.
    ASSERT_TRUE(spinUntil([&] { return !log.tokenTimes.empty(); }, 30000));
    AgentEventStream busy = agent->send(chat.id, QStringLiteral("And another"));
    AgentLiveLog refused;
    refused.listen(busy);
    ASSERT_TRUE(spinUntil([&] { return refused.error || refused.ended; }, 30000));
    // The refusal arrives through the error callback of the second stream, not as an exception
    // from send.
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->error(), ChatError::agentBusy);

    run(agent->stop(chat.id));
    ASSERT_TRUE(spinUntil([&] { return log.ended || log.error; }, 30000));
    // The stream of the stopped answer closes with its own event, so the listener can tell a stop
    // from a finished answer.
    EXPECT_TRUE(std::holds_alternative<AgentCancelled>(log.events.back()));
    const AgentHistory page = run(agent->history(chat.id));
    // Still two messages: the refused turn left none behind, and the broken-off answer is kept and
    // marked as stopped.
    ASSERT_EQ(page.messages.size(), 2u);
    EXPECT_TRUE(page.messages[1].stopped);
}

TEST_F(AgentStreamLive, AResumeFollowsTheRunningAnswerAndFindsNothingAfter) {
    const AgentChat chat = run(agent->createChat());
    AgentEventStream stream = agent->send(chat.id, QStringLiteral("Explain"));
    AgentLiveLog first;
    first.listen(stream);
    ASSERT_TRUE(spinUntil([&] { return !first.tokenTimes.empty(); }, 30000));
    // This drops only the listener. The answer goes on at the service, which is why the resume
    // below can follow it to its end.
    first.subscription.cancel();

    AgentEventStream resumed = agent->resume(chat.id);
    AgentLiveLog log;
    log.listen(resumed);
    ASSERT_TRUE(spinUntil([&] { return log.ended || log.error; }, 30000));
    ASSERT_FALSE(log.error);
    ASSERT_FALSE(log.events.empty());
    ASSERT_TRUE(std::holds_alternative<AgentDone>(log.events.back()));
    // The first listener already had some pieces, yet the resumed stream alone adds up to the
    // whole text, so a resume has to bring the earlier part again.
    EXPECT_EQ(log.text(), std::get<AgentDone>(log.events.back()).content);

    AgentEventStream nothing = agent->resume(chat.id);
    AgentLiveLog none;
    none.listen(nothing);
    ASSERT_TRUE(spinUntil([&] { return none.ended || none.error; }, 30000));
    // With no answer running, a resume ends quietly: no events and no error.
    EXPECT_TRUE(none.ended);
    EXPECT_TRUE(none.events.empty());
}

TEST_F(AgentStreamLive, ProjectsAndRefusalsOfTheService) {
    const AgentProject project = run(agent->createProject(QStringLiteral("Work")));
    const AgentChat chat = run(agent->createChat(project.id));
    EXPECT_EQ(chat.projectId, project.id);
    run(agent->renameChat(chat.id, QStringLiteral("Named")));
    run(agent->pinChat(chat.id));
    // The new name and the pin are checked in a fresh list, which shows that the service itself
    // holds them.
    const auto chats = run(agent->chats());
    const auto it = std::find_if(chats.begin(), chats.end(), [&](const AgentChat& c) { return c.id == chat.id; });
    ASSERT_NE(it, chats.end());
    EXPECT_TRUE(it->pinned);
    EXPECT_EQ(it->name, QStringLiteral("Named"));
    run(agent->deleteProject(project.id));
    // The scripted refusal gives both parts of the error: status 403 becomes agentNoAccount, and
    // the message joins the status with the error text of the body.
    fake->inject({{"path", "/api/agent/v1/me"}, {"status", 403}, {"body", {{"error", "no plan"}}}});
    const ChatException e = failureOf(agent->account());
    EXPECT_EQ(e.error(), ChatError::agentNoAccount);
    EXPECT_EQ(e.message(), QStringLiteral("agent: 403 no plan"));
    const AgentPreferences saved =
        run(agent->savePreferences({QStringLiteral("Vera"), QStringLiteral("Anna"), QStringLiteral("maps")}));
    EXPECT_EQ(saved.agentName, QStringLiteral("Vera"));
    // Reading the preferences again proves they were stored and not merely echoed by the save.
    EXPECT_EQ(run(agent->preferences()), saved);
}

} // namespace
} // namespace tolm::test
