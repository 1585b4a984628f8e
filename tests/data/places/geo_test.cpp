// Points, venues and the location content as messages and comments carry
// them: the shapes of "geo:" addresses, the one cleaning of venue texts, and
// the content the client sends.

#include "data/places/geo.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace tolm::test {
namespace {

using nlohmann::json;

// Runs tables of inputs through the functions for points, venues and location messages and
// compares the results with exact values. A point is read from a "geo:" address or made from two
// numbers, and written back as text or address with fixed decimals. Venue texts go through the one
// cleaning in venueLine, and the content built from a point repeats both of its written forms.
TEST(GeoPointTest, ReadsOnlyWholeGeoAddressesInRange) {
    // What follows a valid pair, a third number or a ";u=35", is accepted and dropped, while a
    // blank, a line break, a plus sign, an exponent or a bare point such as "1." makes the whole
    // address invalid. Latitude ends at 90 and longitude at 180, both included. "-0" equals 0
    // because the comparison is one of floats.
    const struct {
        const char* text;
        std::optional<GeoPoint> point;
    } cases[] = {
        {"geo:55.7558,37.6173", GeoPoint{55.7558, 37.6173}},
        {"geo:55.7558,37.6173;u=35", GeoPoint{55.7558, 37.6173}},
        {"geo:55.7558,37.6173,120", GeoPoint{55.7558, 37.6173}},
        {"geo:-90,180", GeoPoint{-90, 180}},
        {"geo:0,0", GeoPoint{0, 0}},
        {"geo:90.5,0", std::nullopt},
        {"geo:0,180.01", std::nullopt},
        {"geo:999,0", std::nullopt},
        {"geo:1000,0", std::nullopt},
        {"GEO:1,2", std::nullopt},
        {"geo: 1,2", std::nullopt},
        {"geo:1.,2", std::nullopt},
        {"geo:+1,2", std::nullopt},
        {"geo:1e2,3", std::nullopt},
        {"geo:1,2 ", std::nullopt},
        {"geo:1,2\n", std::nullopt},
        {"geo:1;2", std::nullopt},
        {"geo:abc", std::nullopt},
        {"", std::nullopt},
        // Numbers no place has.
        {"geo:1e300,0", std::nullopt},
        {"geo:0,-1e300", std::nullopt},
        {"geo:NaN,0", std::nullopt},
        {"geo:nan,nan", std::nullopt},
        {"geo:inf,0", std::nullopt},
        {"geo:-0,-0", GeoPoint{0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseGeoPoint(QString::fromLatin1(c.text)), c.point) << c.text;
    EXPECT_EQ(parseGeoPoint(std::nullopt), std::nullopt);
    // A latitude of 300 digits.
    EXPECT_EQ(parseGeoPoint(QStringLiteral("geo:") + QString(300, u'9') + QStringLiteral(",0")), std::nullopt);
}

TEST(GeoPointTest, APointFromNumbersIsFiniteAndOnTheEarth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limits themselves are valid and the smallest step beyond is not: 90 passes, 90.000001
    // fails. NaN needs care, since every ordered comparison with it is false and a test such as
    // "greater than 90" would not catch it.
    const struct {
        const char* name;
        double latitude, longitude;
        bool point;
    } cases[] = {
        {"inside", 48.8584, 2.2945, true},    {"the corners", -90, 180, true},     {"NaN latitude", nan, 0, false},
        {"NaN longitude", 0, nan, false},     {"infinite", inf, 0, false},        {"1e300 degrees", 1e300, 0, false},
        {"-1e300 degrees", 0, -1e300, false}, {"past the pole", 90.000001, 0, false}, {"past the date line", 0, -180.5, false},
    };
    for (const auto& c : cases) {
        const std::optional<GeoPoint> got = geoPointOf(c.latitude, c.longitude);
        EXPECT_EQ(got.has_value(), c.point) << c.name;
        // Only some cases have a point, and the expectation before this does not stop the test, so
        // the value is checked before it is read.
        if (got) {
            EXPECT_EQ(*got, (GeoPoint{c.latitude, c.longitude})) << c.name;
        }
    }
}

TEST(GeoPointTest, WritesSixDecimals) {
    // Values are rounded, not cut: -33.1234567 becomes -33.123457, and 151.0000004 becomes
    // 151.000000. Zeros at the end stay, and only the readable form has a blank after the comma.
    const struct {
        GeoPoint point;
        const char* text;
        const char* uri;
    } cases[] = {
        {{55.7558, 37.6173}, "55.755800, 37.617300", "geo:55.755800,37.617300"},
        {{0.5, -0.25}, "0.500000, -0.250000", "geo:0.500000,-0.250000"},
        {{-33.1234567, 151.0000004}, "-33.123457, 151.000000", "geo:-33.123457,151.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geoText(c.point), QString::fromLatin1(c.text));
        EXPECT_EQ(geoUriOf(c.point), QString::fromLatin1(c.uri));
    }
    std::ostringstream printed;
    // GoogleTest uses this operator to print points when an expectation fails.
    printed << GeoPoint{55.7558, 37.6173};
    EXPECT_EQ(printed.str(), "GeoPoint(55.755800, 37.617300)");
}

TEST(GeoPointTest, EqualityFollowsTheFloatsAndTheHashAgrees) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // As with plain floats, NaN equals nothing, not even itself.
    EXPECT_NE((GeoPoint{nan, 0}), (GeoPoint{nan, 0}));
    EXPECT_EQ((GeoPoint{0.0, 1}), (GeoPoint{-0.0, 1}));
    // 0.0 and -0.0 are equal but differ in their bits. Equal points must hash alike, or a QHash
    // could miss a key it holds, so the hash cannot be taken from the raw bits.
    EXPECT_EQ(qHash(GeoPoint{0.0, 1}), qHash(GeoPoint{-0.0, 1}));
    EXPECT_EQ(qHash(GeoPoint{1, 2}), qHash(GeoPoint{1, 2}));
}

TEST(VenueLineTest, CollapsesWhiteSpaceAndCutsTo255Units) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one emoji, two units
    // Length is counted in UTF-16 units. After 254 letters the emoji takes units 255 and 256, and
    // a cut at 255 would leave half of it, so it goes as a whole and 254 units remain. After 253
    // letters it ends exactly at 255 and stays. In the last case 302 units collapse to three
    // before any cut is considered.
    const struct {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"runs of blanks, breaks and tabs", QString::fromUtf8("  Café\n\tCentral "), QString::fromUtf8("Café Central")},
        {"no-break and other Unicode spaces", QString::fromUtf8("A\u00A0\u2003B\u2028C"), QStringLiteral("A B C")},
        {"blank only", QStringLiteral(" \t\n"), QString()},
        {"300 units keep 255", QString(300, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {"a pair across unit 255 keeps 254", QString(254, QLatin1Char('a')) + pair + QStringLiteral("b"),
         QString(254, QLatin1Char('a'))},
        {"a pair ending at unit 255 stays", QString(253, QLatin1Char('a')) + pair + QStringLiteral("b"),
         QString(253, QLatin1Char('a')) + pair},
        {"the cut comes after the collapse", QStringLiteral("a") + QString(300, QLatin1Char(' ')) + QStringLiteral("b"),
         QStringLiteral("a b")},
    };
    for (const auto& c : cases) EXPECT_EQ(venueLine(c.text), c.expected) << c.name;
}

TEST(VenueTest, ReadsTheVenueOfAContent) {
    // The title decides whether there is a venue at all: missing, blank or no string means none.
    // The address is optional, and one of the wrong type counts as empty.
    const struct {
        const char* name;
        json content;
        std::optional<Venue> expected;
    } cases[] = {
        {"title and address", {{"com.vantor.venue", {{"title", "Louvre"}, {"address", "Rue de Rivoli"}}}},
         Venue{QStringLiteral("Louvre"), QStringLiteral("Rue de Rivoli")}},
        {"no address key", {{"com.vantor.venue", {{"title", "X"}}}}, Venue{QStringLiteral("X"), QString()}},
        {"an address that is no string", {{"com.vantor.venue", {{"title", "X"}, {"address", 5}}}},
         Venue{QStringLiteral("X"), QString()}},
        {"both texts cleaned", {{"com.vantor.venue", {{"title", " A \n B "}, {"address", "\tC  D"}}}},
         Venue{QStringLiteral("A B"), QStringLiteral("C D")}},
        {"a blank title", {{"com.vantor.venue", {{"title", "   "}}}}, std::nullopt},
        {"a title that is no string", {{"com.vantor.venue", {{"title", 1}}}}, std::nullopt},
        {"a venue that is no map", {{"com.vantor.venue", "Louvre"}}, std::nullopt},
        {"no venue", json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(venueOf(c.content), c.expected) << c.name;
    const Venue v{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(venueJson(v), (json{{"title", "A"}, {"address", "B"}}));
    // venueFromObject takes the inner object, the one venueOf finds under "com.vantor.venue", so
    // what venueJson writes can be read back directly.
    EXPECT_EQ(venueFromObject(venueJson(v)), v);
}

TEST(LocationContentTest, HasTheThreeKeysAndLiveIsOnlyTrue) {
    // The body is the readable form of the point and geo_uri its address form, both with six
    // decimals.
    EXPECT_EQ(locationContent(GeoPoint{0.5, -0.25}),
              (json{{"msgtype", "m.location"}, {"body", "0.500000, -0.250000"}, {"geo_uri", "geo:0.500000,-0.250000"}}));
    // Only the JSON boolean true counts; the string "true" and the number 1 are not converted.
    const struct {
        json content;
        bool live;
    } cases[] = {
        {{{"com.vantor.live", true}}, true},
        {{{"com.vantor.live", false}}, false},
        {{{"com.vantor.live", "true"}}, false},
        {{{"com.vantor.live", 1}}, false},
        {json::object(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLiveLocation(c.content), c.live) << c.content.dump();
}

} // namespace
} // namespace tolm::test
