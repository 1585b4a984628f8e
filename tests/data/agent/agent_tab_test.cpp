// The agent tab's state: one load for repeated unforced refreshes, what a
// missing account and a passing failure do, changes followed by a reload,
// and the order of conversations.

#include "agent_script_http.h"

#include "data/agent_tab.h"
#include "data/http_agent_service.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

// Runs AgentTabNotifier over a real HttpAgentService whose requests are answered by a script and
// whose time comes from a fake clock. A test sets meStatus, changeStatus or reachable, then
// refreshes or makes a change, and reads the tab's state. The number of requests for the account
// shows how many loads were really made. The last test needs none of this and sorts a state built
// by hand.
class AgentTabTest : public ::testing::Test {
protected:
    AgentTabTest() {
        // The script runs inside send, before it waits, so each request is already answered when
        // the wait begins. It reads the fixture's fields at that moment, which lets a test change
        // them between two refreshes.
        http->autoAnswer = [this](AgentHeld& h) {
            const QString path = h.path();
            // The account is answered before reachable is looked at. With reachable false the
            // account still loads and only the lists and the changes fail.
            if (path.endsWith(QStringLiteral("/me"))) h.answer(meStatus, meStatus == 200 ? R"({"role":"pro"})" : "{}");
            else if (!reachable) h.cut(QStringLiteral("Network unreachable"));
            else if (path.endsWith(QStringLiteral("/projects"))) h.answer(200, R"([{"id":"default","name":"General"}])");
            else if (path.endsWith(QStringLiteral("/conversations")) && h.request.method == "GET")
                h.answer(200, R"([{"id":"c1"},{"id":"c2"}])");
            else h.answer(changeStatus);
        };
    }

    // A load asks for the account once, so counting these paths counts the loads.
    int loadsAsked() const {
        int n = 0;
        for (const auto& r : http->requests) n += r->path().endsWith(QStringLiteral("/me"));
        return n;
    }

    // The order of these members matters: agent is built from http and clock and keeps a bare
    // pointer to the clock, so both must come before it and outlive it.
    std::shared_ptr<AgentScriptHttp> http = std::make_shared<AgentScriptHttp>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    HttpAgentService agent{[] { return std::optional<QString>(QStringLiteral("tok")); }, http,
                           QUrl(QStringLiteral("https://chat.test/api/agent/v1")), clock.get()};
    int meStatus = 200;
    int changeStatus = 204;
    bool reachable = true;
};

TEST_F(AgentTabTest, UnforcedRefreshesWithin20SecondsLoadOnce) {
    AgentTabNotifier tab(&agent, clock);
    run(tab.refresh());
    EXPECT_TRUE(tab.state().hasAccount);
    EXPECT_TRUE(tab.state().loaded);
    EXPECT_EQ(tab.state().account.role, QStringLiteral("pro"));
    EXPECT_EQ(tab.state().chats.size(), 2u);
    // At 19 seconds the first load still counts as fresh and nothing is asked. The forced load
    // then starts the time again, and 21 seconds after it an unforced refresh loads.
    clock->advance(19s);
    run(tab.refresh());
    EXPECT_EQ(loadsAsked(), 1);
    run(tab.refresh(true));
    EXPECT_EQ(loadsAsked(), 2);
    clock->advance(21s);
    run(tab.refresh());
    EXPECT_EQ(loadsAsked(), 3);
}

TEST_F(AgentTabTest, NoAccountEmptiesTheTabEvenWhenListsArrived) {
    AgentTabNotifier tab(&agent, clock);
    run(tab.refresh());
    // The lists still answer with 200 here, yet the state must equal a new one, so the
    // conversations of the first load are gone too.
    meStatus = 403;
    run(tab.refresh(true));
    EXPECT_EQ(tab.state(), AgentTabState{});
}

TEST_F(AgentTabTest, APassingFailureKeepsTheListsAndMarksFailed) {
    AgentTabNotifier tab(&agent, clock);
    run(tab.refresh());
    reachable = false;
    run(tab.refresh(true));
    EXPECT_TRUE(tab.state().failed);
    EXPECT_TRUE(tab.state().hasAccount);
    EXPECT_EQ(tab.state().chats.size(), 2u);
    reachable = true;
    run(tab.refresh(true));
    EXPECT_FALSE(tab.state().failed);
}

TEST_F(AgentTabTest, ChangeRefreshesAfterSuccessAndAfterFailure) {
    AgentTabNotifier tab(&agent, clock);
    // No refresh came before, so the single load counted below was made by the change itself, and
    // it has finished when the call returns.
    run(tab.change<void>([](HttpAgentService& a) { return a.pinChat(QStringLiteral("c1")); }));
    EXPECT_EQ(loadsAsked(), 1);
    changeStatus = 409;
    // The 409 reaches the caller as agentBusy, but only after the reload, so the count is already
    // two.
    const ChatException e = failureOf(tab.change<void>([](HttpAgentService& a) { return a.deleteChat(QStringLiteral("c1")); }));
    EXPECT_EQ(e.error(), ChatError::agentBusy);
    EXPECT_EQ(loadsAsked(), 2);
}

TEST_F(AgentTabTest, ASignedInTabLoadsOnTheNextTurn) {
    AgentTabNotifier tab(&agent, clock, true);
    // Building the tab asks for nothing; the load waits on the clock, and moving it by zero is
    // enough to release it.
    EXPECT_EQ(loadsAsked(), 0);
    clock->advance(0ms);
    spinUntil([&] { return tab.state().loaded; });
    EXPECT_EQ(loadsAsked(), 1);
}

TEST_F(AgentTabTest, WithoutAClientTheTabStaysEmpty) {
    // With no agent a refresh does nothing, even when forced, while a change fails so that its
    // caller learns of it.
    AgentTabNotifier tab(nullptr, clock);
    run(tab.refresh(true));
    EXPECT_EQ(tab.state(), AgentTabState{});
    EXPECT_EQ(failureOf(tab.change<void>([](HttpAgentService& a) { return a.stop(QStringLiteral("c")); })).error(),
              ChatError::agentUnavailable);
}

TEST(AgentTabState, ChatsOfPutsPinnedFirstThenNewestActivity) {
    const QDateTime t0(QDate(2026, 1, 1), QTime(10, 0));
    AgentTabState state;
    AgentChat old{.id = QStringLiteral("old"), .updatedAt = t0};
    // The last message counts before the time of the update: recent ranks by day three, updated by
    // day one and old by day zero. The pinned conversation has no time at all and still comes
    // first.
    AgentChat recent{.id = QStringLiteral("recent"), .updatedAt = t0, .lastAt = t0.addDays(3)};
    AgentChat pinned{.id = QStringLiteral("pinned"), .projectId = QStringLiteral("p"), .pinned = true};
    AgentChat updated{.id = QStringLiteral("updated"), .projectId = QStringLiteral("p"), .updatedAt = t0.addDays(1)};
    state.chats = {old, pinned, recent, updated};
    std::vector<QString> ids;
    for (const auto& c : state.chatsOf()) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<QString>{"pinned", "recent", "updated", "old"}));
    ids.clear();
    for (const auto& c : state.chatsOf(QStringLiteral("p"))) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<QString>{"pinned", "updated"}));
}

} // namespace
} // namespace tolm::test
