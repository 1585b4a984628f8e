/*
 * The tests follow rates data from JSON to the text on screen. A widget's JSON goes through
 * parseRatesWidget, rateCoinsOf turns the accepted widget into typed coins, and the format
 * functions write numbers in English or Russian style. The field tests change one field of a valid
 * entry at a time and show that an unusable optional value reads as empty while the coin itself
 * stays. The remaining tests hand ready-made coins and histories straight to the calculations and
 * links.
 */
#include "data/rate_coins.h"
#include "data/rates.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolm {
namespace {

using Json = nlohmann::json;

// The three fields that a coin needs in order to be kept; entries without a name or symbol are
// dropped, as the thirty-coin test shows.
Json ratesCoinJson(const std::string& id) { return Json{{"id", id}, {"symbol", "BTC"}, {"name", "Bitcoin"}}; }

// Gives nullopt both when the whole widget is refused and when the coin is dropped; the empty
// check must come before front(). The entry is taken by value, so a caller can go on changing its
// own copy.
std::optional<RateCoin> onlyCoin(Json entry) {
    const auto widget = parseRatesWidget(Json{{"coins", Json::array({std::move(entry)})}});
    if (!widget || widget->coins.empty()) return std::nullopt;
    return rateCoinsOf(*widget).front();
}

TEST(RatesCoins, NumbersFollowTheNumberRule) {
    struct Case {
        const char* name;
        Json price;
        std::optional<double> read;
    };
    // Texts are read more strictly than a usual number parser would: "12.50" gives 12.5, but an
    // exponent or a leading space gives no price. Zero is a real price and differs from no price.
    const std::vector<Case> cases = {
        {"a number", 12.5, 12.5},
        {"a decimal text", "12.50", 12.5},
        {"zero", 0, 0.0},
        {"an exponent text", "1e3", std::nullopt},
        {"a leading space", " 12", std::nullopt},
        {"a negative number", -1, std::nullopt},
        {"a boolean", true, std::nullopt},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        Json entry = ratesCoinJson("btc");
        entry["price"] = c.price;
        const auto coin = onlyCoin(entry);
        // The coin has to survive even where its price is refused.
        ASSERT_TRUE(coin.has_value()) << c.name;
        EXPECT_EQ(coin->price, c.read) << c.name;
    }
    // A change may be negative, a price not.
    Json entry = ratesCoinJson("btc");
    entry["change_24h"] = "-3.5";
    EXPECT_EQ(onlyCoin(entry)->change24h, -3.5);
}

TEST(RatesCoins, FieldsAreReadStrictly) {
    Json entry = ratesCoinJson("btc");
    entry["rank"] = 0;
    EXPECT_FALSE(onlyCoin(entry)->rank.has_value());
    // The JSON library stores 2.0 as a floating-point number, so it is refused as a rank although
    // its value is whole.
    entry["rank"] = 2.0;
    EXPECT_FALSE(onlyCoin(entry)->rank.has_value());
    entry["rank"] = "2";
    EXPECT_FALSE(onlyCoin(entry)->rank.has_value());
    entry["rank"] = 3;
    EXPECT_EQ(onlyCoin(entry)->rank, 3);
    // An https address is refused as an icon; the mxc address below is taken.
    entry["icon"] = "https://example.org/a.png";
    EXPECT_FALSE(onlyCoin(entry)->icon.has_value());
    entry["icon"] = "mxc://hs/abc";
    EXPECT_EQ(onlyCoin(entry)->icon, QStringLiteral("mxc://hs/abc"));
    // The market name is compared with its case, so the capital B does not count.
    entry["market"] = "Bybit";
    EXPECT_FALSE(onlyCoin(entry)->bybit);
    entry["market"] = "bybit";
    EXPECT_TRUE(onlyCoin(entry)->bybit);
    // Blanks alone trim down to an empty symbol, and the coin is still kept.
    entry["symbol"] = "   ";
    EXPECT_EQ(onlyCoin(entry)->symbol, QString());
    // Fifty characters are cut to forty rather than refused.
    entry["name"] = std::string(50, 'n');
    EXPECT_EQ(onlyCoin(entry)->name.size(), 40);
}

TEST(RatesCoins, ThirtyValidCoinsAreKept) {
    // Three unusable entries come first: no symbol and name, no name, and not an object. They must
    // not use up places, so of the 35 valid coins after them c0 to c29 are kept.
    Json coins = Json::array({Json{{"id", "x"}}, Json{{"id", "y"}, {"symbol", "Y"}}, "no map"});
    for (int i = 0; i < 35; ++i) coins.push_back(ratesCoinJson("c" + std::to_string(i)));
    const auto widget = parseRatesWidget(Json{{"coins", coins}});
    ASSERT_TRUE(widget.has_value());
    ASSERT_EQ(widget->coins.size(), 30u);
    EXPECT_EQ(rateCoinsOf(*widget).front().id, QStringLiteral("c0"));
    EXPECT_EQ(rateCoinsOf(*widget).back().id, QStringLiteral("c29"));
    EXPECT_TRUE(parseRatesWidget(Json{{"coins", Json::array()}})->coins.empty());
    // An empty list is a valid widget without coins, but an object in place of the list makes the
    // whole widget unusable.
    EXPECT_FALSE(parseRatesWidget(Json{{"coins", Json::object()}}).has_value());
}

TEST(RatesCoins, UpdatedStampIsAPositiveInteger) {
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> cases = {
        {0, std::nullopt}, {-5, std::nullopt}, {1.5, std::nullopt}, {"7", std::nullopt}, {1700000000000, 1700000000000}};
    // A bad stamp leaves the widget itself valid, or the dereference here would have nothing to
    // read. The accepted stamp does not fit in 32 bits.
    for (const auto& [stamp, read] : cases)
        EXPECT_EQ(parseRatesWidget(Json{{"coins", Json::array()}, {"updated_ts", stamp}})->updatedTs, read) << stamp;
}

TEST(RatesCoins, PeriodsShowWithALongerChange) {
    std::vector<RateCoin> coins{RateCoin{.id = QStringLiteral("a"), .change24h = 1.0}};
    EXPECT_FALSE(ratesHavePeriods(coins));
    coins.push_back(RateCoin{.id = QStringLiteral("b"), .change7d = -2.0});
    EXPECT_TRUE(ratesHavePeriods(coins));
    EXPECT_EQ(rateChangeFor(coins[1], RatePeriod::week), -2.0);
    // A missing day change stays missing; the week's value is not used in its place.
    EXPECT_FALSE(rateChangeFor(coins[1], RatePeriod::day).has_value());
}

TEST(RatesHistory, TimesAndChanges) {
    // Four points share the span from 1000 to 2001, which makes three steps of 1001 / 3 = 333.67.
    const RateHistory history{{2, 1, 4, 3}, 1000, 2001};
    EXPECT_EQ(rateTimeAt(history, 0), 1000);
    EXPECT_EQ(rateTimeAt(history, 1), 1334);  // 333.67 rounds up
    EXPECT_EQ(rateTimeAt(history, 3), 2001);
    EXPECT_EQ(rateLow(history), 1);
    EXPECT_EQ(rateHigh(history), 4);
    // From the first point to the last: (3 - 2) / 2 is 50 percent. Up to index 1 it is (1 - 2) /
    // 2, or -50 percent.
    EXPECT_DOUBLE_EQ(*rateChangeOf(history), 50);
    EXPECT_DOUBLE_EQ(*rateChangeTo(history, 1), -50);
    // A history that starts at zero has no percentage, since the change is divided by the first
    // value.
    const RateHistory fromZero{{0, 1}, 1, 2};
    EXPECT_FALSE(rateChangeOf(fromZero).has_value());
}

TEST(RatesFormats, Prices) {
    struct Case {
        double value;
        const char16_t* english;
        const char16_t* russian;
    };
    // The decimals depend on the value: 0.25 and 999 show two, 0.1234 is padded to six and
    // 0.00001234 gets eight. Russian text uses a decimal comma and groups thousands with a
    // no-break space, but keeps the dollar sign in front.
    const std::vector<Case> cases = {
        {1234.5, u"$1,234.50", u"$1\u00A0234,50"},
        {0.25, u"$0.25", u"$0,25"},
        {0.123456789, u"$0.123457", u"$0,123457"},
        {0.00001234, u"$0.00001234", u"$0,00001234"},
        {0, u"$0.00", u"$0,00"},
        {0.5, u"$0.50", u"$0,50"},
        {0.1234, u"$0.123400", u"$0,123400"},
        {1000000, u"$1,000,000.00", u"$1\u00A0000\u00A0000,00"},
        {999, u"$999.00", u"$999,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ratePrice(false, c.value), QString::fromUtf16(c.english)) << c.value;
        EXPECT_EQ(ratePrice(true, c.value), QString::fromUtf16(c.russian)) << c.value;
    }
}

TEST(RatesFormats, ChangesAndCaps) {
    // The sign is dropped: the text holds just the size of the change, rounded to two decimals.
    EXPECT_EQ(rateChange(-3.456), QStringLiteral("3.46%"));
    EXPECT_EQ(rateChange(0), QStringLiteral("0.00%"));
    // At most three decimals remain and trailing zeros go: 1234567 / 1e6 = 1.234567 gives 1.235,
    // and 2.5 stays short. A unit starts exactly at its limit, so 1000 is already one thousand
    // while 999 is not.
    const std::vector<std::pair<double, RateCapText>> caps = {
        {1234567, {QStringLiteral("1.235"), RateUnit::million}},
        {2500000000, {QStringLiteral("2.5"), RateUnit::billion}},
        {999, {QStringLiteral("999"), RateUnit::one}},
        {1000, {QStringLiteral("1"), RateUnit::thousand}},
        {0, {QStringLiteral("0"), RateUnit::one}},
        {3.2e12, {QStringLiteral("3.2"), RateUnit::trillion}},
    };
    for (const auto& [value, text] : caps) EXPECT_EQ(rateCap(value), text) << value;
    EXPECT_EQ(rateCapText(true, 1234567), QStringLiteral("1,235"));
}

TEST(RatesLinks, TheTradingAppsLinks) {
    const OpenCoin coin{QStringLiteral("bitcoin"), QStringLiteral("BTC"), true, std::nullopt};
    // The symbol goes into the path, the id into the query, and do selects the action.
    EXPECT_EQ(quilloViewLink(coin).toString(), QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=view"));
    EXPECT_EQ(quilloBuyLink(coin).toString(), QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=buy"));
    EXPECT_TRUE(isQuilloLink(quilloBuyLink(coin)));
    EXPECT_FALSE(isQuilloLink(QUrl(QStringLiteral("https://quillo.example/coin"))));
    // The server part may differ, but the name before the colon has to match to its end.
    EXPECT_TRUE(isRatesBotId(QStringLiteral("@vantor=rates:other.server")));
    EXPECT_FALSE(isRatesBotId(QStringLiteral("@vantor=ratesx:hs")));
}

} // namespace
} // namespace tolm
