// The call router: which service each action reaches, the Telegram calls it
// keeps away from the own network, and the current call it republishes; and
// the do-nothing service the app has before calls are bound.

#include "data/call_service.h"
#include "data/calls/call_machine.h"
#include "data/calls/call_router.h"
#include "data/calls/telegram_call_id.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tolm::test {
namespace {

using namespace std::chrono_literals;

const QString kRouterRoom = QStringLiteral("!direct:hs.test");
const QString kRouterPeer = QStringLiteral("@bob:hs.test");

// An own-network service that writes down every action it gets; its call
// state is a real machine.
class LoggingCallService final : public CallService {
public:
    // Keeps a reference, so the vector passed in must outlive the service.
    explicit LoggingCallService(std::vector<std::string>& log) : log_(log) {}

    // State and change stream both come from the machine, and the actions below just write to the
    // log. A test therefore moves the call by driving the machine directly; running answer() here
    // changes no phase.
    CallInfoPtr call() const override { return machine.call(); }
    EventStream<CallInfoPtr>& changes() override { return machine.changes(); }

    // The arguments are folded into one string, so comparing a single log entry checks the action
    // and its arguments together: the test's room with video true gives "start !direct:hs.test
    // video".
    QCoro::Task<void> start(QString chatId, bool video) override {
        note("start " + chatId.toStdString() + (video ? " video" : " voice"));
        co_return;
    }
    QCoro::Task<void> answer() override {
        note("answer");
        co_return;
    }
    QCoro::Task<void> decline(bool busy) override {
        note(busy ? "decline busy" : "decline");
        co_return;
    }
    QCoro::Task<void> hangUp() override {
        note("hangUp");
        co_return;
    }
    // The fields are joined by single spaces in parameter order. An empty callId still leaves its
    // separator, so the entry then has two spaces after "expectAnswer", and the expected string in
    // the test is built the same way.
    QCoro::Task<void> expectAnswer(QString callId, QString chatId, QString callerId, QString name,
                                   bool video) override {
        note("expectAnswer " + callId.toStdString() + " " + chatId.toStdString() + " " + callerId.toStdString() +
             " " + name.toStdString() + (video ? " video" : " voice"));
        co_return;
    }
    QCoro::Task<void> setMuted(bool muted) override {
        note(muted ? "setMuted on" : "setMuted off");
        co_return;
    }
    QCoro::Task<void> setCamera(bool on) override {
        note(on ? "setCamera on" : "setCamera off");
        co_return;
    }
    QCoro::Task<void> flipCamera() override {
        note("flipCamera");
        co_return;
    }
    QCoro::Task<void> setSpeaker(bool on) override {
        note(on ? "setSpeaker on" : "setSpeaker off");
        co_return;
    }

    // Public so that tests can push the call through its phases from outside, using the default
    // timeouts.
    CallMachine machine{CallMachine::Timeouts{}};

private:
    void note(std::string entry) { log_.push_back(std::move(entry)); }
    std::vector<std::string>& log_;
};

// Builds a router around the logging service. The router owns the service, while the fixture keeps
// a plain pointer to drive its machine.
class CallRouterTest : public ::testing::Test {
protected:
    CallRouterTest() {
        auto service = std::make_unique<LoggingCallService>(log);
        // The pointer has to be taken before the move, which leaves the local unique_ptr empty. It
        // stays valid for as long as the router keeps the service.
        own = service.get();
        router = std::make_unique<CallRouter>(std::move(service));
    }

