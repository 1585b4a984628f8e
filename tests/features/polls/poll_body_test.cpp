// The poll body: what it shows in each state (choices, results, a quiz's
// right and wrong answers, the footer), its layout in the row and where
// taps land; without the chat's polls a poll stays an ordinary message.

#include "features/chat/message_row.h"
#include "features/chat/poll_body.h"
#include "support/poll_results_of.h"

#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace tolm {
namespace poll_body_cases {
namespace {

using namespace bubble;

// By default an open, public, single-answer poll. The flags go by position: multiple, quiz,
// isPublic, closed.
TelegramPoll bodyPoll(bool multiple = false, bool quiz = false, bool isPublic = true, bool closed = false) {
    TelegramPoll p;
    p.id = QStringLiteral("p1");
    p.question = QStringLiteral("Which book next?");
    p.answers = {{QStringLiteral("0"), QStringLiteral("Bulgakov")},
                 {QStringLiteral("1"), QStringLiteral("Tolstoy")},
                 {QStringLiteral("2"), QStringLiteral("Chekhov")}};
    p.multiple = multiple;
    p.quiz = quiz;
    p.isPublic = isPublic;
    p.closed = closed;
    return p;
}

// The lists run parallel to the answers, and chosen and correct may be shorter: {true} marks only
// the first answer. An empty entry in correct means the bridge did not say.
PollResults bodyResults(std::vector<std::int64_t> votes, std::vector<bool> chosen = {},
                        std::vector<std::optional<bool>> correct = {}) {
    return test::pollResultsOf(QStringLiteral("$poll"), votes, chosen, correct);
}

// watched is false for a poll not followed yet, such as one still being sent; then nothing can be
// tapped, whatever the state holds.
struct BodyCase {
    const char* name;
    TelegramPoll poll;
    PollRowState state;
    bool watched;
    bool showResults;
    bool canVote;
    PollFooter footer;
};

// voters says whether the chat offers the list of who voted, apart from whether this poll is
// public.
PollRowState withResults(PollResults r, bool voters = false) {
    PollRowState s;
    s.results = std::move(r);
    s.voters = voters;
    return s;
}

TEST(PollBody, WhatEachStateShows) {
    PollRowState ticked;
    // Ticks without any results: voting in a watched poll does not wait for the counts to arrive.
    ticked.chosen = {QStringLiteral("2"), QStringLiteral("0")};
    PollRowState sending = withResults(bodyResults({1, 1, 1}));
    // The vote is on its way but not yet in the results, so they stay hidden, while the answers
    // already refuse another tap.
    sending.sending = std::vector<QString>{QStringLiteral("1")};
    PollRowState selecting;
    selecting.interactive = false;
    // The footer is Vote only for a multiple-answer poll with ticks. View results needs a vote, a
    // public poll and voters offered by the chat; the three voted cases show that taking away
    // either of the last two falls back to the total.
    const BodyCase cases[] = {
        {"not yet sent", bodyPoll(), {}, false, false, false, PollFooter::total},
        {"open, not voted", bodyPoll(), withResults(bodyResults({1, 1, 1})), true, false, true, PollFooter::total},
        {"multiple, ticked", bodyPoll(true), ticked, true, false, true, PollFooter::vote},
        {"vote in flight", bodyPoll(), sending, true, false, false, PollFooter::total},
        {"voted, public, voters offered", bodyPoll(), withResults(bodyResults({2, 1, 0}, {true}), true), true, true,
         false, PollFooter::viewResults},
        {"voted, voters off in the chat", bodyPoll(), withResults(bodyResults({2, 1, 0}, {true}), false), true, true,
         false, PollFooter::total},
        {"voted, anonymous", bodyPoll(false, false, false), withResults(bodyResults({2, 1, 0}, {true}), true), true,
         true, false, PollFooter::total},
        {"closed without results", bodyPoll(false, false, true, true), {}, true, false, false, PollFooter::total},
        {"selection mode", bodyPoll(), selecting, true, false, false, PollFooter::total},
    };
    for (const BodyCase& c : cases) {
        const PollLook look = pollLookOf(c.poll, c.state, c.watched);
        EXPECT_EQ(look.showResults, c.showResults) << c.name;
        EXPECT_EQ(look.canVote, c.canVote) << c.name;
        EXPECT_EQ(look.footer, c.footer) << c.name;
        ASSERT_EQ(look.answers.size(), 3u) << c.name;
        // Answers take taps exactly when the poll as a whole can be voted in; there is no state
        // where only some do.
        for (const PollAnswerLook& a : look.answers) EXPECT_EQ(a.tappable, c.canVote) << c.name;
    }
    // Only the option being sent shows as under way, not every answer.
    const PollLook inFlight = pollLookOf(bodyPoll(), sending, true);
    EXPECT_TRUE(inFlight.answers[1].sending);
    EXPECT_FALSE(inFlight.answers[0].sending);
    const PollLook closed = pollLookOf(bodyPoll(false, false, true, true), {}, true);
    EXPECT_TRUE(closed.closed);
    // A closed poll whose results never came still has a total, 0, and does not show results.
    EXPECT_EQ(closed.total, 0);
}

TEST(PollBody, PercentsOfTheResults) {
    struct Case {
        std::vector<std::int64_t> votes;
        std::vector<int> percents;
    } cases[] = {
        {{1, 1, 1}, {33, 33, 33}},
        {{2, 1, 0}, {67, 33, 0}},
        {{0, 3, 0}, {0, 100, 0}},
    };
    for (const Case& c : cases) {
        // The second answer is always the chosen one, even with no votes of its own to explain,
        // because an open poll shows results only after a vote.
        const PollLook look = pollLookOf(bodyPoll(), withResults(bodyResults(c.votes, {false, true})), true);
        ASSERT_TRUE(look.showResults);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(look.answers[i].percent, c.percents[i]) << i;
    }
}

TEST(PollBody, AQuizMarksTheRightAnswerGreenAndAWrongPickRedWithItsExplanation) {
    // Votes 1, 2, 0; the user picked the second answer, and the first is the right one.
    PollResults wrong = bodyResults({1, 2, 0}, {false, true}, {true, false, false});
    wrong.solution = QStringLiteral("Bulgakov wrote it.");
    const PollLook look = pollLookOf(bodyPoll(false, true), withResults(wrong), true);
    EXPECT_EQ(look.answers[0].mark, PollMark::correct);
    // The right answer gets its badge although the user did not pick it; the cross belongs to the
    // wrong pick.
    EXPECT_TRUE(look.answers[0].badge);
    EXPECT_FALSE(look.answers[0].cross);
    EXPECT_EQ(look.answers[1].mark, PollMark::wrong);
    EXPECT_TRUE(look.answers[1].cross);
    // Neither right nor picked: the ordinary colour and no badge.
    EXPECT_EQ(look.answers[2].mark, PollMark::accent);
    EXPECT_FALSE(look.answers[2].badge);
    EXPECT_EQ(look.solution, QStringLiteral("Bulgakov wrote it."));
    // A chosen answer whose correctness was not told is red.
    const PollLook untold = pollLookOf(bodyPoll(false, true), withResults(bodyResults({1, 0, 0}, {true})), true);
    EXPECT_EQ(untold.answers[0].mark, PollMark::wrong);
    // The cross states that the pick was wrong, so it needs an explicit false; the red colour does
    // not.
    EXPECT_FALSE(untold.answers[0].cross);
    // The explanation waits for the results to show.
    PollResults open = bodyResults({1, 0, 0});
    open.solution = QStringLiteral("later");
    EXPECT_FALSE(pollLookOf(bodyPoll(false, true), withResults(open), true).solution);
}

TEST(PollBody, PartNamesLeadToTheirActions) {
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-answer-7")), (std::pair{QStringLiteral("answer"), QStringLiteral("7")}));
    // The option id here is the word "vote". It must stay an answer and not be taken for the
    // footer's "poll-vote", so the prefix decides and the rest is the id.
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-mark-vote")), (std::pair{QStringLiteral("answer"), QStringLiteral("vote")}));
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-vote")), (std::pair{QStringLiteral("vote"), QString()}));
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-view-results")), (std::pair{QStringLiteral("view-results"), QString()}));
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-question")), std::nullopt);
    // A prefix with no option id after it leads to no action.
    EXPECT_EQ(pollPartAction(QStringLiteral("poll-answer-")), std::nullopt);
}

// The chat's polls as a fixed answer.
struct FixedPolls final : PollRowSource {
    // The test changes this between layouts. No value means the chat has no polls, which differs
    // from an empty PollRowState: that one is a poll still to be voted in.
    std::optional<PollRowState> state;
    std::optional<PollRowState> pollState(const ChatMessage&) const override { return state; }
};

// The message id is "$poll" while its poll's id is "p1". The row names the body's part after the
// message, "poll-$poll". The text is what the row falls back to without polls.
ChatMessage pollMessage() {
    ChatMessage m;
    m.id = QStringLiteral("$poll");
    m.kind = MessageKind::telegramService;
    m.text = QStringLiteral("Poll: Which book next?");
    m.status = MessageStatus::sent;
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    m.poll = bodyPoll();
    return m;
}

TEST(PollBody, AWrappedQuestionTakesTheHeightItIsDrawnIn) {
    const Theme& theme = Theme::light(false);
    const PollBodyInput in{&theme, theme.text.bubbleText, 240};
    // The test measures the question in weight 500, so this has to be the weight the body lays it
    // out with; a lighter or heavier font may wrap at other words.
    const QFontMetricsF metrics(in.text.withWeight(500).font());
    for (const char* question : {"Who?", "Who wrote The Master and Margarita?",
                                 "Who wrote The Master and Margarita, and in which years did he write it?"}) {
        ChatMessage m = pollMessage();
        m.poll->question = QString::fromUtf8(question);
        const PollBody body = pollBodyOf(m, *m.poll, pollLookOf(*m.poll, PollRowState{}, true), in);
        QRectF box;
        for (const auto& [name, rect] : body.pieces)
            if (name == u"poll-question") box = rect;
        // Wraps at the width the body gave the question, with a height large enough never to limit
        // it, so the result is the height of the drawn lines.
        const QRectF drawn =
            metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, m.poll->question);
        // As tall as the drawn lines, within half a line: never an empty
        // line before the poll's kind, never a line cut off.
        EXPECT_LT(std::abs(box.height() - drawn.height()), metrics.lineSpacing() * 0.5) << question;
    }
}

TEST(PollBody, TheRowLaysTheBodyOutAndTapsLandOnAnswersAndTheFooter) {
    const Theme& theme = Theme::light(true);
    FixedPolls polls;
    // Polls are there but nothing is known or ticked yet, so the row shows the choices.
    polls.state = PollRowState{};
    RowContext ctx;
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    ctx.polls = &polls;
    MessageRow row({pollMessage()}, RunFlags{});
    // The layout is built here and not when it is read, so the call must come again after each
    // change of the polls' state.
    row.resizeGetHeight(800, ctx);
    const RowLayout& l = row.layout();
    for (const char* name : {"poll-$poll", "poll-question", "poll-kind", "poll-answer-0", "poll-mark-1", "poll-bar-2",
                             "poll-total"})
        EXPECT_TRUE(l.has(QString::fromUtf8(name))) << name;
    // Percents belong to results, and none show before a vote.
    EXPECT_FALSE(l.has(QStringLiteral("poll-percent-0")));
    // The divider and the result bar share one part name. Only the height tells them apart: under
    // 1 here, over 5 once results show.
    EXPECT_LT(l.rect(QStringLiteral("poll-bar-0")).height(), 1) << "a divider while choosing";
    EXPECT_FALSE(l.has(QStringLiteral("text"))) << "the body stands for the text";
    // The rows stand in the poll's order, each under the one before.
    EXPECT_LT(l.rect(QStringLiteral("poll-answer-0")).bottom(), l.rect(QStringLiteral("poll-answer-1")).top() + 0.01);
    EXPECT_LT(l.rect(QStringLiteral("poll-answer-2")).bottom(), l.rect(QStringLiteral("poll-total")).top() + 0.01);
    // Several parts of one answer take taps. The mark leads to option "1" and the text works as
    // well, but the question above them does not belong to the poll's tap area.
    const RowTarget onMark = row.targetAt(l.rect(QStringLiteral("poll-mark-1")).center());
    EXPECT_EQ(onMark.scope, RowScope::poll);
    EXPECT_EQ(pollPartAction(onMark.part)->second, QStringLiteral("1"));
    const RowTarget onText = row.targetAt(l.rect(QStringLiteral("poll-text-2")).center());
    EXPECT_EQ(onText.scope, RowScope::poll);
    EXPECT_NE(row.targetAt(l.rect(QStringLiteral("poll-question")).center()).scope, RowScope::poll);

    // Results that show give percents, bars and, with a vote, View results.
    polls.state = withResults(bodyResults({2, 1, 0}, {true}), true);
    // The same row is laid out again: ctx points at polls, so it picks up the new state without
    // being rebuilt.
    row.resizeGetHeight(800, ctx);
    EXPECT_TRUE(row.layout().has(QStringLiteral("poll-percent-0")));
    EXPECT_TRUE(row.layout().has(QStringLiteral("poll-view-results")));
    EXPECT_GT(row.layout().rect(QStringLiteral("poll-bar-0")).height(), 5) << "a bar, not the divider";
    EXPECT_EQ(row.targetAt(row.layout().rect(QStringLiteral("poll-view-results")).center()).part,
              QStringLiteral("poll-view-results"));
    // The height may be fractional and int() cuts it down, so one more pixel row keeps the bottom
    // of the body inside the image.
    QImage image(800, int(row.layout().height) + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Nothing checks the pixels; the call makes sure that painting a body with results runs
    // through.
    row.paint(p, ctx, QDateTime(QDate(2026, 3, 5), QTime(9, 1)));

    // Without the chat's polls the poll is an ordinary message.
    polls.state.reset();
    // ctx still has its polls source, but that source now gives no state. This alone has to bring
    // the text back and leave the body out.
    MessageRow plain({pollMessage()}, RunFlags{});
    plain.resizeGetHeight(800, ctx);
    EXPECT_FALSE(plain.layout().has(QStringLiteral("poll-$poll")));
    EXPECT_TRUE(plain.layout().has(QStringLiteral("text")));
}

} // namespace
} // namespace poll_body_cases
} // namespace tolm
