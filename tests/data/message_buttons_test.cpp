/*
 * Checks how messageButtonsOf turns the com.vantor.buttons field of a message into rows of
 * buttons, given the sender and the own server. The tests build the JSON with small helpers and
 * look at the rows that come back. Bad input is never an error here: a wrong sender or shape gives
 * no rows, a bad button disappears, and a row left without buttons disappears with it.
 */
#include "data/rates.h"

#include <gtest/gtest.h>

namespace tolm {
namespace {

using Json = nlohmann::json;

// The part after the colon has to equal kServer for the buttons to count, so the two constants
// belong together.
const QString kRatesBot = QStringLiteral("@vantor=rates:vantor.chat");
const QString kServer = QStringLiteral("vantor.chat");

Json buttonsContent(Json rows) { return Json{{"body", "rates"}, {"com.vantor.buttons", std::move(rows)}}; }

Json sendJson(const std::string& text, const std::string& command) { return Json{{"text", text}, {"send", command}}; }

// One button of each kind: a command to send, a coin to open and an address. The command arrives
// with spaces around it and is expected trimmed.
TEST(MessageButtonsReader, ReadsTheThreeKindsRowByRow) {
    const Json content = buttonsContent(Json::array(
        {Json::array({sendJson("Курсы", " курсы ")}),
         Json::array({Json{{"text", "BTC"}, {"open", Json{{"coin", "bitcoin"}, {"ticker", "BTC"}, {"bybit", true}, {"name", "Bitcoin"}}}},
                      Json{{"text", "Quillo"}, {"url", "vantorquillo://coin/BTC?id=bitcoin&do=view"}}})}));
    const auto rows = messageButtonsOf(kRatesBot, kServer, content);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 1u);
    // The two nullopts matter: a button carries one action, and the other two stay unset.
    EXPECT_EQ(rows[0][0], (MessageButton{QStringLiteral("Курсы"), QStringLiteral("курсы"), std::nullopt, std::nullopt}));
    ASSERT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(rows[1][0].open, (OpenCoin{QStringLiteral("bitcoin"), QStringLiteral("BTC"), true, QStringLiteral("Bitcoin")}));
    EXPECT_EQ(rows[1][1].url, QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=view"));
}

TEST(MessageButtonsReader, OnlyTheRatesAccountOfTheOwnServerCounts) {
    const Json content = buttonsContent(Json::array({Json::array({sendJson("Rates", "rates")})}));
    EXPECT_EQ(messageButtonsOf(kRatesBot, kServer, content).size(), 1u);
    EXPECT_TRUE(messageButtonsOf(QStringLiteral("@vantor=rates:other.chat"), kServer, content).empty());
    EXPECT_TRUE(messageButtonsOf(QStringLiteral("@ann:vantor.chat"), kServer, content).empty());
    // An unknown own server matches no sender, not even the rates account.
    EXPECT_TRUE(messageButtonsOf(kRatesBot, QString(), content).empty());
    // Here the field is a string instead of an array; in the next check the content itself is no
    // object.
    EXPECT_TRUE(messageButtonsOf(kRatesBot, kServer, Json::object({{"com.vantor.buttons", "rows"}})).empty());
    EXPECT_TRUE(messageButtonsOf(kRatesBot, kServer, Json::array()).empty());
}

// Every case is a message with a single button, so a refused button also empties its row and the
// result has no rows at all. The command length is tested on both sides of its limit: 64
// characters pass and 65 do not.
TEST(MessageButtonsReader, BadButtonsAreLeftOut) {
    struct Case {
        const char* name;
        Json button;
        bool kept;
    };
    const Case cases[] = {
        {"send and url both", Json{{"text", "x"}, {"send", "a"}, {"url", "https://a.b"}}, false},
        {"none of the three", Json::object({{"text", "x"}}), false},
        {"a label of spaces", sendJson("   ", "a"), false},
        {"a label with a line feed", sendJson("a\nb", "a"), false},
        {"a label that is no string", Json{{"text", 5}, {"send", "a"}}, false},
        {"an empty command", sendJson("x", "  "), false},
        {"a two-line command", sendJson("x", "a\nb"), false},
        {"a 65-character command", sendJson("x", std::string(65, 'c')), false},
        {"a 64-character command", sendJson("x", std::string(64, 'c')), true},
        {"an http address", Json{{"text", "x"}, {"url", "http://a.b"}}, false},
        {"an address with a space", Json{{"text", "x"}, {"url", "https://a.b/c d"}}, false},
        {"an address without host", Json{{"text", "x"}, {"url", "https://"}}, false},
        {"an address of 301 units", Json{{"text", "x"}, {"url", "https://a.b/" + std::string(290, 'p')}}, false},
        {"a quillo address", Json{{"text", "x"}, {"url", "vantorquillo://coin/BTC?id=bitcoin&do=buy"}}, true},
        {"bybit as a string", Json{{"text", "x"}, {"open", Json{{"coin", "btc"}, {"ticker", "BTC"}, {"bybit", "yes"}}}}, false},
        {"a lower-case ticker", Json{{"text", "x"}, {"open", Json{{"coin", "btc"}, {"ticker", "btc"}, {"bybit", true}}}}, false},
        {"a coin id starting with a dot", Json{{"text", "x"}, {"open", Json{{"coin", ".btc"}, {"ticker", "BTC"}, {"bybit", true}}}}, false},
        {"not an object", Json("send"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json content = buttonsContent(Json::array({Json::array({c.button})}));
        EXPECT_EQ(messageButtonsOf(kRatesBot, kServer, content).size(), c.kept ? 1u : 0u);
    }
}

// Too long a label is shortened, 40 letters to 32, whereas too long a command costs the whole
// button. A line feed likewise drops only the coin's name, though in a label it drops the button.
TEST(MessageButtonsReader, LabelsAndNamesAreCutAndCleaned) {
    const Json content = buttonsContent(Json::array(
        {Json::array({sendJson(std::string(40, 'L'), "a"),
                      Json{{"text", "coin"}, {"open", Json{{"coin", "btc"}, {"ticker", "BTC"}, {"bybit", false}, {"name", "Two\nlines"}}}}})}));
    const auto rows = messageButtonsOf(kRatesBot, kServer, content);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0].text, QString(32, QLatin1Char('L')));
    // A name that breaks lines is dropped; the button stands without it.
    ASSERT_TRUE(rows[0][1].open);
    EXPECT_EQ(rows[0][1].open->name, std::nullopt);
}

// Two useless entries come before ten rows of six. Were the limit of eight applied to the entries
// before reading them, only six rows would be left; eight are expected, so just the rows that
// yield buttons count.
TEST(MessageButtonsReader, AtMostEightRowsOfFourAndEmptyRowsDoNotCount) {
    Json rows = Json::array();
    rows.push_back(Json::array({Json::object({{"text", "bad"}})}));  // yields nothing
    rows.push_back("not a row");
    for (int r = 0; r < 10; ++r) {
        Json row = Json::array();
        // The command holds its row and column, so c00 identifies the first button of the first
        // full row.
        for (int c = 0; c < 6; ++c) row.push_back(sendJson("b", "c" + std::to_string(r) + std::to_string(c)));
        rows.push_back(row);
    }
    const auto read = messageButtonsOf(kRatesBot, kServer, buttonsContent(rows));
    ASSERT_EQ(read.size(), 8u);
    for (const auto& row : read) EXPECT_EQ(row.size(), 4u);
    // The first valid row took the place of the invalid one.
    EXPECT_EQ(read[0][0].send, QStringLiteral("c00"));
}

} // namespace
} // namespace tolm
