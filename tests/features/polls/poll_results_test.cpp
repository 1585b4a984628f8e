// The results of a chat's polls: polls shown in quick succession are asked
// together 400 ms after the last, in batches of 20, again every 30 s while
// on screen; nothing is asked out of view; a bridge without poll routes
// turns the controller off; votes go one at a time per poll, their answer
// wins over a batch that arrives meanwhile, and failures reach the caller
// with the results as they were.

#include "features/polls/poll_results.h"

#include "base/completion.h"
#include "data/chat_exception.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>

#include <optional>

using namespace std::chrono_literals;

namespace tolm {
namespace poll_results_cases {
namespace {

QString pollId(int n) { return QStringLiteral("$poll%1").arg(n); }

// Every vote sits on answer 0, so the total equals the sum of the answers; `chosen` marks that
// answer as the user's own, which is what makes voted() true.
PollResults resultsOf(const QString& id, std::int64_t total, bool chosen = false) {
    PollResults r;
    r.eventId = id;
    r.total = total;
    r.answers = {PollAnswerVotes{QStringLiteral("0"), total, chosen, std::nullopt},
                 PollAnswerVotes{QStringLiteral("1"), 0, false, std::nullopt}};
    return r;
}

// The bridge: records each batch and vote; answers totals of `total`.
struct PollBridge {
    // One entry per request, in the order asked, so the outer size counts batches. A request is
    // recorded before it is refused or finds no route.
    std::vector<std::vector<QString>> asked;
    std::vector<std::pair<QString, std::vector<QString>>> votes;
    bool noRoute = false;
    bool refuse = false;
    bool refuseVote = false;
    std::int64_t total = 3;
    // A held vote waits until the gate opens.
    bool hold = false;
    Completion<void> gate;

