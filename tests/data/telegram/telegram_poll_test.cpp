/*
 * Tests how polls, their percents and the voters of an option are worked out from JSON and vote
 * counts, and how a growing set of chats is announced. The poll tests wrap a body with poll() and
 * fill it through answers(), so a row can spoil one field while the others stay valid. Bad
 * required fields give no record, whereas bad optional ones fall back to a default. The percent
 * test goes through percents(), which turns short vote lists into the calculation's input. The
 * tests share no state and can run in any order.
 */
#include "data/telegram/telegram_poll.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Puts the body under the key where the reader looks for it. The body may be any JSON value, which
// lets a test pass plain text in place of an object.
json poll(json p) { return {{"com.vantor.tg_poll", std::move(p)}}; }

json answers(int n) {
    // Starts as an array so that a count of 0 gives an empty list and not null.
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"option", std::to_string(i)}, {"text", "A" + std::to_string(i)}});
    return list;
}

// Votes are given in answer order, but the result is a map sorted by option, so the expected
// values do not depend on that order.
std::map<QString, int> percents(std::initializer_list<std::pair<const char*, std::int64_t>> votes, std::int64_t total) {
    std::vector<PollAnswerVotes> list;
    // Only option and count are set; the chosen and correct fields keep their defaults.
    for (const auto& [option, n] : votes) list.push_back({QString::fromLatin1(option), n});
    return pollPercents(list, total);
}

} // namespace

// A poll needs 2 to 32 answers, so 1 and 33 both fail, and an id that is non-empty text or an
// integer. An integer becomes its decimal digits.
TEST(TelegramPollOf, AnswerCountsAndIdsOfEveryShape) {
    struct Case {
        json id;
        int answers;
        // Empty when no poll is expected at all, be it for the id or for the number of answers.
        std::optional<const char*> readId;
    };
    // The largest unsigned value is built explicitly because it does not fit a signed 64-bit
    // integer. A real is refused even when whole, as 12.0 shows.
    const Case cases[] = {
        {"p1", 1, std::nullopt},
        {"p1", 2, "p1"},
        {"p1", 32, "p1"},
        {"p1", 33, std::nullopt},
        {"p1", 0, std::nullopt},
        // Ids of up to 20 digits, exactly as sent.
        {json(std::uint64_t(18446744073709551615ULL)), 2, "18446744073709551615"},
        {json(std::int64_t(-5)), 2, "-5"},
        {"123456789012345678901", 2, "123456789012345678901"},
        {json(1.5e20), 2, std::nullopt},  // a real cannot carry such an id
        {json(12.0), 2, std::nullopt},
        {json::array({1}), 2, std::nullopt},
        {"", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = TelegramPoll::of(poll({{"id", c.id}, {"question", "Q?"}, {"answers", answers(c.answers)}}));
        if (c.readId) {
            ASSERT_TRUE(read) << c.id.dump() << " " << c.answers;
            EXPECT_EQ(read->id, QString::fromLatin1(*c.readId));
            EXPECT_EQ(int(read->answers.size()), c.answers);
        } else {
            EXPECT_FALSE(read) << c.id.dump() << " " << c.answers;
        }
    }
}

// Text or the number 1 does not switch a flag on, and a bad close date is dropped without losing
// the poll.
TEST(TelegramPollOf, FlagsAreTrueOnlyWhenExactlyTrueAndCloseDatesArePositive) {
    const auto read = TelegramPoll::of(poll({{"id", "p"},
                                             {"question", "Q"},
                                             {"answers", answers(2)},
                                             {"multiple", "true"},
                                             {"quiz", 1},
                                             {"public", true},
                                             {"closed", true},
                                             {"close_date", -3}}));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->multiple);
    EXPECT_FALSE(read->quiz);
    EXPECT_TRUE(read->isPublic);
    EXPECT_TRUE(read->closed);
    EXPECT_FALSE(read->closeDate);
    // 1e300 is positive but far beyond a 64-bit integer, so it counts as no date. The poll itself
    // is still read, which the direct dereference relies on.
    EXPECT_FALSE(TelegramPoll::of(poll({{"id", "p"}, {"question", "Q"}, {"answers", answers(2)}, {"close_date", 1e300}}))->closeDate);
    EXPECT_FALSE(TelegramPoll::of(poll("a poll")));
    EXPECT_FALSE(TelegramPoll::of(json::array()));
}

