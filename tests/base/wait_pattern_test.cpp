/*
 * Runs a table of patterns against addresses and checks two answers for each: whether the pattern
 * can be used at all, and whether it matches. Bad syntax, invalid text or excess length makes a
 * pattern unusable, while an unfit address or a search that hits a limit is just no match. A
 * second test checks that a compiled pattern can be used repeatedly and keeps working after it is
 * moved.
 */
#include "base/wait_pattern.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

QString repeated(char c, qsizetype n) {
    return QString(n, QLatin1Char(c));
}

TEST(WaitPattern, MatchesWithinItsCapsAndLimits) {
    struct Row {
        const char* name;
        QString pattern;
        // May hold invalid UTF-16, such as a lone 0xDC00; even the pattern "." then finds no
        // match, though it stays usable.
        QString address;
        bool usable;
        bool matches;
    };
    const QString home = QStringLiteral("https://www.instagram.com/");
    const QString anchored = QStringLiteral("^https://www\\.instagram\\.com/(\\?.*)?$");
    // Cap rows sit on both sides of the edge: home plus kMaxWaitAddress - home.size() letters is
    // exactly the cap, and one more is past it. In the backtracking rows the final "!" makes
    // (a+)+$ fail, after trying the ways to split the run of a's: 2^9 = 512 for ten letters, 2^19
    // = 524288 for twenty.
    const Row table[] = {
        {"a literal, anywhere in the address", QStringLiteral("instagram"), home, true, true},
        {"a literal that is not there", QStringLiteral("facebook"), home, true, false},
        {"a dot is any character", QStringLiteral("www.instagram"), QStringLiteral("https://wwwXinstagram.com/"), true, true},
        {"an anchored pattern", anchored, QStringLiteral("https://www.instagram.com/?next=1"), true, true},
        {"an anchored pattern, another path", anchored, QStringLiteral("https://www.instagram.com/accounts/login/"),
         true, false},
        {"anchored at the start, not searched past it", QStringLiteral("^https://www\\.instagram\\.com/"),
         QStringLiteral("https://evil.net/?https://www.instagram.com/"), true, false},
        {"not a regular expression", QStringLiteral("(["), home, false, false},
        {"a reversed range", QStringLiteral("[z-a]"), home, false, false},
        {"a pattern that is not valid text", QString(QChar(0xD800)), home, false, false},
        {"an address that is not valid text", QStringLiteral("."), QString(QChar(0xDC00)), true, false},
        {"a pattern at its cap", repeated('a', kMaxWaitPattern), repeated('a', kMaxWaitPattern), true, true},
        {"a pattern past its cap", repeated('a', kMaxWaitPattern + 1), repeated('a', kMaxWaitPattern + 1), false, false},
        {"an address at its cap", QStringLiteral("^https://www"), home + repeated('a', kMaxWaitAddress - home.size()),
         true, true},
        {"an address past its cap", QStringLiteral("^https://www"),
         home + repeated('a', kMaxWaitAddress - home.size() + 1), true, false},
        // Backtracking without end stops at the match limit, as no match.
        {"catastrophic backtracking", QStringLiteral("^(a+)+$"), repeated('a', 64) + QLatin1Char('!'), true, false},
        {"the same pattern where it matches", QStringLiteral("^(a+)+$"), repeated('a', 64), true, true},
        // About a million steps before the second branch matches: within
        // PCRE2's own limit, past ours.
        {"past the match limit", QStringLiteral("^(?:(a+)+$|a)"), repeated('a', 20) + QLatin1Char('!'), true, false},
        {"within the match limit", QStringLiteral("^(?:(a+)+$|a)"), repeated('a', 10) + QLatin1Char('!'), true, true},
        // Each repeat of a group with a choice keeps a frame.
        {"past the depth limit", QStringLiteral("^(a|b)*$"), repeated('a', 2000), true, false},
        {"within the depth limit", QStringLiteral("^(a|b)*$"), repeated('a', 100), true, true},
    };
    for (const Row& row : table) {
        const WaitPattern pattern(row.pattern);
        EXPECT_EQ(pattern.usable(), row.usable) << row.name;
        // matches is asked of unusable patterns too, and must answer false.
        EXPECT_EQ(pattern.matches(row.address), row.matches) << row.name;
    }
}

TEST(WaitPattern, OneCompiledPatternMatchesAgainAndMovesWhole) {
    WaitPattern first(QStringLiteral("/direct/"));
    EXPECT_TRUE(first.matches(QStringLiteral("https://www.instagram.com/direct/inbox/")));
    EXPECT_FALSE(first.matches(QStringLiteral("https://www.instagram.com/")));
    WaitPattern moved(std::move(first));
    EXPECT_TRUE(moved.usable());
    EXPECT_TRUE(moved.matches(QStringLiteral("https://www.instagram.com/direct/t/1")));
    // Starts out unusable, so the assignment has to replace the whole state, including the failed
    // compile.
    WaitPattern other(QStringLiteral("(["));
    other = std::move(moved);
    EXPECT_TRUE(other.usable());
    EXPECT_TRUE(other.matches(QStringLiteral("/direct/")));
}

} // namespace
