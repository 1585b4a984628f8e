#pragma once
// The rates bot's coins as the rates screens read them, the operations of a
// price history, the number formats every rates screen shares and the links
// into the trading app.

#include "data/rates.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolm {

// One coin of the rates bot's list.
struct RateCoin {
    QString id;
    QString symbol;  // its first 12 code points, trimmed
    QString name;    // its first 40 code points, trimmed
    std::optional<double> price;  // dollars
    std::optional<double> cap;    // market capitalisation in dollars
    std::optional<std::int64_t> rank;
    std::optional<double> change24h;  // percent
    std::optional<double> change7d;
    std::optional<double> change30d;
    std::optional<double> change1y;
    std::optional<double> capChange24h;
    std::optional<QString> icon;  // an mxc address
    bool bybit = false;           // traded on the market the trading app buys on

    bool operator==(const RateCoin&) const = default;
};

// The coin of one entry of the rates' "coins"; none without a non-empty
// id, symbol and name. Numbers that are not numbers (NaN, text that is no
// plain decimal) are none; prices and caps below zero too.
std::optional<RateCoin> rateCoinOf(const nlohmann::json& entry);
// The rates contents' number rule: a JSON number or a plain decimal text
// ("12.50", not "1e3" or " 12"), finite; with positive, not below zero.
std::optional<double> rateNumber(const nlohmann::json& value, bool positive = false);
// The widget's coins, in the bot's order.
std::vector<RateCoin> rateCoinsOf(const RatesWidget& widget);
// The first coin with that id.
std::optional<RateCoin> rateCoinIn(const RatesWidget& widget, const QString& id);
// Some coin has a change over a week, a month or a year.
bool ratesHavePeriods(const std::vector<RateCoin>& coins);

// The change of the period the panel shows.
std::optional<double> rateChangeFor(const RateCoin& coin, RatePeriod period);

// A history's time of price i (ms since the epoch), lowest and highest
// price, and percent change from the first price (none when that is 0).
std::int64_t rateTimeAt(const RateHistory& history, std::size_t i);
double rateLow(const RateHistory& history);
double rateHigh(const RateHistory& history);
std::optional<double> rateChangeTo(const RateHistory& history, std::size_t i);
std::optional<double> rateChangeOf(const RateHistory& history);

// The rates bot of any server.
bool isRatesBotId(const QString& userId);
bool isRateCoinId(const QString& id);
bool isRateTicker(const QString& ticker);

// The trading app's links: "vantorquillo://coin/<ticker>?id=<id>&do=view|buy".
QUrl quilloViewLink(const OpenCoin& coin);
QUrl quilloBuyLink(const OpenCoin& coin);
bool isQuilloLink(const QUrl& link);

enum class RateUnit { one, thousand, million, billion, trillion };
struct RateCapText {
    QString text;
    RateUnit unit = RateUnit::one;
    bool operator==(const RateCapText&) const = default;
};
// "$1,234.50" in English, "$1 234,50" (a no-break space) in Russian.
QString ratePrice(bool russian, double value);
// The magnitude with 2 decimals and "%"; the caller shows the sign.
QString rateChange(double value);
RateCapText rateCap(double value);
QString rateCapText(bool russian, double value);

} // namespace tolm