// Percents start as whole parts, and points then go by remainder. Votes of 1, 5 and 2 out of 8 are
// 12.5, 62.5 and 25, whose whole parts make 99, so one point is left and 12 becomes 13. The sum
// need not reach 100: 1 and 2 of 7 end as 15 and 29.
TEST(PollPercents, WholePercentsHandOutTheMissingPointsOnce) {
    using M = std::map<QString, int>;
    // No votes at all, or a broken total: every answer at 0.
    EXPECT_EQ(percents({{"a", 3}, {"b", 1}}, 0), (M{{"a", 0}, {"b", 0}}));
    EXPECT_EQ(percents({{"a", 3}, {"b", 1}}, -4), (M{{"a", 0}, {"b", 0}}));
    // 1/3 each: all equal, nothing handed out.
    EXPECT_EQ(percents({{"a", 1}, {"b", 1}, {"c", 1}}, 3), (M{{"a", 33}, {"b", 33}, {"c", 33}}));
    // 2/3 and 1/3: 66 + 33, the larger remainder (66.67) gets the point.
    EXPECT_EQ(percents({{"a", 2}, {"b", 1}}, 3), (M{{"a", 67}, {"b", 33}}));
    // Equal remainders go to the smaller percent first.
    EXPECT_EQ(percents({{"a", 1}, {"b", 5}, {"c", 2}}, 8), (M{{"a", 13}, {"b", 62}, {"c", 25}}));
    // An answer at 0 never gets a point; the rest get at most one each.
    EXPECT_EQ(percents({{"a", 0}, {"b", 1}, {"c", 2}}, 7), (M{{"a", 0}, {"b", 15}, {"c", 29}}));
    // Shares outside 0..1 are held there; huge counts do not overflow.
    EXPECT_EQ(percents({{"a", 9}, {"b", -2}}, 4), (M{{"a", 100}, {"b", 0}}));
    // Half of the largest value times 100 would not fit 64 bits. Being odd, the total makes each
    // share slightly less than one half, hence 49.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(percents({{"a", big / 2}, {"b", big / 2}}, big), (M{{"a", 49}, {"b", 49}}));
    EXPECT_EQ(percents({}, 10), M{});
}

// A voter needs a peer, as non-empty text or an integer; the other members are optional. Of six
// elements two remain, and the second keeps its place although its avatar is no mxc address and
// its mxid lacks the leading sign.
TEST(TelegramVoters, SkipsVotersWithoutAPeerAndKeepsOnlySafeAddresses) {
    const json answer = {{"option", "MA=="},
                         {"voters",
                          {{{"peer", "123"}, {"name", "Anna"}, {"avatar", "mxc://s/a"}, {"mxid", "@telegram=_123:s"}},
                           {{"peer", 18446744073709551615ULL}, {"avatar", "https://x/a.png"}, {"mxid", "anna"}},
                           {{"name", "No peer"}},
                           {{"peer", ""}},
                           {{"peer", 1.5}},
                           "junk"}}};
    const auto read = TelegramOptionVoters::tryParse(answer);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->voters.size(), 2u);
    EXPECT_EQ(read->voters[0], (TelegramVoter{QStringLiteral("123"), QStringLiteral("Anna"), QStringLiteral("mxc://s/a"),
                                              QStringLiteral("@telegram=_123:s")}));
    EXPECT_EQ(read->voters[1], (TelegramVoter{QStringLiteral("18446744073709551615"), QString(), std::nullopt, std::nullopt}));
    // The option must be present and not empty, whereas voters that are no list just read as an
    // empty list.
    EXPECT_FALSE(TelegramOptionVoters::tryParse(json{{"option", ""}, {"voters", json::array()}}));
    EXPECT_FALSE(TelegramOptionVoters::tryParse(json{{"voters", json::array()}}));
    EXPECT_TRUE(TelegramOptionVoters::tryParse(json{{"option", "x"}, {"voters", "none"}})->voters.empty());
}

TEST(TelegramPollsOff, StartsEmptyAndTellsOnlyNewChats) {
    TelegramPollsOff off;
    // Declared before the listener that writes into it by reference, so it is destroyed after it.
    std::vector<std::set<QString>> heard;
    auto watch = off.feed().listen([&](const std::set<QString>& chats) { heard.push_back(chats); });
    ASSERT_EQ(heard.size(), 1u);  // the current, empty set
    EXPECT_TRUE(heard[0].empty());
    off.add(QStringLiteral("!a:s"));
    off.add(QStringLiteral("!a:s"));
    off.add(QStringLiteral("!b:s"));
    // One call on listening and one for each new chat; the repeated add in between is silent.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1], (std::set<QString>{QStringLiteral("!a:s")}));
    // The listener gets the whole set, not just the chat that was added.
    EXPECT_EQ(heard[2], (std::set<QString>{QStringLiteral("!a:s"), QStringLiteral("!b:s")}));
    EXPECT_TRUE(off.has(QStringLiteral("!b:s")));
    EXPECT_FALSE(off.has(QStringLiteral("!c:s")));
}
