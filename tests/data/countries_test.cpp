/*
 * Checks the handling of countries and phone numbers: parsing the list from JSON, matching calling
 * codes, formatting and masking numbers, searching, and loading the packaged list. Most tests run
 * a table of cases, with a trace that names the failing row. They share the small list from
 * sample(), where code 1 is a prefix of 1242 and two countries have code 7, so prefix and
 * shared-code choices show up in the results. The last test reads the packaged list through its
 * provider and checks the rules the other functions rely on.
 */
#include "data/countries.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <stdexcept>

using namespace tolm;

namespace {

// The Russian name comes last here so that tests can omit it, although Country takes it before the
// English one. The names are read as UTF-8 because they may hold Cyrillic; the other texts are
// plain Latin-1.
Country country(const char* iso, const char* code, const char* en, const char* pattern = "", bool main = false,
                const char* ru = "") {
    return Country{QString::fromLatin1(iso), QString::fromLatin1(code), QString::fromUtf8(ru), QString::fromUtf8(en),
                   QString::fromLatin1(pattern), main};
}

// Ten digit slots in groups of three, three, two and two.
const char* const k3322 = "XXX XXX XX XX";

// The order matters to the tests: US stands before BS, so taking the first matching prefix would
// give the wrong country for 1242, and the list is not sorted by name in either language.
Countries sample() {
    return {country("US", "1", "United States", "XXX XXX XXXX", false, "США"),
            country("BS", "1242", "Bahamas", "XXX XXXX", false, "Багамы"),
            country("RU", "7", "Russia", k3322, true, "Россия"),
            country("KZ", "7", "Kazakhstan", k3322, false, "Казахстан"),
            country("GB", "44", "United Kingdom", "XXXX XXXXXX", false, "Великобритания"),
            country("GW", "245", "Guinea-Bissau", "XXX XXXX", false, "Гвинея-Бисау"),
            country("CF", "236", "Central African Republic", "XX XX XX XX", false, "ЦАР"),
            country("AE", "971", "United Arab Emirates", "XX XXX XXXX", false, "ОАЭ")};
}

// Keeps the list's order, so comparing the result checks the order as well as the content.
QStringList isos(const Countries& list) {
    QStringList out;
    for (const Country& c : list) out << c.iso;
    return out;
}

TEST(CountryTest, NameEqualityAndText) {
    const Country ru = country("RU", "7", "Russia", k3322, true, "Россия");
    EXPECT_EQ(ru.name(u"ru"), QStringLiteral("Россия"));
    EXPECT_EQ(ru.name(u"en"), QStringLiteral("Russia"));
    EXPECT_EQ(ru.name(u"de"), QStringLiteral("Russia"));
    EXPECT_EQ(ru.name(u"RU"), QStringLiteral("Russia"));  // only exactly "ru"
    EXPECT_EQ(ru.toString(), QStringLiteral("Country(RU, +7)"));
    // Equal by iso alone, and hashed alike.
    const Country other = country("RU", "8", "Elsewhere");
    EXPECT_EQ(ru, other);
    EXPECT_EQ(qHash(ru), qHash(other));
    EXPECT_FALSE(ru == country("KZ", "7", "Kazakhstan"));
    // Equality and hash must both rest on iso alone; if the hashes differed, the set could keep
    // both entries.
    QSet<Country> set{ru, other};
    EXPECT_EQ(set.size(), 1);
}

// Array elements that are not objects are passed over, while an object with a bad field makes the
// whole parse throw, as the next test shows. A pattern may be null or absent and then reads as
// empty.
TEST(ParseCountriesTest, ReadsTheFieldsAndSkipsNonObjects) {
    const Countries list = parseCountries(QStringLiteral(R"([
        {"iso": "RU", "code": "7", "ru": "Россия", "en": "Russia", "pattern": "XXX XXX XX XX", "main": true},
        42, "text", null, [],
        {"iso": "KZ", "code": "7", "ru": "Казахстан", "en": "Kazakhstan", "pattern": null, "main": "true"},
        {"iso": "AQ", "code": "672", "ru": "Антарктида", "en": "Antarctica", "main": false},
        {"iso": "XX", "code": "999", "ru": "Икс", "en": "Ex", "main": 1}
    ])"));
    ASSERT_EQ(isos(list), (QStringList{"RU", "KZ", "AQ", "XX"}));
    EXPECT_EQ(list[0].ru, QStringLiteral("Россия"));
    EXPECT_EQ(list[0].pattern, QStringLiteral("XXX XXX XX XX"));
    EXPECT_TRUE(list[0].main);
    EXPECT_EQ(list[1].pattern, QString());
    EXPECT_FALSE(list[1].main);  // only the JSON value true
    EXPECT_FALSE(list[2].main);
    EXPECT_FALSE(list[3].main);
}

// The last row has a valid entry before the broken one, and that entry is lost too. A pattern may
// be left out but not be a number, and an empty text is an error while an empty array is a valid
// empty list.
TEST(ParseCountriesTest, RefusesTheWholeListOnABrokenEntry) {
    const char* const broken[] = {
        "",
        "not json",
        R"({"iso": "RU"})",
        R"([{"code": "7", "ru": "Россия", "en": "Russia"}])",
        R"([{"iso": "RU", "code": 7, "ru": "Россия", "en": "Russia"}])",
        R"([{"iso": "RU", "code": "7", "en": "Russia"}])",
        R"([{"iso": "RU", "code": "7", "ru": "Россия", "en": "Russia", "pattern": 5}])",
        R"([{"iso": "RU", "code": "7", "ru": "Россия", "en": "Russia"}, {"iso": "KZ"}])",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseCountries(QString::fromUtf8(text)), std::runtime_error);
    }
    EXPECT_TRUE(parseCountries(QStringLiteral("[]")).empty());
}

