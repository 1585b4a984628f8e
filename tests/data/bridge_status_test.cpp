// The bridge status controller over a scripted status request: one request
// at a time, answers of an older login dropped, a refresh when the
// connection comes back, and failures kept apart from the last status.

#include "wait.h"
#include "support/told.h"

#include "base/async_errors.h"
#include "base/completion.h"
#include "base/task_scope.h"
#include "data/bridges/bridge_status.h"

#include <gtest/gtest.h>

#include <deque>

namespace tolm::test {
namespace {

using mx::test::wait;

// Each request waits until the test answers it.
struct ScriptedBridge {
    // Oldest request first. Answering takes from the front, so with two open requests the earlier
    // one is answered before the later.
    std::deque<Completion<BridgeStatus>> open;
    // Never goes down, unlike the queue, so it also counts requests that were answered long ago.
    int asked = 0;

    // The returned function keeps a pointer to this object, so the bridge must stay where it is
    // and outlive every controller that may still ask.
    BridgeController::StatusRequest request() {
        return [this]() -> QCoro::Task<BridgeStatus> {
            ++asked;
            // The copy in the queue and this one share a single result, which is how answer() and
            // fail() end the wait below. After the wait only locals are used, so a late answer is
            // harmless even when the controller and its request function are gone.
            Completion<BridgeStatus> answer;
            open.push_back(answer);
            auto w = answer.wait();
            co_return co_await std::move(w);
        };
    }
    void answer(BridgeStatus status) {
        // The queue must not be empty, so the tests run the loop to idle first to let the request
        // get here.
        auto c = open.front();
        open.pop_front();
        c.complete(std::move(status));
    }
    void fail(std::exception_ptr error) {
        auto c = open.front();
        open.pop_front();
        c.fail(error);
    }
};

// The same login gives equal statuses, which is what lets tests compare the whole value.
BridgeStatus reachableWith(const char* login) {
    return BridgeStatus{true, {BridgeLogin{QString::fromLatin1(login), QStringLiteral("Name")}}};
}

class BridgeStatusTest : public ::testing::Test {
protected:
    BridgeStatusTest() : loggedIn(true), connected(true) {}
    void SetUp() override {
        controller = std::make_unique<BridgeController>(bridge.request(), loggedIn, connected);
        // Listens before the event loop runs, so the first answer is told as well; later counts in
        // told therefore start from one.
        sub = controller->changes().listen(told.listener());
        // The refresh the controller schedules for itself.
        ASSERT_TRUE(runUntilIdle());
        // The constructor only schedules its refresh; the request is open only after the loop has
        // run.
        ASSERT_EQ(bridge.open.size(), 1u);
        bridge.answer(reachableWith("first"));
        ASSERT_TRUE(runUntilIdle());
        ASSERT_EQ(told.size(), 1u);
    }
    void settle() { EXPECT_TRUE(runUntilIdle()); }
    // Whether what is in flight, run to its end, leaves reached true.
    template <class Pred>
    bool settlesTo(Pred reached) {
        return runUntilIdle() && reached();
    }

