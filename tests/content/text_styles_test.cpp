/*
 * Pins down how style ranges behave when a message's text is edited, trimmed, quoted or cut. A
 * range is half-open and counted in QString's UTF-16 units, so bold 0 to 3 covers all of "abc".
 * The expected lists are compared whole, so the order of ranges matters as much as their bounds.
 * The last group covers plain text cutting, where the same units mean that one emoji takes two
 * places.
 */
#include "content/text_styles.h"
#include "content/text_cut.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

StyleRange styleRange(StyleKind k, int s, int e, std::optional<QString> url = std::nullopt) { return {k, s, e, url}; }

} // namespace

TEST(TidyStyles, JoinsTouchingInlineRangesButKeepsBlocksApart) {
    EXPECT_EQ(tidyStyles({styleRange(StyleKind::bold, 0, 3), styleRange(StyleKind::bold, 3, 5)}, 10),
              (StyleRanges{styleRange(StyleKind::bold, 0, 5)}));
    // Two touching quotes stay two blocks; joining them as bold is joined would turn separate
    // quotes into one.
    EXPECT_EQ(tidyStyles({styleRange(StyleKind::quote, 0, 3), styleRange(StyleKind::quote, 3, 5)}, 10),
              (StyleRanges{styleRange(StyleKind::quote, 0, 3), styleRange(StyleKind::quote, 3, 5)}));
}

TEST(TidyStyles, OverlappingLinksSplitAndEmptyLinksDrop) {
    // The earlier link keeps the shared part: A holds 0 to 3, so B, given as 2 to 5, begins at 3.
    // The third link has an empty address and goes.
    EXPECT_EQ(tidyStyles({styleRange(StyleKind::link, 0, 3, QStringLiteral("A")), styleRange(StyleKind::link, 2, 5, QStringLiteral("B")),
                          styleRange(StyleKind::link, 6, 8, QString())},
                         10),
              (StyleRanges{styleRange(StyleKind::link, 0, 3, QStringLiteral("A")), styleRange(StyleKind::link, 3, 5, QStringLiteral("B"))}));
}

TEST(TidyStyles, ClampsDropsEmptyAndSortsByStartThenKind) {
    EXPECT_EQ(tidyStyles({styleRange(StyleKind::bold, -2, 100), styleRange(StyleKind::bold, 4, 4)}, 10),
              (StyleRanges{styleRange(StyleKind::bold, 0, 10)}));
    // Both ranges start at 2, so the kind breaks the tie and bold comes before italic whatever the
    // input order.
    EXPECT_EQ(tidyStyles({styleRange(StyleKind::italic, 2, 4), styleRange(StyleKind::bold, 2, 4)}, 10),
              (StyleRanges{styleRange(StyleKind::bold, 2, 4), styleRange(StyleKind::italic, 2, 4)}));
}

TEST(StylesAfterEdit, TypingAtTheEndStaysOutsideTypingInsideWidens) {
    const StyleRanges bold{styleRange(StyleKind::bold, 0, 3)};
    EXPECT_EQ(stylesAfterEdit(bold, QStringLiteral("abc"), QStringLiteral("abcd"), 4), bold);
    // The caret at 3 puts the new x at index 2, inside the bold, which grows from 3 to 4 units. In
    // the line above, d lands at index 3, the range's end, and stays plain.
    EXPECT_EQ(stylesAfterEdit(bold, QStringLiteral("abc"), QStringLiteral("abxc"), 3),
              (StyleRanges{styleRange(StyleKind::bold, 0, 4)}));
}

TEST(EditBetween, CaretDecidesWhereARepeatedCharacterWent) {
    // Comparing the texts can't tell which "a" is new, so the insertion is taken to end at the
    // caret: caret 3 gives index 2, caret 1 gives index 0.
    EXPECT_EQ(editBetween(QStringLiteral("aa"), QStringLiteral("aaa"), 3), (TextEdit{2, 2, QStringLiteral("a")}));
    EXPECT_EQ(editBetween(QStringLiteral("aa"), QStringLiteral("aaa"), 1), (TextEdit{0, 0, QStringLiteral("a")}));
}

