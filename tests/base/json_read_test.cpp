// The one set of readers for outside JSON: numbers of any size are narrowed
// through a check, and nesting past the cap is refused before a tree is made.
#include "base/json_read.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace tolm;
using Json = nlohmann::json;

// Three readings of the same text: checked gives nothing when the number does not fit, clamped
// gives the nearest end of the range, and both cut a fraction towards zero. Strings and booleans
// give nothing in either.
TEST(JsonReadTest, NumbersFromOutsideAreNarrowedThroughACheck) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> checked64;
        std::optional<int> checked32;
        std::optional<int> clamped32;
    };
    constexpr auto kMax32 = std::numeric_limits<int>::max();
    constexpr auto kMin32 = std::numeric_limits<int>::min();
    // For example, 2147483648 is one past the int maximum: it passes as 64 bits, is refused as 32
    // and clamps to kMax32. Likewise 9223372036854775808.0 is 2^63, one past the 64-bit maximum.
    const Case cases[] = {
        {"12", 12, 12, 12},
        {"-7", -7, -7, -7},
        {"1.9", 1, 1, 1},
        {"-1.9", -1, -1, -1},
        {"1e300", std::nullopt, std::nullopt, kMax32},
        {"-1e300", std::nullopt, std::nullopt, kMin32},
        {"1180591620717411303424", std::nullopt, std::nullopt, kMax32},  // 2^70
        {"18446744073709551615", std::nullopt, std::nullopt, kMax32},    // 2^64 - 1
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), std::nullopt, kMax32},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::nullopt, kMin32},
        {"9223372036854775808.0", std::nullopt, std::nullopt, kMax32},
        {"2147483648", 2147483648LL, std::nullopt, kMax32},
        {"\"5\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json v = Json::parse(c.text);
        EXPECT_EQ(json::checked<std::int64_t>(v), c.checked64);
        EXPECT_EQ(json::checked<int>(v), c.checked32);
        EXPECT_EQ(json::clamped<int>(v), c.clamped32);
        // checkedNumber works on the raw number text, so the string and boolean rows are left out.
        if (v.is_number()) {
            EXPECT_EQ(json::checkedNumber<std::int64_t>(c.text), c.checked64);
            EXPECT_EQ(json::checkedNumber<int>(c.text), c.checked32);
        }
    }
    EXPECT_EQ(json::checkedReal<int>(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(json::checkedReal<int>(std::numeric_limits<double>::infinity()), std::nullopt);
    // Whole numbers only for integer().
    EXPECT_EQ(json::integer(Json::parse("3.0")), std::optional<std::int64_t>(3));
    EXPECT_EQ(json::integer(Json::parse("3.5")), std::nullopt);
    EXPECT_EQ(json::integer(Json::parse("1e300")), std::nullopt);
}

TEST(JsonReadTest, NestingPastTheCapIsRefusedBeforeATreeIsMade) {
    // nested(3) gives "[[[]]]", so the argument is the exact depth.
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // The cap itself is still allowed; one level more is not.
    EXPECT_TRUE(json::parse(QByteArray::fromStdString(nested(json::kMaxDepth))).has_value());
    EXPECT_FALSE(json::parse(QByteArray::fromStdString(nested(json::kMaxDepth + 1))).has_value());
    EXPECT_FALSE(json::parse(QByteArray::fromStdString(nested(100000))).has_value());
    // Brackets inside strings do not count, escaped quotes included.
    const std::string inString = "{\"a\": \"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}";
    EXPECT_TRUE(json::parse(QByteArray::fromStdString(inString)).has_value());
    // The depth check alone does not ask for closing brackets.
    EXPECT_TRUE(json::withinDepth("[[", 2));
    EXPECT_FALSE(json::withinDepth("[[[", 2));
    // Shallow enough but cut short: the result is empty and nothing is thrown.
    EXPECT_FALSE(json::parse(QByteArray("{\"a\":")).has_value());
}