    // The order of these members matters. They are destroyed from the last up, so the subscription
    // ends before its listener, and the controller goes before the feeds and the bridge it uses.
    ScriptedBridge bridge;
    Feed<bool> loggedIn;
    Feed<bool> connected;
    std::unique_ptr<BridgeController> controller;
    Told<BridgeView> told;
    Subscription sub;
};

TEST_F(BridgeStatusTest, TheFirstRefreshRunsByItself) {
    EXPECT_EQ(bridge.asked, 1);
    EXPECT_EQ(controller->view().status, std::optional<BridgeStatus>(reachableWith("first")));
    EXPECT_FALSE(controller->view().error.has_value());
}

TEST_F(BridgeStatusTest, CallersAtTheSameTimeShareOneRequest) {
    auto a = controller->refresh();
    auto b = controller->refresh();
    settle();
    // The one from SetUp and the one shared by both callers.
    EXPECT_EQ(bridge.asked, 2) << "one request for both";
    bridge.answer(reachableWith("second"));
    wait(std::move(a));
    wait(std::move(b));
    EXPECT_EQ(controller->view().status, std::optional<BridgeStatus>(reachableWith("second")));
    // An equal answer is told again.
    auto c = controller->refresh();
    settle();
    bridge.answer(reachableWith("second"));
    wait(std::move(c));
    // SetUp's answer, "second", and "second" once more.
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(BridgeStatusTest, AnAnswerForAnEarlierLoginIsDropped) {
    auto pending = controller->refresh();
    settle();
    // Checked directly after the emit, without running the loop: the new generation and the empty
    // view take effect inside emit itself.
    const int before = controller->generation();
    loggedIn.emit(false);
    EXPECT_EQ(controller->generation(), before + 1);
    EXPECT_FALSE(controller->view().status.has_value()) << "a new login state starts empty";
    // Goes to the request of the earlier login, which is at the front whether or not the new one
    // is already queued.
    bridge.answer(reachableWith("old"));
    // The caller of a dropped refresh still returns normally.
    wait(std::move(pending));
    EXPECT_FALSE(controller->view().status.has_value()) << "the old answer is dropped";
    // The new build's own refresh.
    ASSERT_TRUE(settlesTo([&] { return !bridge.open.empty(); }));
    bridge.answer(reachableWith("new"));
    ASSERT_TRUE(settlesTo([&] { return controller->view().status.has_value(); }));
    EXPECT_EQ(controller->view().status->logins[0].id, QStringLiteral("new"));
}

TEST_F(BridgeStatusTest, TheConnectionComingBackRefreshesOnce) {
    connected.emit(true);
    settle();
    EXPECT_EQ(bridge.asked, 1) << "connected again without a loss: nothing";
    connected.emit(false);
    settle();
    EXPECT_EQ(bridge.asked, 1);
    connected.emit(true);
    ASSERT_TRUE(settlesTo([&] { return bridge.asked == 2; }));
    bridge.answer(reachableWith("back"));
    settle();
    EXPECT_EQ(bridge.asked, 2);
}

TEST_F(BridgeStatusTest, LoadingThenConnectedDoesNotRefresh) {
    // No value is not the same as false: the first true here is a start, not a return after a
    // loss, so only the controller's own refresh may ask.
    Feed<bool> loading;  // no value yet
    ScriptedBridge other;
    BridgeController c(other.request(), loggedIn, loading);
    ASSERT_TRUE(settlesTo([&] { return other.open.size() == 1; }));
    other.answer(reachableWith("x"));
    loading.emit(true);
    settle();
    EXPECT_EQ(other.asked, 1);
}

TEST_F(BridgeStatusTest, AFailureKeepsTheStatusAndTheNextAnswerClearsIt) {
    auto failing = controller->refresh();
    settle();
    bridge.fail(std::make_exception_ptr(ChatException(ChatError::telegramUnavailable)));
    // Does not throw: a ChatException ends up in the view's error, beside the status that was
    // there before.
    wait(std::move(failing));
    EXPECT_EQ(controller->view().status, std::optional<BridgeStatus>(reachableWith("first")));
    EXPECT_EQ(controller->view().error, std::optional<ChatError>(ChatError::telegramUnavailable));
    auto good = controller->refresh();
    settle();
    // The same status as before, so what changes in the view is only the error.
    bridge.answer(reachableWith("first"));
    wait(std::move(good));
    EXPECT_FALSE(controller->view().error.has_value());
}

TEST_F(BridgeStatusTest, AnyOtherFailureReachesTheCallerAndChangesNothing) {
    auto broken = controller->refresh();
    settle();
    bridge.fail(std::make_exception_ptr(std::runtime_error("bug")));
    // An exception of another type is passed to the caller instead of the view, and listeners hear
    // nothing.
    EXPECT_THROW(wait(std::move(broken)), std::runtime_error);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_FALSE(controller->view().error.has_value());
    // The next refresh asks again.
    auto next = controller->refresh();
    settle();
    // SetUp's, the failed one and this one. A failed request must not linger as the shared one, or
    // this refresh would join it and never ask.
    EXPECT_EQ(bridge.asked, 3);
    bridge.answer(reachableWith("first"));
    wait(std::move(next));
}

TEST_F(BridgeStatusTest, ACallerWaitingWhenTheControllerGoesIsReleased) {
    bool ended = false;
    bool cancelled = false;
    // The flags are references to locals of the test, so the coroutine has to end before the test
    // does, which the ended check below confirms.
    auto waiting = [](QCoro::Task<> refresh, bool& end, bool& cancel) -> QCoro::Task<> {
        try {
            co_await std::move(refresh);
        } catch (const TaskCancelled&) {
            cancel = true;
        }
        end = true;
    }(controller->refresh(), ended, cancelled);
    settle();
    ASSERT_EQ(bridge.open.size(), 1u);
    // Destroyed while its request is still open, so the release of the caller can't depend on the
    // answer that follows.
    controller.reset();
    bridge.answer(reachableWith("late"));
    // Ends instead of waiting for ever, and the late answer reaches nobody.
    EXPECT_TRUE(settlesTo([&] { return ended; }));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(BridgeStatusTest, AControllerGoneBeforeItsFirstTurnAsksNothing) {
    ScriptedBridge other;
    auto c = std::make_unique<BridgeController>(other.request(), loggedIn, connected);
    // Goes before the loop has run once, so the scheduled refresh finds its controller gone and
    // must do nothing.
    c.reset();
    settle();
    EXPECT_EQ(other.asked, 0);
}

} // namespace
} // namespace tolm::test
