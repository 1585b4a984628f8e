/*
 * Tests how a count selects a text: pluralCategory maps a language and a whole number to a
 * category, and Forms::pick uses the count to choose among the stored texts. Hand-written cases
 * cover the edges, including negative counts, and a comparison with ICU then covers a long run
 * from zero upwards.
 */
#include "l10n/message_table.h"
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <limits>
#include <memory>
#include <string>

using tolm::TextLanguage;
using tolm::PluralCategory;
using tolm::pluralCategory;

namespace {

struct Case {
    std::int64_t count;
    PluralCategory expected;
};

TEST(PluralRulesTest, RussianWholeNumbers) {
    // The last two digits decide first: 11 to 14 give many. Otherwise a last digit of 1 gives one,
    // 2 to 4 give few, and the rest give many. So 112 is many by its 12, while 1234 is few by its
    // 4.
    const Case cases[] = {
        {1, PluralCategory::one},     {2, PluralCategory::few},     {5, PluralCategory::many},
        {11, PluralCategory::many},   {21, PluralCategory::one},    {22, PluralCategory::few},
        {25, PluralCategory::many},   {111, PluralCategory::many},  {0, PluralCategory::many},
        {3, PluralCategory::few},     {4, PluralCategory::few},     {12, PluralCategory::many},
        {13, PluralCategory::many},   {14, PluralCategory::many},   {20, PluralCategory::many},
        {31, PluralCategory::one},    {101, PluralCategory::one},   {102, PluralCategory::few},
        {112, PluralCategory::many},  {114, PluralCategory::many},  {1001, PluralCategory::one},
        {1234, PluralCategory::few},  {1011, PluralCategory::many}, {-1, PluralCategory::one},
        {-22, PluralCategory::few},   {std::numeric_limits<std::int64_t>::min(), PluralCategory::many},
        {std::numeric_limits<std::int64_t>::max(), PluralCategory::many},
    };
    // The sign is ignored, so -22 counts as 22. The smallest 64-bit value has no positive
    // counterpart, so negating it in that type would overflow; it ends in 08 and must give many.
    for (const Case& c : cases)
        EXPECT_EQ(pluralCategory(TextLanguage::russian, c.count), c.expected) << "count " << c.count;
}

TEST(PluralRulesTest, EnglishOnlyOneIsOne) {
    // Unlike in Russian, 21 and 101 do not follow 1 here.
    const Case cases[] = {
        {1, PluralCategory::one},    {0, PluralCategory::other},  {2, PluralCategory::other},
        {11, PluralCategory::other}, {21, PluralCategory::other}, {101, PluralCategory::other},
        {-1, PluralCategory::one},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluralCategory(TextLanguage::english, c.count), c.expected) << "count " << c.count;
}

// Our integer rules must agree with the CLDR data that ICU ships.
TEST(PluralRulesTest, AgreesWithIcuForWholeNumbers) {
    for (const auto& [language, tag] : {std::pair{TextLanguage::english, "en"}, std::pair{TextLanguage::russian, "ru"}}) {
        UErrorCode status = U_ZERO_ERROR;
        // forLocale hands over ownership of the object, hence the unique_ptr.
        std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(tag), status));
        // Has to stop the test, since check would otherwise use rules that may be null.
        ASSERT_TRUE(U_SUCCESS(status)) << tag;
        // ASSERT_EQ returns only from this lambda, so the loops go on and report each number that
        // differs.
        auto check = [&](std::int64_t n) {
            std::string icuName;
            // toUTF8String appends to its target, so the string has to start empty on every call.
            rules->select(static_cast<double>(n)).toUTF8String(icuName);
            ASSERT_EQ(tolm::pluralCategoryName(pluralCategory(language, n)), icuName) << tag << " " << n;
        };
        for (std::int64_t n = 0; n <= 20000; ++n) check(n);
        // The last value is 2^53 - 1. Above 2^53 a double can no longer hold every whole number,
        // and the last digit that decides the form could change.
        for (std::int64_t n : {1000001LL, 1000002LL, 1000011LL, 123456789012LL, 9007199254740991LL}) check(n);
    }
}

// Form choice: exact-count forms first, then the category, then other.
TEST(PluralRulesTest, FormChoiceFallsBackToOther) {
    using tolm::l10n::Forms;
    // Filled field by field to leave few and many empty; an empty text counts as a form that is
    // not there.
    Forms sparse;
    sparse.one = u"one";
    sparse.other = u"other";
    sparse.counted = true;
    EXPECT_EQ(sparse.pick(TextLanguage::russian, 21), u"one");
    EXPECT_EQ(sparse.pick(TextLanguage::russian, 3), u"other");  // no few form
    EXPECT_EQ(sparse.pick(TextLanguage::russian, 5), u"other");  // no many form

    // The counts below come in pairs of one category, 1 with 21, 0 with 10 and 2 with 22, to show
    // that an exact form serves its own number alone.
    const Forms exact = tolm::l10n::ru(u"one", u"few", u"many", u"other")
                            .exactlyOne(u"=1")
                            .exactlyZero(u"=0")
                            .exactlyTwo(u"=2");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 1), u"=1");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 21), u"one");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 0), u"=0");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 10), u"many");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 2), u"=2");
    EXPECT_EQ(exact.pick(TextLanguage::russian, 22), u"few");

    Forms plain;
    plain.other = u"text";
    // 1 falls into the one category in English, but that form is empty, so other is used.
    EXPECT_EQ(plain.pick(TextLanguage::english, 1), u"text");
}

}  // namespace
