// Search highlights on word starts and the one-line snippet around them.

#include "data/message_search.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Hits are half-open ranges covering the whole word, however little of it matched: hap in "so
// happyish" gives 3 to 11. A word needs only share its first letters with the query, and the
// longest shared start wins: for car, cab shares two letters and cart three, so the hit is 4 to 8.
TEST(SearchHighlight, MatchesWordStartsAndCoversTheWord) {
    struct Case {
        const char* name;
        QString text;
        QString query;
        std::optional<SearchHighlight> hit;
    };
    const std::vector<Case> cases = {
        {"inside a word only", QStringLiteral("unhappy"), QStringLiteral("happy"), std::nullopt},
        {"word start covers the word", QStringLiteral("so happyish"), QStringLiteral("hap"), SearchHighlight{3, 11}},
        {"two of three letters", QStringLiteral("a cart"), QStringLiteral("cax"), SearchHighlight{2, 6}},
        {"longer match wins", QStringLiteral("cab cart"), QStringLiteral("car"), SearchHighlight{4, 8}},
        {"earlier among equals", QStringLiteral("cab cat"), QStringLiteral("cx"), SearchHighlight{0, 3}},
        {"case folded", QStringLiteral("Hello"), QStringLiteral("  hELL "), SearchHighlight{0, 5}},
        {"after punctuation", QStringLiteral("(word)"), QStringLiteral("wo"), SearchHighlight{1, 5}},
        {"empty query", QStringLiteral("text"), QStringLiteral("  "), std::nullopt},
        {"empty text", QString(), QStringLiteral("a"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(searchHighlightIn(c.text, c.query), c.hit) << c.name;
}

// Text of up to 120 characters comes back whole; one more without a match is cut to 108.
TEST(SearchSnippet, WindowsAroundTheMatch) {
    EXPECT_EQ(searchSnippet(QString(120, QLatin1Char('a')), QStringLiteral("zz")), QString(120, QLatin1Char('a')));
    EXPECT_EQ(searchSnippet(QString(121, QLatin1Char('a')), QStringLiteral("zz")), QString(108, QLatin1Char('a')));

    // The needle starts at 300, so the window runs from 12 before it to 120 after its start. An
    // ellipsis marks only the cut at the front.
    QString long500 = QString(299, QLatin1Char('x')) + QLatin1Char(' ') + QStringLiteral("needle") + QString(194, QLatin1Char('y'));
    ASSERT_EQ(long500.size(), 500);
    const QString snip = searchSnippet(long500, QStringLiteral("needle"));
    EXPECT_EQ(snip, QChar(0x2026) + long500.mid(288, 420 - 288));

    const QString lines = QStringLiteral("one\ntwo\nthree");
    EXPECT_EQ(searchSnippet(lines, QStringLiteral("two")), QStringLiteral("one two three"));
}

} // namespace
} // namespace tolm::test
