// The voters of a poll's answers: only answers with votes are listed, the
// first page asks 15 and later ones 50, a page with nobody new ends the
// paging, a failure leaves the answer as it was, and a bridge without the
// route makes the controller unavailable. The voters are offered only for a
// public poll with votes that the user voted in or that closed; the section
// carries the poll and its results there and back.

#include "features/polls/poll_voters_screen.h"

#include "data/chat_exception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>

namespace tolm {
namespace poll_voters_cases {
namespace {

// Numbers the peers from 700, so voters of different n are different people and a page served
// twice brings nobody new.
TelegramVoter voterOf(int n) { return TelegramVoter{QString::number(700 + n), QStringLiteral("Voter %1").arg(n), {}, {}}; }

// Pages through `total` voters by a numeric offset sent as text: the offset is the index of the
// page's first voter, and none means the start.
struct VoterBridge {
    std::vector<std::tuple<QString, int, std::optional<QString>>> asked;
    std::int64_t total = 40;
    bool repeat = false;
    bool refuse = false;
    bool noRoute = false;

    PollVotersController::Fetch fetch() {
        return [this](QString option, int limit, std::optional<QString> offset)
                   -> QCoro::Task<std::optional<TelegramVoters>> {
            asked.emplace_back(option, limit, offset);
            if (refuse) throw ChatException(ChatError::network, QStringLiteral("down"));
            if (noRoute) co_return std::nullopt;
            TelegramVoters page;
            page.total = total;
            const int from = repeat || !offset ? 0 : offset->toInt();
            // Repeating: the first page again, whatever was asked.
            const int size = repeat ? PollVotersController::kFirstPage : limit;
            // Clipped at the total: from 15 with a limit of 50 and 40 voters, the page holds 15 to
            // 39, which is 25 people.
            for (int i = from; i < std::min<std::int64_t>(from + size, total); ++i) page.voters.push_back(voterOf(i));
            // Without repeating, the first page gives offset "15", since 0 + 15 is below 40; the
            // second gives none, since 15 + 50 is past it, and the paging ends there.
            if (from + limit < total) page.nextOffset = QString::number(from + limit);
            co_return page;
        };
    }
};

TEST(PollVoters, PagesOfFifteenThenFiftyAndARepeatedPageEndsThePaging) {
    VoterBridge bridge;
    PollVotersController c(bridge.fetch(), {QStringLiteral("0")});
    auto starting = c.start();
    ASSERT_EQ(bridge.asked.size(), 1u);
    EXPECT_EQ(std::get<1>(bridge.asked[0]), 15);
    EXPECT_EQ(c.of(QStringLiteral("0")).voters.size(), 15u);
    EXPECT_EQ(votersRemaining(c.of(QStringLiteral("0"))), 25);
    auto reading = c.read(QStringLiteral("0"));
    ASSERT_EQ(bridge.asked.size(), 2u);
    EXPECT_EQ(std::get<1>(bridge.asked[1]), 50);
    EXPECT_EQ(std::get<2>(bridge.asked[1]), QStringLiteral("15"));
    EXPECT_EQ(c.of(QStringLiteral("0")).voters.size(), 40u);
    EXPECT_FALSE(c.of(QStringLiteral("0")).next);
    // With no next offset left, read returns without a request.
    auto again = c.read(QStringLiteral("0"));
    EXPECT_EQ(bridge.asked.size(), 2u) << "everything there is was loaded";

    VoterBridge repeating;
    repeating.repeat = true;
    PollVotersController r(repeating.fetch(), {QStringLiteral("1")});
    auto first = r.start();
    // Asks for 50 from offset 15 and gets voters 0 to 14 again; people already listed are not
    // added twice, so the list stays at 15.
    auto second = r.read(QStringLiteral("1"));
    EXPECT_EQ(r.of(QStringLiteral("1")).voters.size(), 15u);
    EXPECT_FALSE(r.of(QStringLiteral("1")).next) << "nobody new: no Show More";
}

TEST(PollVoters, AFailureLeavesTheAnswerAsItWasAndAMissingRouteMakesItUnavailable) {
    VoterBridge bridge;
    PollVotersController c(bridge.fetch(), {QStringLiteral("0")});
    auto starting = c.start();
    // Refusing starts after the first page, so the failure meets an answer that already has 15
    // voters and a next offset.
    bridge.refuse = true;
    auto failing = c.read(QStringLiteral("0"));
    EXPECT_EQ(c.of(QStringLiteral("0")).voters.size(), 15u);
    // The offset survives the failure, so the same page can be asked for again.
    EXPECT_TRUE(c.of(QStringLiteral("0")).next);
    EXPECT_FALSE(c.of(QStringLiteral("0")).loading);
    ASSERT_TRUE(c.takeError());
    EXPECT_FALSE(c.takeError()) << "shown once";
    bridge.refuse = false;
    bridge.noRoute = true;
    auto missing = c.read(QStringLiteral("0"));
    EXPECT_TRUE(c.unavailable());
}

// The answers are numbered from 0 like those of votersPoll, the total is the sum of the votes, and
// `chosen` falls on answer 0 alone. With {2, 1, 0} the total is 3.
PollResults votersResults(std::vector<std::int64_t> votes, bool chosen, bool closed = false) {
    PollResults r;
    r.eventId = QStringLiteral("$poll");
    for (std::size_t i = 0; i < votes.size(); ++i) {
        r.answers.push_back({QString::number(i), votes[i], chosen && i == 0, std::nullopt});
        r.total += votes[i];
    }
    r.closed = closed;
    return r;
}

TelegramPoll votersPoll(bool isPublic = true) {
    TelegramPoll p;
    p.id = QStringLiteral("p");
    p.question = QStringLiteral("Q?");
    p.answers = {{QStringLiteral("0"), QStringLiteral("A")}, {QStringLiteral("1"), QStringLiteral("B")},
                 {QStringLiteral("2"), QStringLiteral("C")}};
    p.isPublic = isPublic;
    return p;
}

// The first two rows show that closing the poll does as well as the user's own vote. The refused
// rows each lack one thing: a vote or a close, votes at all, a public poll, or results.
TEST(PollVoters, WhenTheVotersAreOfferedAndWhichAnswersAreListed) {
    struct Case {
        const char* name;
        TelegramPoll poll;
        std::optional<PollResults> results;
        bool offered;
    } cases[] = {
        {"voted", votersPoll(), votersResults({2, 1, 0}, true), true},
        {"closed", votersPoll(), votersResults({2, 1, 0}, false, true), true},
        {"open, not voted", votersPoll(), votersResults({2, 1, 0}, false), false},
        {"no votes", votersPoll(), votersResults({0, 0, 0}, true), false},
        {"anonymous", votersPoll(false), votersResults({2, 1, 0}, true), false},
        {"no results", votersPoll(), std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(offersPollVoters(c.poll, c.results), c.offered) << c.name;
    // Answer 1 has no votes and is left out, while the order of the poll's answers stays.
    EXPECT_EQ(pollVoterOptions(votersPoll(), votersResults({2, 0, 1}, true)),
              (std::vector<QString>{QStringLiteral("0"), QStringLiteral("2")}));
}

// Goes out through a Section and comes back, so the comparison covers fields that are easily lost:
// the explanation, a correct mark of false as opposed to unset, and the recent voters.
TEST(PollVoters, TheSectionCarriesThePollAndItsResults) {
    PollResults results = votersResults({2, 1, 0}, true);
    results.solution = QStringLiteral("Because.");
    results.answers[1].correct = false;
    results.recent = {PollVoter{QStringLiteral("Olga"), QStringLiteral("mxc://s/o")}};
    const PollVotersOpen open{QStringLiteral("!room:s"), QStringLiteral("$poll"), votersPoll(), results};
    const Section section = pollVotersSection(open);
    EXPECT_EQ(section.kind, SectionKind::pollVoters);
    EXPECT_EQ(pollVotersOf(section), open);
    Section broken = section;
    // The second value holds JSON; text that does not parse makes the reader answer nullopt
    // instead of throwing.
    broken.values[1] = QStringLiteral("{not json");
    EXPECT_EQ(pollVotersOf(broken), std::nullopt);
    // The reply target is optional, and its absence has to come back as absence.
    EXPECT_EQ(newPollReplyOf(newPollSection(QStringLiteral("!room:s"), QStringLiteral("$r"))), QStringLiteral("$r"));
    EXPECT_EQ(newPollReplyOf(newPollSection(QStringLiteral("!room:s"), std::nullopt)), std::nullopt);
}

TEST(PollVoters, AVoterRowShowsItsPersonUnderItsMatrixIdOrItsGhostAndLightsUnderThePointer) {
    struct Case {
        const char* name;
        TelegramVoter voter;
        QString mxid;
        QString shown;
    };
    // The tile's id is the voter's own Matrix id if there is one, otherwise it is built from the
    // peer and the server name: 700000003 on s gives @telegram=_700000003:s. A missing name falls
    // back to the peer.
    const std::vector<Case> cases = {
        {"own Matrix id", {QStringLiteral("100200300"), QStringLiteral("Demo User"), QStringLiteral("mxc://s/me"),
                           QStringLiteral("@me:s")}, QStringLiteral("@me:s"), QStringLiteral("Demo User")},
        {"ghost of the peer", {QStringLiteral("700000003"), QStringLiteral("Anna"), {}, {}},
         QStringLiteral("@telegram=_700000003:s"), QStringLiteral("Anna")},
        {"no name: the peer", {QStringLiteral("700000004"), QString(), {}, {}},
         QStringLiteral("@telegram=_700000004:s"), QStringLiteral("700000004")},
    };
    for (const Case& c : cases) {
        const contacts::PersonTileRow tile = pollVoterTile(c.voter, QStringLiteral("s"));
        EXPECT_EQ(tile.person.mxid, c.mxid) << c.name;
        EXPECT_EQ(tile.person.name, c.shown) << c.name;
        EXPECT_EQ(tile.person.avatar, c.voter.avatar) << c.name;
        EXPECT_TRUE(tile.status.text.isEmpty()) << c.name;
        EXPECT_FALSE(tile.dot) << c.name;
    }
    PollVoterRow row(pollVoterTile(cases[0].voter, QStringLiteral("s")), nullptr);
    row.resize(360, row.sizeHint().height());
    EXPECT_GT(row.sizeHint().height(), 0);
    EXPECT_FALSE(row.highlighted());
    // The events are sent by hand and handled before sendEvent returns, so no shown window or real
    // pointer is needed and the highlight can be read at once.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.highlighted());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.highlighted());
}

} // namespace
} // namespace poll_voters_cases
} // namespace tolm
