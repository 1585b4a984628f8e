/*
 * Runs tables of inputs through the Telegram text helpers: short counts, username faults, slow
 * mode steps, chat links and a check for lookalike names. The helpers are called as plain
 * functions with no state between calls, so each row stands alone. Most rows sit at the edge of a
 * rule, and a failure prints the input that caused it.
 */
#include "data/telegram/telegram_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tolm;
using namespace std::chrono_literals;

TEST(TelegramShortNumber, CutsToOneDecimalAndNeverReachesTheNextUnitsThousand) {
    struct Case {
        std::int64_t n;
        const char* text;
    };
    // The value is cut after one decimal: 3450000 is 3.45M and gives 3.4M. Rounding would turn
    // 999999 into 1000K, which this avoids. B is the last unit, so the largest 64-bit number keeps
    // its long whole part. Negative input gives 0, including the lowest 64-bit value, which cannot
    // be negated.
    const Case cases[] = {
        {-5, "0"},
        {std::numeric_limits<std::int64_t>::min(), "0"},
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1049, "1K"},
        {1099, "1K"},  // cut, not rounded
        {1200, "1.2K"},
        {12000, "12K"},
        {12345, "12.3K"},
        {999949, "999.9K"},
        {999950, "999.9K"},
        {999999, "999.9K"},
        {1000000, "1M"},
        {3450000, "3.4M"},
        {999999999, "999.9M"},
        {1000000000, "1B"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036.8B"},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramShortNumber(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(TelegramNameFault, TriesTheRulesInOrder) {
    struct Case {
        const char* name;
        std::optional<TelegramNameFault> fault;
    };
    using F = TelegramNameFault;
    // The order shows where a name breaks several rules: "1a-" also has a bad character and is too
    // short, yet the digit is reported. Characters and outer underscores come next, and length
    // last, with 5 to 32 allowed. Empty text has no fault.
    const Case cases[] = {
        {"", std::nullopt},
        {"1abc", F::startsWithNumber},
        {"1a-", F::startsWithNumber},  // the digit is found first
        {"abc-def", F::invalid},
        {"ab cd", F::invalid},
        {"имяимя", F::invalid},
        {"_abcde", F::invalid},
        {"abcde_", F::invalid},
        {"_ab", F::invalid},  // a leading "_" before the length
        {"abcd", F::tooShort},
        {"abcde", std::nullopt},
        {"a_b_c_1", std::nullopt},
        {"abcdefghijabcdefghijabcdefghijab", std::nullopt},   // 32
        {"abcdefghijabcdefghijabcdefghijabc", F::tooLong},    // 33
    };
    for (const auto& c : cases) EXPECT_EQ(telegramNameFault(QString::fromUtf8(c.name)), c.fault) << c.name;
}

TEST(TelegramSlowModeIndex, NearestStepAndTiesGoLow) {
    struct Case {
        std::chrono::seconds delay;
        int index;
    };
    // The rows fit steps of 0, 10, 30, 60, 300, 900 and 3600 seconds, tested at each midpoint and
    // just past it. Between 10 and 30 the midpoint is 20, which stays at index 1, while 21 goes to
    // 2. Delays outside the range take the nearest end.
    const Case cases[] = {
        {-100s, 0}, {0s, 0}, {4s, 0}, {5s, 0}, {6s, 1}, {10s, 1}, {20s, 1}, {21s, 2}, {45s, 2}, {46s, 3},
        {180s, 3},  {181s, 4}, {600s, 4}, {601s, 5}, {2250s, 5}, {2251s, 6}, {3600s, 6}, {1000000s, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(telegramSlowModeIndex(c.delay), c.index) << c.delay.count();
}

TEST(TelegramChatLink, CanonicalLinksOfEveryForm) {
    struct Case {
        const char* uri;
        std::optional<const char*> link;
    };
    // Accepted forms reduce to one https link, with the letter case of names and invites kept. A
    // query, fragment or further path segment refuses a username link, since it points to more
    // than the chat. Names such as "Share" and "login" are well formed but reserved. The host must
    // match as a whole, so t.me.evil.example fails. The %0A rows end in an encoded line break,
    // which must not pass as the bare name.
    const Case cases[] = {
        {"tg://join?invite=AbC_d-12", "https://t.me/+AbC_d-12"},
        {"tg:join?invite=AbC_d-12", "https://t.me/+AbC_d-12"},
        {"tg://join?invite=short", std::nullopt},
        {"tg://join?invite=has%20blank", std::nullopt},
        {"tg://resolve?domain=Durov_1", "https://t.me/Durov_1"},
        {"tg://resolve?domain=durov&start=1", std::nullopt},
        {"tg://resolve?domain=1durov", std::nullopt},
        {"tg://resolve?domain=abc", std::nullopt},
        {"tg://resolve?domain=Share", std::nullopt},
        {"tg://resolve?domain=addstickers", std::nullopt},
        {"tg://msg?text=hi", std::nullopt},
        {"https://t.me/durov_1", "https://t.me/durov_1"},
        {"http://WWW.T.ME/durov_1/", "https://t.me/durov_1"},
        {"https://telegram.me/durov_1", "https://t.me/durov_1"},
        {"https://telegram.dog/durov_1", "https://t.me/durov_1"},
        {"https://t.me/+AbCdEf12", "https://t.me/+AbCdEf12"},
        {"https://t.me/%20AbCdEf12", "https://t.me/+AbCdEf12"},
        {"https://t.me/joinchat/AbCdEf12", "https://t.me/+AbCdEf12"},
        {"https://t.me/joinchat/x", std::nullopt},
        {"https://t.me/+x", std::nullopt},
        {"https://t.me/durov_1?start=1", std::nullopt},
        {"https://t.me/durov_1#top", std::nullopt},
        {"https://t.me/durov_1/12", std::nullopt},
        {"https://t.me/c", std::nullopt},
        {"https://t.me/login", std::nullopt},
        {"https://t.me/", std::nullopt},
        {"https://t.me.evil.example/durov_1", std::nullopt},
        {"https://example.org/durov_1", std::nullopt},
        {"ftp://t.me/durov_1", std::nullopt},
        {"tg://resolve?domain=durov_1%0A", std::nullopt},
        {"https://t.me/durov_1%0A", std::nullopt},
        {"https://t.me/+AbCdEf12%0A", std::nullopt},
        {"tg://join?invite=AbCdEf12%0A", std::nullopt},
        {"not a link at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto link = telegramChatLink(QString::fromUtf8(c.uri));
        // An empty expected link means the URI must be refused; a failure then shows the link it
        // gave instead.
        if (c.link) EXPECT_EQ(link, QString::fromUtf8(*c.link)) << c.uri;
        else EXPECT_FALSE(link) << c.uri << " gave " << link.value_or(QString()).toStdString();
    }
}

TEST(LooksLikeVantor, ContainsAGuardedFormAfterFolding) {
    struct Case {
        const char* name;
        bool looks;
    };
    // Case, letter styles, marks and Cyrillic lookalikes fold to plain letters, and separators
    // fall out, so "V-A-N-T-O-R" matches. Dropping the digit from "Vant0r" leaves "vantr", which
    // does not contain the guarded form.
    const Case cases[] = {
        {"Vantor", true},
        {"Support Vantor", true},
        {"the_vantor_team", true},
        {"V-A-N-T-O-R", true},
        {"Ｖａｎｔｏｒ", true},          // full-width
        {"ⓥⓐⓝⓣⓞⓡ", true},              // circled
        {"𝐕𝐚𝐧𝐭𝐨𝐫", true},              // mathematical bold
        {"Vа́ntоr", true},              // Cyrillic а with a mark, Cyrillic о
        {"Вантор", true},
        {"Служба вантор", true},
        {"Vant0r", false},             // digits are dropped, not folded
        {"Anna", false},
        {"", false},
        {"   ", false},
        {"🙂🙂", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeVantor(QString::fromUtf8(c.name)), c.looks) << c.name;
}