TEST(PhoneDigitsTest, KeepsOnlyAsciiDigits) {
    EXPECT_EQ(phoneDigits(u"+7 (912) 345-67-89"), QStringLiteral("79123456789"));
    EXPECT_EQ(phoneDigits(u"abc"), QString());
    EXPECT_EQ(phoneDigits(u"٣4"), QStringLiteral("4"));  // other digit scripts are not 0-9
}

// US is second in the list but marked as main, so it wins; without a mark the first entry does.
TEST(CountryForCodeTest, MainWinsThenListOrder) {
    const Countries list{country("CA", "1", "Canada"), country("US", "1", "United States", "", true)};
    EXPECT_EQ(countryForCode(list, u"1")->iso, QStringLiteral("US"));
    const Countries unmarked{country("CA", "1", "Canada"), country("US", "1", "United States")};
    EXPECT_EQ(countryForCode(unmarked, u"1")->iso, QStringLiteral("CA"));
    EXPECT_EQ(countryForCode(list, u""), std::nullopt);
    // The code must match in full here; finding a code at the start of longer digits is the work
    // of splitPhone.
    EXPECT_EQ(countryForCode(list, u"12"), std::nullopt);
    EXPECT_EQ(countryForCode({}, u"1"), std::nullopt);
}

TEST(SplitPhoneTest, TheLongestKnownCodeWins) {
    const Countries list = sample();
    struct Case {
        const char16_t* phone;
        const char* iso;  // none: nullptr
        const char* national;
    };
    // For "+1 242 357 1234" both 1 and 1242 fit the start of 12423571234, and the longer one
    // leaves 3571234. A code typed only in part does not count, so "12" is US with 2 left over.
    // With no known code, all the digits are returned as the national part.
    const Case cases[] = {
        {u"+1 242 357 1234", "BS", "3571234"},
        {u"+1 212 555 0100", "US", "2125550100"},
        {u"+7 912 345 67 89", "RU", "9123456789"},
        {u"+44 20 7946 0000", "GB", "2079460000"},
        {u"+999 123", nullptr, "999123"},
        {u"", nullptr, ""},
        {u"1", "US", ""},
        {u"12", "US", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.phone).toStdString());
        const auto [found, national] = splitPhone(list, QString::fromUtf16(c.phone));
        if (c.iso) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->iso, QString::fromLatin1(c.iso));
        } else {
            EXPECT_FALSE(found.has_value());
        }
        EXPECT_EQ(national, QString::fromLatin1(c.national));
    }
}