TEST(StylesOfTrimmed, ShiftsToTheTrimmedTextAndKeepsAnEmptyList) {
    // Two leading spaces go, so 0 to 5 becomes -2 to 3 and is then clamped to the two units of
    // "hi".
    EXPECT_EQ(stylesOfTrimmed(QStringLiteral("  hi "), {styleRange(StyleKind::bold, 0, 5)}),
              (StyleRanges{styleRange(StyleKind::bold, 0, 2)}));
    EXPECT_TRUE(stylesOfTrimmed(QStringLiteral("  hi "), {}).empty());
}

TEST(ToggledStyle, TouchingRangesCoverAndPartialBecomesWhole) {
    const StyleRanges touching{styleRange(StyleKind::bold, 0, 2), styleRange(StyleKind::bold, 2, 4)};
    EXPECT_TRUE(toggledStyle(touching, StyleKind::bold, 0, 4, 10).empty());
    EXPECT_EQ(toggledStyle({styleRange(StyleKind::bold, 0, 2)}, StyleKind::bold, 0, 4, 10),
              (StyleRanges{styleRange(StyleKind::bold, 0, 4)}));
}

TEST(QuotedText, PutsTheQuoteOnItsOwnLineOnce) {
    // The newline put in before b shifts the quoted part from 1..2 to 2..3. Quoting it again finds
    // b already at a line start and adds no second newline.
    const QuotedText q = quotedText(QStringLiteral("ab"), {}, 1, 2);
    EXPECT_EQ(q.end, 3);
    EXPECT_EQ(q.text, QStringLiteral("a\nb"));
    EXPECT_EQ(q.ranges, (StyleRanges{styleRange(StyleKind::quote, 2, 3)}));
    const QuotedText again = quotedText(q.text, {}, 2, 3);
    EXPECT_EQ(again.text, q.text);
}

TEST(WithoutStyles, RemovesAWholeQuoteAndCutsInlineStyles) {
    // A quote can't be cut in part, so touching 3 to 5 removes all of it, while bold keeps both
    // sides.
    const StyleRanges r{styleRange(StyleKind::quote, 0, 10), styleRange(StyleKind::bold, 0, 10)};
    EXPECT_EQ(withoutStyles(r, 3, 5), (StyleRanges{styleRange(StyleKind::bold, 0, 3), styleRange(StyleKind::bold, 5, 10)}));
}

TEST(WithStyle, NewLinkSplitsTheOldOne) {
    const StyleRanges r = withStyle({styleRange(StyleKind::link, 0, 10, QStringLiteral("A"))}, StyleKind::link, 3, 5, 10,
                                    QStringLiteral("B"));
    EXPECT_EQ(r, (StyleRanges{styleRange(StyleKind::link, 0, 3, QStringLiteral("A")), styleRange(StyleKind::link, 3, 5, QStringLiteral("B")),
                              styleRange(StyleKind::link, 5, 10, QStringLiteral("A"))}));
}

TEST(TextCut, NeverSplitsASurrogatePair) {
    const QString face = QString::fromUtf8("😀");
    EXPECT_EQ(cutText(QStringLiteral("abcde"), 2), QStringLiteral("ab"));
    // The limit of 2 falls between the emoji's two halves, so the whole emoji is left out and only
    // "a" remains.
    EXPECT_EQ(cutText(QStringLiteral("a") + face + QStringLiteral("de"), 2), QStringLiteral("a"));
    EXPECT_EQ(cutText(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(firstCharacters(QString()), QString());
    EXPECT_EQ(firstCharacters(face + QStringLiteral("x")), face);
    // Half a pair is not a valid character. Each lone half, high or low, is replaced by U+FFFD,
    // and a full pair passes unchanged.
    const QString lone = QStringLiteral("ab") + QChar(0xD83D);
    EXPECT_EQ(drawable(lone), QStringLiteral("ab") + QChar(0xFFFD));
    EXPECT_EQ(drawable(QChar(0xDE00) + QStringLiteral("x")), QChar(0xFFFD) + QStringLiteral("x"));
    EXPECT_EQ(drawable(face), face);
}