    PollResultsController::Fetch fetch() {
        return [this](std::vector<QString> ids) -> QCoro::Task<std::optional<std::vector<PollResults>>> {
            asked.push_back(ids);
            if (refuse) throw ChatException(ChatError::network, QStringLiteral("bridge down"));
            if (noRoute) co_return std::nullopt;
            std::vector<PollResults> out;
            for (const QString& id : ids) out.push_back(resultsOf(id, total));
            co_return out;
        };
    }
    PollResultsController::SendVote send() {
        return [this](QString id, std::vector<QString> options) -> QCoro::Task<PollResults> {
            // Recorded before the wait, so a test can see a vote that is still held at the gate.
            votes.emplace_back(id, options);
            if (hold) {
                auto wait = gate.wait();
                co_await std::move(wait);
            }
            if (refuseVote) throw ChatException(ChatError::pollClosed, QStringLiteral("closed"));
            // Ten more than a batch gives, so a test can tell whose answer was stored: 13 from a
            // vote, 3 from a batch. Empty options leave the answer unchosen.
            co_return resultsOf(id, total + 10, !options.empty());
        };
    }
};

// Member order matters: the controller is built from the clock and the bridge and goes before
// them, and the subscription goes first, while the counter it raises still lives.
struct ResultsRig {
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    PollBridge bridge;
    bool looking = true;
    PollResultsController controller{clock, [this] { return looking; }, bridge.fetch(), bridge.send()};
    int told = 0;
    Subscription sub = controller.listen([this] { ++told; });
};

TEST(PollResults, TwentyFivePollsShownTogetherGoInTwoBatchesInTheOrderTheyCame) {
    ResultsRig rig;
    for (int n = 0; n < 25; ++n) {
        rig.controller.show(pollId(n));
        rig.clock->advance(10ms);
    }
    // The last poll came at 240 ms and the clock stands at 250 ms; 389 ms more make 639, one short
    // of 240 + 400. Had the delay run from the first poll, a batch would have left at 400 ms.
    rig.clock->advance(389ms);
    EXPECT_TRUE(rig.bridge.asked.empty());
    rig.clock->advance(1ms);
    ASSERT_EQ(rig.bridge.asked.size(), 2u);
    EXPECT_EQ(rig.bridge.asked[0].size(), 20u);
    EXPECT_EQ(rig.bridge.asked[0].front(), pollId(0));
    EXPECT_EQ(rig.bridge.asked[1], (std::vector<QString>{pollId(20), pollId(21), pollId(22), pollId(23), pollId(24)}));
    EXPECT_EQ(rig.controller.of(pollId(7))->total, 3);
    EXPECT_EQ(rig.told, 2);
}

TEST(PollResults, APollShownTwiceIsRefreshedUntilBothHideItAndUnchangedAnswersTellNobody) {
    ResultsRig rig;
    rig.controller.show(pollId(1));
    rig.controller.show(pollId(1));
    rig.clock->advance(400ms);
    ASSERT_EQ(rig.bridge.asked.size(), 1u);
    // Two shows need two hides: after this one the poll still counts as on screen, so the refresh
    // 30 s after the first answer takes place.
    rig.controller.hide(pollId(1));
    rig.clock->advance(30s);
    EXPECT_EQ(rig.bridge.asked.size(), 2u);
    EXPECT_EQ(rig.told, 1) << "the same results again change nothing";
    rig.controller.hide(pollId(1));
    rig.clock->advance(60s);
    EXPECT_EQ(rig.bridge.asked.size(), 2u);
}

TEST(PollResults, OutOfViewNothingIsAskedAndResumingAsksAtOnce) {
    ResultsRig rig;
    rig.looking = false;
    rig.controller.show(pollId(1));
    rig.clock->advance(400ms);
    EXPECT_TRUE(rig.bridge.asked.empty());
    // The ask that fell due out of view was dropped, and this remembers that there is something to
    // catch up on.
    EXPECT_TRUE(rig.controller.missed());
    rig.looking = true;
    rig.controller.resume();
    // Moves no time and just runs what is already due, which shows that resuming does not wait
    // another 400 ms.
    rig.clock->advance(0ms);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
}

TEST(PollResults, ABridgeWithoutPollRoutesTurnsItOffForGoodAndAFailedFetchWaitsForTheExpiry) {
    {
        ResultsRig rig;
        rig.bridge.noRoute = true;
        rig.controller.show(pollId(1));
        rig.clock->advance(400ms);
        EXPECT_TRUE(rig.controller.off());
        EXPECT_EQ(rig.told, 1) << "turning off is told";
        // Once off, a newly shown poll starts no request, so the count stays at the single one
        // that found no route.
        rig.controller.show(pollId(2));
        rig.clock->advance(60s);
        EXPECT_EQ(rig.bridge.asked.size(), 1u);
    }
    ResultsRig rig;
    rig.bridge.refuse = true;
    rig.controller.show(pollId(1));
    rig.clock->advance(400ms);
    EXPECT_FALSE(rig.controller.busy());
    rig.bridge.refuse = false;
    // A failed ask starts the same 30 s wait as an answered one: nothing is retried at 29 s, and
    // the next request leaves at 30 s.
    rig.clock->advance(29s);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
    rig.clock->advance(1s);
    EXPECT_EQ(rig.bridge.asked.size(), 2u);
    EXPECT_TRUE(rig.controller.of(pollId(1)));
}

TEST(PollResults, AVoteStoresItsAnswerAndABatchDuringItDoesNotOverwriteIt) {
    ResultsRig rig;
    rig.bridge.hold = true;
    rig.controller.show(pollId(1));
    // Runs up to the gate and stays suspended there; the task is kept in a variable for as long as
    // the vote is under way.
    auto voting = rig.controller.vote(pollId(1), {QStringLiteral("0")});
    EXPECT_EQ(rig.controller.votingFor(pollId(1)), (std::vector<QString>{QStringLiteral("0")}));
    // A second vote while one is in flight is ignored.
    auto twice = rig.controller.vote(pollId(1), {QStringLiteral("1")});
    EXPECT_EQ(rig.bridge.votes.size(), 1u);
    rig.clock->advance(400ms);  // the batch answers during the vote
    ASSERT_EQ(rig.bridge.asked.size(), 1u);
    EXPECT_FALSE(rig.controller.of(pollId(1))) << "the vote's own answer decides";
    rig.bridge.gate.complete();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.controller.votingFor(pollId(1)));
    ASSERT_TRUE(rig.controller.of(pollId(1)));
    EXPECT_EQ(rig.controller.of(pollId(1))->total, 13);
    EXPECT_TRUE(rig.controller.of(pollId(1))->voted());
    // Fresh for 30 s from the vote.
    rig.clock->advance(29s);
    EXPECT_EQ(rig.bridge.asked.size(), 1u);
}

TEST(PollResults, AFailedVoteReachesTheCallerAndKeepsTheResults) {
    ResultsRig rig;
    rig.controller.show(pollId(1));
    rig.clock->advance(400ms);
    rig.bridge.refuseVote = true;
    bool failed = false;
    // The controller and the flag are parameters, not captures: captures would live in the
    // temporary lambda, which is gone after this statement, while parameters are kept with the
    // coroutine.
    auto voting = [](PollResultsController& c, bool& out) -> QCoro::Task<void> {
        try {
            auto vote = c.vote(pollId(1), {});
            co_await std::move(vote);
        } catch (const ChatException& e) {
            out = e.error() == ChatError::pollClosed;
        }
    }(rig.controller, failed);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(rig.controller.votingFor(pollId(1)));
    EXPECT_EQ(rig.controller.of(pollId(1))->total, 3);
}

} // namespace
} // namespace poll_results_cases
} // namespace tolm
