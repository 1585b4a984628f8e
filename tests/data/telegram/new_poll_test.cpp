// A poll being composed for a Telegram chat: when it may be sent (limits in
// code points of trimmed texts, blank answer fields left out, a quiz's
// correct answer among the filled ones) and the poll's part of the bridge
// request, in its order.

#include "data/telegram/new_poll.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tolm::new_poll_cases {
namespace {

using nlohmann::ordered_json;

// The smallest poll that is ready: each case below changes one thing in it, so a wrong verdict
// points at that change. Members it leaves alone keep their defaults, and the JSON tests rely on
// those too, anonymous being true there.
NewPoll twoAnswers() {
    NewPoll poll;
    poll.question = QStringLiteral("Tea or coffee?");
    poll.answers = {QStringLiteral("Tea"), QStringLiteral("Coffee")};
    return poll;
}

// Appends the whole unit each time, so a surrogate pair stays together; the QString(count, char)
// constructor used for plain letters repeats one UTF-16 unit and could not build these emoji
// texts. A count of zero or less gives an empty text.
QString repeated(const QString& unit, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// Each limit is tried on both sides: 255 and 256 for the question, 100 and 101 for an answer, 200
// and 201 for the explanation, 12 and 13 filled answers. A changed limit has to move both rows of
// its pair.
TEST(NewPollReady, LimitsCountCodePointsOfTrimmedTexts) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units, one code point
    struct Case {
        const char* name;
        std::function<void(NewPoll&)> change;
        bool ready;
    };
    const std::vector<Case> cases = {
        {"two answers", [](NewPoll&) {}, true},
        {"a blank question", [](NewPoll& p) { p.question = QStringLiteral(" \n "); }, false},
        {"a question of 255", [](NewPoll& p) { p.question = QString(255, QLatin1Char('q')); }, true},
        {"a question of 256", [](NewPoll& p) { p.question = QString(256, QLatin1Char('q')); }, false},
        {"255 padded with spaces", [](NewPoll& p) { p.question = QStringLiteral("  ") + QString(255, 'q') + "  "; },
         true},
        {"255 emoji (510 units)", [face](NewPoll& p) { p.question = repeated(face, 255); }, true},
        {"256 emoji", [face](NewPoll& p) { p.question = repeated(face, 256); }, false},
        {"a single filled answer", [](NewPoll& p) { p.answers = {QStringLiteral("Tea"), QStringLiteral("  ")}; },
         false},
        {"an answer of 100", [](NewPoll& p) { p.answers[1] = QString(100, QLatin1Char('a')); }, true},
        {"an answer of 101", [](NewPoll& p) { p.answers[1] = QString(101, QLatin1Char('a')); }, false},
        {"100 emoji in an answer", [face](NewPoll& p) { p.answers[1] = repeated(face, 100); }, true},
        {"twelve filled answers",
         [](NewPoll& p) {
             // The base poll already has two answers; without clearing them the twelve would
             // become fourteen and the case would fail.
             p.answers.clear();
             for (int i = 0; i < 12; ++i) p.answers.push_back(QString::number(i));
         },
         true},
        {"thirteen filled answers",
         [](NewPoll& p) {
             p.answers.clear();
             for (int i = 0; i < 13; ++i) p.answers.push_back(QString::number(i));
         },
         false},
        {"thirteen fields, one blank",
         [](NewPoll& p) {
             // Thirteen fields in the form, but the last holds a space only, so twelve count and
             // the poll stays within the limit.
             p.answers.clear();
             for (int i = 0; i < 12; ++i) p.answers.push_back(QString::number(i));
             p.answers.push_back(QStringLiteral(" "));
         },
         true},
        {"an explanation of 200", [](NewPoll& p) { p.explanation = QString(200, QLatin1Char('e')); }, true},
        {"an explanation of 201, not a quiz", [](NewPoll& p) { p.explanation = QString(201, QLatin1Char('e')); },
         false},
        {"a quiz without a correct answer", [](NewPoll& p) { p.quiz = true; }, false},
        {"a quiz with one", [](NewPoll& p) { p.quiz = true; p.correct = 1; }, true},
        {"a quiz marking a blank field",
         [](NewPoll& p) {
             p.quiz = true;
             // Two answers remain filled, so their number is fine and only the mark can fail:
             // index 1 lies within the fields but names the blank one.
             p.answers = {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("c")};
             p.correct = 1;
         },
         false},
        {"a quiz marking past the fields", [](NewPoll& p) { p.quiz = true; p.correct = 5; }, false},
        {"a mark without a quiz is not looked at", [](NewPoll& p) { p.correct = 7; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since change edits the poll in place and would otherwise carry
        // over into the next row.
        NewPoll poll = twoAnswers();
        c.change(poll);
        EXPECT_EQ(poll.ready(), c.ready);
    }
}

TEST(NewPollJson, FilledAnswersTrimmedAndTheCorrectOneIndexedAmongThem) {
    NewPoll poll;
    poll.question = QStringLiteral("  Capital of France? ");
    // Fields 0 and 2 are filled, 1 and 3 drop out. The mark is set on field 2, "Paris", which is
    // the second answer sent, so the request carries 1.
    poll.answers = {QStringLiteral(" Lyon"), QString(), QStringLiteral("Paris  "), QStringLiteral("\t")};
    poll.anonymous = false;
    // Set on purpose although the poll is a quiz: the request must still say false for multiple.
    poll.multiple = true;
    poll.quiz = true;
    poll.correct = 2;
    poll.explanation = QStringLiteral("  It has been since 508. ");
    ASSERT_TRUE(poll.ready());
    // ordered_json keeps members as they stand in this text, so moving one here changes the dump
    // compared below.
    const ordered_json expected = ordered_json::parse(R"({"question": "Capital of France?",
        "answers": ["Lyon", "Paris"], "anonymous": false, "multiple": false, "quiz": true,
        "correct": 1, "solution": "It has been since 508."})");
    EXPECT_EQ(poll.toJson(), expected);
    EXPECT_EQ(poll.toJson().dump(), expected.dump()) << "the members keep their order";
}

TEST(NewPollJson, QuizMembersOnlyForAQuizAndOnlyWhenThere) {
    NewPoll poll = twoAnswers();
    poll.multiple = true;
    // A mark and an explanation are present but the poll is no quiz, so neither may reach the
    // request, while multiple is passed on as set.
    poll.correct = 0;
    poll.explanation = QStringLiteral("because");
    const ordered_json plain = poll.toJson();
    EXPECT_EQ(plain.dump(), R"({"question":"Tea or coffee?","answers":["Tea","Coffee"],"anonymous":true,)"
                            R"("multiple":true,"quiz":false})");

    poll.quiz = true;
    poll.explanation = QStringLiteral("   ");
    // Index 0 is a real mark and must be sent. The fallback of -1 tells a missing member from a
    // zero.
    EXPECT_EQ(poll.toJson().value("correct", -1), 0);
    EXPECT_FALSE(poll.toJson().contains("solution")) << "a blank explanation";

    // toJson() leaves the member out and still gives a result for a poll that is not ready, so a
    // caller has to ask ready() itself.
    poll.correct = std::nullopt;
    EXPECT_FALSE(poll.toJson().contains("correct"));
    EXPECT_FALSE(poll.ready());
}

TEST(NewPollWritten, PositionsAreThoseOfTheFields) {
    NewPoll poll;
    poll.answers = {QStringLiteral("first"), QStringLiteral("  "), QStringLiteral(" third ")};
    // Pairs of field position and trimmed text. The blank field 1 is skipped without renumbering,
    // hence 0 and 2.
    const std::vector<std::pair<int, QString>> expected = {{0, QStringLiteral("first")}, {2, QStringLiteral("third")}};
    EXPECT_EQ(poll.written(), expected);
    poll.correct = 2;
    // Field 2 is the second pair of written(), so its index there is 1. The poll is not a quiz,
    // which makes no difference to this lookup.
    EXPECT_EQ(poll.correctWritten(), 1);
    poll.correct = 1;
    EXPECT_EQ(poll.correctWritten(), std::nullopt);
}

} // namespace
} // namespace tolm::new_poll_cases
