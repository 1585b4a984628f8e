// A poll's results as the bridge reports them: the golden entry and each
// malformed key on its own.

#include "data/telegram/telegram_poll.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace tolm::test {
namespace {

using nlohmann::json;

// The solution loses its outer spaces. Keys may be absent without harm: the second answer has no
// chosen flag and reads as not chosen, and the second voter has no avatar and gets none.
TEST(PollResultsTest, AFullEntryReadsWhole) {
    const json entry = {{"event_id", "$poll"},
                        {"total", 7},
                        {"closed", true},
                        {"solution", "  Because.  "},
                        {"answers",
                         {{{"option", "1"}, {"voters", 5}, {"chosen", true}, {"correct", false}},
                          {{"option", "2"}, {"voters", 2}, {"correct", true}}}},
                        {"recent", {{{"name", "Ann"}, {"avatar", "mxc://hs/a"}}, {{"name", "Bob"}}}}};
    const auto r = PollResults::tryParse(entry);
    ASSERT_TRUE(r);
    // Set field by field and then compared as a whole, so fields not set here must come back at
    // their defaults.
    PollResults expected;
    expected.eventId = QStringLiteral("$poll");
    expected.total = 7;
    expected.closed = true;
    expected.solution = QStringLiteral("Because.");
    expected.answers = {{QStringLiteral("1"), 5, true, false}, {QStringLiteral("2"), 2, false, true}};
    expected.recent = {{QStringLiteral("Ann"), QStringLiteral("mxc://hs/a")}, {QStringLiteral("Bob"), std::nullopt}};
    EXPECT_EQ(*r, expected);
    // One chosen answer is enough, here option 1.
    EXPECT_TRUE(r->voted());
}

// The event id is the one key that must hold, as non-empty text. Damage to another key changes
// that key alone and leaves the results readable.
TEST(PollResultsTest, EachMalformedKeyFallsBackOnItsOwn) {
    struct Case {
        const char* name;
        json entry;
        std::function<void(const std::optional<PollResults>&)> check;
    };
    // Adds a valid event id so that a row can be about another key. The rows about the id itself
    // do without it. The argument must be an object, since setting a key on an array throws.
    const auto base = [](json extra) {
        extra["event_id"] = "$p";
        return extra;
    };
    const std::vector<Case> cases = {
        {"no event id", {{"total", 3}}, [](const auto& r) { EXPECT_FALSE(r); }},
        {"an empty event id", {{"event_id", ""}}, [](const auto& r) { EXPECT_FALSE(r); }},
        {"a numeric event id", {{"event_id", 5}}, [](const auto& r) { EXPECT_FALSE(r); }},
        {"not an object", json::array({"$p"}), [](const auto& r) { EXPECT_FALSE(r); }},
        {"answers skip non-objects and non-text options",
         base({{"answers", {"x", {{"option", 2}}, {{"voters", 3}}, {{"option", "ok"}}}}}),
         [](const auto& r) {
             // An assertion in a lambda returns from the lambda only, so the remaining rows still
             // run.
             ASSERT_TRUE(r);
             ASSERT_EQ(r->answers.size(), 1u);
             // Absent votes count as 0, while an absent correct flag stays unknown and is not read
             // as false.
             EXPECT_EQ(r->answers[0], (PollAnswerVotes{QStringLiteral("ok"), 0, false, std::nullopt}));
         }},
        {"voters below 1, real or text read 0; chosen only when true; correct only a bool",
         base({{"answers", {{{"option", "a"}, {"voters", -4}, {"chosen", "true"}, {"correct", 1}},
                            {{"option", "b"}, {"voters", "9"}, {"chosen", 1}},
                            {{"option", "c"}, {"voters", 2.5}}}}}),
         [](const auto& r) {
             ASSERT_TRUE(r);
             ASSERT_EQ(r->answers.size(), 3u);
             // A bad count or flag does not drop the answer. The count 2.5 becomes 0 and is not
             // rounded to 2, and a correct value of 1 is no bool, so it stays unknown.
             for (const auto& a : r->answers) {
                 EXPECT_EQ(a.voters, 0);
                 EXPECT_FALSE(a.chosen);
                 EXPECT_EQ(a.correct, std::nullopt);
             }
             EXPECT_FALSE(r->voted());
         }},
        {"only the first three recent voters are looked at",
         base({{"recent", {{{"name", "A"}}, 3, {{"name", "C"}, {"avatar", "http://x"}}, {{"name", "D"}}}}}),
         [](const auto& r) {
             ASSERT_TRUE(r);
             // The limit applies before bad elements are skipped: A, 3 and C are looked at, 3 is
             // dropped, and D is not taken in its place.
             ASSERT_EQ(r->recent.size(), 2u);
             // An avatar that is no mxc address is dropped, and the voter stays.
             EXPECT_EQ(r->recent[1], (PollVoter{QStringLiteral("C"), std::nullopt}));
         }},
        {"a blank solution is none, a negative total 0, closed only when true",
         base({{"solution", " \n "}, {"total", -2}, {"closed", "yes"}}),
         [](const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->solution, std::nullopt);
             EXPECT_EQ(r->total, 0);
             EXPECT_FALSE(r->closed);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(PollResults::tryParse(c.entry));
    }
}

// Parsed answers go straight into the percent calculation. Two of 3 votes are 66.67 and one is
// 33.33; the whole parts add up to 99, and the larger remainder takes the last point.
TEST(PollResultsTest, PercentsComeFromTheResultsAnswers) {
    const auto r = PollResults::tryParse(
        {{"event_id", "$p"}, {"total", 3}, {"answers", {{{"option", "1"}, {"voters", 2}}, {{"option", "2"}, {"voters", 1}}}}});
    ASSERT_TRUE(r);
    const auto percents = pollPercents(r->answers, r->total);
    EXPECT_EQ(percents.at(QStringLiteral("1")), 67);
    EXPECT_EQ(percents.at(QStringLiteral("2")), 33);
}

} // namespace
} // namespace tolm::test