TEST(FormatNationalTest, FillsTheSlotsAndAppendsTheRest) {
    struct Case {
        const char* digits;
        const char* pattern;
        const char* expected;
    };
    // A separator is written only once a digit follows it, so "123" has no trailing space, and a
    // single 9 gets the opening bracket but not the closing one. Twelve digits overrun the ten
    // slots, and the last two, 01, are joined on to give 8901.
    const Case cases[] = {
        {"12345", k3322, "123 45"},
        {"9123456789", k3322, "912 345 67 89"},
        {"912345678901", k3322, "912 345 67 8901"},
        {"123", k3322, "123"},  // no trailing separator
        {"1234", k3322, "123 4"},
        {"", k3322, ""},
        {"12345", "", "12345"},
        {"9123456789", "(XXX) XXX-XX-XX", "(912) 345-67-89"},
        {"9", "(XXX) XXX-XX-XX", "(9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(formatNational(QString::fromLatin1(c.digits), QString::fromLatin1(c.pattern)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(MaskedPhoneTest, ShowsOnlyTheLastFourDigits) {
    const Countries list = sample();
    struct Case {
        const char* phone;
        const char* expected;
    };
    // Four digits or fewer in total are shown whole. Otherwise the country's pattern is kept with
    // all but the last four digits hidden: ten national digits give six dots. If the national part
    // has no more than four digits, or the code is unknown, the code is hidden too: 12345 becomes
    // one dot and 2345, and the eleven digits of 99912345678 become seven dots and 5678.
    const Case cases[] = {
        {"", ""},
        {"no digits", ""},
        {"7", "+7"},
        {"1234", "+1234"},
        {"+7 912 345 67 89", "+7 ••• ••• 67 89"},
        {"79123456789", "+7 ••• ••• 67 89"},
        {"+999 12345678", "+••••••• 5678"},  // unknown calling code
        {"12345", "+• 2345"},                // US with a national part of four digits
        {"+7 1234", "+• 1234"},
        {"+1 242 357 1234", "+1242 ••• 1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(maskedPhone(QString::fromLatin1(c.phone), list), QString::fromUtf8(c.expected));
    }
    // Without a list every number has the no-country form.
    EXPECT_EQ(maskedPhone(u"+7 912 345 67 89", {}), QString::fromUtf8("+••••••• 6789"));
}

// RU is third in sample(), so it is found by its iso and not by its place.
TEST(DefaultCountryTest, RussiaElseTheFirst) {
    EXPECT_EQ(defaultCountry(sample()).iso, QStringLiteral("RU"));
    const Countries noRussia{country("GB", "44", "United Kingdom"), country("US", "1", "United States")};
    EXPECT_EQ(defaultCountry(noRussia).iso, QStringLiteral("GB"));
}

// A query of spaces counts as empty. The order follows the names in the chosen language: the
// Emirates come after Russia in English but before it in Russian, where the name is an
// abbreviation.
TEST(SearchCountriesTest, EmptyQueryListsAllByNameInTheLanguage) {
    const Countries list = sample();
    EXPECT_EQ(isos(searchCountries(list, u"  ", u"en")),
              (QStringList{"BS", "CF", "GW", "KZ", "RU", "AE", "GB", "US"}));
    EXPECT_EQ(isos(searchCountries(list, u"", u"ru")), (QStringList{"BS", "GB", "GW", "KZ", "AE", "RU", "US", "CF"}));
    // Any language but "ru" uses the English names.
    EXPECT_EQ(isos(searchCountries(list, u"", u"de")), isos(searchCountries(list, u"", u"en")));
}

TEST(SearchCountriesTest, CodeSearchAndNameSearch) {
    const Countries list = sample();
    struct Case {
        const char16_t* query;
        const char16_t* language;
        QStringList expected;
    };
    // A query of digits, with or without a plus and spaces, is compared with the start of the
    // code: 2 finds 236 and 245 but not 1242. Other queries must match the start of the name or of
    // a word in it, in the chosen language only. Results are sorted by name, so KZ precedes RU for
    // +7 although RU is the main country.
    const Case cases[] = {
        {u" + 1 ", u"en", {"BS", "US"}},
        {u"+7", u"en", {"KZ", "RU"}},
        {u"12", u"en", {"BS"}},
        {u"2", u"en", {"CF", "GW"}},
        {u"+", u"en", {}},                       // no digit: a name search that finds nothing
        {u"1a", u"en", {}},                      // letters and digits: names
        {u"uni", u"en", {"AE", "GB", "US"}},     // first word
        {u"states", u"en", {"US"}},              // second word
        {u"bissau", u"en", {"GW"}},              // a word after a hyphen
        {u"united k", u"en", {"GB"}},            // the whole name's start, with a space
        {u"RUSS", u"en", {"RU"}},                // case does not matter
        {u"росс", u"ru", {"RU"}},
        {u"бисау", u"ru", {"GW"}},
        {u"russia", u"ru", {}},
        {u"zzz", u"en", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.query).toStdString());
        EXPECT_EQ(isos(searchCountries(list, QString::fromUtf16(c.query), QString::fromUtf16(c.language))), c.expected);
    }
}

// The caret is placed by counting digits: as many must stand before it in the new text as before
// it in the raw text. In "9120 345 67 89" at 4 there are four digits before it; the fourth now
// follows a space, so the caret moves to 5. At a group's end it stays in front of the separator.
// Carets outside the text are moved to its nearest end.
TEST(GroupNationalTest, TheCaretStaysAfterTheTypedDigit) {
    struct Case {
        const char* name;
        const char* raw;
        int caret;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        // "912 345 67 89" with a 0 typed after the 2: the separators move.
        {"typed in the middle", "9120 345 67 89", 4, "912 034 56 789", 5},
        {"typed at the end", "912 3", 5, "912 3", 5},
        {"fourth digit crosses a separator", "9123", 4, "912 3", 5},
        {"caret at the start", "9123", 0, "912 3", 0},
        {"caret out of range", "9123", 99, "912 3", 5},
        {"negative caret", "9123", -1, "912 3", 0},
        {"letters are dropped", "9a1b2", 5, "912", 3},
        {"deleting a separator keeps the digits", "91234", 3, "912 34", 3},
        {"empty", "", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GroupedEdit edit = groupNational(QString::fromLatin1(c.raw), c.caret, QString::fromLatin1(k3322));
        EXPECT_EQ(edit.text, QString::fromLatin1(c.text));
        EXPECT_EQ(edit.caret, c.expected);
    }
    // Without a pattern the digits stand as typed, without limit.
    EXPECT_EQ(groupNational(u"12-34-56-78-90-12", 17, u""), (GroupedEdit{QStringLiteral("123456789012"), 12}));
}

TEST(CountriesProviderTest, ThePackagedListLoadsWithItsRules) {
    ProviderContainer container;
    auto sub = container.listen<AsyncValue<Countries>>(countriesProvider, [](const auto&) {});
    const AsyncValue<Countries> value = container.read(countriesProvider);
    // The list must be ready on the first read, since no event loop runs here to finish a later
    // load.
    ASSERT_TRUE(value.hasData());
    const Countries& list = *value.value();
    // Catches a packaged file that was cut short but still parses.
    EXPECT_GT(list.size(), 200u);
    EXPECT_EQ(defaultCountry(list).iso, QStringLiteral("RU"));
    QSet<QString> seen;
    for (const Country& c : list) {
        SCOPED_TRACE(c.iso.toStdString());
        EXPECT_EQ(c.iso.size(), 2);
        EXPECT_EQ(c.iso, c.iso.toUpper());
        EXPECT_FALSE(c.code.isEmpty());
        EXPECT_LE(c.code.size(), 4);
        // The code holds digits alone, without a plus; matching compares it with bare digits.
        EXPECT_EQ(phoneDigits(c.code), c.code);
        EXPECT_FALSE(c.en.isEmpty());
        EXPECT_FALSE(c.ru.isEmpty());
        // Countries are equal by iso alone, so a repeated iso would make two entries
        // indistinguishable.
        EXPECT_FALSE(seen.contains(c.iso));
        seen.insert(c.iso);
    }
    // Shared calling codes go to their main country.
    EXPECT_EQ(countryForCode(list, u"7")->iso, QStringLiteral("RU"));
    EXPECT_EQ(countryForCode(list, u"1")->iso, QStringLiteral("US"));
    EXPECT_EQ(countryForCode(list, u"44")->iso, QStringLiteral("GB"));
    EXPECT_EQ(splitPhone(list, u"+1 242 357 1234").first->iso, QStringLiteral("BS"));
    // The packaged pattern for Russia has hyphens between its last groups, unlike the one in
    // sample(), and the mask keeps them.
    EXPECT_EQ(maskedPhone(u"+7 912 345 67 89", list), QString::fromUtf8("+7 ••• •••-67-89"));
}

} // namespace