    // Declared before the router so that it is destroyed after it: the service inside the router
    // refers to this vector.
    std::vector<std::string> log;
    LoggingCallService* own = nullptr;
    std::unique_ptr<CallRouter> router;
};

TEST_F(CallRouterTest, EveryActionReachesTheOwnNetworkUnchanged) {
    // The actions take the CallService interface, so decline() without an argument uses the
    // default declared there. Its row expects "decline" and not "decline busy", which pins that
    // default to false.
    const std::vector<std::pair<std::function<QCoro::Task<void>(CallService&)>, std::string>> rows = {
        {[](CallService& s) { return s.start(kRouterRoom, true); }, "start !direct:hs.test video"},
        {[](CallService& s) { return s.start(kRouterRoom, false); }, "start !direct:hs.test voice"},
        {[](CallService& s) { return s.answer(); }, "answer"},
        {[](CallService& s) { return s.decline(); }, "decline"},
        {[](CallService& s) { return s.decline(true); }, "decline busy"},
        {[](CallService& s) { return s.hangUp(); }, "hangUp"},
        {[](CallService& s) { return s.setMuted(true); }, "setMuted on"},
        {[](CallService& s) { return s.setMuted(false); }, "setMuted off"},
        {[](CallService& s) { return s.setCamera(true); }, "setCamera on"},
        {[](CallService& s) { return s.setCamera(false); }, "setCamera off"},
        {[](CallService& s) { return s.flipCamera(); }, "flipCamera"},
        {[](CallService& s) { return s.setSpeaker(true); }, "setSpeaker on"},
        {[](CallService& s) { return s.setSpeaker(false); }, "setSpeaker off"},
    };
    for (const auto& [action, expected] : rows) {
        SCOPED_TRACE(expected);
        // Emptied for every row, so the comparison with a one-entry vector fails if the action is
        // lost, forwarded twice or turned into another one.
        log.clear();
        run(action(*router));
        EXPECT_EQ(log, std::vector<std::string>{expected});
    }
}

TEST_F(CallRouterTest, ATelegramCallIsNeverExpectedOnTheOwnNetwork) {
    // The flag says whether the call should reach the own network. "tg:" with nothing after it
    // already counts as a Telegram id, while a different case, a leading space or an extra letter
    // does not, and neither does a null string.
    const std::vector<std::pair<QString, bool>> rows = {
        {QStringLiteral("tg:5120394"), false},
        {QStringLiteral("tg:"), false},
        {QStringLiteral("1735000000123abc"), true},
        {QStringLiteral("TG:5120394"), true},  // the prefix is exact
        {QStringLiteral(" tg:1"), true},
        {QStringLiteral("xtg:1"), true},
        {QString(), true},
    };
    for (const auto& [callId, reaches] : rows) {
        SCOPED_TRACE(callId.toStdString());
        log.clear();
        // Checks the predicate next to the router's behaviour, so a failing row shows whether the
        // id test or the routing is wrong.
        EXPECT_EQ(isTelegramCallId(callId), !reaches);
        run(router->expectAnswer(callId, kRouterRoom, kRouterPeer, QStringLiteral("Bob"), true));
        if (reaches)
            EXPECT_EQ(log, std::vector<std::string>{"expectAnswer " + callId.toStdString() +
                                                    " !direct:hs.test @bob:hs.test Bob video"});
        else
            EXPECT_TRUE(log.empty());
    }
}

TEST_F(CallRouterTest, RepublishesTheCurrentCallInsideTheMachinesChange) {
    std::vector<CallInfoPtr> seen;
    // Filled while the listener runs. A check after the events could compare just the last state,
    // and would miss a router that updates call() after it notifies.
    std::vector<bool> alreadyStored;
    auto sub = router->changes().listen([&](const CallInfoPtr& c) {
        seen.push_back(c);
        alreadyStored.push_back(router->call() == c && own->machine.call() == c);
    });
    EXPECT_EQ(router->call(), nullptr);
    own->machine.incoming(kRouterRoom, QStringLiteral("$c"), std::nullopt, kRouterPeer, QString(), 60s, false);
    own->machine.answering(QStringLiteral("$c"));
    own->machine.ended(QStringLiteral("$c"), CallEnd::hungUp);
    // An assertion and not an expectation, because the lines below index three elements.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]->phase, CallPhase::incoming);
    EXPECT_EQ(seen[1]->phase, CallPhase::exchangingKeys);
    EXPECT_EQ(seen[2]->phase, CallPhase::ended);
    EXPECT_EQ(alreadyStored, (std::vector<bool>{true, true, true}));
    // Compares pointers: the router hands out the same object it published, and an ended call
    // remains the current call instead of turning into null.
    EXPECT_EQ(router->call(), seen[2]);
}

TEST_F(CallRouterTest, PublishesItsOwnCallWhateverTheEventCarried) {
    std::vector<CallInfoPtr> seen;
    auto sub = router->changes().listen([&](const CallInfoPtr& c) { seen.push_back(c); });
    own->machine.outgoing(kRouterRoom, std::nullopt, kRouterPeer, QString(), false);
    // Drops what outgoing() published, so the count below covers the stray event alone.
    seen.clear();
    // A stray event on the wrapped stream: the router still tells the truth.
    own->changes().emit(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], own->machine.call());
    // Needed beside the equality above, which would also hold if both sides were null.
    EXPECT_NE(seen[0], nullptr);
}

TEST_F(CallRouterTest, ALateListenerGetsOnlyLaterStates) {
    // The call starts before anyone listens. Subscribing replays nothing, so a late listener has
    // to read call() for the present state and gets the step from requesting to waiting as its
    // first event.
    own->machine.outgoing(kRouterRoom, std::nullopt, kRouterPeer, QString(), true);
    std::vector<CallInfoPtr> seen;
    auto sub = router->changes().listen([&](const CallInfoPtr& c) { seen.push_back(c); });
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(router->call());
    EXPECT_EQ(router->call()->phase, CallPhase::requesting);
    own->machine.inviteSent(CallMachine::outgoingId());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->phase, CallPhase::waiting);
}

TEST(NoCallServiceTest, HasNoCallAndEveryActionIsDoneAtOnce) {
    NoCallService none;
    // Used through the interface, as the app would, which also makes the default argument of
    // decline() available.
    CallService& service = none;
    std::vector<CallInfoPtr> seen;
    auto sub = service.changes().listen([&](const CallInfoPtr& c) { seen.push_back(c); });
    EXPECT_EQ(service.call(), nullptr);
    const std::vector<std::function<QCoro::Task<void>()>> actions = {
        [&] { return service.start(kRouterRoom, true); },
        [&] { return service.answer(); },
        [&] { return service.decline(); },
        [&] { return service.decline(true); },
        [&] { return service.hangUp(); },
        [&] { return service.expectAnswer(QStringLiteral("$c"), kRouterRoom, kRouterPeer, QString(), false); },
        [&] { return service.setMuted(true); },
        [&] { return service.setCamera(true); },
        [&] { return service.flipCamera(); },
        [&] { return service.setSpeaker(true); },
    };
    for (const auto& action : actions) {
        auto task = action();
        // Checked before run(), which waits for the task and would hide that an action had
        // suspended.
        EXPECT_TRUE(task.isReady());
        run(std::move(task));
    }
    EXPECT_EQ(service.call(), nullptr);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace tolm::test
