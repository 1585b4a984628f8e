// Quoting a part of a message: the part a selection makes (trimmed, within
// the size a quote may have), words selected in the message, and the sheet
// whose button follows the selection.

#include "features/conversation/quote_picker.h"

#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

namespace tolm::quote_picker_cases {
namespace {

TEST(QuotePart, TrimsTheSelectionAndKeepsWhereItBegins) {
    // The old" begins at 12, after two spaces at 10 and 11, and the line break is unit 26. The
    // text has 34 units, so the end 99 lies outside and the range is refused, not cut to fit.
    const QString text = QStringLiteral("Meet me at  the old bridge\nat noon");
    struct Case {
        const char* name;
        // The end is exclusive: 0 to 4 gives "Meet". The ends may come in either order.
        int start, end;
        std::optional<TelegramQuote> quote;
    };
    const Case cases[] = {
        {"a word", 0, 4, TelegramQuote{QStringLiteral("Meet"), 0}},
        {"white space around is trimmed", 10, 20, TelegramQuote{QStringLiteral("the old"), 12}},
        {"reversed ends", 20, 10, TelegramQuote{QStringLiteral("the old"), 12}},
        {"across the line break", 20, 32, TelegramQuote{QStringLiteral("bridge\nat no"), 20}},
        {"a bare caret", 5, 5, std::nullopt},
        {"only white space", 10, 12, std::nullopt},
        {"past the end", 30, 99, std::nullopt},
        {"a negative end", -1, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        // Puts the row's name in a failure message, since the checks share one line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotePart(text, c.start, c.end), c.quote);
    }
    // Longer than the limit, so that both ranges lie inside the text and only their length
    // decides.
    const QString longText(1100, QLatin1Char('a'));
    EXPECT_TRUE(quotePart(longText, 0, 1024));
    EXPECT_FALSE(quotePart(longText, 0, 1025)) << "a quote is at most 1024 units";
}

TEST(QuotePart, OffsetsCountUtf16UnitsPastEmojiAndOtherWhiteSpace) {
    // U+1F600 and U+1F44D take two units each; U+00A0 and U+2003 are white space.
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80 hi\xC2\xA0there \xF0\x9F\x91\x8D\xE2\x80\x83ok");
    // Guards the offsets below. The first emoji fills 0 and 1, "hi" starts at 3, the no-break
    // space is 5, "there" starts at 6, the second emoji fills 12 and 13, the em space is 14 and
    // "ok" starts at 15.
    ASSERT_EQ(text.size(), 17);
    struct Case {
        const char* name;
        int start, end;
        std::optional<TelegramQuote> quote;
    };
    const Case cases[] = {
        {"the word after an emoji", 3, 5, TelegramQuote{QStringLiteral("hi"), 3}},
        {"an emoji alone", 0, 2, TelegramQuote{QString::fromUtf8("\xF0\x9F\x98\x80"), 0}},
        {"a no-break space is trimmed", 5, 11, TelegramQuote{QStringLiteral("there"), 6}},
        {"an em space is trimmed", 12, 15, TelegramQuote{QString::fromUtf8("\xF0\x9F\x91\x8D"), 12}},
        {"the end after two emoji", 14, 17, TelegramQuote{QStringLiteral("ok"), 15}},
        {"the whole text", 0, 17, TelegramQuote{text, 0}},
        {"one past the end", 15, 18, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotePart(text, c.start, c.end), c.quote);
    }
    // The limit is 1024 units: 512 emoji fit, 513 do not.
    QString faces;
    // 513 emoji make 1026 units, so 0 to 1024 covers 512 whole ones and 0 to 1026 covers the full
    // text. Counting characters instead of units would accept both.
    for (int i = 0; i < 513; ++i) faces += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_TRUE(quotePart(faces, 0, 1024));
    EXPECT_FALSE(quotePart(faces, 0, 1026));
}

TEST(QuoteOfWords, TheWordsAsTheyAreAtTheirFirstPlace) {
    const QString text = QStringLiteral("one two one two");
    // "two" stands at 4 and at 12; the first place is taken.
    EXPECT_EQ(quoteOfWords(text, QStringLiteral("two")), (TelegramQuote{QStringLiteral("two"), 4}));
    // The spaces are part of the search: the first "one" has none before it, so the match begins
    // at the space at 7.
    EXPECT_EQ(quoteOfWords(text, QStringLiteral(" one ")), (TelegramQuote{QStringLiteral(" one "), 7}))
        << "not trimmed";
    EXPECT_EQ(quoteOfWords(text, QStringLiteral("three")), (TelegramQuote{QStringLiteral("three"), std::nullopt}))
        << "words not in the text: no offset";
    // Blank or empty words make no quote, unlike words that are merely not found, which still make
    // one without an offset.
    EXPECT_FALSE(quoteOfWords(text, QStringLiteral("  ")));
    EXPECT_FALSE(quoteOfWords(text, QString()));
}

TEST(QuotePickerSheet, TheButtonFollowsTheSelectionAndClosesWithThePart) {
    ThemeScope scope{Theme::light(false)};
    // Declared after the scope that is its parent, so the sheet is destroyed first and leaves the
    // parent's children; the parent must not delete an object on the stack.
    QuotePickerSheet sheet(QStringLiteral("pack the tent and the stove"), &scope);
    ASSERT_TRUE(sheet.findChild<QPlainTextEdit*>(QStringLiteral("quote-text")));
    QPushButton* pick = sheet.findChild<QPushButton*>(QStringLiteral("quote-pick"));
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->text(), QStringLiteral("Quote"));
    EXPECT_FALSE(pick->isEnabled()) << "nothing selected";
    EXPECT_TRUE(sheet.field()->isReadOnly());
    sheet.select(4, 4);
    EXPECT_FALSE(pick->isEnabled()) << "a bare caret";
    // 4 to 14 covers " the tent " with a space at each end. The trimmed part begins at 5, which is
    // the offset the click stores.
    sheet.select(4, 14);
    EXPECT_TRUE(pick->isEnabled());
    pick->click();
    EXPECT_EQ(sheet.chosen(), (TelegramQuote{QStringLiteral("the tent"), 5}));
}

TEST(QuotePickerSheet, ASelectionMadeBackwardsOrPastEmojiGivesTheSamePart) {
    ThemeScope scope{Theme::light(false)};
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80 pack the tent");
    QuotePickerSheet sheet(text, &scope);
    QPushButton* pick = sheet.findChild<QPushButton*>(QStringLiteral("quote-pick"));
    ASSERT_TRUE(pick);
    // Two emoji fill 0 to 3 and the space is 4, so "pack" starts at 5. Anchor 14 and caret 4 give
    // the same range as the forward selection below, and part() can be read without a click.
    sheet.select(14, 4);
    EXPECT_EQ(sheet.part(), (TelegramQuote{QStringLiteral("pack the"), 5}));
    sheet.select(4, 14);
    EXPECT_EQ(sheet.part(), (TelegramQuote{QStringLiteral("pack the"), 5}));
    // The selection is not empty, but trimming leaves nothing, so the button must follow the
    // trimmed part.
    sheet.select(4, 5);
    EXPECT_FALSE(pick->isEnabled()) << "only a space";
}

TEST(QuotePickerSheet, TheButtonTakesAtMost1024Units) {
    ThemeScope scope{Theme::light(false)};
    QuotePickerSheet sheet(QString(1100, QLatin1Char('a')), &scope);
    QPushButton* pick = sheet.findChild<QPushButton*>(QStringLiteral("quote-pick"));
    ASSERT_TRUE(pick);
    sheet.select(0, 1024);
    EXPECT_TRUE(pick->isEnabled());
    sheet.select(0, 1025);
    EXPECT_FALSE(pick->isEnabled());
    // A click on a disabled button does nothing, so no part is stored, not even one cut to the
    // limit.
    pick->click();
    EXPECT_EQ(sheet.chosen(), std::nullopt);
}

} // namespace
} // namespace tolm::quote_picker_cases
